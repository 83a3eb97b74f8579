#pragma once

#include "platform/workspace/Workspace.h"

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
    const StatusBlock &status() const { return *status_; }
    bool confirmRemoval() const { return confirmRemoval_; }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // Runs `action` for a press of `button`. One press, one intent: a press made while an
    // action ran does nothing, also when the window, busy, delivers it only afterwards; nor does
    // the second click of a double-click on the button whose first click started an action. A
    // press made after the action returned acts, and so does one after an action that threw.
    void actOnPress(const QObject *button, const std::function<void()> &action);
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
    // Closed while an action runs and until what the user did meanwhile has been delivered.
    bool gateClosed_ = false;
    // A mouse button or key going down on a button, when the event says it happened (the
    // platform's clock, in milliseconds): what a double-click is judged by.
    struct Press {
        const QObject *button = nullptr;
        quint64 time = 0;
        bool mouse = false; // a key press is never half of a double-click
    };
    // The press behind the click about to be handled, forgotten once its release is handled
    // (a press dragged off the button ends in no click); the one that started the last action.
    std::optional<Press> press_;
    std::optional<Press> actionPress_;
};
