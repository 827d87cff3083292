/*
 * Works out where the user's and the system's folders lie, from the home folder, the XDG variables
 * and user-dirs.dirs. The constructor settles all state in a fixed order: base folders, then the
 * user folders read through the config folder, then each base folder with its links resolved and
 * judged. Accepted links finally replace the base folders by their targets, so paths built later
 * start at the real place, while refusal, refusalAround and reachedPath translate from the names
 * as configured. Most other methods only compose paths, and those that take a system root put it
 * before a fixed relative path.
 */
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Places/NameSet.h"
#include "NimbraCore/Platform/Places/UserDirNames.h"

#include <QDir>
#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <memory>

namespace {

using UserFolder = PlatformLocations::UserFolder;

// Only the first 65,536 bytes of user-dirs.dirs are read; a line cut off there before its closing
// quote is dropped by unquoted.
constexpr qint64 userDirsSizeLimit = 64 * 1024;

// The named components of a path ("/a//b/" -> a, b).
std::vector<std::string> pieces(const std::string& path)
{
    std::vector<std::string> out;
    size_t start = 0;
    // start may equal the size after a trailing slash; that last round finds nothing and ends the
    // loop. For "/a//b/" the rounds start at 0, 1, 3, 4 and 6, and only those at 1 and 4 have a
    // piece, because end > start drops the empty ones.
    while (start <= path.size()) {
        const size_t end = std::min(path.find('/', start), path.size());
        if (end > start)
            out.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return out;
}

// Looks at whole pieces, so "/a/../b" is caught while "/a/.config" and "/a/x..y" pass.
bool pathHasDotPiece(const std::string& path)
{
    const auto all = pieces(path);
    return std::any_of(all.begin(), all.end(), [](const std::string& p) { return p == "." || p == ".."; });
}

// True for the home folder itself and for everything above it, "/" included, which has no pieces.
// Comparing pieces instead of text keeps "/home/an" from holding "/home/anna". The size check must
// come first, as std::equal reads as many pieces from the home path as the folder has.
bool holdsHome(const FileURL& folder, const FileURL& home)
{
    const auto path = pieces(folder.native());
    const auto homePath = pieces(home.native());
    return path.size() <= homePath.size() && std::equal(path.begin(), path.end(), homePath.begin());
}

// An absolute path without "." or ".." pieces that does not hold the home folder; anything else
// falls back to the default. A base folder at or above the home folder would make every entry of
// the home folder look like a cache or a setting.
FileURL baseFolder(const QProcessEnvironment& environment, const char* variable, const FileURL& home,
                   const char* fallback)
{
    const QByteArray value = QFile::encodeName(environment.value(QString::fromLatin1(variable)));
    const std::string path(value.constData(), size_t(value.size()));
    // An unset variable arrives empty and so takes the fallback like a relative path does.
    if (!value.startsWith('/') || pathHasDotPiece(path) || holdsHome(FileURL::fromNative(path), home))
        return home.appendingNative(fallback);
    return FileURL::fromNative(path);
}

// The keys xdg-user-dirs writes, with the folder each defaults to.
constexpr std::pair<const char*, const char*> standardUserDirs[] = {
    {"XDG_DESKTOP_DIR", "Desktop"},     {"XDG_DOCUMENTS_DIR", "Documents"}, {"XDG_DOWNLOAD_DIR", "Downloads"},
    {"XDG_MUSIC_DIR", "Music"},         {"XDG_PICTURES_DIR", "Pictures"},   {"XDG_PUBLICSHARE_DIR", "Public"},
    {"XDG_TEMPLATES_DIR", "Templates"}, {"XDG_VIDEOS_DIR", "Videos"},
};

// "a\"b" -> a"b: user-dirs.dirs quotes its values the way a shell does.
std::optional<QString> unquoted(QStringView value)
{
    // The length check matters for a lone quote, which would otherwise count as both the opening
    // and the closing one.
    if (value.size() < 2 || !value.startsWith(u'"') || !value.endsWith(u'"'))
        return std::nullopt;
    QString out;
    const QStringView inner = value.mid(1, value.size() - 2);
    for (qsizetype i = 0; i < inner.size(); ++i) {
        // A backslash makes the next character literal; one at the very end has nothing to escape
        // and is kept.
        if (inner[i] == u'\\' && i + 1 < inner.size())
            ++i;
        out.append(inner[i]);
    }
    return out;
}

// Strictly below the home folder: unlike holdsHome, the home folder itself gives false. Callers
// also swap the arguments to ask whether the home folder lies below another one.
bool liesInside(const FileURL& folder, const FileURL& home)
{
    const auto path = pieces(folder.native());
    const auto homePath = pieces(home.native());
    return path.size() > homePath.size() && std::equal(homePath.begin(), homePath.end(), path.begin());
}

// The folder a user-dirs.dirs value names: "$HOME/..." or an absolute path. None for any other
// shape, which leaves the English name in place.
std::optional<FileURL> namedFolder(const QString& value, const FileURL& home)
{
    const QString homeVariable = QStringLiteral("$HOME");
    FileURL folder;
    // The slash is part of the test so that "$HOMEwork" is not taken for a folder in the home
    // folder. A bare "$HOME" names the home folder itself, which the callers treat as a folder
    // switched off.
    if (value == homeVariable || value.startsWith(homeVariable + QLatin1Char('/')))
        folder = home.appending(value.mid(homeVariable.size()));
    else if (value.startsWith(QLatin1Char('/')))
        folder = FileURL::fromPath(value);
    else
        return std::nullopt;
    // The later checks compare pieces without resolving "..", so "$HOME/../x" would pass as lying
    // inside the home folder.
    if (pathHasDotPiece(folder.native()))
        return std::nullopt;
    return folder;
}

// Reads the key and value pairs of user-dirs.dirs. A file that cannot be opened gives no entries,
// and every folder then keeps its default name.
QHash<QString, QString> userDirsEntries(const FileURL& configHome)
{
    QHash<QString, QString> entries;
    QFile file;
    if (!RegularFile::openInto(file, configHome.appendingNative("user-dirs.dirs"), RegularFile::Links::followed))
        return entries;
    const QString text = QString::fromUtf8(file.read(userDirsSizeLimit));
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Skips comments, lines without "=" (-1) and lines that begin with it (0), so no key is
        // ever empty.
        if (line.startsWith(QLatin1Char('#')) || equals <= 0)
            continue;
        // A key that occurs twice keeps its last readable value, since insert replaces the earlier
        // one; a value without double quotes is ignored and replaces nothing.
        if (auto value = unquoted(QStringView(line).mid(equals + 1).trimmed()))
            entries.insert(line.left(equals).trimmed(), *value);
    }
    return entries;
}

// The folders of $XDG_DATA_DIRS in their order, without trailing slashes and repeats; entries that
// are not absolute or have "." or ".." pieces are ignored, and when none is left the default
// /usr/local/share and /usr/share apply.
std::vector<std::string> dataDirectories(const QProcessEnvironment& environment)
{
    std::vector<std::string> folders;
    const QByteArray value = QFile::encodeName(environment.value(QStringLiteral("XDG_DATA_DIRS")));
    for (const QByteArray& entry : value.split(':')) {
        std::string path(entry.constData(), size_t(entry.size()));
        // Stops at one character so that "/" survives. Without the trimming "/usr/share/" and
        // "/usr/share" would count as two folders, and applicationFolders, which compares these
        // strings exactly, would miss the first.
        while (path.size() > 1 && path.back() == '/')
            path.pop_back();
        if (path.starts_with('/') && !pathHasDotPiece(path) && std::find(folders.begin(), folders.end(), path) == folders.end())
            folders.push_back(std::move(path));
    }
    if (folders.empty())
        folders = {"/usr/local/share", "/usr/share"};
    return folders;
}

// Keeps the first occurrence in its position, so lists built with it stay in order of preference.
void appendUnique(std::vector<FileURL>& list, const FileURL& url)
{
    if (std::find(list.begin(), list.end(), url) == list.end())
        list.push_back(url);
}

// The folder a path leads to with every link on its way resolved, as the system opens it; none
// when it does not lead anywhere (error says why).
std::optional<FileURL> withoutLinks(const FileURL& path, int& error)
{
    // With a null buffer realpath allocates the result itself, hence the free deleter. It fails
    // unless every part of the path exists, and error is written only then.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) {
        error = errno;
        return std::nullopt;
    }
    return FileURL::fromNative(resolved.get());
}

