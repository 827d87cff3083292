#include "NimbraCore/Uninstaller/KnownAppComponentRules.h"

#include "NimbraCore/Scanners/FolderNames.h"
#include "NimbraCore/Uninstaller/LeftoverFolder.h"
#include "NimbraCore/Uninstaller/LeftoverMatchingRules.h"

#include <QRegularExpression>

#include <array>
#include <sys/stat.h>

namespace KnownAppComponentRules {

namespace {

using Category = AppComponentCategory;

enum class ComponentBase { home, config, data, cache };

struct ComponentRow {
    std::array<const char*, 3> keys; // desktop-file ids and program names, lower case; unused ones null
    ComponentBase base;
    const char* path;
    Category category;
    SafetyLevel safety;
    bool selected;
    const char* note;
};

constexpr auto safe = SafetyLevel::safe;
constexpr auto caution = SafetyLevel::caution;

const std::vector<ComponentRow>& table()
{
    static const std::vector<ComponentRow> rows = {
        {{"code", "code_code"}, ComponentBase::config, "Code", Category::appSupport, safe, true, nullptr},
        {{"code", "code_code"}, ComponentBase::home, ".vscode", Category::userConfig, caution, false,
         "VS Code extensions and user settings (~/.vscode). Review before removing."},
        {{"code-insiders", "code-insiders_code-insiders"}, ComponentBase::config, "Code - Insiders",
         Category::appSupport, safe, true, nullptr},
        {{"code-insiders", "code-insiders_code-insiders"}, ComponentBase::home, ".vscode-insiders", Category::userConfig,
         caution, false, "VS Code Insiders extensions (~/.vscode-insiders). Review before removing."},
        {{"cursor"}, ComponentBase::config, "Cursor", Category::appSupport, safe, true, nullptr},
        {{"cursor"}, ComponentBase::home, ".cursor", Category::userConfig, caution, false,
         "Cursor extensions and AI config (~/.cursor). Review before removing."},
        {{"windsurf"}, ComponentBase::config, "Windsurf", Category::appSupport, safe, true, nullptr},
        {{"windsurf"}, ComponentBase::home, ".windsurf", Category::userConfig, caution, false,
         "Windsurf extensions and settings (~/.windsurf). Review before removing."},
        {{"dev.zed.zed", "zed", "zeditor"}, ComponentBase::data, "zed", Category::appSupport, safe, true, nullptr},
        {{"dev.zed.zed", "zed", "zeditor"}, ComponentBase::config, "zed", Category::userConfig, caution, false,
         "Zed editor configuration (~/.config/zed). Review before removing."},
        {{"firefox", "firefox-esr"}, ComponentBase::home, ".mozilla/firefox", Category::appSupport, caution, false,
         "Firefox profiles, bookmarks and history. Review before removing."},
        {{"firefox", "firefox-esr"}, ComponentBase::cache, "mozilla/firefox", Category::caches, safe, true, nullptr},
        {{"thunderbird"}, ComponentBase::home, ".thunderbird", Category::appSupport, caution, false,
         "Thunderbird profiles and mail. Review before removing."},
        {{"thunderbird"}, ComponentBase::cache, "thunderbird", Category::caches, safe, true, nullptr},
        {{"google-chrome", "google-chrome-stable"}, ComponentBase::config, "google-chrome", Category::appSupport,
         caution, false, "Chrome profiles, bookmarks and history. Review before removing."},
        {{"google-chrome", "google-chrome-stable"}, ComponentBase::cache, "google-chrome", Category::caches, safe, true, nullptr},
        {{"chromium"}, ComponentBase::config, "chromium", Category::appSupport, caution, false,
         "Chromium profiles, bookmarks and history. Review before removing."},
        {{"chromium"}, ComponentBase::cache, "chromium", Category::caches, safe, true, nullptr},
        {{"microsoft-edge", "microsoft-edge-stable"}, ComponentBase::config, "microsoft-edge", Category::appSupport,
         caution, false, "Microsoft Edge profiles and bookmarks. Review before removing."},
    };
    return rows;
}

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
    const qsizetype slash = path.lastIndexOf(QLatin1Char('/'));
    return base == ComponentBase::home || slash < 0 ? baseLabel(base) : baseLabel(base) + QLatin1Char('/') + path.left(slash);
}

bool componentExists(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && !S_ISLNK(st.st_mode);
}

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

bool isJetBrains(const InstalledAppRecord& app)
{
    const QString id = app.id.toLower();
    return id.startsWith(QLatin1String("com.jetbrains.")) || id.startsWith(QLatin1String("jetbrains-"))
        || app.windowClass.value_or(QString()).toLower().startsWith(QLatin1String("jetbrains-"));
}

void addTableHits(const InstalledAppRecord& app, const PlatformLocations& locations, std::vector<RuleHit>& hits)
{
    const QString id = app.id.toLower();
    const QString program = app.executableName.toLower();
    for (const ComponentRow& row : table()) {
        const bool matches = std::any_of(row.keys.begin(), row.keys.end(), [&](const char* key) {
            return key && (id == QLatin1String(key) || program == QLatin1String(key));
        });
        const FileURL url = baseURL(row.base, locations).appendingNative(row.path);
        if (!matches || !componentExists(url))
            continue;
        hits.push_back({url, labelOf(row.base, QString::fromLatin1(row.path)), row.category, row.safety, row.selected,
                        row.note ? std::optional(QString::fromLatin1(row.note)) : std::nullopt});
    }
}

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
    if (key.size() < 4)
        return;
    const bool conflict = std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        return other.pathKey != app.pathKey && jetBrainsProductKey(other) == key;
    });
    for (const JetBrainsRoot& root : jetBrainsRoots) {
        const FileURL folder = baseURL(root.base, locations).appendingNative("JetBrains");
        for (const QString& name : listedComponents(folder)) {
            if (!isJetBrainsEntryOf(name.toLower(), key))
                continue;
            hits.push_back({folder.appending(name), labelOf(root.base, QStringLiteral("JetBrains/") + name), root.category,
                            conflict ? caution : root.safety, root.selected && !conflict,
                            conflict ? std::optional(QString::fromLatin1(jetBrainsConflictNote)) : std::nullopt});
        }
    }
}

