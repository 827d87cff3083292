// The rules of the general cleaners: AI model stores, application logs, old installers and
// personal files. Each is an allow-list of path shapes in the places of this system.
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"

using namespace SafetyRuleSupport;

namespace {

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
    if (startsWithList(s, {".lmstudio", "models"}))
        return (n == 3 || n == 4) && noneFromBeginsWithDot(s, 2);
    if (startsWithList(s, {".cache", "lm-studio", "models"}))
        return (n == 4 || n == 5) && noneFromBeginsWithDot(s, 3);
    if (startsWithList(s, {".cache", "huggingface"}))
        return n == 4 && s[2] == QLatin1String("hub") && !hasLeadingDot(s[3]);
    return false;
}

bool isPackageOrCloud(const QString& segment)
{
    const auto ext = extensionOf(segment);
    return ext && (*ext == QLatin1String("icloud") || SafetyBlocklistRules::blockedPackageExtensions().contains(*ext));
}

} // namespace

const QSet<QString>& SafetyBlocklistRules::installerExtensions()
{
    return PlatformLocations::installerExtensions();
}

const QSet<QString>& SafetyBlocklistRules::blockedPackageExtensions()
{
    static const QSet<QString> table = makeSet(
        {"app", "photoslibrary", "musiclibrary", "tvlibrary", "photolibrary", "fcpbundle", "logicx", "band",
         "xcodeproj", "xcworkspace", "xcarchive", "playground", "framework", "bundle", "kext", "plugin", "pkg",
         "mpkg", "vmwarevm", "utm", "pvm", "sparsebundle", "sparseimage", "rtfd", "pages", "numbers", "key"});
    return table;
}

SafetyVerdict SafetyBlocklistRules::aiModelViolation(const FileURL& url, const QString& relative) const
{
    if (auto mapped = mappedModelStoreVerdict(url, canonicalPathKey(url)))
        return *mapped;
    // The stores are spelled in lower case on disk: ~/.ollama/Models is not the model store on a
    // case-sensitive file system.
    return exactShapeVerdict(url, relative, isModelStoreShape, "ai-model-scope");
}

// The Hugging Face hub also lives in the caches folder when that folder is not ~/.cache.
std::optional<SafetyVerdict> SafetyBlocklistRules::mappedModelStoreVerdict(const FileURL& url, const QString& key) const
{
    const auto below = segmentsBelow(key, cacheHome_);
    if (!below || below->value(0) != QLatin1String("huggingface"))
        return std::nullopt;
    const auto isHubEntry = [](const QStringList& s) {
        return s.size() == 3 && s[0] == QLatin1String("huggingface") && s[1] == QLatin1String("hub") && !hasLeadingDot(s[2]);
    };
    const auto exact = exactBelow(url, cacheHome_);
    if (isHubEntry(*below) && exact && isHubEntry(*exact))
        return SafetyVerdict();
    return SafetyVerdict(blocked(url, "ai-model-scope"));
}

// A log is a log folder or a log file inside an application's folder of a log base, or the
// previous session's error log; never the application folder, never anything hidden.
SafetyVerdict SafetyBlocklistRules::appLogViolation(const FileURL& url, const QString& relative) const
{
    const QString key = canonicalPathKey(url);
    if (isAtOrBelow(key, homeKey_) && relative == QLatin1String(".xsession-errors.old"))
        return std::nullopt;
    for (const Place& base : logBases_) {
        const auto s = segmentsBelow(key, base);
        if (!s || s->size() < 2 || hasLeadingDot((*s)[0]) || hasLeadingDot((*s)[1]))
            continue;
        for (const QString& segment : *s) {
            if (segment.startsWith(QLatin1String("com.apple.")))
                return blocked(url, "apple-system-log");
        }
        if (PlatformLocations::isLogFolderName((*s)[1]) || (s->size() == 2 && PlatformLocations::isLogFileName((*s)[1])))
            return std::nullopt;
    }
    return blocked(url, "log-scope");
}

SafetyVerdict SafetyBlocklistRules::oldInstallerViolation(const FileURL& url, const QString& relative) const
{
    const auto below = downloads_ ? segmentsBelow(canonicalPathKey(url), *downloads_) : std::nullopt;
    if (!below)
        return blocked(url, "installer-scope");
    if (!noneFromBeginsWithDot(segments(relative), 0))
        return blocked(url, "hidden-installer-path");
    for (qsizetype i = 0; i + 1 < below->size(); ++i) {
        if (isPackageOrCloud((*below)[i]))
            return blocked(url, "package-or-cloud-path");
    }
    const auto ext = extensionOf(below->last());
    if (ext && installerExtensions().contains(*ext))
        return std::nullopt;
    return blocked(url, "non-installer-extension");
}

SafetyVerdict SafetyBlocklistRules::personalFileViolation(const FileURL& url, const QString& relative) const
{
    const QString key = canonicalPathKey(url);
    std::optional<QStringList> below;
    for (const Place& folder : personalFolders_) {
        if ((below = segmentsBelow(key, folder)))
            break;
    }
    if (!below)
        return blocked(url, "personal-scope");
    for (const QString& segment : segments(relative)) {
        if (hasLeadingDot(segment) || segment == QLatin1String("mobile documents"))
            return blocked(url, "hidden-personal-path");
    }
    for (const QString& segment : *below) {
        if (isPackageOrCloud(segment))
            return blocked(url, "package-or-cloud-path");
    }
    return std::nullopt;
}
