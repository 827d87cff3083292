#pragma once

#include "NimbraApp/Views/Category/CandidateRowModel.h"
#include "NimbraApp/Views/Design/AccessibilitySettings.h"

#include <QColor>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// How one candidate row looks and reads in its current state: colours, the size bar, the note,
// which controls act, and the texts of its tooltips, menu and accessibility element. Computed from
// the row model and the table's inputs at each paint; formats no text of the model. Pure.
struct CandidateRowLook {
    // The inputs of one row, as the table gives them. Rows whose inputs compare equal draw alike.
    struct State {
        std::int64_t maxBytes = 1;
        QColor categoryAccent;
        bool isSelected = false;
        bool isDisabled = false;
        std::optional<QString> disabledReason;
        bool isHighlighted = false;
        bool isExpanded = false;

        friend bool operator==(const State&, const State&) = default;
    };

    enum class Action { toggleExpand, copyPath, reveal };

    struct MenuEntry {
        Action action;
        QString title;
        QString symbol;
    };

    struct Note {
        QString text;
        QString symbol;
        QColor symbolColour;
    };

    QColor iconColour;
    QColor outlineColour;
    QColor rowFill;          // clear when idle without reduced transparency
    QColor indicatorColour;  // clear when neither highlighted nor selected
    qreal sizeBarLength = 0; // 0: only the track
    QColor sizeBarColour;
    std::optional<Note> note;
    bool revealExists = false;
    bool revealActive = false; // opaque and clickable
    QColor expandFill;
    QColor expandBorder;
    qreal expandBorderWidth = 1;
    QColor chevronColour;
    bool chevronTurned = false;
    bool showsIrreversibleBadge = false;
    bool isPermanent = false;
    QString revealTooltip;
    QString expandTooltip;
    QString checkboxAccessibleName;
    std::vector<MenuEntry> menu;
    // The row as one accessibility element.
    QString accessibleLabel;
    QString accessibleValue;
    QString accessibleHint;
    bool hasDefaultAction = false;        // toggling, only while not disabled
    std::vector<MenuEntry> namedActions;  // "Show in File Manager" and the details toggle

    [[nodiscard]] static CandidateRowLook make(const CandidateRowModel& model, const State& state, bool isHovered,
                                               const AccessibilitySettings& settings, AppLanguage language);

    static constexpr qreal sizeBarWidth = 112;
    static constexpr qreal sizeBarMinimum = 4;
    // The filled length of the size bar: 0 for an empty item, else between 4 and 112 points.
    [[nodiscard]] static qreal sizeBarLengthFor(std::int64_t bytes, std::int64_t maxBytes);
    [[nodiscard]] static QColor colourOf(std::uint32_t hex);
};
