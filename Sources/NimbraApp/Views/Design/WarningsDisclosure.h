#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QStringList>
#include <QWidget>

class QLabel;
class QVBoxLayout;
class SymbolView;

// A collapsible list of what a scan met: the folders it could not read and its notes (a refusal, a
// missing tool, an item kept for a reason), titled with the number of each. Starts
// collapsed; the user opens and closes it by clicking the title row. Each warning is one
// selectable caption line in secondaryText, shown verbatim, in list order (repeats kept). With no
// warnings the widget stays hidden and takes no space. GUI thread only.
class WarningsDisclosure : public QWidget {
    Q_OBJECT
public:
    explicit WarningsDisclosure(QStringList warnings = {}, QWidget* parent = nullptr);

    void setWarnings(const QStringList& warnings);
    [[nodiscard]] const QStringList& warnings() const { return warnings_; }
    [[nodiscard]] bool isExpanded() const { return expanded_; }
    void setExpanded(bool expanded);
    [[nodiscard]] QString titleText() const;
    // The rows' labels, in order (for tests and accessibility).
    [[nodiscard]] QList<QLabel*> rowLabels() const;

    // English "1 folder couldn't be read" or "N folders couldn't be read", "1 note" or "N notes",
    // both joined by " · " when there are both; Vietnamese "Không đọc được N thư mục", "N ghi chú".
    [[nodiscard]] static QString title(qsizetype unreadable, qsizetype notes, AppLanguage language);

    void setVisible(bool visible) override;

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuildRows();
    void refreshTitle();

    QStringList warnings_;
    bool expanded_ = false;
    QWidget* header_;
    SymbolView* chevron_;
    QLabel* titleLabel_;
    QWidget* rows_;
    QVBoxLayout* rowsLayout_;
};
