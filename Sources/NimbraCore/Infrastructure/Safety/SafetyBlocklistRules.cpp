/*
 * Turns paths into comparable forms, holds the name tables, and builds from a places table the
 * state that the rules consult. A path has two forms: a folded key, in which "/Home/User" and
 * "/home/user" are equal, and its exact components, which keep the bytes as given. The constructor
 * stores the places it takes from the table in both forms, sorts out those below the home folder,
 * and notes the refused base folders. Rules that refuse can work on the key alone, while those
 * that admit a path by its shape also check the exact spelling.
 */
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyRuleSupport.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Places/SystemLocations.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

using namespace SafetyRuleSupport;

namespace {

// No components give "/", and home, user give "/home/user", so the result is always absolute, even
// if the components came from a relative path.
FileURL urlOfNative(const std::vector<std::string>& components)
{
    std::string path = "/";
    for (size_t i = 0; i < components.size(); ++i) {
        if (i > 0)
            path.push_back('/');
        path.append(components[i]);
    }
    return FileURL::fromNative(std::move(path));
}

QStringList decodedComponents(const std::vector<std::string>& components)
{
    QStringList list;
    list.reserve(qsizetype(components.size()));
    for (const auto& c : components)
        list.append(FolderNames::decoded(c));
    return list;
}

// The key of a path whose bytes are all ASCII, as key(components(url)) makes it: decoding,
// composing and folding change no ASCII character but the capitals, which folding lowers. Nearly
// every path is one, and the scans judge hundreds of thousands: made in one pass, a ".." taking
// back the component before it.
QString asciiPathKey(std::string_view path)
{
    std::string key;
    // One byte more than the path, for the leading "/" that a relative path gains.
    key.reserve(path.size() + 1);
    std::size_t start = 0;
    while (start < path.size()) {
        // The last piece has no "/" after it; min turns npos into the end of the path.
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        start = end + 1;
        if (piece.empty() || piece == ".")
            continue;
        if (piece == "..") {
            // With "/home/a" this leaves "/home". On an empty key rfind gives npos and min gives
            // 0, so ".." at the root changes nothing.
            key.resize(std::min(key.rfind('/'), key.size()));
            continue;
        }
        key.push_back('/');
        const std::size_t at = key.size();
        key.append(piece);
        // Only the piece just added is lowered; those before it were lowered when they were added.
        for (std::size_t i = at; i < key.size(); ++i) {
            if (key[i] >= 'A' && key[i] <= 'Z')
                key[i] = char(key[i] - 'A' + 'a');
        }
    }
    // The root must come out as "/", as key() makes it from an empty list, or the two ways of
    // making a key would disagree.
    if (key.empty())
        key.push_back('/');
    return QString::fromLatin1(key.data(), qsizetype(key.size()));
}

} // namespace

// The home path is normalised before the places table is made from it, so the folders derived from
// it carry no "." or ".." of the caller's spelling.
SafetyBlocklistRules::SafetyBlocklistRules(const FileURL& homeDirectory, const FileURL& systemRoot)
    : SafetyBlocklistRules(BasePlaceRule::livePlaces(urlOfNative(nativeComponents(homeDirectory))), systemRoot)
{
}

