#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"

#include <QWidget>

class CandidateListView;
class StyledLabel;

// The candidate table: a header naming the columns, a line, and the scrolling list of rows, on
// the card surface (not raised) clipped to its rounded corners. Painted without a graphics
// effect, so a repainted row costs only its own rectangle. GUI thread only.
class CandidateTablePanel : public QWidget {
    Q_OBJECT
public:
    explicit CandidateTablePanel(QWidget* parent = nullptr);

    void setLanguage(AppLanguage language);
    [[nodiscard]] CandidateListView* list() const { return list_; }
    [[nodiscard]] QStringList headerTexts() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyContrast();
    void applyClip();

    QWidget* header_;
    StyledLabel* itemTitle_;
    StyledLabel* safetyTitle_;
    StyledLabel* sizeTitle_;
    QWidget* line_;
    CandidateListView* list_;
};
