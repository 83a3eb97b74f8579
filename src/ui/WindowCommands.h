#pragma once

#include <QObject>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;

// What the application's one window answers to from the keyboard and, on a Mac, from the menu
// bar: close it (which ends the application), minimize and zoom it, copy and select the focused
// text, quit, and the About box. Nothing here makes anything new: there is one window.
class WindowCommands : public QObject {
    Q_OBJECT

public:
    explicit WindowCommands(QWidget *window);

    QAction *closeWindow() const { return close_; }
    QAction *minimize() const { return minimize_; }
    QAction *zoom() const { return zoom_; }
    QAction *copy() const { return copy_; }
    QAction *selectAll() const { return selectAll_; }
    QAction *quit() const { return quit_; }
    QAction *about() const { return about_; }

    // The menu bar of a Mac application: File (Close), Edit (Copy, Select All) and Window
    // (Minimize, Zoom). Without a parent, so that it is the application's own; Qt adds the
    // application menu, where About and Quit go.
    std::unique_ptr<QMenuBar> createMenuBar() const;

    // Where there is no menu bar (Linux): the window itself answers Ctrl+W and Ctrl+Q.
    void addShortcutsToWindow() const;

private:
    QWidget *window_;
    QAction *close_;
    QAction *minimize_;
    QAction *zoom_;
    QAction *copy_;
    QAction *selectAll_;
    QAction *quit_;
    QAction *about_;
};