// Members are initialised in the order the class declares them, and some build on others:
// homeNative_ gives home_, which gives homeKey_. Moving a declaration could make one read another
// before it is set. The body relies on homeKey_ throughout.
SafetyBlocklistRules::SafetyBlocklistRules(const PlatformLocations& places, const FileURL& systemRoot)
    : places_(places),
      cacheHome_(placeOf(places.cacheHome())),
      configHome_(placeOf(places.configHome())),
      dataHome_(placeOf(places.dataHome())),
      stateHome_(placeOf(places.stateHome())),
      logBases_(placesOf(places.logBaseFolders())),
      personalFolders_(placesOf(places.personalFolders())),
      launchAgentFolders_(placesOf(places.userLaunchAgentFolders())),
      containerFolders_(placesOf(places.containerFolders())),
      iconFolders_(placesOf(places.userIconFolders())),
      homeNative_(nativeComponents(places.home())),
      systemRootNative_(nativeComponents(systemRoot)),
      home_(decodedComponents(homeNative_)),
      systemRoot_(decodedComponents(systemRootNative_)),
      homeKey_(key(home_)),
      systemRootKey_(key(systemRoot_)),
      trashFolder_(places.trashFolder().appendingNative("files"))
{
    if (const auto downloads = places.userFolder(PlatformLocations::UserFolder::downloads))
        downloads_ = placeOf(*downloads);
    std::vector<FileURL> support = places.applicationSupportFolders();
    // When the configuration folder has been moved elsewhere, ~/.config still counts as a support
    // folder; when it has not, the search keeps it from being listed twice.
    const FileURL literalConfig = places.home().appendingNative(".config");
    if (std::find(support.begin(), support.end(), literalConfig) == support.end())
        support.push_back(literalConfig);
    supportFolders_ = placesOf(support);
    // Install folders outside the home, and the home folder itself, are dropped here, so
    // liesInInstallFolder answers only for folders within the home.
    for (const FileURL& folder : places.applicationInstallFolders(systemRoot)) {
        if (isStrictlyBelow(canonicalPathKey(folder), homeKey_))
            installFolders_.push_back(placeOf(folder));
    }
    // All shared folders are kept here as full keys, also those outside the home;
    // placeApplications keeps only those below it, as relative keys.
    for (const FileURL& shared : places.sharedFolders())
        sharedFolderKeys_.insert(canonicalPathKey(shared));
    // A Trash outside the home leaves trashRelative_ empty, and isProtectedHomeRoot then goes by
    // the fixed names alone.
    const QString trashKey = canonicalPathKey(trashFolder_);
    if (isStrictlyBelow(trashKey, homeKey_))
        trashRelative_ = relativeKey(trashKey);
    placeApplications(places);
    // These keys must be complete before the icon folders are filtered below, since that test
    // depends on them.
    for (const FileURL& base : {places.cacheHome(), places.configHome(), places.dataHome(), places.stateHome()}) {
        if (places.refusal(base))
            refusedBaseKeys_.push_back(canonicalPathKey(base));
    }
    // The icons folder of a refused data folder is none of the user's: an uninstall takes no
    // launcher's icon from it.
    std::erase_if(iconFolders_, [this](const Place& folder) { return liesInRefusedBase(folder.key); });
}

// Fills appPlaces_ and sharedRelatives_ with folders strictly below the home. It needs homeKey_
// and runs once, from the constructor; a second call would append everything again.
void SafetyBlocklistRules::placeApplications(const PlatformLocations& places)
{
    const auto relativeOf = [this](const FileURL& folder) -> std::optional<QString> {
        const QString folderKey = canonicalPathKey(folder);
        return isStrictlyBelow(folderKey, homeKey_) ? std::optional(relativeKey(folderKey)) : std::nullopt;
    };
    // The order matters: launcher, autostart and container folders can lie inside a base folder,
    // so they come before the four base folders and a search from the front meets the narrower
    // place first.
    std::vector<AppPlace> folders = {{{}, places.userApplications(), false, true}};
    for (const FileURL& folder : places.userLaunchAgentFolders())
        folders.push_back({{}, folder, false, false});
    for (const FileURL& folder : places.containerFolders())
        folders.push_back({{}, folder, false, false});
    for (const FileURL& folder : {places.dataHome(), places.configHome(), places.cacheHome(), places.stateHome()})
        folders.push_back({{}, folder, true, false});
    for (AppPlace& place : folders) {
        // The relative key stays empty until this point; a folder that is the home itself or lies
        // outside it gets none and is left out.
        if (const auto relative = relativeOf(place.folder)) {
            place.relative = *relative;
            appPlaces_.push_back(std::move(place));
        }
    }
    for (const FileURL& folder : places.sharedFolders()) {
        if (const auto relative = relativeOf(folder))
            sharedRelatives_.append(*relative);
    }
}