std::optional<RuleHit> configFolderHit(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                                       const PlatformLocations& locations)
{
    const QString name = app.bundleName.toLower().trimmed();
    if (name.size() <= 3 || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('.'))
        || LeftoverMatchingRules::isGenericName(name))
        return std::nullopt;
    const bool ambiguous = std::any_of(allApps.begin(), allApps.end(), [&](const InstalledAppRecord& other) {
        return other.pathKey != app.pathKey && other.bundleName.toLower() == name;
    });
    if (ambiguous)
        return std::nullopt;
    for (const QString& entry : listedComponents(locations.configHome())) {
        if (entry.toLower() == name)
            return RuleHit{locations.configHome().appending(entry), rawValue(LeftoverFolder::config), Category::userConfig,
                           caution, false, QString::fromLatin1(configFolderNote)};
    }
    return std::nullopt;
}

} // namespace

std::vector<RuleHit> hits(const InstalledAppRecord& app, const std::vector<InstalledAppRecord>& allApps,
                          const PlatformLocations& locations)
{
    std::vector<RuleHit> found;
    if (app.owner.kind == AppInstallOwner::Kind::flatpak)
        return found;
    addTableHits(app, locations, found);
    if (isJetBrains(app))
        addJetBrainsHits(app, allApps, locations, found);
    if (auto hit = configFolderHit(app, allApps, locations))
        found.push_back(std::move(*hit));
    return found;
}

QString jetBrainsProductKey(const InstalledAppRecord& app)
{
    if (!isJetBrains(app))
        return {};
    static const QRegularExpression editions(
        QStringLiteral("\\b(community|professional|ultimate|edu|edition|eap)\\b|\\b\\d[\\w.]*"));
    QString key = app.bundleName.toLower();
    key.remove(QStringLiteral("intellij "));
    key.remove(editions);
    key.remove(QLatin1Char(' '));
    if (key.startsWith(QLatin1String("idea")))
        key = QStringLiteral("intellijidea");
    return key;
}

} // namespace KnownAppComponentRules
