#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraApp/Views/Design/DeliberatePress.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"

#include <QDialog>
#include <QHash>
#include <QLocale>
#include <QPointer>

#include <cstdint>
#include <functional>
#include <optional>

class AppLocalization;
class CleanerStore;
class QAbstractButton;
class CleanupConfirmStep;
class CleanupFinishedStep;
class CleanupRunningStep;
class SheetStepHost;

// The one modal sheet through which every destructive action of the main window runs, opened for
// one mode. It walks through confirm, running and finished: confirming starts the store operation
// of the mode; the store's end of the run (isCleaning turning false) with the report of that very
// run moves it to the finished step, which keeps showing that report. It announces the start and
// the end of a run to assistive technology.
//
// Keys: Return and Enter press the focused push button; with none focused (each step starts with
// the keyboard on no button), the step's default: Confirm of a reversible action, nothing for an
// irreversible one, Done when finished. Escape cancels on the confirm step. Return, Enter and
// Space on a push button act on their release, and only for a press the user made while seeing
// the step (DeliberatePress): made on the step shown, a moment after it was shown, neither held
// nor repeated, and released on it with the keyboard still where it was. A pointer press on a
// step's button within that moment does nothing either, so the second click of a double click on
// Confirm never lands on the next step.
//
// While the store is cleaning, the sheet cannot be closed: Escape, the window's close button and
// reject() are refused. Closing never cancels or changes a run. Whenever the sheet goes away the
// store's permanentDelete switch is turned off, so the next sheet starts with the Trash.
//
// The store and the localization object must outlive the sheet. GUI thread only.
class CleanupExecutionSheet : public QDialog {
    Q_OBJECT
public:
    enum class Phase { confirm, running, finished };
    using Announcer = std::function<void(const QString&)>;

    static constexpr int sheetWidth = 540;
    static constexpr int sheetHeight = 520;
    static constexpr int inset = 22;

    CleanupExecutionSheet(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n, QWidget* parent = nullptr);
    ~CleanupExecutionSheet() override;

    // Replaces how announcements reach assistive technology (the default raises an accessibility
    // alert on the sheet); announced() is emitted either way.
    void setAnnouncer(Announcer announcer);
    // Replaces the monotonic clock that times the keyboard's presses (for tests).
    void setClock(DeliberatePress::Clock clock);

    [[nodiscard]] const CleanupSheetMode& mode() const { return mode_; }
    [[nodiscard]] Phase phase() const { return phase_; }
    // Whether the confirmed run sends its items to the Trash; true until a confirmation.
    [[nodiscard]] bool movedToTrash() const { return movedToTrash_; }
    [[nodiscard]] QWidget* step() const;
    [[nodiscard]] CleanupConfirmStep* confirmStep() const;
    [[nodiscard]] CleanupRunningStep* runningStep() const;
    [[nodiscard]] CleanupFinishedStep* finishedStep() const;

    // The confirm step's confirm action: records where the items go, asks the store to start the
    // run and moves to the running step when the store started it. A store that refuses leaves the
    // sheet on the confirm step, silently.
    void confirm();

    // The bytes a run freed: what its outcomes freed, a stop or a failure part way included.
    [[nodiscard]] static std::int64_t freed(const CleanupExecutionReport& report);
    // What is announced when a run ends: what it freed and what it moved to the Trash.
    [[nodiscard]] static QString announcement(const CleanupExecutionReport& report, bool movedToTrash, AppLanguage language);
    // What is announced when a run starts.
    [[nodiscard]] static QString startAnnouncement(AppLanguage language);

public Q_SLOTS:
    void reject() override;

Q_SIGNALS:
    void phaseChanged(CleanupExecutionSheet::Phase phase);
    void announced(const QString& text);

protected:
    void closeEvent(QCloseEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void showConfirmStep();
    void showStep(QWidget* step, Phase phase);
    void holdKeyboard(QWidget* step);
    // Return and Enter, and Space on a push button: `button` is what the key presses, null for the
    // step's default.
    void keyDown(QKeyEvent* event, QAbstractButton* button);
    void keyUp(QKeyEvent* event, QAbstractButton* button);
    [[nodiscard]] bool filterButtonEvent(QAbstractButton* button, QEvent* event);
    [[nodiscard]] QAbstractButton* focusedPushButton() const;
    void cleaningChanged();
    void dismiss();
    void announce(const QString& text);
    void releasePermanentChoice();
    [[nodiscard]] bool reduceMotion() const;

    CleanupSheetMode mode_;
    QPointer<CleanerStore> store_;
    AppLocalization& l10n_;
    Announcer announcer_;
    SheetStepHost* host_;
    Phase phase_ = Phase::confirm;
    bool movedToTrash_ = true;
    // The store's run number of the run this sheet started; a report written by another run (or
    // none at all) is never shown as this run's result.
    std::optional<std::int64_t> run_;
    DeliberatePress keys_;
    // What each key's counted press would press: a button, or the step's default (null).
    QHash<int, QPointer<QAbstractButton>> pressTargets_;
};
