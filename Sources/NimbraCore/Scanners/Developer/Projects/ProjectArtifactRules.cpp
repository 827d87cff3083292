/*
 * Turns the names listed in a folder into the build-artifact folders they imply. artifacts() looks
 * for marker files among the names, and a helper for each kind of project proposes relative paths
 * to a collector, which keeps those that exist as real folders. The rules run in the order Rust,
 * Flutter, Godot, Node, Python, and the first report of a folder wins, so this order settles the
 * ecosystem, safety level and default selection when two rules name the same folder. The other
 * functions are tests on names and files, and nestedPythonArtifact covers caches below a project
 * root.
 */
#include "NimbraCore/Scanners/Developer/Projects/ProjectArtifactRules.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QFile>

#include <sys/stat.h>

#include <algorithm>
#include <initializer_list>
#include <string>
#include <utility>

namespace {

using Ecosystem = DiscoveredArtifact::Ecosystem;

constexpr std::initializer_list<const char*> nodeBuildFolders{".next", ".nuxt", ".output", ".turbo"};
constexpr std::initializer_list<const char*> pythonCacheFolders{".pytest_cache", ".mypy_cache", ".ruff_cache", "__pycache__"};
constexpr std::initializer_list<const char*> androidProjectMarkers{"build.gradle", "build.gradle.kts", "settings.gradle",
                                                                   "settings.gradle.kts"};
// Differs from the project markers on purpose of use: CMakeLists.txt counts for a module only, and
// a settings file counts for the android folder only.
constexpr std::initializer_list<const char*> androidModuleMarkers{"build.gradle", "build.gradle.kts", "CMakeLists.txt"};
constexpr std::initializer_list<const char*> applePlatformFolders{"ios", "macos"};

// Gives the type bits alone, or nothing when lstat fails. An empty optional equals neither S_IFDIR
// nor S_IFREG, so callers can compare the result directly.
std::optional<mode_t> fileType(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return st.st_mode & S_IFMT;
}

// The entry names of a real folder (a link is not opened), decoded, in ascending text order; empty
// when it cannot be listed.
std::vector<QString> listedProjectNames(const FileURL& folder)
{
    std::vector<std::string> raw;
    if (FolderNames::listSorted(folder, raw) != 0)
        return {};
    std::vector<QString> names;
    names.reserve(raw.size());
    for (const std::string& name : raw)
        names.push_back(FolderNames::decoded(name));
    return names;
}

// The comparison is exact and case-sensitive, so "podfile" does not count as "Podfile".
bool holdsAny(const std::vector<QString>& names, std::initializer_list<const char*> wanted)
{
    return std::any_of(names.begin(), names.end(), [&](const QString& name) {
        return std::any_of(wanted.begin(), wanted.end(), [&](const char* w) { return name == QLatin1String(w); });
    });
}

bool hasApplePlatformMarker(const std::vector<QString>& names)
{
    return std::any_of(names.begin(), names.end(), [](const QString& name) {
        return name == QLatin1String("Podfile") || name == QLatin1String("Package.swift")
            || name.endsWith(QLatin1String(".xcodeproj")) || name.endsWith(QLatin1String(".xcworkspace"));
    });
}

// The artifacts of one folder, each folder reported once, in the order reported.
class ArtifactCollector {
public:
    explicit ArtifactCollector(const FileURL& root) : root_(root) {}

    // The relative path becomes the label as it stands, so callers must join its components with
    // "/". Later reports of a folder change nothing: with both pubspec.yaml and package.json
    // present, android/app/build is recorded for Flutter and the Node rule's report of it is
    // dropped.
    void report(const QString& relative, Ecosystem ecosystem, SafetyLevel safety, bool selected)
    {
        const FileURL url = root_.appending(relative);
        if (!ProjectArtifactRules::isDirectory(url) || seen_.contains(url))
            return;
        seen_.insert(url);
        found_.push_back({url, root_, ecosystem, relative, safety, selected});
    }
    void reportSafe(const QString& relative, Ecosystem ecosystem) { report(relative, ecosystem, SafetyLevel::safe, true); }
    void reportCaution(const QString& relative, Ecosystem ecosystem)
    {
        report(relative, ecosystem, SafetyLevel::caution, false);
    }