// lstat does not follow the last component, so a link whose target is gone still gives true; a
// link earlier in the path does not count.
bool endsInLink(const FileURL& path)
{
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

} // namespace

// The base folders are computed from home_, not from the parameter, which has been moved from by
// then; home_ must therefore stay declared before them in the class.
PlatformLocations::PlatformLocations(FileURL home, const QProcessEnvironment& environment, const BaseJudge& judge)
    : home_(std::move(home)),
      cacheHome_(baseFolder(environment, "XDG_CACHE_HOME", home_, ".cache")),
      configHome_(baseFolder(environment, "XDG_CONFIG_HOME", home_, ".config")),
      dataHome_(baseFolder(environment, "XDG_DATA_HOME", home_, ".local/share")),
      stateHome_(baseFolder(environment, "XDG_STATE_HOME", home_, ".local/state")),
      dataDirectories_(dataDirectories(environment))
{
    // This order is needed: user-dirs.dirs is looked up in the config folder as configured, and
    // the judge can only see base places that have been recorded.
    readUserFolders(UserDirNames::languages(environment));
    recordBasePlaces(environment);
    judgeBasePlaces(judge);
}

// Fills userFolders_ with three outcomes that userFolder tells apart: no item when the entry is
// missing or has an unusable shape (the English name applies), an item holding a folder, and an
// item holding none.
void PlatformLocations::readUserFolders(const QStringList& languages)
{
    const QHash<QString, QString> entries = userDirsEntries(configHome_);
    for (UserFolder folder : allUserFolders) {
        const auto value = entries.constFind(QString::fromLatin1(userDirsKey(folder)));
        if (value == entries.constEnd())
            continue;
        const auto named = namedFolder(*value, home_);
        if (!named)
            continue;
        // A folder outside the home folder, or the home folder itself, is stored as none on
        // purpose: leaving the item out would bring the English default back.
        userFolders_.insert(int(folder), liesInside(*named, home_) ? named : std::nullopt);
    }
    readOwnFolders(entries, languages);
}

