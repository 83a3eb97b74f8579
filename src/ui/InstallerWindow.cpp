#include "ui/InstallerWindow.h"

#include "ui/InstallerView.h"

#include <QVBoxLayout>

InstallerWindow::InstallerWindow(std::shared_ptr<Workspace> workspace,
                                 std::optional<QString> manifestResource, const QString &home,
                                 QWidget *parent)
    : QWidget(parent),
      view_(new InstallerView(std::move(workspace), std::move(manifestResource), home, this))
{
    setObjectName(QStringLiteral("installer"));
    setWindowTitle(QStringLiteral("Бримо AI — подключение Excel"));
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}
