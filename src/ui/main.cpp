#include "model/InstallerModel.h"
#include "platform/Resources.h"
#include "platform/supportlog/SupportLog.h"
#include "platform/workspace/Workspace.h"
#include "ui/InstallerView.h"
#include "ui/InstallerWindow.h"
#include "ui/ToolkitTranslation.h"
#include "ui/WindowCommands.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QIcon>
#include <QMenuBar>
#include <QOperatingSystemVersion>
#include <functional>

namespace {

// Runs `then` once, right after the window has been drawn for the first time.
class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint(QWidget *window, std::function<void()> then)
        : QObject(window), then_(std::move(then))
    {
        window->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint) {
            watched->removeEventFilter(this);
            // Queued: the paint under way finishes first.
            QMetaObject::invokeMethod(
                this,
                [this] {
                    then_();
                    deleteLater();
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    std::function<void()> then_;
};

} // namespace

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    installToolkitTranslation(app);
    QApplication::setApplicationName(QStringLiteral("Бримо AI — подключение Excel"));
    QApplication::setDesktopFileName(QStringLiteral("brimo-excel-installer"));
    if (const QStringList files = Resources::windowIconFiles(); !files.isEmpty()) {
        QIcon icon;
        for (const QString &file : files)
            icon.addFile(file);
        QApplication::setWindowIcon(icon);
    }

    // The one place the user's home is read; everything below works on the folder handed down.
    const QString home = QDir::homePath();
    SupportLog::start(home);
    InstallerWindow window(createSystemWorkspace(),
                           Resources::locate(QStringLiteral("manifest"), QStringLiteral("xml")),
                           home);
    const auto *commands = new WindowCommands(&window, window.view()->status(),
                                              QFileInfo(SupportLog::location(home)).path());
    std::unique_ptr<QMenuBar> menuBar;
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::MacOS)
        menuBar = commands->createMenuBar();
    else
        commands->addShortcutsToWindow();
    window.show();
    // The start-up facts cost the window nothing: they are written once it has been drawn.
    new AfterFirstPaint(window.view(), [&window] { window.view()->model().logStartFacts(); });
    QApplication::exec();
    return 0;
}