// Collects every folder the user-dirs setup claims, beyond the six of UserFolder: any key of the
// form XDG_..._DIR counts, so one the user added is included.
void PlatformLocations::readOwnFolders(const QHash<QString, QString>& entries, const QStringList& languages)
{
    for (auto entry = entries.begin(); entry != entries.end(); ++entry) {
        if (!entry.key().startsWith(QLatin1String("XDG_")) || !entry.key().endsWith(QLatin1String("_DIR")))
            continue;
        // The home folder, or one above it, switches the folder off.
        const auto named = namedFolder(entry.value(), home_);
        // With the arguments swapped, liesInside asks whether the home folder lies below the named
        // one. A folder elsewhere, such as /data/Music, passes here although readUserFolders
        // stores none for it.
        if (named && !liesInside(home_, *named) && pieces(named->native()) != pieces(home_.native()))
            appendUnique(ownFolders_, *named);
    }
    // xdg-user-dirs makes the folders it has no entry for under the name of the session's language.
    for (const auto& [key, englishName] : standardUserDirs) {
        // The key alone decides: an entry that is switched off or has an unusable value still
        // keeps the default names out.
        if (entries.contains(QString::fromLatin1(key)))
            continue;
        // The English name is kept beside the translations, since either may be the one on disk.
        appendUnique(ownFolders_, home_.appendingNative(englishName));
        for (const QString& language : languages) {
            if (const auto translated = UserDirNames::translated(QString::fromLatin1(englishName), language))
                appendUnique(ownFolders_, home_.appending(*translated));
        }
    }
    // QHash has no fixed iteration order, so without sorting the list could differ from run to
    // run.
    std::sort(ownFolders_.begin(), ownFolders_.end(),
              [](const FileURL& a, const FileURL& b) { return a.native() < b.native(); });
}

