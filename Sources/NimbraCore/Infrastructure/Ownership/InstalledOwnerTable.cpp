#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include "NimbraCore/Platform/Desktop/Launchers/ConversationPrograms.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Packages/SnapInstallation.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"

#include <QRegularExpression>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <thread>
#include <unordered_map>
#include <unordered_set>

namespace {

constexpr qint64 ownedEntrySizeLimit = 64 * 1024;
constexpr qint64 metainfoSizeLimit = qint64(1) << 20;

// The folders of the search path whose entries are commands.
constexpr const char* commandFolders[] = {"/usr/bin/", "/bin/", "/usr/sbin/", "/sbin/", "/usr/games/", "/usr/local/bin/"};
constexpr const char* metainfoFolders[] = {"/usr/share/metainfo/", "/usr/share/appdata/"};
constexpr const char* optFolder = "/opt/";
constexpr const char* iconFolders[] = {"/usr/share/icons/", "/usr/share/pixmaps/"};

// The last component of a path ("x.png" of "/usr/share/icons/x.png"), found from the end with
// glibc's word-wise search: a desktop's icon themes alone list seventy thousand long paths.
std::string_view lastComponent(std::string_view path)
{
    const void* slash = ::memrchr(path.data(), '/', path.size());
    return slash ? path.substr(size_t(static_cast<const char*>(slash) - path.data()) + 1) : path;
}

// The name of an icon file a package installs ("firefox-esr" of
// /usr/share/icons/hicolor/48x48/apps/firefox-esr.png); empty for any other path.
std::string_view packagedIconName(std::string_view path)
{
    if (std::none_of(std::begin(iconFolders), std::end(iconFolders), [&](const char* folder) { return path.starts_with(folder); }))
        return {};
    const std::string_view file = lastComponent(path);
    for (const std::string_view ending : {".png", ".svg", ".svgz", ".xpm"}) {
        if (file.size() > ending.size() && file.ends_with(ending))
            return file.substr(0, file.size() - ending.size());
    }
    return {};
}

QString lowerUtf8(std::string_view text)
{
    return QString::fromUtf8(text.data(), qsizetype(text.size())).toLower();
}

// The name of a direct entry of one of the folders, or empty.
std::string_view entryDirectlyIn(std::string_view path, std::string_view folder)
{
    if (!path.starts_with(folder) || path.size() == folder.size())
        return {};
    const std::string_view rest = path.substr(folder.size());
    return rest.find('/') == std::string_view::npos ? rest : std::string_view();
}

// The folders the pass over the lists watches, as a tree of their components, so that a path is
// told in a few steps which of them it lies in: a desktop's lists name three hundred thousand
// paths, nearly all of them in none.
class WatchedFolders {
public:
    enum Role : unsigned {
        icons = 1,     // any depth below an icon folder
        etc = 2,       // any depth below /etc
        opt = 4,       // any depth below /opt
        login = 8,     // directly in a folder of autostart entries and services
        command = 16,  // directly in a command folder
        metainfo = 32, // directly in a metainfo folder
    };
    struct Found {
        unsigned roles = 0;
        std::vector<size_t> entryFolders; // the application folders it lies in, in their order
        std::string sameBelow; // every path below this folder ("/usr/share/doc/") is the same; or empty
    };

    WatchedFolders(const std::vector<std::string>& entryFolders, const std::vector<std::string>& loginFolders, std::string_view etcFolder)
    {
        for (const char* folder : iconFolders)
            node(folder).anyDepth |= icons;
        node(etcFolder).anyDepth |= etc;
        node(optFolder).anyDepth |= opt;
        for (const std::string& folder : loginFolders)
            node(folder).direct |= login;
        for (const char* folder : commandFolders)
            node(folder).direct |= command;
        for (const char* folder : metainfoFolders)
            node(folder).direct |= metainfo;
        for (size_t i = 0; i < entryFolders.size(); ++i)
            node(entryFolders[i]).entryFolders.push_back(i);
    }

    // What the path ("/usr/bin/x") is to the pass. A list names the paths of one folder one after
    // another: a path in the folder the last one was told by (below which nothing more is watched)
    // is what that one was, and is not looked at again.
    void find(std::string_view path, Found& found) const
    {
        if (!found.sameBelow.empty() && path.starts_with(found.sameBelow))
            return;
        found.roles = 0;
        found.entryFolders.clear();
        found.sameBelow.clear();
        size_t index = 0;
        for (size_t start = 1;;) {
            const Node& at = nodes_[index];
            found.roles |= at.anyDepth;
            if (!at.entryFolders.empty())
                found.entryFolders.insert(found.entryFolders.end(), at.entryFolders.begin(), at.entryFolders.end());
            // Nothing deeper is watched: the rest of the path (seven folders deep in an icon
            // theme) tells no more.
            if (at.children.empty() && at.direct == 0) {
                found.sameBelow = path.substr(0, start);
                break;
            }
            const size_t slash = path.find('/', start);
            if (slash == std::string_view::npos) {
                if (start < path.size())
                    found.roles |= at.direct;
                break;
            }
            const std::string_view component = path.substr(start, slash - start);
            const auto child = std::find_if(at.children.begin(), at.children.end(),
                                            [&](const auto& entry) { return entry.first == component; });
            if (child == at.children.end()) {
                found.sameBelow = path.substr(0, slash + 1);
                return finish(found);
            }
            index = child->second;
            start = slash + 1;
        }
        finish(found);
    }

private:
    static void finish(Found& found)
    {
        if (found.entryFolders.size() > 1)
            std::sort(found.entryFolders.begin(), found.entryFolders.end());
    }

