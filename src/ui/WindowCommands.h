#pragma once

#include <QObject>
#include <QString>
#include <memory>

class QAction;
class QMenuBar;
class QWidget;
class StatusBlock;

// What the application's one window answers to from the keyboard and, on a Mac, from the menu
// bar: close it (which ends the application), minimize and zoom it, copy what is selected (with
// nothing selected, the window's status) and select the focused text, quit, and the About box.
// Nothing here makes anything new: there is one window.
class WindowCommands : public QObject {
    Q_OBJECT

public:
    // `status`: the window's status block, which Copy copies when nothing is selected.
    // `logFolder`: where the support log is, which "Показать журнал установщика" opens.
    WindowCommands(QWidget *window, const StatusBlock &status, QString logFolder);

    QAction *closeWindow() const { return close_; }
    QAction *minimize() const { return minimize_; }
    QAction *zoom() const { return zoom_; }
    QAction *copy() const { return copy_; }
    QAction *selectAll() const { return selectAll_; }
    QAction *quit() const { return quit_; }
    QAction *about() const { return about_; }
    QAction *showLog() const { return showLog_; }

    // The menu bar of a Mac application: File (Close), Edit (Copy, Select All), Window
    // (Minimize, Zoom) and Help (Show the installer's log). Without a parent, so that it is the
    // application's own; Qt adds the application menu, where About and Quit go.
    std::unique_ptr<QMenuBar> createMenuBar() const;

    // Where there is no menu bar (Linux): the window itself answers Ctrl+C, Ctrl+W, Ctrl+Q,
    // and F1, which shows the installer's log.
    void addShortcutsToWindow() const;

private:
    QWidget *window_;
    const StatusBlock &status_;
    QAction *close_;
    QAction *minimize_;
    QAction *zoom_;
    QAction *copy_;
    QAction *selectAll_;
    QAction *quit_;
    QAction *about_;
    QAction *showLog_;
};