// Notes for each base folder its configured path, whether the variable or the fallback supplied
// it, and where its links lead. It has to run while the four members still hold the configured
// paths.
void PlatformLocations::recordBasePlaces(const QProcessEnvironment& environment)
{
    const std::array<std::pair<const char*, const FileURL*>, 4> named{
        {{"XDG_CACHE_HOME", &cacheHome_}, {"XDG_CONFIG_HOME", &configHome_}, {"XDG_DATA_HOME", &dataHome_},
         {"XDG_STATE_HOME", &stateHome_}}};
    for (size_t i = 0; i < named.size(); ++i) {
        BasePlace& base = basePlaces_[i];
        base.variable = named[i].first;
        base.named = *named[i].second;
        const QByteArray value = QFile::encodeName(environment.value(QString::fromLatin1(base.variable)));
        // baseFolder does not report which way it went, so the value is compared with the result
        // again. Pieces ignore a trailing slash but also the leading one, hence the second test:
        // the relative "home/anna/.cache" is rejected, yet has the same pieces as the fallback
        // /home/anna/.cache.
        base.origin = pieces(std::string(value.constData(), size_t(value.size()))) == pieces(base.named.native())
                       && value.startsWith('/')
            ? BaseOrigin::variable
            : BaseOrigin::fallback;
        int error = 0;
        base.reached = withoutLinks(base.named, error);
        if (!base.reached) {
            // A link that leads nowhere (a disk not mounted) hides the place; one that is simply
            // not there holds nothing.
            if (endsInLink(base.named))
                base.unreachable = error;
        } else if (pieces(base.reached->native()) == pieces(base.named.native())) {
            // No link on the way, so reached is cleared; from here on a set value means the folder
            // really lies elsewhere.
            base.reached.reset();
        }
    }
}

// Splits the base places into refused ones, which keep their configured path and get no link
// entry, and accepted ones that lead elsewhere.
void PlatformLocations::judgeBasePlaces(const BaseJudge& judge)
{
    for (const BasePlace& base : basePlaces_) {
        if (auto warning = judge.refusal(*this, base))
            refusals_.push_back({base.named, std::move(*warning)});
        else if (base.reached)
            links_.push_back({base.named, *base.reached});
    }
    // Done only after all places are judged, because the judge receives this object and should see
    // the same configured paths for each place. A target is a fully resolved path.
    for (const auto& [named, reached] : links_) {
        for (FileURL* place : {&cacheHome_, &configHome_, &dataHome_, &stateHome_}) {
            if (*place == named)
                *place = reached;
        }
    }
}

// Matches only the base folder itself, by its configured path; for anything below it use
// refusalAround.
std::optional<QString> PlatformLocations::refusal(const FileURL& place) const
{
    for (const auto& [named, warning] : refusals_) {
        if (named == place)
            return warning;
    }
    return std::nullopt;
}

std::optional<QString> PlatformLocations::refusalAround(const FileURL& url) const
{
    const auto path = pieces(url.native());
    for (const auto& [named, warning] : refusals_) {
        const auto start = pieces(named.native());
        // A prefix of whole pieces, so the refused folder and everything below it match, but a
        // neighbour such as ".cache-old" beside ".cache" does not.
        if (path.size() >= start.size() && std::equal(start.begin(), start.end(), path.begin()))
            return warning;
    }
    return std::nullopt;
}

FileURL PlatformLocations::reachedPath(const FileURL& url) const
{
    const auto path = pieces(url.native());
    for (const auto& [named, reached] : links_) {
        const auto start = pieces(named.native());
        if (path.size() < start.size() || !std::equal(start.begin(), start.end(), path.begin()))
            continue;
        FileURL through = reached;
        for (auto piece = path.begin() + std::ptrdiff_t(start.size()); piece != path.end(); ++piece)
            through = through.appendingNative(*piece);
        return through;
    }
    return url;
}

FileURL PlatformLocations::cache(const QString& name) const
{
    return cacheHome_.appending(name);
}

std::vector<FileURL> PlatformLocations::applicationSupportFolders() const
{
    std::vector<FileURL> folders{dataHome_};
    // Both variables may name the same folder, which must then be listed once.
    appendUnique(folders, configHome_);
    return folders;
}

// Gives one candidate per support folder, data before config, without checking that it exists.
std::vector<FileURL> PlatformLocations::applicationSupport(const QString& name) const
{
    std::vector<FileURL> folders;
    for (const FileURL& base : applicationSupportFolders())
        folders.push_back(base.appending(name));
    return folders;
}

// Flatpak and snap keep their per-application data at fixed places in the home folder, so the XDG
// variables do not move these.
std::vector<FileURL> PlatformLocations::containerFolders() const
{
    return {home_.appendingNative(".var/app"), home_.appendingNative("snap")};
}

