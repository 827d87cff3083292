#include "NimbraApp/Views/Category/CandidateRowModel.h"

#include "NimbraCore/Models/Text/OneLineText.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/CandidateDateText.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"

#include <QStringList>

namespace {

const QString titleSeparator = QStringLiteral(" / ");
const QString pieceSeparator = QStringLiteral(" \u00B7 ");

// Categories whose engines name items "group / item": the item is the title, the group the tag.
bool tailIsTitle(CleanupCategoryKind kind)
{
    return kind == CleanupCategoryKind::xcodeAndSimulators || kind == CleanupCategoryKind::packageManagers
           || kind == CleanupCategoryKind::aiModels || kind == CleanupCategoryKind::aiAgentData;
}

bool isOneOf(const QString& text, std::initializer_list<const char*> options)
{
    for (const char* option : options) {
        if (text == QLatin1String(option))
            return true;
    }
    return false;
}

bool containsAny(const QString& text, std::initializer_list<const char*> options)
{
    for (const char* option : options) {
        if (text.contains(QLatin1String(option)))
            return true;
    }
    return false;
}

// A Trash item's subtitle names the folder it came from, and its date is the day it was trashed,
// when its description in the Trash said so.
bool cameFromElsewhere(const CleanupCandidate& candidate)
{
    return candidate.category == CleanupCategoryKind::trash && !candidate.subtitle.isEmpty()
           && FileURL::fromPath(candidate.subtitle) != candidate.url.deletingLastComponent();
}

QString detailLineOf(const CleanupCandidate& candidate, const FileURL& home, AppLanguage language, const QDateTime& now)
{
    QString text = candidate.subtitle.isEmpty() ? candidate.url.path()
                                                : CoreMessageLocalizer::subtitle(candidate.subtitle, language, home);
    if (text.startsWith(QLatin1Char('/')))
        text = ScanPathFormatter::compact(FileURL::fromPath(text), home);
    text = oneLineText(text);
    if (cameFromElsewhere(candidate))
        text = language.text(QStringLiteral("From "), QStringLiteral("Từ ")) + text;
    if (candidate.modifiedAt) {
        const QString when = CandidateDateText::relative(*candidate.modifiedAt, now, language);
        text += pieceSeparator;
        text += candidate.category == CleanupCategoryKind::trash
                    ? language.text(QStringLiteral("deleted "), QStringLiteral("đã xóa ")) + when
                    : when;
    }
    return text;
}

} // namespace

std::pair<QString, std::optional<QString>> CandidateRowModel::splitTitle(const CleanupCandidate& candidate)
{
    const QString name = oneLineText(candidate.displayName);
    const qsizetype at = name.indexOf(titleSeparator);
    if (at < 0)
        return {name, std::nullopt};
    QString head = name.left(at);
    QString tail = name.mid(at + titleSeparator.size());
    if (tailIsTitle(candidate.category))
        return {tail, head};
    return {head, tail};
}

std::pair<QString, std::uint32_t> CandidateRowModel::resolveBadge(const CleanupCandidate& candidate)
{
    const QString name = candidate.displayName.toLower();
    const QString last = candidate.url.lastComponent().toLower();
    const CleanupCategoryKind kind = candidate.category;
    if (last == QLatin1String("node_modules") || name.contains(QLatin1String("node_modules")))
        return {QStringLiteral("shippingbox.fill"), 0x34D399};
    if (isOneOf(last, {".next", "dist", "build", ".nuxt", ".turbo"}) || name.endsWith(QLatin1String("/ build")))
        return {QStringLiteral("bolt.fill"), 0x38BDF8};
    if (last == QLatin1String("target") || name.endsWith(QLatin1String("/ target")))
        return {QStringLiteral("gearshape.2.fill"), 0xFB923C};
    if (last == QLatin1String("pods") || containsAny(name, {"deriveddata", "devicesupport", "simulator"}))
        return {QStringLiteral("hammer.fill"), 0xFBBF24};
    if (last.contains(QLatin1String("gradle")) || containsAny(name, {"gradle", "android"}))
        return {QStringLiteral("wrench.and.screwdriver.fill"), 0x2DD4BF};
    const bool exportsFolder = (kind == CleanupCategoryKind::projectArtifacts || kind == CleanupCategoryKind::aiAgentData)
                               && last == QLatin1String("exports");
    if (last == QLatin1String(".godot") || name.contains(QLatin1String(".godot")) || exportsFolder)
        return {QStringLiteral("gamecontroller.fill"), 0x818CF8};
    if (ProjectArtifactRules::isPythonVenvName(last) || isOneOf(last, {"__pycache__", ".pytest_cache", ".mypy_cache", ".ruff_cache", ".tox"}))
        return {QStringLiteral("terminal.fill"), 0xA3E635};
    if (kind == CleanupCategoryKind::aiModels)
        return {QStringLiteral("sparkles"), 0xDB2777};
    if (kind == CleanupCategoryKind::aiAgentData)
        return {QStringLiteral("terminal.fill"), 0x9333EA};
    const CategoryPalette::Entry& entry = CategoryPalette::entry(kind);
    return {QString::fromLatin1(entry.symbol), entry.hex};
}

