#include "NimbraApp/Views/Category/CandidateRowLook.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QStringList>

#include <algorithm>

namespace {

QColor rowFillColour(const CandidateRowLook::State& state, bool hovered, bool reduceTransparency)
{
    if (state.isHighlighted)
        return ThemeSurface::accentSoft();
    if (state.isSelected)
        return ThemeSurface::rowSelected();
    if (hovered)
        return ThemeSurface::rowHover();
    return reduceTransparency ? QColor(Qt::white) : QColor(Qt::transparent);
}

QColor indicatorColor(const CandidateRowLook::State& state)
{
    if (state.isHighlighted)
        return ThemeSurface::accent();
    if (state.isSelected)
        return ThemeSurface::withOpacity(state.categoryAccent, 0.85);
    return Qt::transparent;
}

std::optional<CandidateRowLook::Note> noteFor(const CandidateRowModel& model, const CandidateRowLook::State& state,
                                           AppLanguage language)
{
    if (state.disabledReason)
        return CandidateRowLook::Note{*state.disabledReason, QStringLiteral("lock.fill"), ThemeSurface::secondaryText()};
    // An open caution row says its note in the caution box of its details, not twice.
    const bool inCautionBox = state.isExpanded && model.item.safety == SafetyLevel::caution;
    if (!model.item.warningNote || inCautionBox)
        return std::nullopt;
    const QString text = CoreMessageLocalizer::translateNote(*model.item.warningNote, language);
    // The warning sign is the caution badge's: a safe row's note (a cache its program makes again)
    // informs, and a sign beside it would say what is not so.
    if (model.item.safety == SafetyLevel::safe)
        return CandidateRowLook::Note{text, QStringLiteral("info.circle"), ThemeSurface::secondaryText()};
    return CandidateRowLook::Note{text, QStringLiteral("exclamationmark.triangle.fill"), ThemeSurface::caution()};
}

void addExpandToggle(std::vector<CandidateRowLook::MenuEntry>& entries, bool expanded, bool menuCase, AppLanguage language)
{
    QString title;
    if (expanded)
        title = menuCase ? language.text(QStringLiteral("Hide Full Details"), QStringLiteral("Ẩn chi tiết"))
                         : language.text(QStringLiteral("Hide full details"), QStringLiteral("Ẩn chi tiết"));
    else
        title = menuCase ? language.text(QStringLiteral("Show Full Details"), QStringLiteral("Xem chi tiết đầy đủ"))
                         : language.text(QStringLiteral("Show full details"), QStringLiteral("Xem chi tiết"));
    entries.push_back({CandidateRowLook::Action::toggleExpand, title,
                       expanded ? QStringLiteral("chevron.up") : QStringLiteral("chevron.down")});
}

void accessibility(CandidateRowLook& look, const CandidateRowModel& model, const CandidateRowLook::State& state,
                   AppLanguage language)
{
    const CleanupCandidate& item = model.item;
    QStringList parts{CoreMessageLocalizer::itemName(item.displayName, language), model.byteText};
    parts << (item.safety == SafetyLevel::safe ? language.text(QStringLiteral("Safe"), QStringLiteral("An toàn"))
                                               : language.text(QStringLiteral("Caution"), QStringLiteral("Xem xét")));
    if (item.deletionMethod != DeletionMethod::trash)
        parts << language.text(QStringLiteral("Can't be undone"), QStringLiteral("Không thể hoàn tác"));
    if (state.disabledReason)
        parts << *state.disabledReason;
    parts << model.detailLine;
    look.accessibleLabel = parts.join(QStringLiteral(", "));
    look.accessibleValue = state.isSelected ? language.text(QStringLiteral("Selected"), QStringLiteral("Đã chọn"))
                                            : language.text(QStringLiteral("Not selected"), QStringLiteral("Chưa chọn"));
    if (state.disabledReason)
        look.accessibleHint = *state.disabledReason;
    else if (item.warningNote)
        look.accessibleHint = CoreMessageLocalizer::translateNote(*item.warningNote, language);
    look.hasDefaultAction = !state.isDisabled;
    if (model.canRevealInFinder)
        look.namedActions.push_back({CandidateRowLook::Action::reveal, look.revealTooltip, QStringLiteral("folder")});
    addExpandToggle(look.namedActions, state.isExpanded, false, language);
}

} // namespace

