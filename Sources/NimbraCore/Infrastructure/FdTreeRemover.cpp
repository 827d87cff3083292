#include "NimbraCore/Infrastructure/FdTreeRemover.h"

#include "NimbraCore/Platform/OwnedDescriptor.h"

#include <QFile>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace FdTreeRemover {

namespace {

struct Options {
    bool repairPermissions;
    std::optional<std::uint32_t> owner;
    bool regularOrDirectoryOnly;
};

[[noreturn]] void fail(const std::string& name, int code)
{
    throw Failure(name, code);
}

bool sameEntry(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool ownerDiffers(const struct stat& st, const Options& options)
{
    return options.owner && st.st_uid != *options.owner;
}

std::vector<std::string> listEntries(int folder, const std::string& name)
{
    const int duplicate = ::fcntl(folder, F_DUPFD_CLOEXEC, 0);
    if (duplicate < 0)
        fail(name, errno);
    DIR* stream = ::fdopendir(duplicate);
    if (!stream) {
        const int error = errno;
        ::close(duplicate);
        fail(name, error);
    }
    std::vector<std::string> entries;
    while (true) {
        errno = 0;
        const dirent* entry = ::readdir(stream);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            entries.emplace_back(entry->d_name);
    }
    const int error = errno;
    ::closedir(stream);
    if (error != 0)
        fail(name, error);
    return entries;
}

// Widens the owner's permissions of the folder examined as `examined`, through a path-only
// descriptor of that very folder: a link or another entry put in its place is never changed.
void repairFolder(int dir, const std::string& name, const struct stat& examined)
{
    if ((examined.st_mode & S_IRWXU) == S_IRWXU)
        return;
    const OwnedDescriptor handle(::openat(dir, name.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    struct stat current {};
    if (!handle || ::fstat(handle.get(), &current) != 0 || !sameEntry(current, examined))
        return;
    const std::string procPath = "/proc/self/fd/" + std::to_string(handle.get());
    (void)::chmod(procPath.c_str(), (current.st_mode & 07777) | S_IRWXU);
}

void removeFolder(const std::string& name, int dir, const struct stat& examined, const Options& options, int depth);

void removeEntry(const std::string& name, int dir, bool regularFileOnly, const Options& options, int depth)
{
    if (depth > maximumDepth)
        fail(name, ENAMETOOLONG);
    struct stat st {};
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        if (errno == ENOENT)
            return;
        fail(name, errno);
    }
    if (ownerDiffers(st, options) || (regularFileOnly && !S_ISREG(st.st_mode))
        || (options.regularOrDirectoryOnly && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)))
        fail(name, EPERM);
    if (!S_ISDIR(st.st_mode)) {
        if (::unlinkat(dir, name.c_str(), 0) != 0 && errno != ENOENT)
            fail(name, errno);
        return;
    }
    removeFolder(name, dir, st, options, depth);
}

void removeFolder(const std::string& name, int dir, const struct stat& examined, const Options& options, int depth)
{
    if (options.repairPermissions && !options.regularOrDirectoryOnly)
        repairFolder(dir, name, examined);
    const OwnedDescriptor folder(::openat(dir, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!folder)
        fail(name, errno);
    struct stat opened {};
    if (::fstat(folder.get(), &opened) != 0 || !sameEntry(opened, examined) || ownerDiffers(opened, options))
        fail(name, ESTALE);
    struct stat parent {};
    if (::fstat(dir, &parent) != 0 || parent.st_dev != opened.st_dev)
        fail(name, EXDEV);

    for (const std::string& child : listEntries(folder.get(), name))
        removeEntry(child, folder.get(), false, options, depth + 1);

    if (options.regularOrDirectoryOnly) {
        struct stat again {};
        if (::fstatat(dir, name.c_str(), &again, AT_SYMLINK_NOFOLLOW) != 0 || !sameEntry(again, opened)
            || !S_ISDIR(again.st_mode) || ownerDiffers(again, options))
            fail(name, ESTALE);
    }
    if (::unlinkat(dir, name.c_str(), AT_REMOVEDIR) != 0 && errno != ENOENT)
        fail(name, errno);
}

} // namespace

Failure::Failure(std::string name, int code) : name_(std::move(name)), code_(code)
{
    what_ = errorDescription().toStdString();
}

QString Failure::errorDescription() const
{
    return QStringLiteral("Cannot remove ") + QFile::decodeName(QByteArray(name_.data(), qsizetype(name_.size())))
        + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(code_));
}

void remove(const std::string& name, int dir, bool repairPermissions, bool regularFileOnly,
            std::optional<std::uint32_t> expectedOwnerUID, bool regularOrDirectoryOnly, int depth)
{
    removeEntry(name, dir, regularFileOnly, Options{repairPermissions, expectedOwnerUID, regularOrDirectoryOnly}, depth);
}

} // namespace FdTreeRemover