    [[nodiscard]] const FileURL& root() const { return root_; }
    // Moves the list out, so it is meant to be called once, after the last report.
    std::vector<DiscoveredArtifact> take() { return std::move(found_); }

private:
    // A reference, so the root passed to the constructor has to outlive the collector.
    const FileURL& root_;
    QSet<FileURL> seen_;
    std::vector<DiscoveredArtifact> found_;
};

// Proposes the Gradle output of the android folder and of the folders directly inside it. With
// requireMarkers, the android folder needs a Gradle file of its own and each module needs a module
// marker; without it, an existing output folder is enough.
void addAndroid(ArtifactCollector& out, const QSet<QString>& children, Ecosystem ecosystem, bool requireMarkers)
{
    const FileURL android = out.root().appending(QStringLiteral("android"));
    if (!ProjectArtifactRules::isDirectory(android))
        return;
    const std::vector<QString> names = listedProjectNames(android);
    // A Gradle build file inside android/build means the folder is itself a module rather than
    // plain output, so it must not be reported whole.
    const bool buildIsModule = ProjectArtifactRules::isRegularFile(android.appending(QStringLiteral("build/build.gradle")))
        || ProjectArtifactRules::isRegularFile(android.appending(QStringLiteral("build/build.gradle.kts")));
    if (requireMarkers && !holdsAny(names, androidProjectMarkers))
        return;
    out.reportSafe(QStringLiteral("android/.gradle"), ecosystem);
    // In a Godot project android/build is left alone too, even without a Gradle file in it.
    // addFlutterAndGodot reports only the output folders inside it.
    if (!children.contains(QStringLiteral("project.godot")) && !buildIsModule)
        out.reportSafe(QStringLiteral("android/build"), ecosystem);
    // The names include plain files, which need no test of their own: nothing exists below a file,
    // so report() drops the paths built from it. "build" is passed over because it has been dealt
    // with above.
    for (const QString& name : names) {
        if (name.startsWith(QLatin1Char('.')) || name == QLatin1String("build"))
            continue;
        if (requireMarkers && !holdsAny(listedProjectNames(android.appending(name)), androidModuleMarkers))
            continue;
        out.reportSafe(QStringLiteral("android/%1/build").arg(name), ecosystem);
        out.reportSafe(QStringLiteral("android/%1/.cxx").arg(name), ecosystem);
    }
}

// When markers are required, the two folders ask for different evidence: Pods needs a Podfile,
// while build also accepts a Package.swift or an Xcode project or workspace. An ios folder holding
// only App.xcodeproj therefore yields ios/build but not ios/Pods.
void addApplePlatforms(ArtifactCollector& out, Ecosystem ecosystem, bool requireMarkers)
{
    for (const char* platform : applePlatformFolders) {
        const QString name = QString::fromLatin1(platform);
        const FileURL folder = out.root().appending(name);
        if (!ProjectArtifactRules::isDirectory(folder))
            continue;
        const std::vector<QString> names = listedProjectNames(folder);
        if (!requireMarkers || holdsAny(names, {"Podfile"}))
            out.reportSafe(name + QStringLiteral("/Pods"), ecosystem);
        if (!requireMarkers || hasApplePlatformMarker(names))
            out.reportSafe(name + QStringLiteral("/build"), ecosystem);
    }
}

void addMobile(ArtifactCollector& out, const QSet<QString>& children, Ecosystem ecosystem, bool requireMarkers)
{
    addAndroid(out, children, ecosystem, requireMarkers);
    addApplePlatforms(out, ecosystem, requireMarkers);
}

void addFlutterAndGodot(ArtifactCollector& out, const QSet<QString>& children)
{
    // An SDK checkout is kept out of the Flutter rules only; the Godot, Node and Python rules
    // still look at the same folder. The name test comes first, so the SDK's files are looked up
    // only where there is a pubspec.yaml.
    if (children.contains(QStringLiteral("pubspec.yaml")) && !ProjectArtifactRules::isFlutterSDKRoot(out.root())) {
        out.reportSafe(QStringLiteral("build"), Ecosystem::flutter);
        out.reportSafe(QStringLiteral(".dart_tool"), Ecosystem::flutter);
        addMobile(out, children, Ecosystem::flutter, false);
    }
    if (children.contains(QStringLiteral("project.godot"))) {
        out.reportSafe(QStringLiteral(".godot"), Ecosystem::godot);
        out.reportCaution(QStringLiteral("exports"), Ecosystem::godot);
        // Here android/build is a Gradle project with output of its own, so its inner build and
        // .gradle folders are reported in place of the whole folder, which addAndroid leaves out.
        if (ProjectArtifactRules::isRegularFile(out.root().appending(QStringLiteral("android/build/build.gradle")))) {
            out.reportSafe(QStringLiteral("android/build/build"), Ecosystem::godot);
            out.reportSafe(QStringLiteral("android/build/.gradle"), Ecosystem::godot);
        }
    }
}

void addNode(ArtifactCollector& out, const QSet<QString>& children)
{
    if (!children.contains(QStringLiteral("package.json")))
        return;
    out.reportCaution(QStringLiteral("node_modules"), Ecosystem::node);
    for (const char* folder : nodeBuildFolders)
        out.reportSafe(QString::fromLatin1(folder), Ecosystem::node);
    out.reportCaution(QStringLiteral("dist"), Ecosystem::node);
    // A package.json alone does not show that an android or ios folder beside it is a native
    // project, so markers are required here, unlike for Flutter.
    addMobile(out, children, Ecosystem::node, true);
}

// A virtual environment is recognised by its name and its pyvenv.cfg, without a Python marker
// beside it. The caches and .tox are reported only when such a marker is among the children.
void addPython(ArtifactCollector& out, const QSet<QString>& children)
{
    std::vector<std::pair<std::string, QString>> venvNames; // (text order key, name)
    for (const QString& name : children) {
        if (ProjectArtifactRules::isPythonVenvName(name))
            venvNames.emplace_back(FolderNames::textOrderKey(name.toStdString()), name);
    }
    // A QSet has no dependable iteration order, so the names are sorted to keep the reports in the
    // same order from run to run; equal keys fall back to the name itself.
    std::sort(venvNames.begin(), venvNames.end());
    for (const auto& [key, name] : venvNames) {
        if (ProjectArtifactRules::isPythonVenv(out.root().appending(name)))
            out.reportCaution(name, Ecosystem::python);
    }
    if (!ProjectArtifactRules::isPythonProject(children))
        return;
    for (const char* folder : pythonCacheFolders)
        out.reportSafe(QString::fromLatin1(folder), Ecosystem::python);
    out.reportCaution(QStringLiteral(".tox"), Ecosystem::python);
}

// Goes through the short marker table and looks each name up in children, so the cost does not
// grow with the number of entries in the folder.
bool sharesName(const QSet<QString>& children, const QSet<QString>& table)
{
    return std::any_of(table.begin(), table.end(), [&](const QString& name) { return children.contains(name); });
}

} // namespace

