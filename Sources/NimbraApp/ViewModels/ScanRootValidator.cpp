/*
 * Judges a folder by text first and by the file system last. A path is made absolute and cleaned
 * lexically, turned into a lower-case key, and compared with the root, the home folder, the
 * protected system folders and the application data folders. The same comparison runs again on the
 * path with its links resolved, and only a path that passes both is asked for on disk. Nothing is
 * kept between calls.
 */
#include "NimbraApp/ViewModels/ScanRootValidator.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Models/Text/ScanPathFormatter.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QDir>
#include <QStringList>

#include <sys/stat.h>

#include <climits>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// `relative` must be in lower case, because it is compared with a lower-cased key; `label` is the
// spelling shown to the user.
struct ProtectedFolder {
    const char* relative; // below "/"
    const char* label;
};

// Matched in order; the first match names the folder. The Linux system folders follow the folders
// every platform keeps.
constexpr ProtectedFolder protectedFolders[] = {
    {"system", "/System"},   {"applications", "/Applications"}, {"library", "/Library"}, {"usr", "/usr"},
    {"bin", "/bin"},         {"sbin", "/sbin"},                 {"private", "/private"}, {"dev", "/dev"},
    {"cores", "/cores"},     {"proc", "/proc"},                 {"sys", "/sys"},         {"run", "/run"},
    {"boot", "/boot"},       {"efi", "/efi"},                   {"lib", "/lib"},         {"lib32", "/lib32"},
    {"lib64", "/lib64"},     {"libx32", "/libx32"},             {"opt", "/opt"},         {"srv", "/srv"},
    {"root", "/root"},       {"snap", "/snap"},                 {"nix", "/nix"},         {"lost+found", "/lost+found"},
};

// The folders where the user's applications keep their data on this system, the Trash first (it
// lies in the data folder), then the base folders and the sandbox folders.
std::vector<FileURL> applicationDataFolders(const FileURL& home)
{
    const PlatformLocations places = BasePlaceRule::livePlaces(home);
    return {places.trashFolder(),           places.configHome(),
            places.dataHome(),              places.stateHome(),
            places.cacheHome(),             home.appendingNative(".local"),
            home.appendingNative(".var"),   home.appendingNative("snap")};
}

std::string absoluteNative(const FileURL& url)
{
    if (url.isAbsolute())
        return url.native();
    const QByteArray current = QFile::encodeName(QDir::currentPath());
    return std::string(current.constData(), size_t(current.size())) + "/" + url.native();
}

// Lexical: drops empty and "." components and lets ".." remove the component before it.
std::string standardized(const FileURL& url)
{
    const std::string path = absoluteNative(url);
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= path.size()) {
        // The last component has no slash after it, so the end is capped at the path's length;
        // `start` then passes that length and the loop ends.
        const size_t end = std::min(path.find('/', start), path.size());
        const std::string part = path.substr(start, end - start);
        // At the root there is nothing to remove, so "/../a" becomes "/a"; likewise "/a/./b/../c/"
        // becomes "/a/c".
        if (part == "..") {
            if (!parts.empty())
                parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::string joined;
    for (const auto& part : parts)
        joined += "/" + part;
    return joined.empty() ? std::string("/") : joined;
}

std::optional<std::string> resolved(const std::string& path)
{
    // With a null buffer realpath allocates the result by malloc, so it is released with free. It
    // fails when a component of the path is missing, which gives none.
    std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
    if (!real)
        return std::nullopt;
    return std::string(real.get());
}

QString comparisonKey(const std::string& standardizedPath)
{
    QString key = QFile::decodeName(QByteArray(standardizedPath.data(), qsizetype(standardizedPath.size()))).toLower();
    // The size check keeps the root as "/" instead of cutting it to an empty key.
    while (key.size() > 1 && key.endsWith(QLatin1Char('/')))
        key.chop(1);
    return key;
}

bool isSameOrInside(const QString& key, const QString& folderKey)
{
    // The added slash keeps the match to whole components: "/usr" takes in "/usr/local" but not
    // "/usrdata".
    return key == folderKey || key.startsWith(folderKey + QLatin1Char('/'));
}

QString holdsAppData(const QString& label)
{
    return label + QStringLiteral(" holds system or app data and cannot be a scan root.");
}

std::optional<QString> protectedReason(const QString& key, const FileURL& home)
{
    for (const auto& folder : protectedFolders) {
        if (isSameOrInside(key, QLatin1Char('/') + QLatin1String(folder.relative)))
            return holdsAppData(QString::fromUtf8(folder.label));
    }
    // These folders depend on the home folder, so they are worked out for each call and brought to
    // the same key form as the path before comparing.
    for (const FileURL& folder : applicationDataFolders(home)) {
        if (isSameOrInside(key, comparisonKey(standardized(folder))))
            return holdsAppData(ScanPathFormatter::compact(folder, home));
    }
    return std::nullopt;
}

std::optional<QString> pathReason(const QString& key, const FileURL& home)
{
    const QString homeKey = comparisonKey(standardized(home));
    // The root needs its own test: the prefix test below would look for "//" and miss it.
    if (key == QLatin1String("/"))
        return QStringLiteral("The startup disk root is too broad to scan.");
    if (key == homeKey)
        return QStringLiteral("Your home folder is too broad to scan. Pick a folder inside it.");
    // Catches folders above the home: with "/home/u" as home, "/home" is refused here.
    if (homeKey.startsWith(key + QLatin1Char('/')))
        return QStringLiteral("This folder contains your home folder.");
    return protectedReason(key, home);
}

} // namespace

namespace ScanRootValidator {

std::optional<QString> rejectionReason(const FileURL& url, const FileURL& home)
{
    const std::string path = standardized(url);
    if (auto reason = pathReason(comparisonKey(path), home))
        return reason;
    // A link in an allowed place may lead to a protected one, so the target is judged by the same
    // rules. A path that can't be resolved skips this and is left to the check on disk.
    if (const auto real = resolved(path)) {
        if (auto reason = pathReason(comparisonKey(*real), home))
            return reason;
    }
    // stat follows links, so a link to a folder counts as a folder.
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0)
        return missingFolderReason();
    if (!S_ISDIR(status.st_mode))
        return QStringLiteral("Pick a folder, not a file.");
    return std::nullopt;
}

FileURL normalizedRoot(const FileURL& url)
{
    const std::string path = standardized(url);
    // A folder that is missing can't be resolved and keeps its lexical form, so it can still be
    // stored and compared.
    return FileURL::fromNative(resolved(path).value_or(path));
}

QString missingFolderReason()
{
    return QStringLiteral("This folder does not exist.");
}

} // namespace ScanRootValidator
