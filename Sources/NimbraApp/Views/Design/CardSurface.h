#pragma once

#include "NimbraApp/Views/Design/GlassPanel.h"

class QVBoxLayout;

// A content card: the content padded by 16 on every edge on an elevated GlassPanel. The card takes
// the full width it is offered. With `fillsHeight` it also takes all the height offered and pins
// its content to the top-leading corner; without, it is exactly as tall as the padded content.
class CardSurface : public GlassPanel {
    Q_OBJECT
public:
    explicit CardSurface(bool fillsHeight, QWidget* parent = nullptr);

    // Places `content` in the card (the card takes ownership); replaces any earlier content.
    void setContent(QWidget* content);
    [[nodiscard]] QWidget* content() const { return content_; }
    [[nodiscard]] bool fillsHeight() const { return fillsHeight_; }
    void setFillsHeight(bool fillsHeight);
    // While the card fills the height, lets the content take all of it (for content that pushes
    // parts of itself to the bottom) instead of keeping its own height at the top.
    void setContentStretches(bool stretches);

    static constexpr int padding = 16;

    [[nodiscard]] QSize sizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyStretch();

    QVBoxLayout* layout_;
    QWidget* content_ = nullptr;
    bool fillsHeight_;
    bool contentStretches_ = false;
};