    struct Node {
        std::vector<std::pair<std::string, size_t>> children;
        unsigned anyDepth = 0;
        unsigned direct = 0;
        std::vector<size_t> entryFolders;
    };

    // The node of a folder written with its final "/" ("/usr/share/icons/").
    Node& node(std::string_view folder)
    {
        size_t index = 0;
        for (size_t start = 1; start < folder.size();) {
            const size_t slash = folder.find('/', start);
            const std::string_view component = folder.substr(start, slash - start);
            auto& children = nodes_[index].children;
            const auto child = std::find_if(children.begin(), children.end(), [&](const auto& entry) { return entry.first == component; });
            if (child != children.end()) {
                index = child->second;
            } else {
                nodes_.emplace_back();
                nodes_[index].children.emplace_back(std::string(component), nodes_.size() - 1);
                index = nodes_.size() - 1;
            }
            if (slash == std::string_view::npos)
                break;
            start = slash + 1;
        }
        return nodes_[index];
    }

    std::vector<Node> nodes_{Node()};
};

// A package's findings of the one pass over the file lists.
struct ListedFiles {
    QSet<QString> names;
    std::vector<std::string> entries;  // desktop entries, as listed
    std::vector<std::string> metainfo; // metainfo files, as listed
    QStringList entryIDs;
};

// What the pass finds in a run of the lists (those of info/ from one name to another): the runs are
// read on several threads and their findings merged in the order of info/.
struct ListFindings {
    QHash<QString, ListedFiles> listed;                       // of installed packages (all, when the status is unreadable)
    std::unordered_map<std::string, QString> listedPaths;     // desktop entries and /opt paths: the first list naming each
    std::unordered_set<std::string> icons;                    // names of the icon files listed
    std::unordered_map<std::string, QStringList> etcListers;  // every path below /etc, with its lists in order
    QHash<QString, QStringList> loginItems;
    QSet<QString> readLists;
    QHash<QString, std::vector<std::string>> applicationsEntries; // by list, of the lists naming one
    InstalledOwnerTable::FileLists kept;
    QStringList warnings;
};

// What every run of the pass reads: set up once, then only read.
struct ListPassContext {
    const WatchedFolders& watched;
    const std::vector<std::string>& entryFolders;
    const QHash<QString, DpkgPackage>& installed;
    bool statusRead = true;
    const QSet<QString>& namedByLaunchers; // a list of a package of such a name is kept
    bool keepsLists = false;
};

// The pass over one run of the lists. The lines of one list come one after another: its slot is
// looked up once, and its text is kept while the inventory may measure it: a list read in one run
// is copied only when kept, a longer one gathered as it comes.
class ListPass : public DpkgDatabase::ListVisitor {
public:
    ListPass(const ListPassContext& context, ListFindings& findings) : c_(context), out_(findings) {}

    void run(const QString& listName, QByteArrayView run, bool last) override
    {
        if (!c_.keepsLists)
            return;
        if (atListStart_)
            startList(listName);
        if (last && text_.empty() && !cut_)
            wholeList_ = run;
        else if (namedByLauncher_)
            text_.append(run.data(), size_t(run.size()));
        else
            cut_ = true;
    }

