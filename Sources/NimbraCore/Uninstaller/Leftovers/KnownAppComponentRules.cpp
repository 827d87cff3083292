/*
 * Finds the places on disk that belong to an application but that its name or package does not
 * always lead to. A fixed table ties application keys to paths below four base folders, a second
 * rule finds versioned JetBrains folders by a key made from the application's name, and a third
 * finds a config folder spelled like the name. hits() runs the three in that order for one
 * application, while existingPlaces() and isKnownPlace() use the table alone, with no application
 * given. Paths and labels of table rows come from hitOf(), so these functions agree on where a row
 * points. Nothing is removed or measured here.
 */
#include "NimbraCore/Uninstaller/Leftovers/KnownAppComponentRules.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverFolder.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <QRegularExpression>

#include <algorithm>
#include <array>
#include <sys/stat.h>

namespace KnownAppComponentRules {

namespace {

using Category = AppComponentCategory;

enum class ComponentBase { home, config, data, cache };

// One row is one place, so an application with a config folder, a home folder and a cache has
// three rows under the same product and keys. A null note means the hit carries none.
struct ComponentRow {
    const char* product; // the application's name, shown for what it left once it is gone
    // Desktop-file ids, programs and packages (matched for an installed application) and Flatpak
    // ids (which keep their data elsewhere but still stand for the application), lower case;
    // unused ones null.
    std::array<const char*, 4> keys;
    ComponentBase base;
    const char* path;
    Category category;
    SafetyLevel safety;
    bool selected;
    const char* note;
};

constexpr auto safe = SafetyLevel::safe;
constexpr auto caution = SafetyLevel::caution;

constexpr const char* settingsNote = LeftoverMatchingRules::settingsFolderNote;

// Built on the first call and never changed afterwards, so later calls can read it from several
// threads. Row order is the order of the hits. Keys have to be lower case because they are
// compared exactly, and a row holds at most four. Only the cache rows are safe, selected and
// without a note; every other row is caution, unselected and has a note, and a new row for
// profiles or settings should keep to that.
const std::vector<ComponentRow>& table()
{
    static const std::vector<ComponentRow> rows = {
        {"Visual Studio Code", {"code", "code_code", "com.visualstudio.code"}, ComponentBase::config, "Code",
         Category::appSupport, caution, false, settingsNote},
        {"Visual Studio Code", {"code", "code_code", "com.visualstudio.code"}, ComponentBase::home, ".vscode",
         Category::userConfig, caution, false, "VS Code extensions and user settings (~/.vscode). Review before removing."},
        {"VS Code Insiders", {"code-insiders", "code-insiders_code-insiders"}, ComponentBase::config, "Code - Insiders",
         Category::appSupport, caution, false, settingsNote},
        {"VS Code Insiders", {"code-insiders", "code-insiders_code-insiders"}, ComponentBase::home, ".vscode-insiders",
         Category::userConfig, caution, false, "VS Code Insiders extensions (~/.vscode-insiders). Review before removing."},
        {"Cursor", {"cursor"}, ComponentBase::config, "Cursor", Category::appSupport, caution, false, settingsNote},
        {"Cursor", {"cursor"}, ComponentBase::home, ".cursor", Category::userConfig, caution, false,
         "Cursor extensions and AI config (~/.cursor). Review before removing."},
        {"Windsurf", {"windsurf"}, ComponentBase::config, "Windsurf", Category::appSupport, caution, false, settingsNote},
        {"Windsurf", {"windsurf"}, ComponentBase::home, ".windsurf", Category::userConfig, caution, false,
         "Windsurf extensions and settings (~/.windsurf). Review before removing."},
        {"Zed", {"dev.zed.zed", "zed", "zeditor"}, ComponentBase::data, "zed", Category::appSupport, caution, false,
         settingsNote},
        {"Zed", {"dev.zed.zed", "zed", "zeditor"}, ComponentBase::config, "zed", Category::userConfig, caution, false,
         "Zed editor configuration (~/.config/zed). Review before removing."},
        // Newer Firefox releases keep their profiles in ~/.config/mozilla/firefox, older ones in ~/.mozilla/firefox.
        {"Firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}, ComponentBase::config, "mozilla/firefox",
         Category::appSupport, caution, false, "Firefox profiles, bookmarks and history. Review before removing."},
        {"Firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}, ComponentBase::home, ".mozilla/firefox",
         Category::appSupport, caution, false, "Firefox profiles, bookmarks and history. Review before removing."},
        {"Firefox", {"firefox", "firefox-esr", "org.mozilla.firefox"}, ComponentBase::cache, "mozilla/firefox",
         Category::caches, safe, true, nullptr},
        {"Firefox", {"firefox-esr"}, ComponentBase::config, "mozilla/firefox-esr", Category::appSupport, caution, false,
         "Firefox profiles, bookmarks and history. Review before removing."},
        {"Thunderbird", {"thunderbird", "org.mozilla.thunderbird"}, ComponentBase::home, ".thunderbird",
         Category::appSupport, caution, false, "Thunderbird profiles and mail. Review before removing."},
        {"Thunderbird", {"thunderbird", "org.mozilla.thunderbird"}, ComponentBase::cache, "thunderbird", Category::caches,
         safe, true, nullptr},
        {"Google Chrome", {"google-chrome", "google-chrome-stable", "com.google.chrome"}, ComponentBase::config,
         "google-chrome", Category::appSupport, caution, false,
         "Chrome profiles, bookmarks and history. Review before removing."},
        {"Google Chrome", {"google-chrome", "google-chrome-stable", "com.google.chrome"}, ComponentBase::cache,
         "google-chrome", Category::caches, safe, true, nullptr},
        {"Chromium", {"chromium", "chromium-browser", "org.chromium.chromium"}, ComponentBase::config, "chromium",
         Category::appSupport, caution, false, "Chromium profiles, bookmarks and history. Review before removing."},
        {"Chromium", {"chromium", "chromium-browser", "org.chromium.chromium"}, ComponentBase::cache, "chromium",
         Category::caches, safe, true, nullptr},
        {"Microsoft Edge", {"microsoft-edge", "microsoft-edge-stable", "com.microsoft.edge"}, ComponentBase::config,
         "microsoft-edge", Category::appSupport, caution, false,
         "Microsoft Edge profiles and bookmarks. Review before removing."},
        {"Microsoft Edge", {"microsoft-edge", "microsoft-edge-stable", "com.microsoft.edge"}, ComponentBase::cache,
         "microsoft-edge", Category::caches, safe, true, nullptr},
        {"Discord", {"discord", "com.discordapp.discord"}, ComponentBase::config, "discord", Category::appSupport, caution,
         false, settingsNote},
        {"Slack", {"slack", "com.slack.slack"}, ComponentBase::config, "Slack", Category::appSupport, caution, false,
         settingsNote},
        {"Spotify", {"spotify", "spotify-client", "com.spotify.client"}, ComponentBase::config, "spotify",
         Category::appSupport, caution, false, settingsNote},
        {"Spotify", {"spotify", "spotify-client", "com.spotify.client"}, ComponentBase::cache, "spotify",
         Category::caches, safe, true, nullptr},
        {"Signal", {"signal-desktop", "org.signal.signal"}, ComponentBase::config, "Signal", Category::appSupport,
         caution, false, settingsNote},
        {"Obsidian", {"obsidian", "md.obsidian.obsidian"}, ComponentBase::config, "obsidian", Category::appSupport,
         caution, false, settingsNote},
        {"Vivaldi", {"vivaldi", "vivaldi-stable", "com.vivaldi.vivaldi"}, ComponentBase::config, "vivaldi",
         Category::appSupport, caution, false, settingsNote},
        {"Vivaldi", {"vivaldi", "vivaldi-stable", "com.vivaldi.vivaldi"}, ComponentBase::cache, "vivaldi",
         Category::caches, safe, true, nullptr},
        // Folders named after neither the package nor its programs: libpurple's, which Pidgin and
        // Finch share; Quassel's organisation folder and the settings its KDE side writes; Debian's
        // dino-im keeps the data folder of the program it renamed.
        {"Pidgin", {"pidgin", "finch"}, ComponentBase::home, ".purple", Category::userConfig, caution, false,
         "Pidgin and Finch accounts, contacts and chat logs (~/.purple). Review before removing."},
        {"Quassel IRC", {"quasselclient", "quassel-client", "quassel", "quassel-core"}, ComponentBase::config,
         "quassel-irc.org", Category::appSupport, caution, false, settingsNote},
        {"Quassel IRC", {"quasselclient", "quassel-client", "quassel", "quassel-core"}, ComponentBase::config,
         "quasselrc", Category::preferences, caution, false, settingsNote},
        {"Dino", {"dino-im", "im.dino.dino"}, ComponentBase::data, "dino", Category::appSupport, caution, false,
         settingsNote},
    };
    return rows;
}

// What an entry below one base's JetBrains folder is reported as. The safety and selection hold
// only while no other installed edition shares the product key; addJetBrainsHits lowers both
// otherwise.
struct JetBrainsRoot {
    ComponentBase base;
    Category category;
    SafetyLevel safety;
    bool selected;
};

constexpr JetBrainsRoot jetBrainsRoots[] = {
    {ComponentBase::config, Category::appSupport, caution, false},
    {ComponentBase::cache, Category::caches, safe, true},
    {ComponentBase::data, Category::appSupport, caution, false},
};

constexpr const char* jetBrainsConflictNote = "Another JetBrains edition may use this folder.";
constexpr const char* configFolderNote = "Matched ~/.config folder by app name. Review before removing.";

// The switch has no default, so a compiler can warn when a new base is added and not handled. A
// new base needs a case here and in baseLabel; the empty return is not reached for the four bases.
FileURL baseURL(ComponentBase base, const PlatformLocations& locations)
{
    switch (base) {
    case ComponentBase::home: return locations.home();
    case ComponentBase::config: return locations.configHome();
    case ComponentBase::data: return locations.dataHome();
    case ComponentBase::cache: return locations.cacheHome();
    }
    return {};
}

// "Home" for the home folder, the leftover folders' labels for the others.
QString baseLabel(ComponentBase base)
{
    switch (base) {
    case ComponentBase::home: return QStringLiteral("Home");
    case ComponentBase::config: return rawValue(LeftoverFolder::config);
    case ComponentBase::data: return rawValue(LeftoverFolder::data);
    case ComponentBase::cache: return rawValue(LeftoverFolder::cache);
    }
    return {};
}

// The label of a path below a base: the base's, followed by the path's folder below it.
QString labelOf(ComponentBase base, const QString& path)
{
    // For the cache base and "mozilla/firefox" the last slash is at 7, so the label is the cache
    // label followed by "/mozilla". A path without a slash gets the plain base label, and home
    // paths are "Home" at any depth: ".mozilla/firefox" is not labelled with ".mozilla".
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return base == ComponentBase::home || slash < 0 ? baseLabel(base) : baseLabel(base) + QLatin1Char('/') + path.left(slash);
}

// Uses lstat so that a symbolic link is judged itself and not its target: a link at the place is
// not reported, whether or not its target exists. Files count as well as folders. A failed lstat,
// for whatever reason, counts as absent.
bool componentExists(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
}

// A folder that is missing or cannot be read gives an empty list and no warning, so the rules
// built on it simply find nothing there.
std::vector<QString> listedComponents(const FileURL& folder)
{
    std::vector<std::string> names;
    std::vector<QString> decoded;
    if (FolderNames::listSorted(folder, names) != 0)
        return decoded;
    for (const std::string& name : names)
        decoded.push_back(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return decoded;
}

// Either the id or the window class is enough, since a launcher may carry the mark in only one of
// them. A missing window class is read as empty and matches nothing.
bool isJetBrains(const InstalledAppRecord& app)
{
    const QString id = app.id.toLower();
    return id.startsWith(QLatin1String("com.jetbrains.")) || id.startsWith(QLatin1String("jetbrains-"))
        || app.windowClass.value_or(QString()).toLower().startsWith(QLatin1String("jetbrains-"));
}

// Skips the unused slots, which are null. Left in, they would become empty keys, and addTableHits
// would ask whether another owner answers to an empty name.
QStringList keysOf(const ComponentRow& row)
{
    QStringList keys;
    for (const char* key : row.keys) {
        if (key)
            keys.append(QString::fromLatin1(key));
    }
    return keys;
}

// Only puts the row's path together and does not look at the disk; callers that need the place to
// exist ask componentExists.
RuleHit hitOf(const ComponentRow& row, const PlatformLocations& locations)
{
    return {baseURL(row.base, locations).appendingNative(row.path), labelOf(row.base, QString::fromLatin1(row.path)),
            row.category, row.safety, row.selected, row.note ? std::optional(QString::fromLatin1(row.note)) : std::nullopt};
}

// A row applies when one of its keys equals one of the application's names, and its place is
// offered only if no other installed owner answers to any of its keys.
void addTableHits(const LeftoverSearchNames& search, const PlatformLocations& locations, std::vector<RuleHit>& hits)
{
    const InstalledAppRecord& app = search.app();
    // Every launcher of the application stands for it: its desktop-file id and the program it runs.
    QStringList names = LeftoverMatchingRules::launcherIDs(app) + LeftoverMatchingRules::launcherPrograms(app);
    // The package name may carry an architecture, so "firefox:amd64" is cut at the colon to
    // "firefox" before it is compared with the keys.
    if (app.owner.kind == AppInstallOwner::Kind::debianPackage)
        names.append(app.owner.name.section(u':', 0, 0).toLower());
    for (const ComponentRow& row : table()) {
        const QStringList keys = keysOf(row);
        const bool matches = std::any_of(names.begin(), names.end(), [&keys](const QString& name) {
            return !name.isEmpty() && keys.contains(name);
        });
        if (!matches)
            continue;
        // All keys of the row are asked, not just the one that matched. Removing Pidgin while
        // Finch is installed as another owner therefore leaves ~/.purple out, because the row
        // lists both. Likewise "firefox" and "firefox-esr" side by side block the rows that name
        // both, but not the row whose only key is "firefox-esr".
        const bool shared = std::any_of(keys.begin(), keys.end(), [&](const QString& key) {
            return search.isAnsweredByAnother(key, false);
        });
        RuleHit hit = hitOf(row, locations);
        if (!shared && componentExists(hit.url))
            hits.push_back(std::move(hit));
    }
}

// What follows the product key has to be nothing, a version digit, or a "c" or "e" as edition
// letters begin. With the key "pycharm", "pycharm2024.1" and "pycharmce2024.1" match, while
// "pycharm-backup" does not. Both arguments must already be lower case.
bool isJetBrainsEntryOf(const QString& lowerName, const QString& key)
{
    if (!lowerName.startsWith(key))
        return false;
    const QString rest = lowerName.mid(key.size());
    return rest.isEmpty() || rest.front().isDigit() || rest.front() == QLatin1Char('c') || rest.front() == QLatin1Char('e');
}

void addJetBrainsHits(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                      const PlatformLocations& locations, std::vector<RuleHit>& hits)
{
    const QString key = jetBrainsProductKey(app);
    // A name made up of edition words and versions reduces to an empty key, and every folder name
    // starts with an empty string. The minimum length keeps such a key from claiming everything in
    // the JetBrains folders.
    if (key.size() < 4)
        return;
    // PyCharm Community and PyCharm Professional both reduce to "pycharm", so each conflicts with
    // the other. The path key keeps the application from conflicting with its own record in the
    // list, and other vendors' applications have an empty key, which never equals this one.
    const bool conflict = std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        return other.pathKey != app.pathKey && jetBrainsProductKey(other) == key;
    });
    for (const JetBrainsRoot& root : jetBrainsRoots) {
        const FileURL folder = baseURL(root.base, locations).appendingNative("JetBrains");
        for (const QString& name : listedComponents(folder)) {
            if (!isJetBrainsEntryOf(name.toLower(), key))
                continue;
            // Unlike a shared table row, a conflicting folder is still offered, but as caution,
            // unselected and with the note. A cache folder that would start selected loses that
            // too.
            hits.push_back({folder.appending(name), labelOf(root.base, QStringLiteral("JetBrains/") + name), root.category,
                            conflict ? caution : root.safety, root.selected && !conflict,
                            conflict ? std::optional(QString::fromLatin1(jetBrainsConflictNote)) : std::nullopt});
        }
    }
}

// The loosest of the rules, resting on the name alone, so its result is caution and never
// selected. It gives at most one folder, the first in listing order whose name matches.
std::optional<RuleHit> configFolderHit(const LeftoverSearchNames& search, const PlatformLocations& locations)
{
    const InstalledAppRecord& app = search.app();
    const std::vector<InstalledAppRecord>& allApps = search.allApps();
    const QString name = app.bundleName.toLower().trimmed();
    // Short or generic names would match unrelated folders: a three-letter name such as "vlc" is
    // refused, a four-letter one is allowed.
    if (name.size() <= 3 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('.'))
        || LeftoverMatchingRules::isGenericName(name))
        return std::nullopt;
    // Two installed records with the same name leave no way to tell whose folder it is, so neither
    // gets it.
    const bool ambiguous = std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        return other.pathKey != app.pathKey && other.bundleName.toLower() == name;
    });
    if (ambiguous || search.isAnsweredByAnother(name))
        return std::nullopt;
    for (const QString& entry : listedComponents(locations.configHome())) {
        // Case is ignored for the comparison, but the path is built from the entry as spelled on
        // disk, which a case-sensitive file system needs.
        if (entry.toLower() == name)
            return RuleHit{locations.configHome().appending(entry), rawValue(LeftoverFolder::config), Category::userConfig,
                           caution, false, QString::fromLatin1(configFolderNote)};
    }
    return std::nullopt;
}

} // namespace

