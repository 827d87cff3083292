#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

// A tile that shows one value as a partial ring (RadialArcGeometry): the coloured arc grows with
// the barGrow spring to the value's fraction, with the value text and a small caption inside the
// ring and a one-line subtitle under it, on a subtle rounded box. It takes all the width it is
// offered and a fixed height. The fill starts at 0 and follows the display fraction when the tile
// is shown and whenever that fraction changes afterwards; under reduce motion it is set at once.
// Assistive technologies read the caption as its name and the value with the subtitle as its
// description. GUI thread only.
class RadialArcGaugeView : public QWidget {
    Q_OBJECT
    Q_PROPERTY(double animatedFraction READ animatedFraction WRITE setAnimatedFraction)
public:
    struct Content {
        QString valueText;
        QString microLabel;
        QString subtitle;
        double fraction = 0; // meaningful from 0 to 1
        QColor tint;
        friend bool operator==(const Content&, const Content&) = default;
    };

    explicit RadialArcGaugeView(Content content, QWidget* parent = nullptr);

    void setContent(Content content);
    [[nodiscard]] const Content& content() const { return content_; }
    [[nodiscard]] double displayFraction() const;
    // The fill drawn now.
    [[nodiscard]] double animatedFraction() const { return animatedFraction_; }
    void setAnimatedFraction(double fraction);
    // Where the ring's 98 by 84 frame lies in the tile.
    [[nodiscard]] QRectF ringFrame() const;
    // The value text as drawn now: shrunk to at most 85 % of its size, then elided.
    [[nodiscard]] QString shownValueText() const;
    [[nodiscard]] qreal valueTextScale() const;
    [[nodiscard]] QString shownSubtitle() const;
    [[nodiscard]] qreal borderWidth() const;
    [[nodiscard]] QColor borderColor() const;

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

    static constexpr int padding = 12;
    static constexpr int ringTopSpace = 4;
    static constexpr int spacing = 4;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool event(QEvent* event) override;

private:
    void setFraction(double fraction);
    void paintRing(QPainter& painter, const QRectF& frame) const;
    void paintValueBlock(QPainter& painter, const QRectF& frame) const;
    [[nodiscard]] QRectF subtitleBox() const;
    void updateDescriptions();

    Content content_;
    double animatedFraction_ = 0;
    bool shown_ = false;
};