    void line(const QString& listName, QByteArrayView line) override
    {
        if (atListStart_)
            startList(listName);
        const std::string_view path(line.data(), size_t(line.size()));
        if (!path.starts_with('/'))
            return;
        if (PackageApplicationCheck::isApplicationsEntry(path))
            out_.applicationsEntries[listName].emplace_back(path);
        c_.watched.find(path, found_);
        if (found_.roles == 0 && found_.entryFolders.empty())
            return;
        const std::string_view name = lastComponent(path);
        if (found_.roles & WatchedFolders::icons) {
            // An icon theme names each icon in every size: most names are in already, and
            // insert, unlike emplace, makes no node for them.
            if (const std::string_view icon = packagedIconName(path); !icon.empty())
                out_.icons.insert(std::string(icon));
        }
        if (found_.roles & WatchedFolders::etc)
            out_.etcListers[std::string(path)].append(listName);
        if (found_.roles & WatchedFolders::login) {
            if (!currentLoginItems_)
                currentLoginItems_ = &out_.loginItems[listName];
            const QString item = QString::fromUtf8(name.data(), qsizetype(name.size()));
            if (!currentLoginItems_->contains(item))
                currentLoginItems_->append(item);
        }
        // A desktop entry that any list names is a package's, recorded in the status or not: such
        // a package is never taken for an application installed by hand.
        if (!current_) {
            if (!found_.entryFolders.empty()) {
                out_.listedPaths.emplace(std::string(path), listName);
                namesEntry_ = namesEntry_ || path.ends_with(".desktop");
            }
            return;
        }
        ListedFiles& files = *current_;
        if (found_.roles & WatchedFolders::command)
            files.names.insert(lowerUtf8(name));
        for (const size_t index : found_.entryFolders) {
            const std::string& entryFolder = c_.entryFolders[index];
            if (path.ends_with(".desktop") && path.size() > entryFolder.size() + 8) {
                std::string id(path.substr(entryFolder.size(), path.size() - entryFolder.size() - 8));
                std::replace(id.begin(), id.end(), '/', '-');
                files.entryIDs.append(lowerUtf8(id));
                files.entries.emplace_back(path);
                out_.listedPaths.emplace(std::string(path), listName);
                namesEntry_ = true;
            }
        }
        if ((found_.roles & WatchedFolders::metainfo) && name.ends_with(".xml"))
            files.metainfo.emplace_back(path);
        if (found_.roles & WatchedFolders::opt)
            out_.listedPaths.emplace(std::string(path), listName);
    }

    void end(const QString& listName, bool read) override
    {
        if (read)
            out_.readLists.insert(listName);
        if (read && c_.keepsLists && !cut_ && (namesEntry_ || namedByLauncher_))
            out_.kept.insert(listName, text_.empty() ? wholeList_.toByteArray() : QByteArray(text_.data(), qsizetype(text_.size())));
        text_.clear();
        wholeList_ = {};
        cut_ = false;
        atListStart_ = true;
    }

private:
    void startList(const QString& listName)
    {
        atListStart_ = false;
        current_ = c_.statusRead && !c_.installed.contains(listName) ? nullptr : &out_.listed[listName];
        currentLoginItems_ = nullptr;
        namesEntry_ = false;
        namedByLauncher_ = c_.keepsLists && c_.namedByLaunchers.contains(listName.section(QLatin1Char(':'), 0, 0));
    }

    const ListPassContext& c_;
    ListFindings& out_;
    bool atListStart_ = true;
    ListedFiles* current_ = nullptr;
    QStringList* currentLoginItems_ = nullptr;
    std::string text_;
    QByteArrayView wholeList_;
    bool namesEntry_ = false;
    // A list that comes in more than one run is copied only for a package a launcher names: an
    // icon theme's megabytes are not, and a list left uncopied is not kept (cut_); the inventory
    // reads such a list itself should it measure it.
    bool namedByLauncher_ = false;
    bool cut_ = false;
    WatchedFolders::Found found_;
};

// Lists read on each thread of the pass: fewer, and the threads cost more than they save.
constexpr size_t listsPerPassThread = 300;
constexpr size_t passThreads = 4;
// Lists in each piece of the pass, which its threads take one after another: a few long lists (a
// kernel's, an icon theme's) close together in info/ would otherwise keep one thread busy long
// after the others are done.
constexpr size_t listsPerPassPiece = 32;

// The id of a metainfo file: its <id> element, else its file name without the metainfo endings;
// without a ".desktop" that older files add.
QStringList metainfoIDs(const QByteArray& text, std::string_view fileName)
{
    static const QRegularExpression idElement(QStringLiteral("<id(?:\\s[^>]*)?>\\s*([^<\\s]+)\\s*</id>"));
    QStringList ids;
    const auto add = [&ids](QString id) {
        id = id.toLower();
        if (id.endsWith(QLatin1String(".desktop")))
            id.chop(8);
        if (!id.isEmpty() && !ids.contains(id))
            ids.append(id);
    };
    const QRegularExpressionMatch match = idElement.match(QString::fromUtf8(text));
    if (match.hasMatch())
        add(match.captured(1));
    QString stem = lowerUtf8(fileName);
    for (const char* ending : {".metainfo.xml", ".appdata.xml", ".xml"}) {
        if (stem.endsWith(QLatin1String(ending))) {
            stem.chop(qsizetype(qstrlen(ending)));
            break;
        }
    }
    add(stem);
    return ids;
}

// What a package's launcher tells of it besides its id.
struct LauncherFacts {
    QString program;
    bool keepsConversations = false;
};

// The names a launcher adds: the program it runs and its window class.
LauncherFacts addLauncherNames(const std::optional<DesktopEntry>& entry, QSet<QString>& names)
{
    if (!entry)
        return {};
    const QString program = LauncherProgramResolver::writtenProgram(entry->execArguments().value_or(QStringList()));
    const QString name = LeftoverMatchingRules::programName(program.section(QLatin1Char('/'), -1));
    if (!name.isEmpty())
        names.insert(name);
    const QString windowClass = entry->value(QStringLiteral("StartupWMClass")).value_or(QString()).trimmed().toLower();
    if (!windowClass.isEmpty())
        names.insert(windowClass);
    const QString categories = entry->value(QStringLiteral("Categories")).value_or(QString());
    return {program, ConversationPrograms::listsConversationCategory(categories)};
}

// Programs that read the folders of another program of a name they do not answer to, which no
// record of theirs tells: NeoMutt reads Mutt's ~/.mutt and ~/.config/mutt (neomutt(1), FILES).
struct FolderReader {
    const char* reader;
    const char* folderName;
};
constexpr FolderReader folderReaders[] = {{"neomutt", "mutt"}};

QStringList listedNames(const FileURL& folder)
{
    std::vector<std::string> names;
    QStringList decoded;
    if (FolderNames::listSorted(folder, names) != 0)
        return decoded;
    for (const std::string& name : names)
        decoded.append(QString::fromUtf8(name.data(), qsizetype(name.size())));
    return decoded;
}

} // namespace

