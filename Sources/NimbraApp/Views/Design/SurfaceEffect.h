#pragma once

#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QColor>
#include <QGraphicsEffect>
#include <QPointF>

class QPixmap;
class QWidget;

// Draws a widget with its surface's drop shadow, which falls outside the widget's own rectangle,
// and with the opacity and scale its animations give it. The shadow is that of the shape alone,
// never of the text inside. Set on the widget with QWidget::setGraphicsEffect (the widget owns it),
// with that widget as the effect's parent.
class SurfaceEffect : public QGraphicsEffect {
    Q_OBJECT
    Q_PROPERTY(qreal contentOpacity READ contentOpacity WRITE setContentOpacity)
public:
    explicit SurfaceEffect(SurfaceShape shape, QObject* parent = nullptr);

    void setShape(const SurfaceShape& shape);
    // A clear colour draws no shadow.
    void setShadow(const QColor& colour, qreal blurRadius, QPointF offset);
    [[nodiscard]] QColor shadowColor() const { return shadowColor_; }
    [[nodiscard]] qreal shadowRadius() const { return shadowRadius_; }
    [[nodiscard]] QPointF shadowOffset() const { return shadowOffset_; }

    [[nodiscard]] qreal contentOpacity() const { return opacity_; }
    void setContentOpacity(qreal opacity);
    // Scales the whole surface about its centre (1 is natural size).
    [[nodiscard]] qreal scale() const { return scale_; }
    void setScale(qreal scale);

    [[nodiscard]] QRectF boundingRectFor(const QRectF& sourceRect) const override;

protected:
    void draw(QPainter* painter) override;

private:
    [[nodiscard]] QWidget* surface() const;
    void paintTransformed(QPainter& painter, const QRectF& bounds, const QPixmap& picture, QPoint offset) const;
    static void paintSurfaceTree(QWidget& widget, QPainter& painter);
    [[nodiscard]] static QPixmap surfaceTreePicture(QWidget& widget);

    SurfaceShape shape_;
    QColor shadowColor_ = Qt::transparent;
    qreal shadowRadius_ = 0;
    QPointF shadowOffset_;
    qreal opacity_ = 1;
    qreal scale_ = 1;
};
