/*
 * Fixed tables of model folders and tool signatures drive three jobs here: telling whether a tool
 * runs, naming installed models for display, and admitting paths for removal. The running checks
 * pass a signature and a process snapshot through one shared matcher. Admission splits a path into
 * its parts below the home folder and compares them with the part tables by shape and depth. The
 * detection paths spell the same folders again as text, so a moved folder has to be changed in
 * both places. The tables are built on first call and only read afterwards.
 */
#include "NimbraCore/Scanners/AI/AIModelSpecs.h"

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Scanners/AI/HomeRelativePath.h"
#include "NimbraCore/Scanners/Developer/PackageManagers/PackageManagerCacheSpecs.h"

#include <QDir>

#include <algorithm>
#include <sys/stat.h>

namespace {

bool toolMatchesApplication(const AIModelSpecs::ToolSignature& tool, const RunningAppProcessInfo& app)
{
    // A missing identifier becomes an empty string, which cannot start with one of the table's
    // prefixes; the exact comparison also asks that an identifier is present.
    const QString bundleID = app.bundleID.value_or(QString()).toLower();
    for (const QString& identifier : tool.bundleIdentifiers)
        if (tool.prefixMatch ? bundleID.startsWith(identifier) : (app.bundleID && bundleID == identifier))
            return true;
    // Reached when no identifier matched, so an application with another identifier, or none,
    // still counts by name. Only its side is lowered here, so the table entry must already be
    // lower case.
    return app.sanitizedName.toLower() == tool.applicationName;
}

bool isToolActive(const AIModelSpecs::ToolSignature& tool, const RunningAppsSnapshot& snapshot)
{
    if (std::any_of(snapshot.apps.begin(), snapshot.apps.end(),
                    [&](const RunningAppProcessInfo& app) { return toolMatchesApplication(tool, app); }))
        return true;
    // Finds a tool that has no matching application entry, such as an ollama process started from
    // a terminal.
    return std::any_of(tool.executableNames.begin(), tool.executableNames.end(), [&](const QString& name) {
        return RunningProcessInspector::isRunning(name, snapshot.executablePaths);
    });
}

// Non-hidden children of one type by lstat (links never), in code-point order of composed names.
QStringList childrenOfType(const FileURL& folder, mode_t type)
{
    // Hidden and System widen the listing to entries Qt leaves out by default; the loop below does
    // the narrowing. A folder that cannot be read gives an empty list, not an error.
    QStringList names =
        QDir(folder.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Unsorted);
    // Composed forms serve the comparison alone. The names keep their spelling from the listing,
    // which lstat needs to find the entry.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    QStringList kept;
    for (const QString& name : names) {
        struct stat info{};
        // lstat describes a link itself, whose type is neither directory nor regular file, so a
        // walk built on this cannot leave the folder through a link. An entry that vanished since
        // the listing fails lstat and is dropped.
        if (!name.startsWith(QLatin1Char('.')) && ::lstat(folder.appending(name).c_str(), &info) == 0
            && (info.st_mode & S_IFMT) == type)
            kept << name;
    }
    return kept;
}

bool startsWithParts(const QStringList& parts, const QStringList& prefix)
{
    // The size test must come first: std::equal reads as many parts as the prefix has and would
    // run past the end of a shorter list. Equal lists count as a match.
    return parts.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), parts.begin());
}

bool noneHiddenFrom(const QStringList& parts, qsizetype first)
{
    // Counting starts at `first` because the roots themselves hold hidden parts such as .lmstudio.
    // Callers check startsWithParts beforehand, so `first` never exceeds the size.
    return std::none_of(parts.begin() + first, parts.end(),
                        [](const QString& part) { return part.startsWith(QLatin1Char('.')); });
}

// The removable shapes, on parts compared with the lower-case tables.
bool isKnownShape(const QStringList& parts)
{
    if (parts == AIModelSpecs::ollamaModelsParts())
        return true;
    for (const QStringList& root : AIModelSpecs::lmStudioModelsRoots()) {
        // Levels below the root: .lmstudio/models/pub/model gives 4 - 2 = 2 and is admitted, the
        // root itself gives 0 and a file inside the model 3, and both are refused.
        const qsizetype below = parts.size() - root.size();
        if (startsWithParts(parts, root) && (below == 1 || below == 2) && noneHiddenFrom(parts, root.size()))
            return true;
    }
    const QStringList& hub = AIModelSpecs::huggingFaceHubParts();
    // The hub has three parts, so exactly four are needed: .cache/huggingface/hub/models--a--b
    // passes, while the hub itself and anything inside an entry do not.
    return startsWithParts(parts, hub) && parts.size() == hub.size() + 1 && noneHiddenFrom(parts, hub.size());
}

} // namespace