std::string_view InstalledOwnerTable::commandName(std::string_view path)
{
    for (const char* folder : commandFolders) {
        if (const std::string_view command = entryDirectlyIn(path, folder); !command.empty())
            return command;
    }
    return {};
}

QString InstalledOwnerTable::Owner::key() const
{
    return keyOf(kind, name);
}

QString InstalledOwnerTable::Owner::keyOf(Kind kind, const QString& name)
{
    switch (kind) {
    case Kind::debianPackage: return QStringLiteral("deb:") + name.section(QLatin1Char(':'), 0, 0).toLower();
    case Kind::flatpak: return QStringLiteral("flatpak:") + name.toLower();
    case Kind::snap: return QStringLiteral("snap:") + name.toLower();
    }
    return {};
}

QString InstalledOwnerTable::ownerKey(const InstalledAppRecord& app)
{
    if (app.owner.name.isEmpty())
        return {};
    switch (app.owner.kind) {
    case AppInstallOwner::Kind::debianPackage: return Owner::keyOf(Kind::debianPackage, app.owner.name);
    case AppInstallOwner::Kind::flatpak: return Owner::keyOf(Kind::flatpak, app.owner.name);
    case AppInstallOwner::Kind::snap: return Owner::keyOf(Kind::snap, app.owner.name);
    case AppInstallOwner::Kind::userInstall: return {};
    }
    return {};
}

const InstalledOwnerTable& InstalledOwnerTable::none()
{
    static const InstalledOwnerTable empty;
    return empty;
}

InstalledOwnerTable InstalledOwnerTable::read(const PlatformLocations& locations, const FileURL& systemRoot,
                                              QStringList& warnings, const Launchers& launchers, FileLists* keptLists)
{
    InstalledOwnerTable table;
    table.systemRoot_ = systemRoot;
    table.readPackages(locations, systemRoot, warnings, launchers, keptLists);
    table.readSandboxes(locations, systemRoot);
    return table;
}

void InstalledOwnerTable::add(Owner owner)
{
    const QString key = owner.key();
    if (const auto found = byKey_.constFind(key); found != byKey_.constEnd()) {
        Owner& existing = owners_[size_t(*found)];
        for (const QString& name : owner.names) {
            if (!existing.names.contains(name)) {
                existing.names.insert(name);
                byName_[name].append(*found);
            }
        }
        existing.declaredIDs += owner.declaredIDs;
        if (owner.hasLaunchers && !existing.hasLaunchers)
            partsBySource_[existing.source].removeAll(key);
        existing.hasLaunchers = existing.hasLaunchers || owner.hasLaunchers;
        existing.keepsConversations = existing.keepsConversations || owner.keepsConversations;
        return;
    }
    const qsizetype index = qsizetype(owners_.size());
    byKey_.insert(key, index);
    for (const QString& name : owner.names)
        byName_[name].append(index);
    if (owner.kind == Kind::debianPackage && !owner.hasLaunchers && !owner.source.isEmpty())
        partsBySource_[owner.source].append(key);
    if (owner.kind == Kind::debianPackage && !owner.source.isEmpty())
        familyBySource_[owner.source.toLower()].append(key);
    owners_.push_back(std::move(owner));
}

void InstalledOwnerTable::addListedPath(const std::string& path, const QString& listName)
{
    listedPaths_.emplace(path, listName);
}

void InstalledOwnerTable::addPackage(const DpkgPackage& package)
{
    const QString listName = package.listName();
    packages_.insert(listName, package);
    if (!listNamesByName_.contains(package.name))
        listNamesByName_.insert(package.name, listName);
}

