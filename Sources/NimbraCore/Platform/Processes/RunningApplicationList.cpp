#include "NimbraCore/Platform/Processes/RunningApplicationList.h"

#include "NimbraCore/Platform/Desktop/Launchers/LauncherProgramResolver.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Processes/ProcessTerminal.h"

#include <plist/plist.h>

#include <QHash>
#include <QStringList>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <limits>
#include <memory>
#include <string>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr std::string_view deletedExecutableSuffix = " (deleted)";
constexpr size_t maximumInfoPlistSize = 1 << 20;
constexpr size_t maximumCommandLine = 64 * 1024;
constexpr size_t maximumSandboxInfo = 64 * 1024;
constexpr size_t maximumEnvironment = 1 << 20;

std::optional<pid_t> pidFromName(std::string_view name)
{
    pid_t pid = 0;
    const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
    if (error != std::errc() || end != name.data() + name.size() || pid <= 0)
        return std::nullopt;
    return pid;
}

std::optional<std::string> readSmallFile(int dirfd, const char* name, size_t limit)
{
    OwnedDescriptor fd(::openat(dirfd, name, O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!fd)
        return std::nullopt;
    std::string bytes;
    std::array<char, 4096> buffer{};
    while (bytes.size() < limit) {
        const ssize_t n = ::read(fd.get(), buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(buffer.data(), size_t(n));
    }
    return bytes;
}

std::optional<std::string> linkTarget(int pidfd, const char* name)
{
    std::array<char, 4096> buffer{};
    const ssize_t n = ::readlinkat(pidfd, name, buffer.data(), buffer.size());
    if (n <= 0 || size_t(n) == buffer.size())
        return std::nullopt;
    return std::string(buffer.data(), size_t(n));
}

std::optional<std::string> executablePath(int pidfd)
{
    auto path = linkTarget(pidfd, "exe");
    if (path && path->size() > deletedExecutableSuffix.size() && path->ends_with(deletedExecutableSuffix))
        path->resize(path->size() - deletedExecutableSuffix.size());
    return path;
}

// Whether it exited, and its parent.
void readStat(int pidfd, RunningApplication& app)
{
    const auto text = readSmallFile(pidfd, "stat", 4096);
    const auto stat = text ? ProcessTerminal::parseStat(*text) : std::nullopt;
    if (!stat)
        return;
    app.isTerminated = stat->state == 'Z' || stat->state == 'X' || stat->state == 'x';
    app.parentPID = stat->parent;
}

std::optional<std::string_view> valueIn(std::string_view environment, std::string_view name)
{
    while (!environment.empty()) {
        const size_t end = environment.find('\0');
        const std::string_view entry = environment.substr(0, end);
        if (entry.size() > name.size() && entry.starts_with(name) && entry[name.size()] == '=')
            return entry.substr(name.size() + 1);
        environment = end == std::string_view::npos ? std::string_view() : environment.substr(end + 1);
    }
    return std::nullopt;
}

bool liesInside(const std::string& path, const std::string& folder)
{
    return !folder.empty() && path.size() > folder.size() + 1 && path.starts_with(folder) && path[folder.size()] == '/';
}

// A program of the system's program and library folders is no AppImage's: the runtime runs its
// programs from a folder it makes for the image. Only the others' environments and parents are
// read, which spares the reading of most processes' environments.
bool mayRunFromAnImage(const RunningApplication& app)
{
    static constexpr std::string_view systemFolders[] = {
        "/usr/bin/", "/usr/sbin/", "/usr/lib/", "/usr/lib32/", "/usr/lib64/", "/usr/libexec/", "/usr/games/",
        "/usr/share/", "/usr/local/bin/", "/usr/local/sbin/", "/usr/local/lib/",
    };
    const auto outsideSystem = [](const std::optional<FileURL>& file) {
        return file && std::none_of(std::begin(systemFolders), std::end(systemFolders),
                                    [&](std::string_view folder) { return file->native().starts_with(folder); });
    };
    return outsideSystem(app.executableURL) || outsideSystem(app.scriptURL);
}

bool runsInside(const RunningApplication& app, const std::string& folder)
{
    return (app.executableURL && liesInside(app.executableURL->native(), folder))
        || (app.scriptURL && liesInside(app.scriptURL->native(), folder));
}

// The image the runtime's environment names (APPIMAGE), where the program or its script lies in
// the folder it ran it from (APPDIR): a program the image's program started elsewhere (a terminal)
// inherited the environment without being the image's. The folder is compared as the kernel names
// the program, its parent's links resolved (the image's own mount is never touched: its server may
// hang).
std::optional<FileURL> appImageOfEnvironment(int pidfd, const RunningApplication& app)
{
    const auto environment = readSmallFile(pidfd, "environ", maximumEnvironment);
    if (!environment)
        return std::nullopt;
    const auto image = valueIn(*environment, "APPIMAGE");
    const auto folder = valueIn(*environment, "APPDIR");
    if (!image || !folder || !image->starts_with('/') || !folder->starts_with('/'))
        return std::nullopt;
    std::string written(*folder);
    while (written.size() > 1 && written.ends_with('/'))
        written.pop_back();
    if (runsInside(app, written))
        return FileURL::fromNative(std::string(*image));
    const FileURL told = FileURL::fromNative(written);
    std::unique_ptr<char, decltype(&std::free)> parent(::realpath(told.deletingLastComponent().c_str(), nullptr), &std::free);
    if (parent && runsInside(app, FileURL::fromNative(parent.get()).appendingNative(told.lastComponentNative()).native()))
        return FileURL::fromNative(std::string(*image));
    return std::nullopt;
}

// A folder named as AppImage runtimes name the mounts and extraction folders they run programs from.
bool liesInRuntimeFolder(const std::optional<FileURL>& file)
{
    if (!file)
        return false;
    const std::string& path = file->native();
    return path.find("/.mount_") != std::string::npos || path.find("/appimage_extracted_") != std::string::npos;
}

// The script a shell or an interpreter runs, as its command line names it and as a shell in its
// working folder would find it: the word past the interpreter and its options (LauncherProgramResolver),
// taken only where it is one word of the line, not a command of a "-c" line.
std::optional<FileURL> scriptOf(int pidfd)
{
    const auto cmdline = readSmallFile(pidfd, "cmdline", maximumCommandLine);
    if (!cmdline || cmdline->empty())
        return std::nullopt;
    QStringList words = QString::fromUtf8(cmdline->data(), qsizetype(cmdline->size())).split(QChar(u'\0'));
    if (words.last().isEmpty())
        words.removeLast();
    const auto cwd = linkTarget(pidfd, "cwd");
    const LauncherProgramResolver resolver(FileURL(), {});
    const auto program = resolver.mainProgram(words, cwd ? std::optional(FileURL::fromNative(*cwd)) : std::nullopt);
    if (!program || !program->file || words.indexOf(program->written, 1) < 1)
        return std::nullopt;
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(program->file->c_str(), nullptr), &std::free);
    return resolved ? std::optional(FileURL::fromNative(resolved.get())) : std::nullopt;
}

// The application id a Flatpak sandbox records at its root ("[Application]", "name=").
std::optional<QString> sandboxApplication(int pidfd)
{
    const auto info = readSmallFile(pidfd, "root/.flatpak-info", maximumSandboxInfo);
    if (!info)
        return std::nullopt;
    bool inApplication = false;
    for (const QString& line : QString::fromUtf8(info->data(), qsizetype(info->size())).split(u'\n')) {
        const QString trimmed = line.trimmed();
        if (trimmed.startsWith(u'['))
            inApplication = trimmed == QLatin1String("[Application]");
        else if (inApplication && trimmed.startsWith(QLatin1String("name=")) && trimmed.size() > 5)
            return trimmed.mid(5);
    }
    return std::nullopt;
}

// Read with its length: the string of a binary plist may hold a NUL, which the copying accessor
// rejects by aborting the whole program.
std::optional<QString> plistString(plist_t dict, const char* key)
{
    plist_t node = plist_dict_get_item(dict, key);
    if (!node || plist_get_node_type(node) != PLIST_STRING)
        return std::nullopt;
    uint64_t length = 0;
    const char* raw = plist_get_string_ptr(node, &length);
    if (!raw || length > uint64_t(std::numeric_limits<qsizetype>::max()))
        return std::nullopt;
    const QByteArrayView bytes(raw, qsizetype(length));
    if (bytes.contains('\0'))
        return std::nullopt;
    QString value = QString::fromUtf8(bytes).trimmed();
    if (value.isEmpty())
        return std::nullopt;
    return value;
}

struct BundleInfo {
    std::optional<QString> identifier;
    QString name;
};

BundleInfo readBundleInfo(const FileURL& bundle)
{
    BundleInfo info;
    QString folderName = bundle.lastComponent();
    folderName.chop(4);
    info.name = folderName;
    OwnedDescriptor contents(::open(bundle.appending(QStringLiteral("Contents")).c_str(),
                               O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    // The bundle may lie anywhere the user can write: only a regular file is opened.
    const auto bytes =
        !contents ? std::nullopt : BoundedFileReader::readAt(contents.get(), "Info.plist", maximumInfoPlistSize);
    if (!bytes || bytes->isEmpty())
        return info;
    RunningApplicationList::InfoPlistStrings strings = RunningApplicationList::parseInfoPlist(*bytes);
    info.identifier = std::move(strings.identifier);
    if (strings.name)
        info.name = *strings.name;
    return info;
}

std::optional<RunningApplication> readProcess(int procfd, const char* name, pid_t pid, uid_t uid,
                                              QHash<FileURL, BundleInfo>& bundles)
{
    struct stat st {};
    if (::fstatat(procfd, name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != uid)
        return std::nullopt;
    OwnedDescriptor pidfd(::openat(procfd, name, O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (!pidfd)
        return std::nullopt;
    const auto exe = executablePath(pidfd.get());
    if (!exe)
        return std::nullopt;
    RunningApplication app;
    app.pid = pid;
    app.executableURL = FileURL::fromNative(*exe);
    readStat(pidfd.get(), app);
    if (LauncherProgramResolver::isInterpreterOrShell(app.executableURL->lastComponent()))
        app.scriptURL = scriptOf(pidfd.get());
    if (mayRunFromAnImage(app))
        app.appImageURL = appImageOfEnvironment(pidfd.get(), app);
    app.bundleID = sandboxApplication(pidfd.get());
    app.bundleURL = RunningApplicationList::enclosingBundle(*app.executableURL);
    if (app.bundleURL) {
        auto cached = bundles.find(*app.bundleURL);
        if (cached == bundles.end())
            cached = bundles.insert(*app.bundleURL, readBundleInfo(*app.bundleURL));
        app.bundleID = app.bundleID ? app.bundleID : cached->identifier;
        app.localizedName = cached->name;
    } else {
        app.localizedName = app.executableURL->lastComponent();
    }
    return app;
}

// A runtime that extracted its image runs the image's program as its child and waits for it: a
// child of a process whose executable is an AppImage is that image's. What neither this nor the
// environment tells, yet runs from a runtime's folder, is marked untold.
void tellAppImagesByTheirRuntimes(std::vector<RunningApplication>& apps)
{
    QHash<pid_t, const RunningApplication*> byPID;
    for (const RunningApplication& app : apps)
        byPID.insert(app.pid, &app);
    QHash<FileURL, bool> images;
    const auto isImage = [&](const FileURL& file) {
        auto known = images.find(file);
        if (known == images.end())
            known = images.insert(file, AppImageFile::hasAppImageHeader(file));
        return *known;
    };
    for (RunningApplication& app : apps) {
        if (app.appImageURL || !mayRunFromAnImage(app))
            continue;
        const RunningApplication* parent = byPID.value(app.parentPID);
        if (parent && parent->executableURL && parent->executableURL != app.executableURL && isImage(*parent->executableURL))
            app.appImageURL = parent->executableURL;
        else
            app.inUntoldAppImage = liesInRuntimeFolder(app.executableURL) || liesInRuntimeFolder(app.scriptURL);
    }
}

} // namespace

std::vector<RunningApplication> RunningApplicationList::read(const FileURL& procRoot, uid_t uid)
{
    std::vector<RunningApplication> apps;
    const int procfd = ::open(procRoot.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (procfd < 0)
        return apps;
    std::unique_ptr<DIR, DirCloser> dir(::fdopendir(procfd));
    if (!dir) {
        ::close(procfd);
        return apps;
    }
    QHash<FileURL, BundleInfo> bundles;
    while (const dirent* entry = ::readdir(dir.get())) {
        const auto pid = pidFromName(entry->d_name);
        if (!pid)
            continue;
        if (auto app = readProcess(procfd, entry->d_name, *pid, uid, bundles))
            apps.push_back(std::move(*app));
    }
    tellAppImagesByTheirRuntimes(apps);
    return apps;
}

std::optional<FileURL> RunningApplicationList::enclosingBundle(const FileURL& executable)
{
    for (FileURL folder = executable.deletingLastComponent(); !folder.isEmpty() && folder.native() != "/";
         folder = folder.deletingLastComponent()) {
        const std::string name = folder.lastComponentNative();
        if (name.size() > 4 && name.ends_with(".app"))
            return folder;
    }
    return std::nullopt;
}

bool RunningApplicationList::isExecutableRunning(const FileURL& executable)
{
    // The kernel names a process's executable by its resolved path.
    std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(executable.c_str(), nullptr), &std::free);
    const FileURL wanted = resolved ? FileURL::fromNative(resolved.get()) : executable;
    for (const RunningApplication& app : read()) {
        if (!app.isTerminated && app.executableURL == wanted)
            return true;
    }
    return false;
}

std::optional<QByteArray> RunningApplicationList::environmentValue(pid_t pid, QByteArrayView name, const FileURL& procRoot)
{
    OwnedDescriptor pidfd(::open(procRoot.appendingNative(std::to_string(pid)).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    const auto environment = pidfd ? readSmallFile(pidfd.get(), "environ", maximumEnvironment) : std::nullopt;
    const auto value = environment ? valueIn(*environment, std::string_view(name.data(), size_t(name.size()))) : std::nullopt;
    if (!value)
        return std::nullopt;
    return QByteArray(value->data(), qsizetype(value->size()));
}

RunningApplicationList::InfoPlistStrings RunningApplicationList::parseInfoPlist(const QByteArray& bytes)
{
    InfoPlistStrings strings;
    if (bytes.isEmpty() || bytes.size() > qsizetype(std::numeric_limits<uint32_t>::max()))
        return strings;
    plist_t root = nullptr;
    plist_from_memory(bytes.constData(), uint32_t(bytes.size()), &root);
    if (!root)
        return strings;
    std::unique_ptr<void, void (*)(plist_t)> owner(root, plist_free);
    if (plist_get_node_type(root) != PLIST_DICT)
        return strings;
    strings.identifier = plistString(root, "CFBundleIdentifier");
    strings.name = plistString(root, "CFBundleDisplayName");
    if (!strings.name)
        strings.name = plistString(root, "CFBundleName");
    return strings;
}
