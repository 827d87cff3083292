#include "NimbraCore/Uninstaller/Inventory/RunningPlaces.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Desktop/Launchers/WrapperScript.h"

#include <QDir>
#include <QSet>

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>

namespace RunningPlaces {

namespace {

// Links of the system lead through one or two others (alternatives); a longer chain is a loop.
constexpr int linksFollowed = 16;
// A wrapper that starts a wrapper that starts the program; deeper is no launcher's.
constexpr int deepestWrapper = 4;
// Handed to a wrapper script as its arguments: no launcher writes it, so the program it reaches
// is the one the script hands its own arguments to.
const QString wrapperArguments = QStringLiteral("\u0001korvane-arguments");

std::string joined(const std::string& folder, const std::string& name)
{
    return folder == "/" ? "/" + name : folder + "/" + name;
}

// The path as the installed system names it, "/" for the root itself.
std::string systemPath(const FileURL& file, const FileURL& systemRoot)
{
    const std::string& path = file.native();
    const std::string& root = systemRoot.native();
    if (root == "/" || root.empty())
        return path;
    return path.size() > root.size() && path.starts_with(root + "/") ? path.substr(root.size()) : std::string("/");
}

std::optional<std::string> realPath(const std::string& path)
{
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::optional<std::string>(resolved.get()) : std::nullopt;
}

// Where a folder holds the programs or files of many packages: a program lying beside another
// there says nothing of it.
bool isSharedFolder(const FileURL& folder, const FileURL& systemRoot, const std::vector<FileURL>& programFolders)
{
    if (std::find(programFolders.begin(), programFolders.end(), folder) != programFolders.end())
        return true;
    static const QSet<QString> shared{
        QStringLiteral("/"),           QStringLiteral("/usr"),           QStringLiteral("/usr/local"),
        QStringLiteral("/opt"),        QStringLiteral("/etc"),           QStringLiteral("/usr/lib"),
        QStringLiteral("/usr/lib32"),  QStringLiteral("/usr/lib64"),     QStringLiteral("/usr/libx32"),
        QStringLiteral("/usr/libexec"), QStringLiteral("/usr/local/lib"), QStringLiteral("/usr/local/libexec"),
        QStringLiteral("/usr/share"),  QStringLiteral("/usr/local/share"), QStringLiteral("/usr/games"),
    };
    const QString path = QString::fromStdString(systemPath(folder, systemRoot));
    const QString name = path.section(u'/', -1);
    // The libraries of one architecture ("/usr/lib/x86_64-linux-gnu"); and a "bin" holds separate programs.
    const bool architecture = path.section(u'/', 0, -2) == QLatin1String("/usr/lib") && name.contains(QLatin1String("-linux-"));
    return shared.contains(path) || architecture || name == QLatin1String("bin") || name == QLatin1String("sbin");
}

class Walk {
public:
    Walk(const LauncherProgramResolver& resolver, const DocumentOpeners& openers, const FileURL& systemRoot,
         const std::vector<FileURL>& programFolders)
        : resolver_(resolver), openers_(openers), root_(systemRoot), programFolders_(programFolders)
    {
    }

    void program(const LauncherProgramResolver::Program& program, int depth)
    {
        if (depth > deepestWrapper)
            return;
        // A terminal or a runner handed the program runs it: the application is what it runs.
        const QString firstWord = program.arguments.value(0);
        for (const LauncherProgramResolver::Program& handed : program.handed) {
            if (openers_.handling(program, firstWord, handed) == DocumentOpeners::Handling::runs)
                return this->program(handed, depth + 1);
        }
        const auto file = program.file ? runningFile(*program.file, root_) : std::nullopt;
        if (!file || !add(*file))
            return;
        const auto started = WrapperScript::programs(resolver_, *file, {wrapperArguments});
        if (!started)
            return;
        for (const LauncherProgramResolver::Program& next : *started) {
            if (next.arguments.contains(wrapperArguments))
                this->program(next, depth + 1);
        }
        const FileURL folder = file->deletingLastComponent();
        if (!isSharedFolder(folder, root_, programFolders_))
            add(folder);
    }

    [[nodiscard]] std::vector<FileURL> places() && { return std::move(places_); }

private:
    // False when it was found before.
    bool add(const FileURL& place)
    {
        if (std::find(places_.begin(), places_.end(), place) != places_.end())
            return false;
        places_.push_back(place);
        return true;
    }

    const LauncherProgramResolver& resolver_;
    const DocumentOpeners& openers_;
    const FileURL& root_;
    const std::vector<FileURL>& programFolders_;
    std::vector<FileURL> places_;
};

} // namespace

std::vector<FileURL> of(const LauncherProgramResolver::Program& program, const LauncherProgramResolver& resolver,
                        const DocumentOpeners& openers, const FileURL& systemRoot, const std::vector<FileURL>& programFolders)
{
    Walk walk(resolver, openers, systemRoot, programFolders);
    walk.program(program, 0);
    return std::move(walk).places();
}

std::optional<FileURL> runningFile(const FileURL& file, const FileURL& systemRoot)
{
    const std::string& root = systemRoot.native();
    const bool realRoot = root == "/" || root.empty();
    std::string current = file.native();
    for (int step = 0;; ++step) {
        struct stat st {};
        if (::lstat(current.c_str(), &st) != 0)
            return std::nullopt;
        if (!S_ISLNK(st.st_mode))
            break;
        if (step == linksFollowed)
            return std::nullopt;
        char target[PATH_MAX];
        const ssize_t length = ::readlink(current.c_str(), target, sizeof target);
        if (length <= 0 || length == ssize_t(sizeof target))
            return std::nullopt;
        const std::string written(target, std::size_t(length));
        const std::string folder = FileURL::fromNative(current).deletingLastComponent().native();
        const std::string next = written.starts_with('/') ? (realRoot ? written : root + written) : joined(folder, written);
        current = QDir::cleanPath(QString::fromStdString(next)).toStdString();
        if (!realRoot && !SafetyBlocklistRules::isAtOrBelow(QString::fromStdString(current), QString::fromStdString(root)))
            return std::nullopt;
    }
    // The folders on the way may be links too (/bin of a merged /usr); below a fixture's root only
    // where that keeps it inside.
    const FileURL found = FileURL::fromNative(current);
    const auto folder = realPath(found.deletingLastComponent().native());
    if (!folder || (!realRoot && !SafetyBlocklistRules::isAtOrBelow(QString::fromStdString(*folder), QString::fromStdString(root))))
        return found;
    return FileURL::fromNative(joined(*folder, found.lastComponentNative()));
}

} // namespace RunningPlaces
