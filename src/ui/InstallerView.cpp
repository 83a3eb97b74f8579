#include "ui/InstallerView.h"

#include "model/InstallerModel.h"
#include "platform/Logging.h"
#include "ui/ActionRow.h"
#include "ui/FooterRow.h"
#include "ui/HeaderRow.h"
#include "ui/LinkLabel.h"
#include "ui/StatusBlock.h"
#include "ui/StepsCard.h"

#include <QFrame>
#include <QGuiApplication>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QStyleHints>
#include <QVBoxLayout>
#include <utility>

InstallerView::InstallerView(std::shared_ptr<Workspace> workspace,
                             std::optional<QString> manifestResource, const QString &home,
                             QWidget *parent)
    : QWidget(parent),
      model_(InstallerModel::create(std::move(workspace), std::move(manifestResource), home)),
      status_(new StatusBlock(this)), actions_(new ActionRow(this)), footer_(new FooterRow(this))
{
    setFixedWidth(590);
    setBackgroundRole(QPalette::Window);
    setAutoFillBackground(true);

    auto *divider = new QFrame(this);
    divider->setFrameShape(QFrame::HLine);
    divider->setFrameShadow(QFrame::Sunken);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(32, 32, 32, 32);
    layout->setSpacing(24);
    layout->addWidget(new HeaderRow(this));
    layout->addWidget(status_);
    layout->addWidget(new StepsCard(this));
    layout->addWidget(actions_);
    layout->addWidget(divider);
    layout->addWidget(footer_);

    setTabOrder(actions_->primary(), actions_->removal());
    setTabOrder(actions_->removal(), footer_->cabinetLink());

    actions_->primary()->installEventFilter(this);
    actions_->removal()->installEventFilter(this);
    connect(actions_->primary(), &QPushButton::clicked, this, &InstallerView::primaryPressed);
    connect(actions_->removal(), &QPushButton::clicked, this, &InstallerView::removalPressed);
    connect(model_.get(), &InstallerModel::objectWillChange, this, &InstallerView::scheduleRefresh);
    refresh();
}

bool InstallerView::askToConfirmRemoval()
{
    QMessageBox box(this);
    box.setIcon(QMessageBox::Warning);
    box.setWindowTitle(QStringLiteral("Удалить подключение"));
    box.setText(QStringLiteral("Удалить подключение к Excel?"));
    box.setInformativeText(QStringLiteral(
        "Удалится только файл подключения Бримо. Ваши книги и переписка сохранятся."));
    QPushButton *cancel = box.addButton(QStringLiteral("Отмена"), QMessageBox::RejectRole);
    QPushButton *remove = box.addButton(QStringLiteral("Удалить"), QMessageBox::DestructiveRole);
    // Enter would otherwise press the destructive button.
    box.setDefaultButton(cancel);
    box.setEscapeButton(cancel);
    box.exec();
    return box.clickedButton() == remove;
}

// The model announces a change before it makes it, and an action makes several: redraw once,
// after the action has returned, from the final values.
void InstallerView::scheduleRefresh()
{
    if (refreshScheduled_)
        return;
    refreshScheduled_ = true;
    QMetaObject::invokeMethod(
        this,
        [this] {
            refreshScheduled_ = false;
            refresh();
        },
        Qt::QueuedConnection);
}

void InstallerView::refresh()
{
    status_->setTexts(model_->headline(), model_->message());
    const QString label = model_->completed() ? QStringLiteral("Открыть Excel")
                          : model_->installed() ? QStringLiteral("Обновить подключение")
                                                : QStringLiteral("Подключить к Excel");
    QPushButton *removal = actions_->removal();
    const bool removalHadFocus = removal->hasFocus() || window()->focusWidget() == removal;
    actions_->showState(label, model_->excelURL() && model_->installer(), model_->installed());
    // The removal button gone with the connection, the focus goes where the next step is.
    if (removalHadFocus && !removal->isVisibleTo(this))
        actions_->primary()->setFocus(Qt::OtherFocusReason);
}

bool InstallerView::eventFilter(QObject *watched, QEvent *event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
        press_ = Press{watched, static_cast<QInputEvent *>(event)->timestamp(),
                       event->type() != QEvent::KeyPress};
        break;
    case QEvent::MouseButtonRelease:
    case QEvent::KeyRelease:
        // The button turns the release into a click, or not, after this; either way the press
        // has had its say by the time the queue comes back here.
        QMetaObject::invokeMethod(
            this, [this] { press_.reset(); }, Qt::QueuedConnection);
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

void InstallerView::actOnPress(const QObject *button, const std::function<void()> &action)
{
    const std::optional<Press> press = std::exchange(press_, std::nullopt);
    if (gateClosed_)
        return; // made while an action ran
    // Times on the one clock of the events; a clock that wrapped between the two is no
    // double-click.
    const auto interval = quint64(QGuiApplication::styleHints()->mouseDoubleClickInterval());
    if (press && press->mouse && press->button == button && actionPress_ && actionPress_->mouse &&
        actionPress_->button == button && press->time >= actionPress_->time &&
        press->time - actionPress_->time < interval)
        return;
    actionPress_ = press;
    gateClosed_ = true;
    try {
        action();
    } catch (const std::exception &error) {
        // The model's actions report their own failures; anything else must not unwind through
        // the toolkit's event handling, and must not leave the buttons dead either.
        qCWarning(installerLog, "an action ended unexpectedly: %s", error.what());
    }
    // Whatever the user did while the action ran waits in the queue: delivered now, with the
    // gate still closed, it does nothing. Then presses act again. No clock is needed.
    QCoreApplication::processEvents();
    gateClosed_ = false;
}

void InstallerView::primaryPressed()
{
    actOnPress(actions_->primary(), [this] {
        if (model_->completed())
            model_->openExcel();
        else
            model_->install();
    });
}

void InstallerView::removalPressed()
{
    actOnPress(actions_->removal(), [this] {
        confirmRemoval_ = true;
        const bool confirmed = askToConfirmRemoval();
        confirmRemoval_ = false;
        if (confirmed)
            model_->remove();
    });
}