std::vector<FileURL> PlatformLocations::userLaunchAgentFolders() const
{
    return {configHome_.appendingNative("autostart"), configHome_.appendingNative("systemd/user")};
}

// Leaves out etc/systemd/user, which systemUserServiceFolder gives separately.
std::vector<FileURL> PlatformLocations::systemLaunchAgentFolders(const FileURL& systemRoot)
{
    return {systemRoot.appendingNative("etc/xdg/autostart"), systemRoot.appendingNative("etc/systemd/system")};
}

FileURL PlatformLocations::pnpmHome() const
{
    return dataHome_.appendingNative("pnpm");
}

FileURL PlatformLocations::pnpmStore() const
{
    return pnpmHome().appendingNative("store");
}

FileURL PlatformLocations::homebrewCache() const
{
    return cacheHome_.appendingNative("Homebrew");
}

std::vector<FileURL> PlatformLocations::homebrewPrefixes() const
{
    // The first prefix is a fixed absolute path, which follows neither the home folder nor a
    // system root.
    return {FileURL::fromNative("/home/linuxbrew/.linuxbrew"), home_.appendingNative(".linuxbrew")};
}

FileURL PlatformLocations::bunGlobalFolder() const
{
    return home_.appendingNative(".bun/install/global");
}

FileURL PlatformLocations::dockerDesktopFolder() const
{
    return home_.appendingNative(".docker/desktop");
}

FileURL PlatformLocations::trashFolder() const
{
    return dataHome_.appendingNative("Trash");
}

// Lists the folders of launchers in order of precedence, the user's own first, each with the
// source it belongs to. System paths are placed below systemRoot, while paths in the home folder
// are used as they are.
std::vector<PlatformLocations::ApplicationFolder> PlatformLocations::applicationFolders(const FileURL& systemRoot) const
{
    using Source = ApplicationSource;
    const FileURL userExports = userFlatpakInstallation().appendingNative("exports/share");
    const auto inSystem = [&systemRoot](const std::string& path) {
        // The leading slash is cut to get a relative path: "/usr/share" becomes "usr/share" below
        // the root. "/" would leave nothing to append, so it maps to the root itself.
        return path == "/" ? systemRoot : systemRoot.appendingNative(std::string_view(path).substr(1));
    };
    // Compares the paths as they are on a live system, before inSystem moves them below the root.
    // The Flatpak exports are tested first because the user's one normally lies in the home folder
    // and would otherwise count as Source::user.
    const auto sourceOf = [&](const std::string& path) {
        if (path == userExports.native())
            return Source::userFlatpak;
        if (path == "/var/lib/flatpak/exports/share")
            return Source::systemFlatpak;
        if (path == "/var/lib/snapd/desktop")
            return Source::snap;
        if (path == "/usr/local/share")
            return Source::localSystem;
        return liesInside(FileURL::fromNative(path), home_) ? Source::user : Source::system;
    };
    std::vector<ApplicationFolder> folders{{userApplications(), Source::user}};
    const auto add = [&folders](const FileURL& share, Source source) {
        const FileURL url = share.appendingNative("applications");
        // The first entry for a folder fixes both its rank and its source; adding it again changes
        // nothing, which lets the calls after the loop run unconditionally.
        if (std::none_of(folders.begin(), folders.end(), [&](const ApplicationFolder& f) { return f.url == url; }))
            folders.push_back({url, source});
    };
    const auto listed = [this](const char* path) {
        return std::find(dataDirectories_.begin(), dataDirectories_.end(), path) != dataDirectories_.end();
    };
    // The Flatpak exports, /usr/local/share, /usr/share and snapd's folder are read even where the
    // environment this program was started from leaves them out: a session's menu lists them, and
    // the installed applications are there all the same. The Flatpak exports then rank as Flatpak's
    // own setup ranks them, first; the others last.
    if (!listed(userExports.native().c_str()) && !listed("/var/lib/flatpak/exports/share")) {
        add(userExports, Source::userFlatpak);
        add(inSystem("/var/lib/flatpak/exports/share"), Source::systemFlatpak);
    }
    for (const std::string& path : dataDirectories_) {
        const Source source = sourceOf(path);
        // Paths of the user are already complete and must not be put below systemRoot a second
        // time.
        add(source == Source::user || source == Source::userFlatpak ? FileURL::fromNative(path) : inSystem(path), source);
    }
    // If the environment lists just one of the two exports, the block before the loop is skipped
    // and the other one is added here, behind the listed folders.
    add(userExports, Source::userFlatpak);
    add(inSystem("/var/lib/flatpak/exports/share"), Source::systemFlatpak);
    add(inSystem("/usr/local/share"), Source::localSystem);
    add(inSystem("/usr/share"), Source::system);
    add(inSystem("/var/lib/snapd/desktop"), Source::snap);
    return folders;
}