void InstalledOwnerTable::readPackages(const PlatformLocations& locations, const FileURL& systemRoot, QStringList& warnings,
                                       const Launchers& launchers, FileLists* keptLists)
{
    const DpkgDatabase database(systemRoot);
    int error = 0;
    statusStamp_ = FileStamp::of(PlatformLocations::dpkgDatabase(systemRoot).appendingNative("status"));
    auto status = database.readStatus(warnings, &error);
    if (!status && error == ENOENT)
        return; // no dpkg on this system
    if (!status) {
        warnings.append(UnreadableText::cannotRead(PlatformLocations::dpkgDatabase(systemRoot).appendingNative("status"), error));
        statusRead_ = false;
    }
    if (status) {
        packages_.reserve(qsizetype(status->size()));
        listNamesByName_.reserve(qsizetype(status->size()));
        for (const DpkgPackage& package : *status) {
            if (package.isInstalled())
                addPackage(package);
            else if (package.isUnpacked())
                unsettledStates_.insert(package.listName(), package.state);
        }
    }
    std::vector<std::string> entryFolders;
    for (const auto& folder : locations.applicationFolders(systemRoot)) {
        using Source = PlatformLocations::ApplicationSource;
        if (folder.source == Source::system || folder.source == Source::localSystem)
            entryFolders.push_back(systemPath(folder.url) + "/");
    }
    // The launchers just read, by the path dpkg lists them under: a link is read where it leads,
    // which is not the listed file, so only regular files stand for what the lists name.
    std::unordered_map<std::string, const DesktopLaunchers::Launcher*> launcherAt;
    QSet<QString> namedByLaunchers;
    static const std::vector<DesktopLaunchers::Launcher> noLaunchers;
    for (const DesktopLaunchers::Launcher& launcher : launchers ? launchers() : noLaunchers) {
        if (!launcher.location.dpkgPath.empty() && !launcher.location.isLink)
            launcherAt.emplace(launcher.location.dpkgPath, &launcher);
        namedByLaunchers.insert(launcher.location.id.toLower());
        if (launcher.entry) {
            const QString program = LauncherProgramResolver::writtenProgram(launcher.entry->execArguments().value_or(QStringList()));
            namedByLaunchers.insert(LeftoverMatchingRules::programName(program.section(QLatin1Char('/'), -1)));
        }
    }
    std::vector<std::string> loginFolders;
    for (const FileURL& folder : PlatformLocations::systemLaunchAgentFolders(systemRoot))
        loginFolders.push_back(systemPath(folder) + "/");
    loginFolders.push_back(systemPath(PlatformLocations::systemUserServiceFolder(systemRoot)) + "/");
    for (const FileURL& folder : PlatformLocations::packagedServiceFolders(systemRoot))
        loginFolders.push_back(systemPath(folder) + "/");
    const std::string etc = PlatformLocations::systemConfigFolder(FileURL::fromNative("/")).native() + "/";
    const WatchedFolders watched(entryFolders, loginFolders, etc);
    const ListPassContext context{watched, entryFolders, packages_, statusRead_, namedByLaunchers, keptLists != nullptr};
    // The lists are read in pieces on a few threads; the pieces' findings are taken in the order of
    // info/, so that the first list naming a path is the one recorded, as in one pass.
    std::vector<std::string> names;
    if (auto infoNames = database.infoFileNames(warnings)) {
        // The maintainer scripts there, so that the leftover search's package checks open only those
        // that are (most packages have none of most).
        maintainerScripts_.emplace();
        for (std::string& name : *infoNames) {
            if (name.size() > 5 && name.ends_with(".list"))
                names.push_back(std::move(name));
            else if (PackageApplicationCheck::isMaintainerScript(name))
                maintainerScripts_->insert(std::move(name));
        }
    }
    const size_t threadCount = std::clamp<size_t>(names.size() / listsPerPassThread, 1, passThreads);
    const size_t pieces = std::max<size_t>(1, (names.size() + listsPerPassPiece - 1) / listsPerPassPiece);
    std::vector<ListFindings> findings(pieces);
    {
        std::atomic<size_t> nextPiece{0};
        const auto passOver = [&] {
            PackageListReader reader(DpkgDatabase::listSizeLimit);
            for (size_t piece = nextPiece++; piece < pieces; piece = nextPiece++) {
                const auto first = names.begin() + std::ptrdiff_t(std::min(names.size(), piece * listsPerPassPiece));
                const auto last = names.begin() + std::ptrdiff_t(std::min(names.size(), (piece + 1) * listsPerPassPiece));
                ListPass pass(context, findings[piece]);
                database.forEachList(std::vector<std::string>(first, last), findings[piece].warnings, pass, reader);
            }
        };
        std::vector<std::jthread> threads;
        for (size_t thread = 1; thread < threadCount; ++thread)
            threads.emplace_back(passOver);
        passOver();
    }
    QHash<QString, ListedFiles> listed;
    for (ListFindings& found : findings) {
        warnings.append(found.warnings);
        for (auto it = found.listed.begin(); it != found.listed.end(); ++it)
            listed.insert(it.key(), std::move(it.value()));
        for (auto& [path, listName] : found.listedPaths)
            listedPaths_.emplace(path, listName);
        packagedIcons_.merge(found.icons);
        for (auto& [path, listers] : found.etcListers)
            etcListers_[path].append(listers);
        for (auto it = found.loginItems.cbegin(); it != found.loginItems.cend(); ++it)
            loginItems_.insert(it.key(), it.value());
        readLists_.unite(found.readLists);
        for (auto it = found.applicationsEntries.begin(); it != found.applicationsEntries.end(); ++it)
            applicationsEntries_.insert(it.key(), std::move(it.value()));
        if (keptLists)
            keptLists->insert(found.kept);
    }
    listsRead_ = true;
    // Grown once rather than rehashed over and over: a package answers to a few names.
    const qsizetype expectedOwners = std::max(listed.size(), packages_.size());
    owners_.reserve(size_t(expectedOwners));
    byKey_.reserve(expectedOwners);
    byName_.reserve(expectedOwners * 2);
    // In the order of the lists' names, never of a hash (which a process seeds anew): the owners
    // that answer to one name come in the same order in every process (vim before vim-common).
    QStringList listNames = listed.keys();
    listNames.sort();
    for (const QString& listName : std::as_const(listNames)) {
        const auto it = listed.find(listName);
        const auto recorded = packages_.constFind(it.key());
        const bool known = recorded != packages_.constEnd() && !recorded->name.isEmpty();
        const QString name = known ? recorded->name : it.key().section(QLatin1Char(':'), 0, 0);
        Owner owner{Kind::debianPackage, name, known ? recorded->sourceName() : name, {}, !it->entries.empty(), {}, false};
        if (!it->names.isEmpty()) {
            commandsByKey_.insert(owner.key(), it->names);
            commandLists_.insert(it.key());
        }
        for (const QString& command : std::as_const(it->names))
            commandListers_[command].append(it.key());
        owner.names = it->names;
        owner.names.insert(name.toLower());
        for (const QString& id : it->entryIDs)
            owner.names.insert(id);
        for (const std::string& path : it->entries) {
            const auto found = launcherAt.find(path);
            const LauncherFacts launcher = found != launcherAt.end()
                ? addLauncherNames(found->second->entry, owner.names)
                : addLauncherNames(DesktopEntry::parse(BoundedFileReader::read(installedPath(path), ownedEntrySizeLimit)
                                                           .value_or(QByteArray())),
                                   owner.names);
            owner.keepsConversations = owner.keepsConversations || launcher.keepsConversations;
            // The program a package's launcher runs is the package's (/usr/lib/firefox-esr/firefox-esr).
            if (launcher.program.startsWith(u'/'))
                addListedPath(launcher.program.toStdString(), it.key());
        }
        for (const std::string& path : it->metainfo) {
            const auto text = BoundedFileReader::read(installedPath(path), metainfoSizeLimit);
            for (const QString& id : metainfoIDs(text.value_or(QByteArray()), path.substr(path.rfind('/') + 1))) {
                owner.names.insert(id);
                owner.declaredIDs.append(id);
            }
        }
        add(std::move(owner));
    }
    for (QStringList& listers : commandListers_)
        listers.sort();
    // A package without a list file still answers to its name; one with a list answers already,
    // and is passed over without an owner made to merge.
    QStringList installed = packages_.keys();
    installed.sort();
    for (const QString& listName : std::as_const(installed)) {
        const DpkgPackage& package = *packages_.constFind(listName);
        const QString name = package.name.toLower();
        const auto existing = byKey_.constFind(Owner::keyOf(Kind::debianPackage, package.name));
        if (existing == byKey_.constEnd() || !owners_[size_t(*existing)].names.contains(name))
            add({Kind::debianPackage, package.name, package.sourceName(), {name}, false, {}, false});
    }
    if (status)
        status_ = std::move(*status);
}

