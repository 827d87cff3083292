#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Cleanup/CleanupModeActions.h"
#include "NimbraApp/Views/Cleanup/CleanupRunSpace.h"
#include "NimbraApp/Views/Cleanup/CleanupRunningStep.h"
#include "NimbraApp/Views/Cleanup/SheetStepHost.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// Qt 6.4 has no announcement event: the text becomes the sheet's accessible description and an
// alert on the sheet makes screen readers read it.
void raiseAccessibilityAlert(QWidget* sheet, const QString& text)
{
    sheet->setAccessibleDescription(text);
    if (!QAccessible::isActive())
        return;
    QAccessibleEvent event(sheet, QAccessible::Alert);
    QAccessible::updateAccessibility(&event);
}

} // namespace

CleanupExecutionSheet::CleanupExecutionSheet(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n,
                                             QWidget* parent)
    : QDialog(parent), mode_(std::move(mode)), store_(&store), l10n_(l10n), host_(new SheetStepHost(ThemeSurface::sheetBackdrop()))
{
    setWindowModality(Qt::WindowModal);
    setFixedSize(sheetWidth, sheetHeight);
    setAttribute(Qt::WA_OpaquePaintEvent);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(inset, inset, inset, inset);
    layout->addWidget(host_);
    announcer_ = [this](const QString& text) { raiseAccessibilityAlert(this, text); };
    connect(&store, &CleanerStore::isCleaningChanged, this, &CleanupExecutionSheet::cleaningChanged);
    showConfirmStep();
}

CleanupExecutionSheet::~CleanupExecutionSheet()
{
    releasePermanentChoice();
}

void CleanupExecutionSheet::setAnnouncer(Announcer announcer)
{
    announcer_ = std::move(announcer);
}

void CleanupExecutionSheet::setClock(DeliberatePress::Clock clock)
{
    keys_.setClock(std::move(clock));
}

QWidget* CleanupExecutionSheet::step() const
{
    return host_->step();
}

CleanupConfirmStep* CleanupExecutionSheet::confirmStep() const
{
    return qobject_cast<CleanupConfirmStep*>(host_->step());
}

CleanupRunningStep* CleanupExecutionSheet::runningStep() const
{
    return qobject_cast<CleanupRunningStep*>(host_->step());
}

CleanupFinishedStep* CleanupExecutionSheet::finishedStep() const
{
    return qobject_cast<CleanupFinishedStep*>(host_->step());
}

void CleanupExecutionSheet::showConfirmStep()
{
    auto* step = new CleanupConfirmStep(
        mode_, *store_, l10n_, [this] { dismiss(); }, [this] { confirm(); });
    phase_ = Phase::confirm;
    host_->setStep(step, false);
    holdKeyboard(step);
}

void CleanupExecutionSheet::showStep(QWidget* step, Phase phase)
{
    phase_ = phase;
    host_->setStep(step, !reduceMotion());
    holdKeyboard(step);
    Q_EMIT phaseChanged(phase);
}

// A step starts with the keyboard on itself, on no button: Return then takes the step's default,
// and the first Tab shows where it goes. Left to the window, the focus would fall on a button the
// user cannot see is focused (the one leaving, or the next step's first), which Return would press.
// What the keys and the pointer did before the step was shown does not act on it.
void CleanupExecutionSheet::holdKeyboard(QWidget* step)
{
    step->setFocusPolicy(Qt::ClickFocus);
    step->setFocus(Qt::OtherFocusReason);
    keys_.restart();
    pressTargets_.clear();
    for (QAbstractButton* button : step->findChildren<QAbstractButton*>())
        button->installEventFilter(this);
}

void CleanupExecutionSheet::confirm()
{
    if (phase_ != Phase::confirm || store_ == nullptr)
        return;
    CleanerStore& store = *store_;
    movedToTrash_ = !store.permanentDelete() &&
                    CleanupConfirmStep::supportsTrashChoice(mode_, CleanupModeActions::items(store, mode_)) &&
                    CleanupModeActions::mayMoveToTrash(store, mode_);
    const std::int64_t runsBefore = store.cleanupRunsStarted();
    // The store empties the selection as the run starts; the step leaving would show that ("0
    // items", and no longer what moves to the Trash) as it fades. It keeps showing what was confirmed.
    host_->holdStill();
    CleanupModeActions::start(store, mode_);
    // Cleaning with no new run means the store refused while another run was going on: that run is
    // not this sheet's to follow.
    if (!store.isCleaning() || store.cleanupRunsStarted() == runsBefore) {
        host_->dropStill();
        return;
    }
    run_ = store.cleanupRunsStarted();
    showStep(new CleanupRunningStep(mode_, store, l10n_, movedToTrash_), Phase::running);
    announce(startAnnouncement(l10n_.language()));
}

void CleanupExecutionSheet::cleaningChanged()
{
    if (store_ == nullptr || store_->isCleaning() || phase_ != Phase::running)
        return;
    const auto& report = store_->cleanupReport();
    if (!report || !run_ || store_->cleanupReportRun() != *run_)
        return;
    // The step keeps its own copy: the store may give its report back (idle release) while the
    // step is still on screen.
    const CleanupExecutionReport held = *report;
    auto* step = new CleanupFinishedStep(held, movedToTrash_, l10n_, [this] { dismiss(); });
    showStep(step, Phase::finished);
    announce(announcement(held, movedToTrash_, l10n_.language()));
}

