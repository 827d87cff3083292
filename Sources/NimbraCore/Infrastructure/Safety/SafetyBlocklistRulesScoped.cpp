// The rules of four narrow contexts: temporary items (one flat system folder), AI agent data,
// Xcode caches and simulator pruning.
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/AgentDataFolders.h"
#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Infrastructure/Safety/TemporaryFileRules.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"

using namespace SafetyRuleSupport;

namespace {

bool isNumeric(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (const char32_t codePoint : text.toUcs4()) {
        if (!QChar::isNumber(codePoint))
            return false;
    }
    return true;
}

bool isAgentAgedShape(const QStringList& c)
{
    namespace Specs = AgentDataFolders;
    const qsizetype n = c.size();
    if (n == 4 && c[0] == QLatin1String("orca") && c[1] == QLatin1String("workspaces"))
        return !hasLeadingDot(c[2]) && !hasLeadingDot(c[3]);
    if (n == 3 && c[0] == QLatin1String("orca") && c[1] == QLatin1String("local-evidence"))
        return !hasLeadingDot(c[2]);
    if (n == 4 && c[0] == QLatin1String(".gemini") && Specs::antigravityFlavors().contains(c[1])
        && Specs::antigravityAgedFolders().contains(c[2]))
        return !hasLeadingDot(c[3]);
    if (n == 4 && c[0] == QLatin1String(".claude") && c[1] == QLatin1String("projects"))
        return !hasLeadingDot(c[2]) && !hasLeadingDot(c[3])
            && !Specs::claudeProtectedProjectEntries().contains(c[3].toCaseFolded());
    return false;
}

bool isAgentFolderShape(const QStringList& c)
{
    namespace Specs = AgentDataFolders;
    const qsizetype n = c.size();
    if (n == 2 && c[0] == QLatin1String(".gemini") && c[1] == QLatin1String("logs"))
        return true;
    if (n == 3 && c[0] == QLatin1String(".gemini") && Specs::antigravityFlavors().contains(c[1]))
        return Specs::antigravitySimpleSet().contains(c[2]);
    if (n == 2 && c[0] == QLatin1String(".codex"))
        return Specs::codexSimpleFolders().contains(c[1]);
    if (n == 2 && c[0] == QLatin1String(".claude"))
        return Specs::claudeCleanableFolders().contains(c[1]);
    return false;
}

bool isCodexHistoryShape(const QStringList& c)
{
    const qsizetype n = c.size();
    if ((n == 5 || n == 6) && startsWithList(c, {".codex", "sessions"}))
        return isNumeric(c[2]) && isNumeric(c[3]) && isNumeric(c[4]) && (n == 5 || !hasLeadingDot(c[5]));
    if (n == 5 && startsWithList(c, {".codex", "packages"}) && c[3] == QLatin1String("releases"))
        return !hasLeadingDot(c[2]) && !hasLeadingDot(c[4]);
    return false;
}

bool isAgentDataShape(const QStringList& c)
{
    return isAgentAgedShape(c) || isAgentFolderShape(c) || isCodexHistoryShape(c);
}

} // namespace

SafetyVerdict SafetyBlocklistRules::temporaryItemViolation(const FileURL& url, const QString& key,
                                                           const FileURL& root) const
{
    if (isAtOrBelow(key, homeKey_)) {
        const QString relative = relativeKey(key);
        if (auto refusal = homeRuleViolation(url, relative, DeletionOperationContext::of(DeletionOperationContext::Case::temporaryItem)))
            return refusal;
        if (auto refusal = appleOwnedViolation(url, relative))
            return refusal;
    }
    const QString rootKey = canonicalPathKey(root);
    if (rootKey != SafetyBlocklistRules::key(systemRoot_ + QStringList{QString::fromLatin1(SystemLocations::temporaryFolder)}))
        return SafetyViolationError::protectedSystemPath(url);
    if (!isStrictlyBelow(key, rootKey))
        return SafetyViolationError::outsideAllowedRoots(url);
    const QString entry = key.mid(rootKey.size() + 1);
    if (entry.isEmpty() || entry.contains(QLatin1Char('/')))
        return blocked(url, "temp-depth-scope");
    if (hasLeadingDot(entry))
        return blocked(url, "hidden-temp-entry");
    if (TemporaryFileRules::isBlockedName(entry))
        return blocked(url, "protected-temp-entry");
    return std::nullopt;
}

SafetyVerdict SafetyBlocklistRules::aiAgentDataViolation(const FileURL& url, const QString& relative) const
{
    // The agents spell their folders in lower case: ~/.codex/Sessions is not the session history
    // on a case-sensitive file system.
    return exactShapeVerdict(url, relative, isAgentDataShape, "ai-agent-data-scope");
}

SafetyVerdict SafetyBlocklistRules::xcodeCacheViolation(const FileURL& url, const QString& relative) const
{
    const QStringList c = segments(relative);
    const qsizetype n = c.size();
    if (n >= 5 && startsWithList(c, {"library", "developer", "xcode", "deriveddata"}))
        return std::nullopt;
    if (n >= 5 && startsWithList(c, {"library", "developer", "xcode", "ios devicesupport"}))
        return std::nullopt;
    const bool inArchives = startsWithList(c, {"library", "developer", "xcode", "archives"});
    if (inArchives && n == 6 && !hasLeadingDot(c[4]) && !hasLeadingDot(c[5]) && c[5].endsWith(QLatin1String(".xcarchive")))
        return std::nullopt;
    if (inArchives && n >= 4)
        return blocked(url, "xcode-archive-scope");
    if (n == 7 && startsWithList(c, {"library", "containers", "com.apple.coredevice.coredeviceservice", "data", "library",
                                     "caches", "appinstallationbinarydeltas"}))
        return std::nullopt;
    return blocked(url, "xcode-cache-scope");
}

SafetyVerdict SafetyBlocklistRules::cliPruneViolation(const FileURL& url, const QString& relative) const
{
    const QString folder = QStringLiteral("library/developer/coresimulator");
    if (isAtOrBelow(relative, folder) && relative != folder + QStringLiteral("/devices"))
        return blocked(url, "simulator-devices-scope");
    return std::nullopt;
}