FileURL PlatformLocations::userApplications() const
{
    return dataHome_.appendingNative("applications");
}

std::vector<FileURL> PlatformLocations::userIconFolders() const
{
    return {dataHome_.appendingNative("icons"), home_.appendingNative(".icons")};
}

FileURL PlatformLocations::userFlatpakInstallation() const
{
    return dataHome_.appendingNative("flatpak");
}

FileURL PlatformLocations::systemFlatpakInstallation(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("var/lib/flatpak");
}

FileURL PlatformLocations::snapMountFolder(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("snap");
}

FileURL PlatformLocations::snapImageFolder(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("var/lib/snapd/snaps");
}

FileURL PlatformLocations::dpkgDatabase(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("var/lib/dpkg");
}

FileURL PlatformLocations::alternativesLinks(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("etc/alternatives");
}

// The records of update-alternatives lie within dpkg's database, apart from the links in
// etc/alternatives that alternativesLinks gives.
FileURL PlatformLocations::alternativesRecords(const FileURL& systemRoot)
{
    return dpkgDatabase(systemRoot).appendingNative("alternatives");
}

FileURL PlatformLocations::aptListsFolder(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("var/lib/apt/lists");
}

FileURL PlatformLocations::aptExtendedStates(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("var/lib/apt/extended_states");
}

// The first is a single file and the second a folder of fragments, so a caller has to handle both
// kinds.
std::vector<FileURL> PlatformLocations::aptConfigurationPlaces(const FileURL& systemRoot)
{
    return {systemRoot.appendingNative("etc/apt/apt.conf"), systemRoot.appendingNative("etc/apt/apt.conf.d")};
}

std::vector<FileURL> PlatformLocations::applicationInstallFolders(const FileURL& systemRoot) const
{
    std::vector<FileURL> folders;
    // Where users and the game stores and IDE managers they run keep what they install by hand.
    for (const char* folder : {"Applications", ".local/opt", "Games", "GOG Games", "opt", "apps", "Programs", ".itch/apps"})
        folders.push_back(home_.appendingNative(folder));
    // Follows XDG_DATA_HOME, unlike the folders above, which sit directly in the home folder.
    folders.push_back(dataHome_.appendingNative("JetBrains/Toolbox/apps"));
    folders.push_back(systemRoot.appendingNative("opt"));
    return folders;
}

std::vector<FileURL> PlatformLocations::programFolders(const FileURL& systemRoot) const
{
    // Debian's ~/.profile puts both on the search path of the session, ~/.local/bin first.
    std::vector<FileURL> folders{home_.appendingNative(".local/bin"), home_.appendingNative("bin")};
    // The returned list lives until the loop ends, so its items can be moved out.
    for (FileURL& folder : systemProgramFolders(systemRoot))
        folders.push_back(std::move(folder));
    return folders;
}

std::vector<FileURL> PlatformLocations::systemProgramFolders(const FileURL& systemRoot)
{
    std::vector<FileURL> folders;
    // Where bin and sbin are links into usr, the same program is found under both spellings;
    // repeats are not removed here.
    for (const char* folder : {"usr/local/sbin", "usr/local/bin", "usr/sbin", "usr/bin", "sbin", "bin", "usr/local/games", "usr/games"})
        folders.push_back(systemRoot.appendingNative(folder));
    return folders;
}

std::vector<FileURL> PlatformLocations::packagedServiceFolders(const FileURL& systemRoot)
{
    return {systemRoot.appendingNative("usr/lib/systemd/system"), systemRoot.appendingNative("usr/lib/systemd/user"),
            systemRoot.appendingNative("lib/systemd/system"), systemRoot.appendingNative("lib/systemd/user")};
}

FileURL PlatformLocations::systemUserServiceFolder(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("etc/systemd/user");
}

FileURL PlatformLocations::systemConfigFolder(const FileURL& systemRoot)
{
    return systemRoot.appendingNative("etc");
}