SafetyBlocklistRules::Place SafetyBlocklistRules::placeOf(const FileURL& url)
{
    return {url, canonicalPathKey(url), nativeComponents(url)};
}

std::vector<SafetyBlocklistRules::Place> SafetyBlocklistRules::placesOf(const std::vector<FileURL>& urls)
{
    std::vector<Place> out;
    out.reserve(urls.size());
    for (const FileURL& url : urls)
        out.push_back(placeOf(url));
    return out;
}

std::optional<QStringList> SafetyBlocklistRules::segmentsBelow(const QString& key, const Place& place)
{
    // Every other key lies strictly below "/", so a place at the root would otherwise claim the
    // whole system.
    if (place.key == QLatin1String("/") || !isStrictlyBelow(key, place.key))
        return std::nullopt;
    // For the key "/home/user/.cache/foo/bar" and the place "/home/user/.cache", the rest is
    // "/foo/bar" and the result foo, bar. segments drops the empty piece before the first "/".
    return segments(QStringView(key).mid(place.key.size()));
}

bool SafetyBlocklistRules::liesInInstallFolder(const QString& key) const
{
    return std::any_of(installFolders_.begin(), installFolders_.end(), [&](const Place& folder) { return segmentsBelow(key, folder).has_value(); });
}

std::optional<QStringList> SafetyBlocklistRules::exactBelow(const FileURL& url, const Place& place)
{
    const auto parts = nativeComponents(url);
    // The size test comes first for two reasons: it refuses the place itself, and it keeps
    // std::equal from reading past the end of the shorter path. The comparison is byte for byte,
    // so "Foo" and "foo" differ.
    if (parts.size() <= place.native.size() || !std::equal(place.native.begin(), place.native.end(), parts.begin()))
        return std::nullopt;
    return decodedComponents(std::vector<std::string>(parts.begin() + std::ptrdiff_t(place.native.size()), parts.end()));
}

// The base folders themselves give false; only what lies strictly below one of the four counts.
bool SafetyBlocklistRules::isBelowAnyBase(const QString& key) const
{
    for (const Place* base : {&cacheHome_, &configHome_, &dataHome_, &stateHome_}) {
        if (segmentsBelow(key, *base))
            return true;
    }
    return false;
}

QStringList SafetyBlocklistRules::components(const FileURL& url)
{
    return decodedComponents(nativeComponents(url));
}

std::vector<std::string> SafetyBlocklistRules::nativeComponents(const FileURL& url)
{
    std::vector<std::string> out;
    for (std::string& piece : pathPieces(url)) {
        if (piece == ".")
            continue;
        if (piece == "..") {
            // A ".." with nothing before it is dropped, so the result never climbs above the root:
            // "/../a/./b/../c" gives a, c.
            if (!out.empty())
                out.pop_back();
            continue;
        }
        out.push_back(std::move(piece));
    }
    return out;
}

// Keeps "." and "..", unlike nativeComponents, which builds on it. RootOwnedPath passes these
// pieces on to open the system root, so resolving them here would change which folders that walk
// goes through.
std::vector<std::string> SafetyBlocklistRules::pathPieces(const FileURL& url)
{
    std::vector<std::string> out;
    const std::string& path = url.native();
    size_t start = 0;
    while (start < path.size()) {
        size_t end = path.find('/', start);
        if (end == std::string::npos)
            end = path.size();
        if (end > start)
            out.push_back(path.substr(start, end - start));
        // After the last piece this goes one past the end, which stops the loop.
        start = end + 1;
    }
    return out;
}

QString SafetyBlocklistRules::key(const QStringList& components)
{
    const QString joined = components.join(QLatin1Char('/'));
    // Composing first lets a letter with a separate accent and its single-character form give the
    // same key. An empty list gives "/".
    return QLatin1Char('/') + joined.normalized(QString::NormalizationForm_C).toCaseFolded();
}

