#pragma once

#include <QWidget>

class SurfaceEffect;

// The opaque card surface: a white panel with continuous corners of radius 18 and a hairline
// border drawn inside its edge (ThemeSurface.borderStrong at 1.5 with increased contrast), and,
// when elevated, a faint drop shadow of the panel alone (#0F172A at 0.045, radius 10, offset 0, 3)
// that falls outside the widget. It looks the same with reduced transparency. Children are laid
// out by the owner; see CardSurface for the padded card.
class GlassPanel : public QWidget {
    Q_OBJECT
public:
    explicit GlassPanel(bool elevated, QWidget* parent = nullptr);

    [[nodiscard]] bool isElevated() const { return elevated_; }
    [[nodiscard]] SurfaceEffect* surfaceEffect() const;

    static constexpr double shadowOpacity = 0.045;
    static constexpr qreal shadowRadius = 10;
    static constexpr qreal shadowOffsetY = 3;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    bool elevated_;
};