void InstalledOwnerTable::readSandboxes(const PlatformLocations& locations, const FileURL& systemRoot)
{
    for (const FileURL& installation : {locations.userFlatpakInstallation(), PlatformLocations::systemFlatpakInstallation(systemRoot)}) {
        for (const QString& id : listedNames(installation.appending(QStringLiteral("app"))))
            add({Kind::flatpak, id, {}, {id.toLower()}, true, {}, false});
    }
    for (const QString& name : listedNames(PlatformLocations::snapMountFolder(systemRoot))) {
        if (SnapInstallation::isValidName(name) && name != QLatin1String("bin"))
            add({Kind::snap, name, {}, {name.toLower()}, false, {}, false});
    }
    // snapd names a snap's launchers "<snap>_<app>.desktop".
    const FileURL snapEntries = systemRoot.appendingNative("var/lib/snapd/desktop/applications");
    for (const QString& file : listedNames(snapEntries)) {
        if (!file.endsWith(QLatin1String(".desktop")) || !file.contains(QLatin1Char('_')))
            continue;
        const QString snap = file.section(QLatin1Char('_'), 0, 0);
        if (byKey_.contains(Owner::keyOf(Kind::snap, snap)))
            add({Kind::snap, snap, {}, {file.chopped(8).toLower()}, true, {}, false});
    }
}

