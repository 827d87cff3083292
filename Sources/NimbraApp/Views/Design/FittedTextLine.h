#pragma once

#include <QColor>
#include <QFont>
#include <QString>
#include <QWidget>

class QPainter;

// One line of text that first shrinks, down to a smallest scale of its font, and only then is
// shortened with an ellipsis at its end. The full text stays the accessible name and, while it
// does not fit, the tooltip. GUI thread only.
class FittedTextLine : public QWidget {
    Q_OBJECT
public:
    struct Fit {
        QString text; // the text as drawn, elided when even the smallest scale is too wide
        qreal scale = 1;
        friend bool operator==(const Fit&, const Fit&) = default;
    };

    FittedTextLine(const QFont& font, const QColor& colour, qreal minimumScale, QWidget* parent = nullptr);

    void setText(const QString& text);
    [[nodiscard]] const QString& text() const { return text_; }
    [[nodiscard]] Fit shown() const { return fit(font(), text_, contentsRect().width(), minimumScale_); }

    // How `text` in `font` fits in `width`.
    [[nodiscard]] static Fit fit(const QFont& font, const QString& text, qreal width, qreal minimumScale);
    // Draws the fitted text in `box` with the given alignment (horizontal and vertical centre, or
    // left), keeping the line's height centred when it shrinks.
    static void draw(QPainter& painter, const QRectF& box, const QFont& font, const Fit& fit, Qt::Alignment alignment);

    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void updateTooltip();

    QString text_;
    qreal minimumScale_;
};