const QSet<QString>& ProjectArtifactRules::prunedNames()
{
    // shouldDescend lowers a name before looking it up, so an entry written with a capital letter
    // here would never match.
    static const QSet<QString> names{"node_modules", "pods", "library", "venv", "site-packages", "__pycache__", "deriveddata"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::projectInteriorSkips()
{
    static const QSet<QString> names{"data", "assets", "scenes"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::pythonMarkers()
{
    static const QSet<QString> names{"pyproject.toml", "requirements.txt", "setup.py", "setup.cfg",
                                     "Pipfile",        "poetry.lock",      "uv.lock"};
    return names;
}

const QSet<QString>& ProjectArtifactRules::projectMarkers()
{
    // Built from pythonMarkers(), so a marker added there also makes its folder a project root.
    static const QSet<QString> names =
        QSet<QString>{"Cargo.toml", "pubspec.yaml", "project.godot", "package.json"}.unite(pythonMarkers());
    return names;
}

bool ProjectArtifactRules::isDirectory(const FileURL& url)
{
    return fileType(url) == S_IFDIR;
}

bool ProjectArtifactRules::isRegularFile(const FileURL& url)
{
    return fileType(url) == S_IFREG;
}

bool ProjectArtifactRules::isProjectRoot(const QSet<QString>& children)
{
    return sharesName(children, projectMarkers());
}

bool ProjectArtifactRules::isPythonProject(const QSet<QString>& children)
{
    return sharesName(children, pythonMarkers());
}

bool ProjectArtifactRules::isFlutterSDKRoot(const FileURL& folder)
{
    return isRegularFile(folder.appending(QStringLiteral("bin/flutter")))
        && isRegularFile(folder.appending(QStringLiteral("packages/flutter/pubspec.yaml")));
}

bool ProjectArtifactRules::isPythonVenv(const FileURL& folder)
{
    return isDirectory(folder) && isRegularFile(folder.appending(QStringLiteral("pyvenv.cfg")));
}

// After the bare name a hyphen or an underscore is required: "venv-3.12" and ".VENV_test" match,
// while "venv2" and "venvs" do not.
bool ProjectArtifactRules::isPythonVenvName(const QString& name)
{
    const QString lower = name.toLower();
    if (lower == QLatin1String(".venv") || lower == QLatin1String("venv"))
        return true;
    for (const char* prefix : {".venv-", "venv-", ".venv_", "venv_"}) {
        if (lower.startsWith(QLatin1String(prefix)))
            return true;
    }
    return false;
}

// The two flags make the answer depend on the place: "Assets" is entered outside a project and
// refused inside one, and "Exports" is refused only below a Godot project.
bool ProjectArtifactRules::shouldDescend(const QString& name, bool insideProject, bool insideGodot)
{
    const QString lower = name.toLower();
    if (name.startsWith(QLatin1Char('.')) || lower.endsWith(QLatin1String(".app")) || prunedNames().contains(lower))
        return false;
    if (insideProject && projectInteriorSkips().contains(lower))
        return false;
    return !(insideGodot && (lower == QLatin1String("builds") || lower == QLatin1String("exports")));
}

std::optional<DiscoveredArtifact> ProjectArtifactRules::nestedPythonArtifact(const FileURL& folder,
                                                                             const QSet<QString>& children,
                                                                             const FileURL& projectRoot)
{
    const FileURL cache = folder.appending(QStringLiteral("__pycache__"));
    // The listing is consulted before the disk, so folders without the name cost no lstat. The
    // second test rejects a file or a link of that name.
    if (!children.contains(QStringLiteral("__pycache__")) || !isDirectory(cache))
        return std::nullopt;
    const std::vector<std::string> rootParts = SafetyBlocklistRules::nativeComponents(projectRoot);
    const std::vector<std::string> folderParts = SafetyBlocklistRules::nativeComponents(folder);
    // Comparing whole components keeps /w/app2 from passing as a folder below /w/app, which a
    // plain text prefix would allow. Equal lengths are refused because artifacts() already reports
    // the root's own __pycache__.
    if (rootParts.size() >= folderParts.size() || !std::equal(rootParts.begin(), rootParts.end(), folderParts.begin()))
        return std::nullopt;
    const std::vector<std::string> cacheParts = SafetyBlocklistRules::nativeComponents(cache);
    QStringList rest;
    // The root's components have just been matched as a prefix, so skipping that many leaves the
    // relative part: with root /w/app and folder /w/app/src/pkg the label is
    // "src/pkg/__pycache__".
    for (auto part = cacheParts.begin() + std::ptrdiff_t(rootParts.size()); part != cacheParts.end(); ++part)
        rest << FolderNames::decoded(*part);
    return DiscoveredArtifact{cache, projectRoot, Ecosystem::python, rest.join(QLatin1Char('/')), SafetyLevel::safe, true};
}

std::vector<DiscoveredArtifact> ProjectArtifactRules::artifacts(const FileURL& root, const QSet<QString>& children)
{
    ArtifactCollector out(root);
    if (children.isEmpty())
        return {};
    // The marker only proposes the folder. In a workspace member whose output goes to the
    // workspace's own target, no such folder exists and report() drops it.
    if (children.contains(QStringLiteral("Cargo.toml")))
        out.reportSafe(QStringLiteral("target"), Ecosystem::rust);
    addFlutterAndGodot(out, children);
    addNode(out, children);
    addPython(out, children);
    return out.take();
}
