#pragma once

#include "platform/workspace/Workspace.h"

#include <QWidget>
#include <memory>
#include <optional>

class InstallerView;

// The application's one window: the installer view as its content, exactly as large as the
// content asks for, so the user cannot resize it and it follows the status texts in height.
class InstallerWindow : public QWidget {
    Q_OBJECT

public:
    // `home`: the folder under which Excel's folders are.
    InstallerWindow(std::shared_ptr<Workspace> workspace, std::optional<QString> manifestResource,
                    const QString &home, QWidget *parent = nullptr);

    InstallerView *view() const { return view_; }

private:
    InstallerView *view_;
};