// The cache folder is not among the bases; two variables that name the same folder yield one item.
std::vector<FileURL> PlatformLocations::logBaseFolders() const
{
    std::vector<FileURL> folders;
    for (const FileURL& base : {stateHome_, configHome_, dataHome_})
        appendUnique(folders, base);
    return folders;
}

FileURL PlatformLocations::previousSessionErrors() const
{
    return home_.appendingNative(".xsession-errors.old");
}

// Compares the whole name in any case: "Logs" fits, "changelog" does not.
bool PlatformLocations::isLogFolderName(QStringView name)
{
    return name.compare(u"log", Qt::CaseInsensitive) == 0 || name.compare(u"logs", Qt::CaseInsensitive) == 0;
}

// Takes off the endings rotation adds, at most one of each kind and in a fixed order, and then
// asks for ".log". "App.log.2.gz" loses ".gz", then ".2", and "app.log" fits. "app.log.1.old" does
// not: once ".old" is gone the number is no longer looked at, which leaves "app.log.1".
bool PlatformLocations::isLogFileName(QStringView name)
{
    if (name.startsWith(u'.'))
        return false;
    QString rest = name.toString().toLower();
    const auto dropSuffix = [&rest](QStringView suffix) {
        if (!rest.endsWith(suffix))
            return false;
        rest.chop(suffix.size());
        return true;
    };
    dropSuffix(u".gz");
    if (!dropSuffix(u".old")) {
        const qsizetype dot = rest.lastIndexOf(u'.');
        const QStringView last = QStringView(rest).mid(dot + 1);
        // The empty check is needed because all_of is true for no characters, so the dot of
        // "app.log." would be cut as if a number followed.
        if (dot > 0 && !last.isEmpty() && std::all_of(last.begin(), last.end(), [](QChar c) { return c.isDigit(); }))
            rest.truncate(dot);
    }
    return rest.size() > 4 && rest.endsWith(u".log");
}

// An item that holds none means the folder is switched off or lies outside the home folder, and is
// passed on as none. Only a missing item gives the English name, so the lookup must keep the two
// apart.
std::optional<FileURL> PlatformLocations::userFolder(UserFolder folder) const
{
    const auto configured = userFolders_.constFind(int(folder));
    if (configured != userFolders_.constEnd())
        return *configured;
    return home_.appendingNative(englishName(folder));
}

std::vector<FileURL> PlatformLocations::personalFolders() const
{
    std::vector<FileURL> folders;
    for (UserFolder folder : {UserFolder::downloads, UserFolder::desktop, UserFolder::documents, UserFolder::videos,
                              UserFolder::music, UserFolder::pictures}) {
        // Folders without a place are left out, and two keys that name the same folder give one
        // item at the earlier position.
        if (const auto url = userFolder(folder))
            appendUnique(folders, *url);
    }
    return folders;
}

// These keys have to match the spelling in user-dirs.dirs, since readUserFolders looks them up
// exactly.
const char* PlatformLocations::userDirsKey(UserFolder folder)
{
    switch (folder) {
    case UserFolder::desktop: return "XDG_DESKTOP_DIR";
    case UserFolder::documents: return "XDG_DOCUMENTS_DIR";
    case UserFolder::downloads: return "XDG_DOWNLOAD_DIR";
    case UserFolder::music: return "XDG_MUSIC_DIR";
    case UserFolder::pictures: return "XDG_PICTURES_DIR";
    case UserFolder::videos: return "XDG_VIDEOS_DIR";
    }
    return "";
}

// Must agree with the names in standardUserDirs: userFolder takes its default from here,
// readOwnFolders from that table.
const char* PlatformLocations::englishName(UserFolder folder)
{
    switch (folder) {
    case UserFolder::desktop: return "Desktop";
    case UserFolder::documents: return "Documents";
    case UserFolder::downloads: return "Downloads";
    case UserFolder::music: return "Music";
    case UserFolder::pictures: return "Pictures";
    case UserFolder::videos: return "Videos";
    }
    return "";
}