std::optional<QString> CandidateRowModel::resolveExpandedSubtitle(const CleanupCandidate& candidate, const FileURL& home)
{
    const QString trimmed = candidate.subtitle.trimmed();
    if (trimmed.isEmpty())
        return std::nullopt;
    QString key = trimmed;
    if (key.size() >= 2 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    const FileURL parent = candidate.url.deletingLastComponent();
    const QString path = candidate.url.path();
    const QString compactPath = ScanPathFormatter::compact(candidate.url, home);
    const QStringList sameAsPath = {path, parent.path(), compactPath, ScanPathFormatter::compact(parent, home)};
    if (sameAsPath.contains(key))
        return std::nullopt;
    if (key.startsWith(QLatin1Char('/')) && path.startsWith(key + QLatin1Char('/')))
        return std::nullopt;
    if (key.startsWith(QLatin1String("~/")) && compactPath.startsWith(key + QLatin1Char('/')))
        return std::nullopt;
    return trimmed;
}

QString CandidateRowModel::removalLabel(DeletionMethod method, AppLanguage language)
{
    switch (method) {
    case DeletionMethod::trash:
        return language.text(QStringLiteral("Moves to Trash by default"), QStringLiteral("Mặc định đưa vào Thùng rác"));
    case DeletionMethod::permanent: return language.text(QStringLiteral("Deletes permanently"), QStringLiteral("Xóa vĩnh viễn"));
    case DeletionMethod::cliPrune: return language.text(QStringLiteral("CLI cleanup"), QStringLiteral("Dọn qua CLI"));
    }
    return {};
}

bool CandidateRowModel::canReveal(const CliCleanupAction& action)
{
    using Case = CliCleanupAction::Case;
    switch (action.kind()) {
    case Case::simctlUnavailable:
    case Case::simctlRuntime:
    case Case::simctlEraseDevice:
    case Case::containerRuntimePrune:
    case Case::dockerSafePrune:
    case Case::brewCleanup: return false;
    case Case::none:
    case Case::cargoClean:
    case Case::pruneAgedEntries:
    case Case::pnpmStorePrune: return true;
    }
    return true;
}

CandidateRowModel CandidateRowModel::make(const CleanupCandidate& candidate, const FileURL& home, AppLanguage language,
                                          const QDateTime& now)
{
    CandidateRowModel model;
    model.item = candidate;
    std::tie(model.primaryTitle, model.tag) = splitTitle(candidate);
    model.primaryTitle = CoreMessageLocalizer::itemName(model.primaryTitle, language);
    model.detailLine = detailLineOf(candidate, home, language, now);
    model.byteText = ::byteText(candidate.allocatedBytes, language);
    std::tie(model.badgeSymbol, model.badgeTintHex) = resolveBadge(candidate);
    model.canRevealInFinder = canReveal(candidate.cliAction);
    model.fullPath = candidate.url.path();
    if (auto subtitle = resolveExpandedSubtitle(candidate, home))
        model.expandedSubtitle = CoreMessageLocalizer::subtitle(*subtitle, language, std::nullopt);
    if (candidate.modifiedAt)
        model.modifiedFullText = CandidateDateText::absolute(*candidate.modifiedAt, language);
    model.removalMethodLabel = removalLabel(candidate.deletionMethod, language);
    return model;
}
