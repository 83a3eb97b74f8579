#include "platform/Resources.h"
#include "platform/Workspace.h"
#include "ui/InstallerWindow.h"
#include "ui/ToolkitTranslation.h"
#include "ui/WindowCommands.h"

#include <QApplication>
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

    InstallerWindow window(createSystemWorkspace(),
                           Resources::locate(QStringLiteral("manifest"), QStringLiteral("xml")));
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
