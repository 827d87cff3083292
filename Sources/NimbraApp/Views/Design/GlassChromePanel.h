#pragma once

#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QWidget>

// Translucent chrome for controls that float over content (for example a bottom dock in a rounded
// rectangle of radius 18, or a capsule). The fill, the rim border and the shadow all follow the
// given shape; the owner lays out and pads the children. Under reduced transparency it is an
// opaque card-coloured panel with a solid border and a 12-point shadow; otherwise translucent white
// with a bright rim and a 14-point shadow. Increased contrast makes the border solid borderStrong
// at 1.5.
class GlassChromePanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassChromePanel(SurfaceShape shape, QWidget* parent = nullptr);

    [[nodiscard]] const SurfaceShape& shape() const { return shape_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    void applyShadow();

    SurfaceShape shape_;
};
