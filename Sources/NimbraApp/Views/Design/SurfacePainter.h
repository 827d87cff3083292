#pragma once

#include "NimbraApp/Views/Design/AccessibilitySettings.h"
#include "NimbraApp/Views/Design/SurfaceShape.h"

#include <QBrush>
#include <QColor>
#include <QImage>
#include <QPointF>
#include <QRectF>

class QPainter;

// The drawing of the design system's surfaces, shared by its widgets. Borders are stroked inside
// the shape's edge, so they never grow a surface. GUI thread only (shadow images are cached).
namespace SurfacePainter {

// The colour of every drop shadow, #0F172A, at the given opacity.
[[nodiscard]] QColor shadowColor(double opacity);

// A soft drop shadow of `shape` laid out in `rect`, moved by `offset`; `blurRadius` as the design
// states it (the Gaussian's standard deviation is half of it). Nothing for a clear colour.
void paintShadow(QPainter& painter, const SurfaceShape& shape, const QRectF& rect, const QColor& colour,
                 qreal blurRadius, QPointF offset);
// How far a shadow of that radius and offset reaches beyond the shape, on every side.
[[nodiscard]] qreal shadowReach(qreal blurRadius, QPointF offset);
// The shadow image itself (premultiplied, with the reach as margin), for tests and caching.
[[nodiscard]] QImage shadowImage(const SurfaceShape& shape, QSizeF size, const QColor& colour, qreal blurRadius,
                                 qreal devicePixelRatio);

void strokeInsideEdge(QPainter& painter, const SurfaceShape& shape, const QRectF& rect, const QBrush& brush, qreal width);

// The opaque card panel: white, radius 18, hairline border (strong and 1.5 wide with increased
// contrast). The same with or without reduced transparency. Its shadow is drawn by the caller.
void paintGlassPanel(QPainter& painter, const QRectF& rect, const AccessibilitySettings& settings);
inline constexpr qreal panelCornerRadius = 18;

// Floating chrome in any shape: translucent white over the material's tint with a bright rim, or an
// opaque card-coloured panel with a solid border under reduced transparency. Shadow by the caller
// (chromeShadowRadius).
void paintChrome(QPainter& painter, const QRectF& rect, const SurfaceShape& shape, const AccessibilitySettings& settings);
[[nodiscard]] qreal chromeShadowRadius(const AccessibilitySettings& settings);
inline constexpr double chromeShadowOpacity = 0.06;
inline constexpr QPointF chromeShadowOffset{0, 4};

// A tinted note box: radius 12, white washed with the tint at `fillOpacity`, bordered with the tint
// (0.3 opacity and 1 wide, or 0.72 and 1.5 with increased contrast). Opaque; no shadow.
void paintCallout(QPainter& painter, const QRectF& rect, const QColor& tint, double fillOpacity, bool increaseContrast);
inline constexpr qreal calloutCornerRadius = 12;

// The window background: cool gradients over the canvas colour, or the flat canvas colour under
// reduced transparency.
void paintBackdrop(QPainter& painter, const QRectF& rect, bool reduceTransparency);

} // namespace SurfacePainter