// For callers without prepared search names; it builds them for this one call. A caller that
// already has them should use the other overload.
std::vector<RuleHit> hits(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                          const PlatformLocations& locations, const InstalledOwnerTable& owners)
{
    return hits(LeftoverSearchNames(app, allApps, owners), locations);
}

std::vector<RuleHit> hits(const LeftoverSearchNames& search, const PlatformLocations& locations)
{
    std::vector<RuleHit> found;
    const InstalledAppRecord& app = search.app();
    // Flatpak applications keep their data elsewhere, so a native folder of the same product must
    // not be offered with them. Their ids in the table still serve for finding other owners.
    if (app.owner.kind == AppInstallOwner::Kind::flatpak)
        return found;
    // The same folder can be found twice: ~/.config/Slack by its table row and again by the name
    // search, with a different category and note. Nothing here merges the two, so a caller that
    // wants each path once has to, and the more specific table hit comes first.
    addTableHits(search, locations, found);
    if (isJetBrains(app))
        addJetBrainsHits(app, search.allApps(), locations, found);
    if (auto hit = configFolderHit(search, locations))
        found.push_back(std::move(*hit));
    return found;
}

// Reports table places present on disk whether or not their application is installed. The keys go
// along so the caller can work out whether an owner remains. JetBrains and name-matched folders
// are not included, as those rules need an application to start from.
std::vector<KnownPlace> existingPlaces(const PlatformLocations& locations)
{
    std::vector<KnownPlace> places;
    for (const ComponentRow& row : table()) {
        RuleHit hit = hitOf(row, locations);
        if (componentExists(hit.url))
            places.push_back({QString::fromLatin1(row.product), keysOf(row), std::move(hit)});
    }
    return places;
}

