#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QLocale>
#include <QSet>
#include <QUuid>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

class AppLocalization;
class CleanerStore;
class CleanupUninstallConfirmSummary;
class QLabel;
class QVBoxLayout;
class CalloutBox;
class OutlinedBox;

// The top block of the confirm step. For a category cleanup: a question naming how many items are
// cleaned and where, the space it frees, whether selections in other categories stay, one row per
// category of the items and the caution items with their notes (a duplicate the run keeps because
// its original goes in it too says so, and frees nothing). For every other mode: the
// uninstall summary of that mode. Reads the store and the language, changes nothing. GUI thread
// only; the confirm step hands it the items at every evaluation.
class CleanupConfirmSummary : public QWidget {
    Q_OBJECT
public:
    struct BreakdownRow {
        CleanupCategoryKind kind;
        int count = 0;
        std::int64_t bytes = 0;
        friend bool operator==(const BreakdownRow&, const BreakdownRow&) = default;
    };

    CleanupConfirmSummary(CleanupSheetMode mode, CleanerStore& store, AppLocalization& l10n, QWidget* parent = nullptr);

    // Shows the summary for these items (the confirm step's items) and the store as it is now;
    // `permanent`: the items the Trash could take are deleted for good instead.
    void refresh(const std::vector<CleanupCandidate>& items, bool permanent = false);

    // Texts of the category summary.
    [[nodiscard]] static QString title(std::optional<CleanupCategoryKind> category,
                                       const std::vector<CleanupCandidate>& items, AppLanguage language);
    // What the run does with the space: what it frees for good, and what it moves to the Trash,
    // whose space comes back only when the Trash is emptied; each said where there is any
    // (freeing also when neither).
    [[nodiscard]] static QString subtitle(std::int64_t trashBytes, std::int64_t freedBytes, bool othersUntouched,
                                          AppLanguage language);
    // The bytes of the items a run sends to the Trash, and of those it frees for good.
    [[nodiscard]] static std::pair<std::int64_t, std::int64_t> trashAndFreedBytes(const std::vector<CleanupCandidate>& items,
                                                                                 const QSet<QUuid>& keptCopies, bool permanent);
    // One row per category that has items, in category order; the bytes leave out the duplicates
    // the run keeps (keptCopies), which it counts all the same.
    [[nodiscard]] static std::vector<BreakdownRow> breakdown(const std::vector<CleanupCandidate>& items,
                                                             const QSet<QUuid>& keptCopies = {});
    // The note of a duplicate whose original the same run removes.
    [[nodiscard]] static QString keptCopyNote(AppLanguage language);
    [[nodiscard]] static QString cautionHeadline(int count, AppLanguage language);
    // Whether the other-categories sentence is added: only for a cleanup that names a category
    // while another category holds selected candidates.
    [[nodiscard]] static bool showsOthersNote(const CleanerStore& store, std::optional<CleanupCategoryKind> category);

    // For tests: the parts as shown.
    [[nodiscard]] QString titleText() const;
    [[nodiscard]] QString subtitleText() const;
    [[nodiscard]] const std::vector<BreakdownRow>& shownBreakdown() const { return shownBreakdown_; }
    [[nodiscard]] QWidget* cautionCallout() const;
    [[nodiscard]] QStringList cautionEntryTexts() const;
    [[nodiscard]] CleanupUninstallConfirmSummary* uninstallSummary() const { return uninstallSummary_; }

private:
    void buildCategorySummary();
    void rebuildBreakdown(const std::vector<BreakdownRow>& rows, AppLanguage language);
    void rebuildCaution(const std::vector<CleanupCandidate>& cautionItems, const QSet<QUuid>& keptCopies,
                        AppLanguage language);

    CleanupSheetMode mode_;
    CleanerStore& store_;
    AppLocalization& l10n_;
    CleanupUninstallConfirmSummary* uninstallSummary_ = nullptr;
    QLabel* title_ = nullptr;
    QLabel* subtitle_ = nullptr;
    OutlinedBox* breakdownBox_ = nullptr;
    QVBoxLayout* breakdownRows_ = nullptr;
    CalloutBox* caution_ = nullptr;
    QLabel* cautionHeadline_ = nullptr;
    QVBoxLayout* cautionEntries_ = nullptr;
    std::vector<BreakdownRow> shownBreakdown_;
    std::optional<AppLanguage> shownLanguage_;
    std::vector<CleanupCandidate> shownCaution_;
    QSet<QUuid> shownKeptCopies_;
};
