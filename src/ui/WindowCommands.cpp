#include "ui/WindowCommands.h"

#include "manifest/InstallerRelease.h"
#include "ui/StatusBlock.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDesktopServices>
#include <QLabel>
#include <QMenuBar>
#include <QMessageBox>
#include <QUrl>

namespace {

// What is selected: a label's selection, or whatever a text field's own command copies. With
// nothing selected, the window's status, which a user copies to mail to support.
void copySelectionOrStatus(const StatusBlock &status)
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *label = qobject_cast<QLabel *>(focus); label && label->hasSelectedText()) {
        QGuiApplication::clipboard()->setText(label->selectedText());
        return;
    }
    if (focus && focus->property("hasSelectedText").toBool()) {
        QMetaObject::invokeMethod(focus, "copy");
        return;
    }
    status.copy();
}

void selectFocusedText()
{
    QWidget *focus = QApplication::focusWidget();
    if (auto *label = qobject_cast<QLabel *>(focus)) {
        if (label->textInteractionFlags() & Qt::TextSelectableByMouse)
            label->setSelection(0, int(label->text().size()));
    } else if (focus) {
        QMetaObject::invokeMethod(focus, "selectAll");
    }
}

// The platform's keys for the command, and `usual` where the platform has other keys or none
// (⌘W and ⌘Q on a Mac, Ctrl+W and Ctrl+Q elsewhere, are what people press).
QList<QKeySequence> keysFor(QKeySequence::StandardKey command, const QKeySequence &usual = {})
{
    QList<QKeySequence> keys = QKeySequence::keyBindings(command);
    if (!usual.isEmpty() && !keys.contains(usual))
        keys.prepend(usual);
    return keys;
}

QAction *makeAction(QObject *parent, const QString &text, const QList<QKeySequence> &keys)
{
    auto *action = new QAction(text, parent);
    action->setShortcuts(keys);
    return action;
}

} // namespace

WindowCommands::WindowCommands(QWidget *window, const StatusBlock &status, QString logFolder)
    : QObject(window), window_(window), status_(status),
      close_(makeAction(this, QStringLiteral("Закрыть"),
                        keysFor(QKeySequence::Close, QKeySequence(Qt::CTRL | Qt::Key_W)))),
      minimize_(makeAction(this, QStringLiteral("Свернуть"), {QKeySequence(Qt::CTRL | Qt::Key_M)})),
      zoom_(makeAction(this, QStringLiteral("Изменить масштаб"), {})),
      copy_(makeAction(this, QStringLiteral("Скопировать"), keysFor(QKeySequence::Copy))),
      selectAll_(makeAction(this, QStringLiteral("Выбрать все"), keysFor(QKeySequence::SelectAll))),
      quit_(makeAction(this, QStringLiteral("Завершить"),
                       keysFor(QKeySequence::Quit, QKeySequence(Qt::CTRL | Qt::Key_Q)))),
      about_(makeAction(this, QStringLiteral("О программе"), {})),
      showLog_(makeAction(this, QStringLiteral("Показать журнал установщика"),
                          keysFor(QKeySequence::HelpContents)))
{
    quit_->setMenuRole(QAction::QuitRole);
    about_->setMenuRole(QAction::AboutRole);
    connect(close_, &QAction::triggered, window_, &QWidget::close);
    connect(minimize_, &QAction::triggered, window_, &QWidget::showMinimized);
    connect(zoom_, &QAction::triggered, window_,
            [this] { window_->isMaximized() ? window_->showNormal() : window_->showMaximized(); });
    connect(copy_, &QAction::triggered, this, [this] { copySelectionOrStatus(status_); });
    connect(selectAll_, &QAction::triggered, this, selectFocusedText);
    connect(quit_, &QAction::triggered, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    // Finder or the file manager shows the folder, the log file in it.
    connect(showLog_, &QAction::triggered, this, [logFolder = std::move(logFolder)] {
        QDesktopServices::openUrl(QUrl::fromLocalFile(logFolder));
    });
    connect(about_, &QAction::triggered, window_, [this] {
        QMessageBox::about(window_, QStringLiteral("О программе"),
                           QStringLiteral("%1\nВерсия %2")
                               .arg(QApplication::applicationName(), InstallerRelease::version));
    });
}

std::unique_ptr<QMenuBar> WindowCommands::createMenuBar() const
{
    auto bar = std::make_unique<QMenuBar>();
    QMenu *file = bar->addMenu(QStringLiteral("Файл"));
    file->addAction(close_);
    file->addAction(about_); // moved to the application menu by its role
    QMenu *edit = bar->addMenu(QStringLiteral("Правка"));
    edit->addAction(copy_);
    edit->addAction(selectAll_);
    QMenu *windowMenu = bar->addMenu(QStringLiteral("Окно"));
    windowMenu->addAction(minimize_);
    windowMenu->addAction(zoom_);
    // A window of fixed size has nothing to zoom.
    connect(windowMenu, &QMenu::aboutToShow, zoom_,
            [this] { zoom_->setEnabled(window_->minimumSize() != window_->maximumSize()); });
    bar->addMenu(QStringLiteral("Справка"))->addAction(showLog_);
    return bar;
}

void WindowCommands::addShortcutsToWindow() const
{
    window_->addAction(copy_);
    window_->addAction(close_);
    window_->addAction(quit_);
    window_->addAction(showLog_);
}
