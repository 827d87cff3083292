#pragma once

#include "NimbraApp/Views/Design/GlassButton.h"

// The everyday push button: a white capsule with dark text and a hairline border. Fill white at
// 0.84 (0.96 while hovered and enabled; opaque under reduced transparency); border border at 1
// (borderStrong at 1.5 with increased contrast; border at 0.6 when disabled); text primaryText (at
// 0.42 when disabled); shadow #0F172A at 0.04 (0.08 hovered), radius 6, offset 0, 2, none when
// disabled. Title in subheadline medium, padded 14 by 7.
class GlassPillButton : public GlassButton {
    Q_OBJECT
public:
    explicit GlassPillButton(const QString& title = QString(), QWidget* parent = nullptr);

protected:
    [[nodiscard]] Look look(const AccessibilitySettings& settings) const override;
};