const QStringList& AIModelSpecs::detectionPaths()
{
    static const QStringList paths{".ollama/models", ".lmstudio/models", ".cache/lm-studio/models", ".cache/huggingface/hub"};
    return paths;
}

std::vector<FileURL> AIModelSpecs::detectionFolders(const PlatformLocations& places)
{
    std::vector<FileURL> folders;
    for (const QString& relative : detectionPaths())
        folders.push_back(places.home().appending(relative));
    for (const FileURL& hub : huggingFaceHubs(places)) {
        if (std::find(folders.begin(), folders.end(), hub) == folders.end())
            folders.push_back(hub);
    }
    return folders;
}

std::vector<FileURL> AIModelSpecs::huggingFaceHubs(const PlatformLocations& places)
{
    // Spelled below the caches folder where ~/.cache is a link to it, so the hub is found once.
    std::vector<FileURL> hubs{places.reachedPath(places.home().appending(huggingFaceHubParts().join(QLatin1Char('/'))))};
    const FileURL moved = places.cache(QStringLiteral("huggingface/hub"));
    // Gives one hub or two, with the caches-folder hub last; isKnownTarget relies on that order.
    if (moved != hubs.front())
        hubs.push_back(moved);
    return hubs;
}

const QStringList& AIModelSpecs::ollamaModelsParts()
{
    static const QStringList parts{".ollama", "models"};
    return parts;
}

const std::array<QStringList, 2>& AIModelSpecs::lmStudioModelsRoots()
{
    static const std::array<QStringList, 2> roots{QStringList{".lmstudio", "models"},
                                                  QStringList{".cache", "lm-studio", "models"}};
    return roots;
}

const QStringList& AIModelSpecs::huggingFaceHubParts()
{
    static const QStringList parts{".cache", "huggingface", "hub"};
    return parts;
}

const AIModelSpecs::ToolSignature& AIModelSpecs::ollamaSignature()
{
    static const ToolSignature signature{{"com.electron.ollama", "ai.ollama.ollama"}, false, "ollama", {"ollama", "Ollama"}};
    return signature;
}

const AIModelSpecs::ToolSignature& AIModelSpecs::lmStudioSignature()
{
    // "lm-studio" is the program inside the application image on Linux.
    static const ToolSignature signature{{"ai.elementlabs.lmstudio", "com.lmstudio"}, true, "lm studio", {"LM Studio", "lm-studio"}};
    return signature;
}

bool AIModelSpecs::isOllamaActive(const RunningAppsSnapshot& snapshot)
{
    return isToolActive(ollamaSignature(), snapshot);
}

bool AIModelSpecs::isLMStudioActive(const RunningAppsSnapshot& snapshot)
{
    return isToolActive(lmStudioSignature(), snapshot);
}

