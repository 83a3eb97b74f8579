// The installer window as the application opens it, ending after its first paint.

#include "PaintProbe.h"
#include "platform/Resources.h"
#include "platform/workspace/Workspace.h"
#include "ui/InstallerWindow.h"

#include <QApplication>
#include <QDir>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallerWindow window(createSystemWorkspace(),
                           Resources::locate(QStringLiteral("manifest"), QStringLiteral("xml")),
                           QDir::homePath());
    PaintProbe probe(&window);
    window.show();
    return QApplication::exec();
}
