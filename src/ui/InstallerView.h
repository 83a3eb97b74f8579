#pragma once

#include "platform/Workspace.h"

#include <QWidget>
#include <memory>
#include <optional>

class ActionRow;
class InstallerModel;
class StatusBlock;

// The whole content of the installer window: header, status, steps, actions and footer. Creates
// the window's one model and shows its state; never writes it.
class InstallerView : public QWidget {
    Q_OBJECT

public:
    InstallerView(std::shared_ptr<Workspace> workspace, std::optional<QString> manifestResource,
                  QWidget *parent = nullptr);

    const InstallerModel &model() const { return *model_; }
    bool confirmRemoval() const { return confirmRemoval_; }

    // The modal alert with "Отмена" (the default, and the Escape key) and "Удалить"; true for
    // "Удалить".
    static bool askToConfirmRemoval(QWidget *parent);

private:
    void scheduleRefresh();
    void refresh();
    void primaryPressed();
    void removalPressed();

    std::shared_ptr<InstallerModel> model_;
    StatusBlock *status_;
    ActionRow *actions_;
    bool confirmRemoval_ = false;
    bool refreshScheduled_ = false;
};