qreal CandidateRowLook::sizeBarLengthFor(std::int64_t bytes, std::int64_t maxBytes)
{
    if (bytes < 1)
        return 0;
    qreal length = 0;
    const double ratio = double(bytes) / double(std::max<std::int64_t>(maxBytes, 1));
    if (maxBytes >= 1 && ratio >= 0)
        length = std::min(ratio, 1.0) * sizeBarWidth;
    return std::max(length, sizeBarMinimum);
}

QColor CandidateRowLook::colourOf(std::uint32_t hex)
{
    return QColor(int((hex >> 16) & 0xFF), int((hex >> 8) & 0xFF), int(hex & 0xFF));
}

CandidateRowLook CandidateRowLook::make(const CandidateRowModel& model, const State& state, bool isHovered,
                                        const AccessibilitySettings& settings, AppLanguage language)
{
    CandidateRowLook look;
    const bool strong = settings.increaseContrast;
    look.iconColour = colourOf(model.badgeTintHex);
    look.outlineColour = strong ? ThemeSurface::borderStrong() : ThemeSurface::border();
    look.rowFill = rowFillColour(state, isHovered, settings.reduceTransparency);
    look.indicatorColour = indicatorColor(state);
    look.sizeBarLength = sizeBarLengthFor(model.item.allocatedBytes, state.maxBytes);
    look.sizeBarColour = model.item.safety == SafetyLevel::caution ? ThemeSurface::caution() : state.categoryAccent;
    look.note = noteFor(model, state, language);
    look.revealExists = model.canRevealInFinder;
    look.revealActive = model.canRevealInFinder && isHovered && !state.isExpanded;
    look.expandFill = state.isExpanded ? ThemeSurface::accentSoft()
                                       : (isHovered ? ThemeSurface::cardFill() : ThemeSurface::cardSubtleFill());
    look.expandBorder = state.isExpanded ? ThemeSurface::withOpacity(ThemeSurface::accent(), strong ? 0.65 : 0.35)
                                         : look.outlineColour;
    look.expandBorderWidth = strong ? 1.5 : 1.0;
    look.chevronColour = state.isExpanded ? ThemeSurface::accentText() : ThemeSurface::secondaryText();
    look.chevronTurned = state.isExpanded;
    look.isPermanent = model.item.deletionMethod != DeletionMethod::trash;
    look.showsIrreversibleBadge = look.isPermanent;
    look.revealTooltip = language.text(QStringLiteral("Show in File Manager"), QStringLiteral("Hiện trong trình quản lý tệp"));
    look.expandTooltip = state.isExpanded ? language.text(QStringLiteral("Hide full details"), QStringLiteral("Ẩn chi tiết"))
                                          : language.text(QStringLiteral("Show full details"), QStringLiteral("Xem chi tiết"));
    look.checkboxAccessibleName = language.text(QStringLiteral("Select "), QStringLiteral("Chọn "))
                                  + CoreMessageLocalizer::itemName(model.item.displayName, language);
    addExpandToggle(look.menu, state.isExpanded, true, language);
    look.menu.push_back({Action::copyPath, language.text(QStringLiteral("Copy Path"), QStringLiteral("Sao chép đường dẫn")),
                         QStringLiteral("doc.on.doc")});
    if (model.canRevealInFinder)
        look.menu.push_back({Action::reveal, look.revealTooltip, QStringLiteral("folder")});
    accessibility(look, model, state, language);
    return look;
}