QStringList AIModelSpecs::ollamaModelNames(const FileURL& modelsFolder, int limit)
{
    // Without this test a limit of -1 would return every name, since mid takes a negative length
    // as "to the end".
    if (limit < 1)
        return {};
    const FileURL manifests = modelsFolder.appendingNative("manifests");
    struct stat info{};
    // childrenOfType checks the type of children but not of the folder it is given, so a link
    // named manifests has to be turned away here.
    if (::lstat(manifests.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return {};
    QStringList names;
    for (const QString& registry : childrenOfType(manifests, S_IFDIR))
        for (const QString& space : childrenOfType(manifests.appending(registry), S_IFDIR))
            for (const QString& model : childrenOfType(manifests.appending(registry).appending(space), S_IFDIR))
                for (const QString& tag : childrenOfType(manifests.appending(registry).appending(space).appending(model), S_IFREG)) {
                    // registry.ollama.ai/library/llama3/latest becomes llama3:latest, and the same
                    // model under the namespace team becomes team/llama3:latest. The registry is
                    // not part of the name.
                    const bool isDefault = registry == QLatin1String(ollamaDefaultRegistry)
                        && space == QLatin1String(ollamaDefaultNamespace);
                    names << (isDefault ? model : space + QLatin1Char('/') + model) + QLatin1Char(':') + tag;
                }
    // The walk orders names folder by folder, so the finished names need a sort of their own, and
    // it must precede the cut for the limit to keep the first ones.
    std::sort(names.begin(), names.end(), [](const QString& a, const QString& b) {
        return a.normalized(QString::NormalizationForm_C) < b.normalized(QString::NormalizationForm_C);
    });
    return names.mid(0, limit);
}

QString AIModelSpecs::formatHuggingFaceName(const QString& name)
{
    for (const HubPrefix& row : huggingFacePrefixes) {
        const QLatin1String prefix(row.prefix);
        if (!name.startsWith(prefix))
            continue;
        const QString rest = name.mid(prefix.size());
        // Empty pieces are dropped: models----squad leaves the rest --squad and the single piece
        // squad. With several pieces only the first separator turns into a slash; the others are
        // joined back as they were.
        const QStringList pieces = rest.split(QStringLiteral("--"), Qt::SkipEmptyParts);
        QString formatted = rest;
        if (pieces.size() == 1)
            formatted = pieces.front();
        else if (pieces.size() > 1)
            formatted = pieces.front() + QLatin1Char('/') + pieces.mid(1).join(QStringLiteral("--"));
        const QLatin1String label(row.kindLabel);
        return label.isEmpty() ? formatted : label + QStringLiteral(": ") + formatted;
    }
    return name;
}

std::optional<QStringList> AIModelSpecs::exactRelativeParts(const FileURL& url, const FileURL& homeDirectory)
{
    // A path with ".." could begin with the home folder's components and still lead outside it.
    if (PackageManagerCacheSpecs::hasDotComponent(url))
        return std::nullopt;
    const std::vector<std::string> parts = SafetyBlocklistRules::nativeComponents(url);
    const std::vector<std::string> home = SafetyBlocklistRules::nativeComponents(homeDirectory);
    // Refuses the home folder itself as well, and keeps std::equal within the shorter list. For
    // home /home/u, /home/u/.ollama/models leaves .ollama and models.
    if (parts.size() <= home.size() || !std::equal(home.begin(), home.end(), parts.begin()))
        return std::nullopt;
    QStringList below;
    for (auto part = parts.begin() + std::ptrdiff_t(home.size()); part != parts.end(); ++part)
        below.append(FolderNames::decoded(*part));
    return below;
}

bool AIModelSpecs::isOllamaTarget(const FileURL& url, const FileURL& homeDirectory)
{
    const auto parts = HomeRelativePath::foldedParts(url, homeDirectory);
    return parts && *parts == ollamaModelsParts();
}

bool AIModelSpecs::isLMStudioTarget(const FileURL& url, const FileURL& homeDirectory)
{
    const auto parts = HomeRelativePath::foldedParts(url, homeDirectory);
    // No limit on depth and no test for hidden names, so this is wider than what isKnownTarget
    // admits.
    return parts && std::any_of(lmStudioModelsRoots().begin(), lmStudioModelsRoots().end(),
                                [&](const QStringList& root) { return startsWithParts(*parts, root); });
}

bool AIModelSpecs::isKnownTarget(const FileURL& url, const FileURL& homeDirectory)
{
    // An entry directly in a hub of a caches folder elsewhere: its parent is exactly that hub.
    const auto hubs = huggingFaceHubs(BasePlaceRule::livePlaces(homeDirectory));
    const FileURL parent = url.deletingLastComponent();
    // With a single hub, back() is the one under ~/.cache, whose entries must pass both spelling
    // checks below. Dot components are tested here because this branch returns before foldedParts
    // could refuse them.
    if (hubs.size() > 1 && parent == hubs.back() && !PackageManagerCacheSpecs::hasDotComponent(url)
        && !url.lastComponent().startsWith(QLatin1Char('.')))
        return true;
    const auto folded = HomeRelativePath::foldedParts(url, homeDirectory);
    if (!folded || !isKnownShape(*folded))
        return false;
    // ~/.Ollama/Models passes the folded test and stops here, as .Ollama differs from the table's
    // .ollama.
    const auto exact = exactRelativeParts(url, homeDirectory);
    return exact && isKnownShape(*exact);
}
