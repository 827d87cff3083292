#pragma once

#include "NimbraApp/Views/Category/CategoryHeroHeaderModel.h"

#include <QWidget>

class AnimatedSegmentBar;

// The head of a category screen: the category's tile and title, badges with its total, safe and
// caution bytes, the selected bytes and count, and the safe-against-caution bar. Drawn as one
// piece, which assistive technology reads as one element; the caution badge explains itself in a
// tooltip. Stateless: every value comes from setInputs. GUI thread only.
class CategoryHeroHeader : public QWidget {
    Q_OBJECT
public:
    explicit CategoryHeroHeader(CleanupCategoryKind kind, QWidget* parent = nullptr);

    // The kind of the inputs is ignored: a header belongs to one category.
    void setInputs(const CategoryHeroHeaderModel::Inputs& inputs, AppLanguage language);
    [[nodiscard]] const CategoryHeroHeaderModel& model() const { return model_; }
    [[nodiscard]] AnimatedSegmentBar* bar() const { return bar_; }

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    struct Geometry {
        QRectF tile;
        QRectF title;
        std::vector<QRectF> badges; // dot and text of each badge, as one rectangle
        QRectF selectedBytes;
        QRectF caption;
        qreal rowHeight = 0;
    };
    [[nodiscard]] Geometry geometry(qreal width) const;
    void placeBar();

    CategoryHeroHeaderModel::Inputs inputs_;
    CategoryHeroHeaderModel model_;
    AnimatedSegmentBar* bar_;
};