std::string InstalledOwnerTable::systemPath(const FileURL& url) const
{
    const std::string& root = systemRoot_.native();
    const std::string& path = url.native();
    if (root == "/")
        return path;
    return path.starts_with(root + "/") ? path.substr(root.size()) : std::string();
}

FileURL InstalledOwnerTable::installedPath(const std::string& path) const
{
    const size_t start = path.find_first_not_of('/');
    return start == std::string::npos ? systemRoot_ : systemRoot_.appendingNative(std::string_view(path).substr(start));
}

std::vector<const InstalledOwnerTable::Owner*> InstalledOwnerTable::answering(const QString& name) const
{
    std::vector<const Owner*> found;
    for (const qsizetype index : byName_.value(name))
        found.push_back(&owners_[size_t(index)]);
    return found;
}

QStringList InstalledOwnerTable::sharers(const QString& name) const
{
    QStringList keys;
    for (const QString& key : familyBySource_.value(name)) {
        const Owner& owner = owners_[size_t(byKey_.value(key))];
        if ((owner.hasLaunchers || commandsByKey_.contains(key)) && !keys.contains(key))
            keys.append(key);
    }
    for (const FolderReader& row : folderReaders) {
        if (name != QLatin1String(row.folderName))
            continue;
        for (const Owner* owner : answering(QString::fromLatin1(row.reader))) {
            if (!keys.contains(owner->key()))
                keys.append(owner->key());
        }
    }
    return keys;
}

const InstalledOwnerTable::Owner* InstalledOwnerTable::ownerWithKey(const QString& key) const
{
    const auto found = byKey_.constFind(key);
    return found == byKey_.constEnd() ? nullptr : &owners_[size_t(*found)];
}

bool InstalledOwnerTable::keepsConversations(const QString& name) const
{
    const std::vector<const Owner*> owners = answering(name);
    return std::any_of(owners.begin(), owners.end(), [](const Owner* owner) { return owner->keepsConversations; });
}

QSet<QString> InstalledOwnerTable::allNames() const
{
    QSet<QString> names;
    names.reserve(byName_.size());
    for (auto it = byName_.constBegin(); it != byName_.constEnd(); ++it)
        names.insert(it.key());
    return names;
}

QSet<QString> InstalledOwnerTable::launcherKeysOf(const InstalledAppRecord& app) const
{
    QSet<QString> keys;
    const QString own = ownerKey(app);
    if (!own.isEmpty())
        keys.insert(own);
    for (const auto& [entry, listing] : launcherListings(app))
        keys.insert(Owner::keyOf(Kind::debianPackage, listing));
    return keys;
}

std::vector<std::pair<FileURL, QString>> InstalledOwnerTable::launcherListings(const InstalledAppRecord& app) const
{
    std::vector<FileURL> entries{app.bundleURL};
    for (const AppLauncher& launcher : app.otherLaunchers)
        entries.push_back(launcher.url);
    std::vector<std::pair<FileURL, QString>> listings;
    for (const FileURL& entry : entries) {
        if (const auto listing = packageListing(systemPath(entry)))
            listings.emplace_back(entry, *listing);
    }
    return listings;
}

std::vector<std::pair<FileURL, QString>> InstalledOwnerTable::removableLauncherListings(const InstalledAppRecord& app) const
{
    std::vector<std::pair<FileURL, QString>> listings = launcherListings(app);
    std::erase_if(listings, [this](const std::pair<FileURL, QString>& listing) {
        const auto lister = package(listing.second);
        return lister && lister->isBaseSystem();
    });
    return listings;
}

QSet<QString> InstalledOwnerTable::keysOf(const InstalledAppRecord& app) const
{
    QSet<QString> keys = launcherKeysOf(app);
    if (app.owner.kind == AppInstallOwner::Kind::debianPackage) {
        if (const auto package = this->package(app.owner.name)) {
            std::optional<QStringList> programs;
            for (const QString& part : partsBySource_.value(package->sourceName())) {
                const auto commands = commandsByKey_.constFind(part);
                if (commands != commandsByKey_.constEnd()) {
                    if (!programs)
                        programs = LeftoverMatchingRules::launcherPrograms(app);
                    if (std::none_of(programs->begin(), programs->end(),
                                     [&](const QString& program) { return commands->contains(program); }))
                        continue;
                }
                keys.insert(part);
            }
        }
    }
    return keys;
}

