#include "platform/Resources.h"
#include "platform/Workspace.h"
#include "ui/InstallerWindow.h"
#include "ui/ToolkitTranslation.h"
#include "ui/WindowCommands.h"

#include <QApplication>
#include <QDir>
#include <QIcon>
#include <QMenuBar>
#include <QOperatingSystemVersion>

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
    InstallerWindow window(createSystemWorkspace(),
                           Resources::locate(QStringLiteral("manifest"), QStringLiteral("xml")),
                           QDir::homePath());
    const auto *commands = new WindowCommands(&window);
    std::unique_ptr<QMenuBar> menuBar;
    if (QOperatingSystemVersion::currentType() == QOperatingSystemVersion::MacOS)
        menuBar = commands->createMenuBar();
    else
        commands->addShortcutsToWindow();
    window.show();
    QApplication::exec();
    return 0;
}