std::int64_t CleanupExecutionSheet::freed(const CleanupExecutionReport& report)
{
    return CleanupItemOutcome::freedBytes(report.outcomes);
}

QString CleanupExecutionSheet::announcement(const CleanupExecutionReport& report, bool movedToTrash, AppLanguage language)
{
    return language.text(QStringLiteral("Cleanup finished. "), QStringLiteral("Dọn dẹp hoàn tất. "))
        + CleanupRunSpace::of(report.outcomes).headline(movedToTrash, language) + QLatin1Char('.');
}

QString CleanupExecutionSheet::startAnnouncement(AppLanguage language)
{
    return language.text(QStringLiteral("Cleanup started"), QStringLiteral("Đã bắt đầu dọn dẹp"));
}

void CleanupExecutionSheet::announce(const QString& text)
{
    if (announcer_)
        announcer_(text);
    Q_EMIT announced(text);
}

void CleanupExecutionSheet::dismiss()
{
    done(QDialog::Rejected);
}

void CleanupExecutionSheet::reject()
{
    if (store_ != nullptr && store_->isCleaning())
        return;
    QDialog::reject();
}

void CleanupExecutionSheet::closeEvent(QCloseEvent* event)
{
    if (store_ != nullptr && store_->isCleaning()) {
        event->ignore();
        return;
    }
    QDialog::closeEvent(event);
}

// A hide that the window system made (the parent minimised) is not the sheet going away.
void CleanupExecutionSheet::hideEvent(QHideEvent* event)
{
    QDialog::hideEvent(event);
    if (!event->spontaneous())
        releasePermanentChoice();
}

void CleanupExecutionSheet::releasePermanentChoice()
{
    if (store_ != nullptr)
        store_->setPermanentDelete(false);
}

// Return and Enter press the push button the keyboard is on, as everywhere on this desktop; with
// none, the step's default (Confirm of a reversible action, Done). They act when the key comes up,
// for a press made on this step (keyDown).
void CleanupExecutionSheet::keyPressEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyPressEvent(event);
        return;
    }
    event->accept();
    keyDown(event, focusedPushButton());
}

void CleanupExecutionSheet::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() != Qt::Key_Return && event->key() != Qt::Key_Enter) {
        QDialog::keyReleaseEvent(event);
        return;
    }
    event->accept();
    keyUp(event, focusedPushButton());
}

void CleanupExecutionSheet::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    keys_.restart();
}

// Keys released while another window had the keyboard never came up here; and the step, out of
// sight meanwhile, is shown anew.
void CleanupExecutionSheet::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        keys_.forgetKeys();
        keys_.restart();
    }
}

void CleanupExecutionSheet::keyDown(QKeyEvent* event, QAbstractButton* button)
{
    if (keys_.press(*event))
        pressTargets_.insert(event->key(), button);
    else
        pressTargets_.remove(event->key());
}

// The release presses what the press would have pressed, only while the keyboard is still there.
void CleanupExecutionSheet::keyUp(QKeyEvent* event, QAbstractButton* button)
{
    const bool counted = keys_.release(*event);
    const auto target = pressTargets_.find(event->key());
    if (!counted || target == pressTargets_.end() || *target != button)
        return;
    pressTargets_.erase(target);
    if (button != nullptr) {
        if (button->isEnabled())
            button->click();
    } else if (auto* confirm = confirmStep()) {
        confirm->activateDefault();
    } else if (auto* finished = finishedStep()) {
        finished->activateDefault();
    }
}

bool CleanupExecutionSheet::eventFilter(QObject* watched, QEvent* event)
{
    if (auto* button = qobject_cast<QAbstractButton*>(watched); button != nullptr && isAncestorOf(button))
        return filterButtonEvent(button, event) || QDialog::eventFilter(watched, event);
    return QDialog::eventFilter(watched, event);
}

// Space on a push button goes through the same judge as Return; a pointer press on a button of a
// step just shown is a click meant for what was there before.
bool CleanupExecutionSheet::filterButtonEvent(QAbstractButton* button, QEvent* event)
{
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick: return !keys_.isSettled(*static_cast<QMouseEvent*>(event));
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() != Qt::Key_Space || button->isCheckable() || key->modifiers() != Qt::NoModifier)
            return false;
        if (event->type() == QEvent::KeyPress)
            keyDown(key, button);
        else if (button->hasFocus())
            keyUp(key, button);
        else
            (void)keys_.release(*key);
        return true;
    }
    default: return false;
    }
}

// A check box or switch is the keyboard's too, but Return does not toggle it: Space does.
QAbstractButton* CleanupExecutionSheet::focusedPushButton() const
{
    auto* button = qobject_cast<QAbstractButton*>(focusWidget());
    if (button == nullptr || button->isCheckable() || !isAncestorOf(button) || !button->isVisible())
        return nullptr;
    return button;
}

void CleanupExecutionSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), ThemeSurface::sheetBackdrop());
    // An edge of its own, so the sheet stands apart from the dimmed page even where the window
    // system draws no shadow.
    painter.setPen(ThemeSurface::borderStrong());
    painter.drawRect(rect().adjusted(0, 0, -1, -1));
}

bool CleanupExecutionSheet::reduceMotion() const
{
    return DesignEnvironment::of(this).accessibility.reduceMotion;
}