QString SafetyBlocklistRules::canonicalPathKey(const FileURL& url)
{
    // A shortcut that must give the same key as the line below for any ASCII path; a change to how
    // keys are made has to be made in both. "/Home/./User/" gives "/home/user" either way.
    if (FolderNames::isAscii(url.native()))
        return asciiPathKey(url.native());
    return key(components(url));
}

bool SafetyBlocklistRules::isAtOrBelow(QStringView key, QStringView root)
{
    // The root key already ends in "/", so the test below would look for a second one and miss
    // "/usr".
    if (root == u"/")
        return true;
    // The "/" after the root keeps out siblings with the same beginning: "/home/user2" is not
    // below "/home/user". The size is tested before the character is read.
    return key == root || (key.startsWith(root) && key.size() > root.size() && key[root.size()] == u'/');
}

bool SafetyBlocklistRules::isStrictlyBelow(QStringView key, QStringView root)
{
    return key != root && isAtOrBelow(key, root);
}

QStringList SafetyBlocklistRules::segments(QStringView key)
{
    QStringList out;
    for (const auto piece : key.split(u'/', Qt::SkipEmptyParts))
        out.append(piece.toString());
    return out;
}

// The home key itself gives the empty key, which protectedHomeRootNames lists so that the home
// folder is matched like any other entry.
QString SafetyBlocklistRules::relativeKey(const QString& key) const
{
    return relativeKeyBelow(key, homeKey_);
}

SafetyVerdict SafetyBlocklistRules::exactShapeVerdict(const FileURL& url, const QString& relative,
                                                      bool (*isShape)(const QStringList&), const char* rule) const
{
    const auto exact = exactHomeRelativeComponents(url);
    // The shape must hold for both spellings. If it asks for ".cache", then "~/.Cache/foo" passes
    // once folded but fails as spelled, and is refused. A path not below the home's own spelling
    // has no exact form and is refused as well.
    if (isShape(segments(relative)) && exact && isShape(*exact))
        return std::nullopt;
    return blocked(url, rule);
}

std::optional<QStringList> SafetyBlocklistRules::exactHomeRelativeComponents(const FileURL& url) const
{
    const auto parts = nativeComponents(url);
    // Unlike exactBelow this admits equal length, so the home folder itself gives an empty list
    // rather than none. The size test also keeps std::equal within the path.
    if (parts.size() < homeNative_.size() || !std::equal(homeNative_.begin(), homeNative_.end(), parts.begin()))
        return std::nullopt;
    return decodedComponents(std::vector<std::string>(parts.begin() + std::ptrdiff_t(homeNative_.size()), parts.end()));
}

FileURL SafetyBlocklistRules::homeURL() const
{
    // Built from the normalised components, so it can differ in spelling from the folder passed
    // in: doubled slashes, "." and ".." are gone.
    return urlOfNative(homeNative_);
}

FileURL SafetyBlocklistRules::systemRootURL() const
{
    return urlOfNative(systemRootNative_);
}

// --- Tables --------------------------------------------------------------------------------------

const QStringList& SafetyBlocklistRules::systemPrefixes()
{
    // Like the other tables, built on first use and then shared by every rule set; C++ makes that
    // first use safe between threads. These entries are full keys with a leading "/", while the
    // home tables hold relative ones.
    static const QStringList table = [] {
        QStringList list = makeList({"/private", "/etc", "/var", "/tmp", "/system", "/usr", "/bin", "/sbin",
                                     "/dev", "/library"});
        for (const char* prefix : SystemLocations::platformSystemPrefixes)
            list.append(QString::fromLatin1(prefix));
        return list;
    }();
    return table;
}

const QStringList& SafetyBlocklistRules::protectedHomeRootNames()
{
    // contains compares whole keys, so "documents" matches here but "documents/letter" does not.
    static const QStringList table = makeList({"", "library", "documents", "desktop", "downloads", "movies", "music",
                                               "pictures", "applications"});
    return table;
}

