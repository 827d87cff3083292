#pragma once

#include "NimbraCore/Models/Cleanup/CleanupCategoryKind.h"

#include <QColor>

#include <functional>

// The design tokens the overview paints with, named as the theme names them; the widget resolves
// them through the theme, so the choice logic stays free of the palette itself.
enum class SurfaceToken {
    cardSubtleFill,
    rowHover,
    rowSelected,
    primaryText,
    secondaryText,
    tertiaryText,
    border,
    borderStrong,
    divider,
    track,
    accent,
    accentText,
    accentSoft,
    safe,
    safeText,
    safeSoft,
    safeBorder,
    caution,
    cautionText,
    cautionSoft,
    cautionBorder,
};

// One colour decision: nothing (clear), a theme token, a category's identity colour or plain white,
// each at an opacity.
struct ColorChoice {
    enum class Source { clear, token, category, white };

    Source source = Source::clear;
    SurfaceToken token = SurfaceToken::primaryText;
    CleanupCategoryKind category = CleanupCategoryKind::projectArtifacts;
    double opacity = 1.0;

    static ColorChoice none() { return {}; }
    static ColorChoice of(SurfaceToken t, double opacity = 1.0) { return {Source::token, t, {}, opacity}; }
    static ColorChoice ofCategory(CleanupCategoryKind k, double opacity = 1.0) { return {Source::category, {}, k, opacity}; }
    static ColorChoice white(double opacity = 1.0) { return {Source::white, {}, {}, opacity}; }

    [[nodiscard]] bool isClear() const noexcept { return source == Source::clear; }

    // The colour to paint: the resolved opaque colour with this opacity applied to its alpha.
    [[nodiscard]] QColor resolve(const std::function<QColor(SurfaceToken)>& tokenColor,
                                 const std::function<QColor(CleanupCategoryKind)>& categoryColor) const;

    friend bool operator==(const ColorChoice& a, const ColorChoice& b) noexcept
    {
        if (a.source != b.source || a.opacity != b.opacity)
            return false;
        switch (a.source) {
        case Source::token:
            return a.token == b.token;
        case Source::category:
            return a.category == b.category;
        default:
            return true;
        }
    }
};