// Gathers the folders that hold the data of many programs, parents as well as their subfolders,
// such as systemd beside systemd/user. The groups overlap, so each item goes through appendUnique.
std::vector<FileURL> PlatformLocations::sharedFolders() const
{
    std::vector<FileURL> folders;
    for (const FileURL& url : {cacheHome_, configHome_, dataHome_, stateHome_, home_.appendingNative(".local"),
                               trashFolder(), trashFolder().appendingNative("files"),
                               configHome_.appendingNative("systemd"), dataHome_.appendingNative("applications"),
                               home_.appendingNative(".var")})
        appendUnique(folders, url);
    for (const FileURL& url : userLaunchAgentFolders())
        appendUnique(folders, url);
    for (const FileURL& url : containerFolders())
        appendUnique(folders, url);
    for (UserFolder folder : allUserFolders) {
        if (const auto url = userFolder(folder))
            appendUnique(folders, *url);
    }
    return folders;
}

const QSet<QString>& PlatformLocations::sharedDesktopEntryNames()
{
    // Built once, on the first call, so the returned reference stays valid. The names are in lower
    // case ("trash" for the folder Trash) and the set compares exactly, so a name has to be
    // lowered before it is looked up.
    static const QSet<QString> names = nameSet(
        {"applications", "autostart", "backgrounds", "containers", "dbus-1", "dconf", "desktop-directories",
         "environment.d", "flatpak", "fontconfig", "fonts", "gnome-shell", "gnupg", "goa-1.0", "gtk-2.0", "gtk-3.0",
         "gtk-4.0", "gtkrc", "gtkrc-2.0", "gstreamer-1.0", "gvfs-metadata", "ibus", "icons", "kdeglobals", "keyrings",
         "kwalletd", "menus", "mesa_shader_cache", "mesa_shader_cache_db", "mime", "mimeapps.list", "monitors.xml",
         "pipewire", "pulse", "recently-used.xbel", "sessions", "sounds", "systemd", "themes", "thumbnails",
         "tracker3", "trash", "user-dirs.conf", "user-dirs.dirs", "user-dirs.locale", "user-places.xbel",
         "wireplumber", "xdg-desktop-portal", "xfce4",
         // The desktop's shared stores: mail, calendars and contacts (evolution-data-server, which
         // GNOME Calendar and Contacts use too; akonadi), file indexes (baloo, tracker), speech.
         "evolution", "akonadi", "baloo", "tracker", "folks", "speech-dispatcher"});
    return names;
}

const QSet<QString>& PlatformLocations::installerExtensions()
{
    // Without the dot and in lower case; "AppImage" is found only after lowering.
    static const QSet<QString> extensions =
        nameSet({"dmg", "pkg", "mpkg", "deb", "rpm", "snap", "flatpak", "flatpakref", "appimage"});
    return extensions;
}

QStringList PlatformLocations::programsUsingFolder(const QString& folderName)
{
    // Keys are lower-case folder names, compared exactly. Several folders can share a program:
    // "chrome" stands for all three Chrome channels, so a running one counts as using each of
    // their folders.
    static const QHash<QString, QStringList> table = {
        {QStringLiteral("mozilla"),
         {"firefox", "firefox-esr", "firefox-bin", "thunderbird", "thunderbird-bin"}},
        {QStringLiteral("thunderbird"), {"thunderbird", "thunderbird-bin"}},
        {QStringLiteral("google-chrome"), {"chrome", "google-chrome", "google-chrome-stable"}},
        {QStringLiteral("google-chrome-beta"), {"chrome", "google-chrome-beta"}},
        {QStringLiteral("google-chrome-unstable"), {"chrome", "google-chrome-unstable"}},
        {QStringLiteral("chromium"), {"chromium", "chromium-browser"}},
        {QStringLiteral("bravesoftware"), {"brave", "brave-browser"}},
        {QStringLiteral("microsoft-edge"), {"msedge", "microsoft-edge"}},
        {QStringLiteral("vivaldi"), {"vivaldi", "vivaldi-bin"}},
        {QStringLiteral("jetbrains"),
         {"idea", "pycharm", "clion", "goland", "webstorm", "phpstorm", "rider", "rubymine", "datagrip", "dataspell",
          "rustrover", "aqua", "fleet", "studio", "jetbrains-toolbox"}},
        {QStringLiteral("code"), {"code"}},
        {QStringLiteral("code - oss"), {"code-oss"}},
        {QStringLiteral("vscodium"), {"codium"}},
    };
    // A folder that is not in the table gives an empty list.
    return table.value(folderName);
}
