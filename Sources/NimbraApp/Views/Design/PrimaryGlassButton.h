#pragma once

#include "NimbraApp/Views/Design/GlassButton.h"

// The prominent push button: a capsule filled with a vertical gradient, blue (#006EE6 to
// accentHover) or, when destructive, red (destructive to #B91C1C), with white semibold text. The
// gradient at opacity 1 (0.94 hovered, 0.42 disabled); text white (0.72 disabled); rim from white
// 0.38 at the top to 0.08 at the bottom, 1 point (white 0.75 with increased contrast); shadow in the
// gradient's top colour at 0.2 (0.3 hovered), radius 8, offset 0, 3, none when disabled. Padded 16
// by 7.
class PrimaryGlassButton : public GlassButton {
    Q_OBJECT
public:
    explicit PrimaryGlassButton(const QString& title = QString(), bool isDestructive = false, QWidget* parent = nullptr);

    [[nodiscard]] bool isDestructive() const { return destructive_; }
    [[nodiscard]] QColor topColor() const;
    [[nodiscard]] QColor bottomColor() const;

protected:
    [[nodiscard]] Look look(const AccessibilitySettings& settings) const override;

private:
    bool destructive_;
};