QSet<QString> InstalledOwnerTable::departingKeysOf(const InstalledAppRecord& app) const
{
    QSet<QString> keys = keysOf(app);
    if (app.owner.kind != AppInstallOwner::Kind::debianPackage)
        return keys;
    for (const ExclusivePackage& package : app.exclusivePackages) {
        if (package.applications.empty())
            keys.insert(Owner::keyOf(Kind::debianPackage, package.name));
    }
    return keys;
}

bool InstalledOwnerTable::isAnsweredByAnother(const QString& name, const InstalledAppRecord& app,
                                              const std::vector<InstalledAppRecord>& allApps, bool countsSandboxed) const
{
    const QSet<QString> own = departingKeysOf(app);
    QString key;
    const Others others{
        own,
        [&](std::size_t index) -> const QString& { return key = ownerKey(allApps[index]); },
        [&](std::size_t index) { return LeftoverMatchingRules::answersTo(allApps[index], name); },
    };
    return isAnsweredByAnother(name, app, allApps, others, countsSandboxed);
}

bool InstalledOwnerTable::isAnsweredByAnother(const QString& name, const InstalledAppRecord& app,
                                              const std::vector<InstalledAppRecord>& allApps, const Others& others,
                                              bool countsSandboxed) const
{
    const QSet<QString>& own = others.departingKeys;
    const auto byAnotherOwner = [&](const Owner* owner) {
        return !own.contains(owner->key()) && (countsSandboxed || owner->kind != Kind::flatpak);
    };
    const std::vector<const Owner*> owners = answering(name);
    if (std::any_of(owners.begin(), owners.end(), byAnotherOwner))
        return true;
    const QStringList sharing = sharers(name);
    const bool sharedWithAnother = std::any_of(sharing.begin(), sharing.end(), [&](const QString& key) {
        return byAnotherOwner(&owners_[size_t(byKey_.value(key))]);
    });
    if (sharedWithAnother)
        return true;
    for (std::size_t index = 0; index < allApps.size(); ++index) {
        const InstalledAppRecord& other = allApps[index];
        if (LeftoverMatchingRules::isSameApplication(app, other) || own.contains(others.ownerKey(index)))
            continue;
        if (!countsSandboxed && other.owner.kind == AppInstallOwner::Kind::flatpak)
            continue;
        if (others.answersTo(index))
            return true;
    }
    return false;
}

QStringList InstalledOwnerTable::declaredIDs(const InstalledAppRecord& app) const
{
    QStringList ids;
    for (const QString& key : keysOf(app)) {
        if (const auto found = byKey_.constFind(key); found != byKey_.constEnd()) {
            for (const QString& id : owners_[size_t(*found)].declaredIDs) {
                if (!ids.contains(id))
                    ids.append(id);
            }
        }
    }
    return ids;
}

bool InstalledOwnerTable::namesNoCommand(const QString& listName) const
{
    // The pass looks at the paths of the lists of installed packages only, while the status reads.
    const bool looked = !statusRead_ || packages_.contains(listName);
    return looked && readLists_.contains(listName) && !commandLists_.contains(listName);
}

const std::vector<std::string>* InstalledOwnerTable::applicationsEntries(const QString& listName) const
{
    static const std::vector<std::string> none;
    if (!readLists_.contains(listName))
        return nullptr;
    const auto found = applicationsEntries_.constFind(listName);
    return found == applicationsEntries_.constEnd() ? &none : &*found;
}

bool InstalledOwnerTable::describesCurrentStatus() const
{
    return FileStamp::of(PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("status")) == statusStamp_;
}

bool InstalledOwnerTable::isPackagedIcon(const QString& name) const
{
    return packagedIcons_.contains(name.toStdString());
}

std::optional<QString> InstalledOwnerTable::packageListing(const std::string& path) const
{
    if (path.empty())
        return std::nullopt;
    const auto found = listedPaths_.find(path);
    return found == listedPaths_.end() ? std::nullopt : std::optional(found->second);
}

std::optional<QString> InstalledOwnerTable::packageListingWithin(const FileURL& folder) const
{
    const std::string path = systemPath(folder);
    if (!path.starts_with(optFolder))
        return std::nullopt;
    if (auto listing = packageListing(path))
        return listing;
    // dpkg names every folder above a file it installs; a list written by hand may not.
    const std::string below = path + '/';
    for (const auto& [listed, listName] : listedPaths_) {
        if (listed.starts_with(below))
            return listName;
    }
    return std::nullopt;
}

std::optional<DpkgPackage> InstalledOwnerTable::package(const QString& listName) const
{
    const auto found = packages_.constFind(listName);
    return found == packages_.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<QString> InstalledOwnerTable::unsettledState(const QString& listName) const
{
    const auto found = unsettledStates_.constFind(listName);
    return found == unsettledStates_.constEnd() ? std::nullopt : std::optional(*found);
}

std::optional<DpkgPackage> InstalledOwnerTable::packageNamed(const QString& name) const
{
    const auto found = listNamesByName_.constFind(name);
    return found == listNamesByName_.constEnd() ? std::nullopt : package(*found);
}
