#pragma once

#include "NimbraApp/ViewModels/CleanupProgress.h"
#include "NimbraApp/Views/Cleanup/CleanupRunSpace.h"
#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QLocale>
#include <QWidget>

#include <vector>

class AppLocalization;
class CleanerStore;
class CleanupProgressBar;
class ElidedTextLine;
class GlassPillButton;
class OutcomeListModel;
class OutcomeListView;
class QLabel;

// The middle step of the cleanup sheet, shown while a run goes on: the progress (the bar and the
// freed figure move while one large item is removed), the item being processed, the counts, a
// note while a container item is cleaned or while a package removal waits for another package
// manager, every outcome so far (the list follows the newest), and
// the stop button, which cancels the store's run task: "Stop After This Item" for a batch
// uninstall, which stops before its next application; "Stop" for a cleanup, whose removal ends
// between two entries and whose tools are ended where they are, for an uninstall and for orphaned
// leftovers, whose leftover removals end between two entries (an administrator batch or an apt run
// under way goes on to its end), and for a package removal, whose package manager is ended where
// it is (its leftovers are then left alone). It keeps no state of
// its own: everything is redrawn from the store, the mode and the language when they change. GUI
// thread only.
class CleanupRunningStep : public QWidget {
    Q_OBJECT
public:
    // `movedToTrash`: the run sends its items to the Trash (what it frees for good is said apart).
    CleanupRunningStep(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n, bool movedToTrash = false,
                       QWidget* parent = nullptr);

    // (completed + the part of the current item removed so far) / total, 0 when there is no
    // total; never clamped.
    [[nodiscard]] static double fraction(const CleanupProgress& progress);
    // "Cleaning <item>"; an uninstall says "Uninstalling <application>", followed for a single
    // one by the leftover under way.
    [[nodiscard]] static QString currentItemLine(const CleanupSheetMode& mode, const CleanupProgress& progress,
                                                 AppLanguage language);
    // "3 of 5 items · 1.2 MB moved to the Trash", or "· 1.2 MB freed": the space as it went.
    [[nodiscard]] static QString countLine(const CleanupProgress& progress, const CleanupRunSpace& space, bool movedToTrash,
                                           AppLanguage language);
    // That a stop leaves what already went where it went.
    [[nodiscard]] static QString footerText(bool movedToTrash, AppLanguage language);
    [[nodiscard]] static QString progressValue(const CleanupProgress& progress, AppLanguage language);
    // True while the item in progress is a selected container candidate of a cleanup that covers
    // the container category (that category alone, or every category).
    [[nodiscard]] static bool isDockerStep(const CleanupSheetMode& mode, const CleanupProgress& progress,
                                           const std::vector<CleanupCandidate>& selected);
    [[nodiscard]] static QString stopButtonText(const CleanupSheetMode& mode, AppLanguage language);
    // While the run's package removal waits for another package manager: that it waits, who for
    // (as far as dpkg's lock tells), and that Stop cancels it; empty otherwise.
    [[nodiscard]] static QString packageManagerWaitLine(const CleanupProgress& progress, AppLanguage language);

    // The stop action: cancels the store's run task when there is one; nothing else.
    void stop();

    // For tests: the parts as shown.
    [[nodiscard]] CleanupProgressBar* progressBar() const { return bar_; }
    [[nodiscard]] ElidedTextLine* currentItemLabel() const { return currentItem_; }
    [[nodiscard]] QLabel* countLabel() const { return count_; }
    [[nodiscard]] QLabel* containerNote() const { return containerNote_; }
    [[nodiscard]] QLabel* footerNote() const { return footer_; }
    [[nodiscard]] GlassPillButton* stopButton() const { return stop_; }
    [[nodiscard]] OutcomeListView* outcomeList() const { return list_; }
    [[nodiscard]] OutcomeListModel* outcomeModel() const { return model_; }

private:
    void build();
    void refresh();
    void refreshOutcomes();

    CleanupSheetMode mode_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    bool movedToTrash_;
    CleanupProgressBar* bar_ = nullptr;
    ElidedTextLine* currentItem_ = nullptr;
    QLabel* count_ = nullptr;
    QLabel* containerNote_ = nullptr;
    OutcomeListView* list_ = nullptr;
    OutcomeListModel* model_ = nullptr;
    QLabel* footer_ = nullptr;
    GlassPillButton* stop_ = nullptr;
};
