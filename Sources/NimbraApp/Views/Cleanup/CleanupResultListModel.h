#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupExecutionReport.h"

#include <QAbstractListModel>
#include <QSet>

#include <utility>
#include <vector>

// The result box of a finished run as one list: the failed outcomes, then those a stop ended part
// way, then the skipped ones (each in report order), then, when anything succeeded, a disclosure
// row ("N moved to the Trash", "N removed" or both) followed by the succeeded outcomes while it is expanded, and last the run's log
// lines in the interface language (the store writes them in English; a line the tables do not know
// stays so). A problem whose outcome carries a tool's output offers it behind a disclosure, closed
// at first. GUI thread only.
class CleanupResultListModel : public QAbstractListModel {
    Q_OBJECT
public:
    enum class Kind { problem, group, removed, log };
    static constexpr int kindRole = Qt::UserRole + 2;

    CleanupResultListModel(CleanupExecutionReport report, bool showSucceeded, AppLanguage language,
                           QObject* parent = nullptr);

    [[nodiscard]] bool showSucceeded() const { return showSucceeded_; }
    void setShowSucceeded(bool show);
    void setLanguage(AppLanguage language);
    [[nodiscard]] Kind kind(int row) const;
    // Opens or closes the tool's output of the problem in that row; false for a row without one.
    bool toggleDetails(int row);
    // The disclosure row's label: how many succeeded items went to the Trash and how many went for
    // good, each named where there is any.
    [[nodiscard]] static QString groupLabel(qsizetype trashed, qsizetype removed, AppLanguage language);
    // The entries the succeeded items stand for (an application's launcher and its files each
    // count), those moved to the Trash and those removed for good.
    [[nodiscard]] static std::pair<qsizetype, qsizetype> succeededEntries(const CleanupExecutionReport& report);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    struct Entry {
        Kind kind;
        int index; // into report_.outcomes, or into report_.logs for log rows
    };
    void rebuild();

    CleanupExecutionReport report_;
    bool showSucceeded_;
    AppLanguage language_;
    QSet<int> openDetails_; // indices into report_.outcomes
    std::vector<Entry> entries_;
};
