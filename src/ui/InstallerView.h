#pragma once

#include "platform/Workspace.h"

#include <QWidget>
#include <QtGlobal>
#include <functional>
#include <memory>
#include <optional>

class ActionRow;
class FooterRow;
class InstallerModel;
class StatusBlock;

// The whole content of the installer window: header, status, steps, actions and footer. Creates
// the window's one model and shows its state; never writes it.
class InstallerView : public QWidget {
    Q_OBJECT

public:
    // `home`: the folder under which Excel's folders are, the user's own but in tests.
    InstallerView(std::shared_ptr<Workspace> workspace, std::optional<QString> manifestResource,
                  const QString &home, QWidget *parent = nullptr);

    const InstallerModel &model() const { return *model_; }
    bool confirmRemoval() const { return confirmRemoval_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs `action` for a press of a button. One press, one intent: a press while an action
    // runs, or the second click of a double-click whose first click started an action, does
    // nothing; so neither does a click that the window queued while it was busy.
    void actOnPress(const std::function<void()> &action);
    // The modal alert with "Отмена" (the default, and the Escape key) and "Удалить"; true for
    // "Удалить".
    bool askToConfirmRemoval();
    void scheduleRefresh();
    void refresh();
    void primaryPressed();
    void removalPressed();

    std::shared_ptr<InstallerModel> model_;
    StatusBlock *status_;
    ActionRow *actions_;
    FooterRow *footer_;
    bool confirmRemoval_ = false;
    bool refreshScheduled_ = false;
    bool actionRunning_ = false;
    // When the mouse went down for the click being handled, and for the last click that
    // started an action, as the events tell it (the platform's clock, in milliseconds).
    std::optional<quint64> pressTime_;
    std::optional<quint64> actionPressTime_;
};