bool SafetyBlocklistRules::isProtectedHomeRoot(const QString& relative) const
{
    return protectedHomeRootNames().contains(relative) || (trashRelative_ && *trashRelative_ == relative);
}

const QStringList& SafetyBlocklistRules::protectedHomeSubpaths()
{
    // Entries may be more than one level deep: two things below .android are listed, not the
    // folder itself.
    static const QStringList table = makeList({".ssh", ".gnupg", ".aws", ".kube", ".docker", ".android/avd",
                                               ".android/debug.keystore", "library/keychains",
                                               "library/mobile documents"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::uninstallFolders()
{
    static const QSet<QString> table = makeSet(
        {"application support", "application scripts", "caches", "containers", "cookies", "group containers",
         "httpstorages", "input methods", "internet plug-ins", "launchagents", "logs", "preferencepanes",
         "preferences", "saved application state", "services", "spotlight", "webkit", "workflows"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::allowedAppDotfiles()
{
    // A set matches whole names only, so ".vscode-insiders" needs its own entry beside ".vscode".
    static const QSet<QString> table =
        makeSet({".vscode", ".vscode-insiders", ".cursor", ".windsurf", ".zed", ".thunderbird", ".purple"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::allowedAppDotSubfolders()
{
    // Kept apart from the table above because the entry has two segments and can't be matched
    // against a single folder name.
    static const QSet<QString> table = makeSet({".mozilla/firefox"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::privilegedLibraryFolders()
{
    static const QSet<QString> table = makeSet({"application support", "application scripts", "caches", "frameworks",
                                                "internet plug-ins", "launchagents", "launchdaemons",
                                                "preferencepanes", "preferences", "privilegedhelpertools"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::blockedPrivilegedLibraryRoots()
{
    // Shares no name with privilegedLibraryFolders. Keep it so, or one folder would be both listed
    // as privileged and blocked.
    static const QSet<QString> table = makeSet({"apple", "extensions", "keychains", "security", "systemextensions",
                                                "updates"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::sharedSupportFolders()
{
    static const QSet<QString> table = makeSet({"google", "microsoft", "adobe", "jetbrains", "mozilla"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::systemSupportFolders()
{
    static const QSet<QString> table = makeSet({"addressbook", "calendars", "icloud", "mobilesync", "cloudstorage",
                                                "knowledge", "syncservices", "crashreporter"});
    return table;
}

const QSet<QString>& SafetyBlocklistRules::appleCacheNames()
{
    // Only names without the "com.apple." beginning need an entry; appleOwnedViolation recognises
    // the others by that prefix.
    static const QSet<QString> table = makeSet({"geoservices", "passkit", "familycircle", "familycircled", "gamekit",
                                                "temporaryitems"});
    return table;
}

// --- The vendor rule every home context meets last ----------------------------------------------

SafetyVerdict SafetyBlocklistRules::appleOwnedViolation(const FileURL& url, const QString& relative) const
{
    const QStringList s = segments(relative);
    // Both rules judge the third segment, so "library/caches" itself meets no objection here,
    // while "library/caches/com.apple.foo" and everything below it is refused.
    if (s.size() < 3 || s[0] != QLatin1String("library"))
        return std::nullopt;
    if (s[1] == QLatin1String("caches")
        && (appleCacheNames().contains(s[2]) || s[2].startsWith(QLatin1String("com.apple."))))
        return blocked(url, "apple-system-cache");
    if (s[1] == QLatin1String("group containers")) {
        // Compared with a folded key, so a prefix with a capital letter would never match. The
        // closing dot keeps a longer first part from matching by accident.
        for (const char* prefix : {"group.com.apple.", "59gab85efg.", "74j34u3r6x.", "243lu875e5."}) {
            if (s[2].startsWith(QLatin1String(prefix)))
                return blocked(url, "apple-group-container");
        }
    }
    return std::nullopt;
}