// Matches the exact place only: with the Firefox row, ~/.mozilla/firefox is known but its parent
// ~/.mozilla is not. Whether the place exists is not checked.
bool isKnownPlace(const FileURL& url, const PlatformLocations& locations)
{
    return std::any_of(table().begin(), table().end(),
                       [&](const ComponentRow& row) { return hitOf(row, locations).url == url; });
}

// Reduces a name to the form product folders start with, the same for all editions and versions;
// empty for an application that is not JetBrains'. "IntelliJ IDEA Community Edition 2024.1" loses
// "intellij ", then the edition words and the version, then the spaces, leaving "idea", which
// becomes "intellijidea" and so matches a folder "IntelliJIdea2024.1".
QString jetBrainsProductKey(const InstalledAppRecord& app)
{
    if (!isJetBrains(app))
        return {};
    static const QRegularExpression editions(
        QStringLiteral("\\b(community|professional|ultimate|edu|edition|eap)\\b|\\b\\d[\\w.]*"));
    QString key = app.bundleName.toLower();
    key.remove(QStringLiteral("intellij "));
    key.remove(editions);
    // Spaces go last because the pattern relies on word boundaries: in "pycharmcommunity" the
    // edition word could no longer be found.
    key.remove(QLatin1Char(' '));
    if (key.startsWith(QLatin1String("idea")))
        key = QStringLiteral("intellijidea");
    return key;
}

} // namespace KnownAppComponentRules
