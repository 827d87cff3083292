#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupItemOutcome.h"

#include <QAbstractListModel>

#include <vector>

// The outcomes of the running cleanup as a list model for OutcomeRowView. An update that only adds
// outcomes at the end inserts their rows and leaves the others alone; any other change resets the
// list. Display text is the name, the accessible text the row's spoken label. GUI thread only.
class OutcomeListModel : public QAbstractListModel {
    Q_OBJECT
public:
    using QAbstractListModel::QAbstractListModel;

    void setOutcomes(const std::vector<CleanupItemOutcome>& outcomes);
    // The language of the spoken labels; takes effect at the next data() call.
    void setLanguage(AppLanguage language) { language_ = language; }
    [[nodiscard]] const std::vector<CleanupItemOutcome>& outcomes() const { return outcomes_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;

private:
    std::vector<CleanupItemOutcome> outcomes_;
    AppLanguage language_;
};
