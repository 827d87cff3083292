#pragma once

#include "NimbraApp/Views/Category/CandidateRowModel.h"

#include <QFont>
#include <QRectF>
#include <QString>

#include <optional>

// Where every part of one candidate row lies, for painting, hit-testing and sizing alike. The
// summary line is laid out left to right (checkbox, icon tile, titles, gap, reveal button,
// badges, size column, expand button) inside its insets and centred vertically; an expanded row
// wraps its title and note and leaves room below the line for the details panel. Pure geometry
// from fonts and texts: GUI thread (font metrics).
struct CandidateRowLayout {
    struct Inputs {
        const CandidateRowModel& model;
        std::optional<QString> note; // the note text shown (reason or translated warning)
        bool isExpanded = false;
        AppLanguage language = AppLanguage::english;
    };

    static constexpr qreal leadingInset = 23;
    static constexpr qreal trailingInset = 16;
    static constexpr qreal verticalInset = 10;
    static constexpr qreal minimumLineHeight = 54;
    static constexpr qreal spacing = 12;
    static constexpr qreal tileSide = 32;
    static constexpr qreal buttonSide = 28;
    static constexpr qreal badgesMinimumWidth = 92;
    static constexpr qreal badgeSpacing = 4;
    static constexpr qreal sizeColumnWidth = 112;
    static constexpr qreal sizeBarHeight = 3.5;
    static constexpr qreal separatorInset = 62;
    static constexpr qreal detailsLeadingInset = 62;
    static constexpr qreal detailsTrailingInset = 16;
    static constexpr qreal detailsBottomInset = 12;

    QRectF line;            // the summary line
    QRectF checkbox;
    QRectF iconTile;
    QRectF title;
    QString titleText;      // shortened in the middle between whole words when collapsed
    int titleLines = 1;
    std::optional<QRectF> tag;
    std::optional<QRectF> detail;
    QString detailText;     // shortened between whole words, its date kept whole
    std::optional<QRectF> noteIcon;
    std::optional<QRectF> noteText;
    QString noteShown;      // shortened at the tail after a whole word when collapsed
    std::optional<QRectF> reveal; // only when the item can be revealed
    QRectF safetyBadge;
    std::optional<QRectF> irreversibleBadge;
    QRectF sizeText;
    QRectF sizeBar;
    QRectF expandButton;

    // The summary line placed at the top of `row` (the row without its separator).
    [[nodiscard]] static CandidateRowLayout compute(const QRectF& row, const Inputs& inputs);
    // The height of the summary line for a row of that width.
    [[nodiscard]] static qreal lineHeight(qreal rowWidth, const Inputs& inputs);
    // The same for a collapsed row, which does not depend on the width: only on whether the row
    // has a note and a tag. Cached.
    [[nodiscard]] static qreal collapsedLineHeight(bool hasNote, bool hasTag);

    [[nodiscard]] static QFont titleFont();
    [[nodiscard]] static QFont tagFont();
    [[nodiscard]] static QFont detailFont();
    [[nodiscard]] static QFont noteFont();
    [[nodiscard]] static QFont sizeFont();
    [[nodiscard]] static QFont symbolFont();
};
