// The rules of the general cleaners: AI model stores, application logs, old installers and
// personal files. Each is an allow-list of path shapes below the home folder.
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/SafetyRuleSupport.h"

using namespace SafetyRuleSupport;

namespace {

// The starting index lets a caller step over leading segments that are known to begin with a dot,
// such as .lmstudio. A start at or past the end gives true.
bool noneFromBeginsWithDot(const QStringList& s, qsizetype first)
{
    for (qsizetype i = first; i < s.size(); ++i) {
        if (hasLeadingDot(s[i]))
            return false;
    }
    return true;
}

// The model-store shapes; s are the lower-case segments below the home folder.
bool isModelStoreShape(const QStringList& s)
{
    const qsizetype n = s.size();
    if (n == 0)
        return false;
    if (s[0] == QLatin1String(".ollama"))
        return n == 2 && s[1] == QLatin1String("models");
    // One or two levels below models pass: .lmstudio/models/a and .lmstudio/models/a/b, but
    // neither models itself nor a/b/c. The dot check starts at 2 because .lmstudio would fail it.
    if (startsWithList(s, {".lmstudio", "models"}))
        return (n == 3 || n == 4) && noneFromBeginsWithDot(s, 2);
    // The same two levels as above, with each index one higher because the store lies a folder
    // deeper.
    if (startsWithList(s, {".cache", "lm-studio", "models"}))
        return (n == 4 || n == 5) && noneFromBeginsWithDot(s, 3);
    // Exactly one level below hub passes, so neither hub itself nor a single file within a model's
    // folder can be named.
    if (startsWithList(s, {".cache", "huggingface"}))
        return n == 4 && s[2] == QLatin1String("hub") && !hasLeadingDot(s[3]);
    return false;
}

// The icloud extension marks the placeholder of an item whose content is not on the disk. A
// segment without an extension is neither.
bool isPackageOrCloud(const QString& segment)
{
    const auto ext = extensionOf(segment);
    return ext && (*ext == QLatin1String("icloud") || SafetyBlocklistRules::blockedPackageExtensions().contains(*ext));
}

} // namespace

const QSet<QString>& SafetyBlocklistRules::installerExtensions()
{
    static const QSet<QString> table = makeSet({"dmg", "pkg", "mpkg"});
    return table;
}

// Holds pkg and mpkg, which installerExtensions also lists. A rule that accepts installers must
// therefore not test the final name against this table.
const QSet<QString>& SafetyBlocklistRules::blockedPackageExtensions()
{
    static const QSet<QString> table = makeSet(
        {"app", "photoslibrary", "musiclibrary", "tvlibrary", "photolibrary", "fcpbundle", "logicx", "band",
         "xcodeproj", "xcworkspace", "xcarchive", "playground", "framework", "bundle", "kext", "plugin", "pkg",
         "mpkg", "vmwarevm", "utm", "pvm", "sparsebundle", "sparseimage", "rtfd", "pages", "numbers", "key"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::personalRootNames()
{
    static const QSet<QString> table = makeSet({"downloads", "desktop", "documents", "movies"});
    return table;
}

SafetyVerdict SafetyBlocklistRules::aiModelViolation(const FileURL& url, const QString& relative) const
{
    // The stores are spelled in lower case on disk: ~/.ollama/Models is not the model store on a
    // case-sensitive file system.
    return exactShapeVerdict(url, relative, isModelStoreShape, "ai-model-scope");
}

// Accepts items below library/logs; the minimum of three segments keeps the logs folder itself
// from being removed.
SafetyVerdict SafetyBlocklistRules::appLogViolation(const FileURL& url, const QString& relative) const
{
    const QStringList s = segments(relative);
    if (s.size() < 3 || s[0] != QLatin1String("library") || s[1] != QLatin1String("logs"))
        return blocked(url, "log-scope");
    if (s[2] == QLatin1String("coresimulator"))
        return blocked(url, "apple-system-log");
    // Looks at each level from the third on, so library/logs/app/com.apple.x is refused as well as
    // a direct child with that prefix.
    for (qsizetype i = 2; i < s.size(); ++i) {
        if (s[i].startsWith(QLatin1String("com.apple.")))
            return blocked(url, "apple-system-log");
    }
    // Only the folder as a whole is refused; a report inside it has four segments and passes.
    if (s[2] == QLatin1String("diagnosticreports") && s.size() == 3)
        return blocked(url, "diagnostic-reports-root");
    return std::nullopt;
}

// Accepts a file at any depth below downloads when its last segment has an installer extension and
// no segment is hidden; a name without an extension is refused.
SafetyVerdict SafetyBlocklistRules::oldInstallerViolation(const FileURL& url, const QString& relative) const
{
    const QStringList s = segments(relative);
    if (s.size() < 2 || s[0] != QLatin1String("downloads"))
        return blocked(url, "installer-scope");
    if (!noneFromBeginsWithDot(s, 0))
        return blocked(url, "hidden-installer-path");
    // The loop stops before the last segment, because downloads/x.pkg is a wanted installer
    // although pkg is a blocked package extension. A parent is tested: downloads/a.app/x.dmg is
    // refused at a.app.
    for (qsizetype i = 1; i + 1 < s.size(); ++i) {
        if (isPackageOrCloud(s[i]))
            return blocked(url, "package-or-cloud-path");
    }
    const auto ext = extensionOf(s.last());
    if (ext && installerExtensions().contains(*ext))
        return std::nullopt;
    return blocked(url, "non-installer-extension");
}

// Requires an item below one of the personal roots, so a root itself, with one segment, is
// refused.
SafetyVerdict SafetyBlocklistRules::personalFileViolation(const FileURL& url, const QString& relative) const
{
    const QStringList s = segments(relative);
    if (s.size() < 2 || !personalRootNames().contains(s[0]))
        return blocked(url, "personal-scope");
    for (const QString& segment : s) {
        if (hasLeadingDot(segment) || segment == QLatin1String("mobile documents"))
            return blocked(url, "hidden-personal-path");
    }
    // Unlike the installer rule, this loop includes the last segment: downloads/x.pkg is refused
    // here, as is a file within a package. Index 0 is already known to be a personal root.
    for (qsizetype i = 1; i < s.size(); ++i) {
        if (isPackageOrCloud(s[i]))
            return blocked(url, "package-or-cloud-path");
    }
    return std::nullopt;
}
