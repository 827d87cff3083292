/*
 * Builds real file trees for tests, measures them and removes them again. A maker turns its
 * relative path into an absolute one, creates the missing parents, makes the entry with a system
 * call and returns its URL. Failures passed to check() are recorded against the running test
 * without stopping it, so the code after them must cope with a bad descriptor. Deep chains are
 * remembered in deepChains_, because the destructor has to remove them before the rest of the
 * tree.
 */
#include "TestSupport/FixtureHome.h"

#include "TestSupport/PolicyAcceptedFolder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <set>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads errno, so it belongs directly after the system call it judges. ADD_FAILURE does not leave
// the function, which is why callers still test their descriptor before using it.
void check(bool ok, const std::string& what)
{
    if (!ok)
        ADD_FAILURE() << "fixture: " << what << ": " << std::strerror(errno);
}

// Called by nftw for each entry it visits. Folders get full owner rights so that their entries can
// be listed and unlinked; returning 0 keeps the walk going even when chmod fails.
int openUp(const char* path, const struct stat*, int type, FTW*)
{
    if (type == FTW_D || type == FTW_DNR)
        ::chmod(path, 0700);
    return 0;
}

// One write may take fewer bytes than asked for, so the rest is offered again from where it
// stopped: if 6 of 10 bytes go out, the next call starts at offset 6 with 4 left.
void writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            return;
        done += size_t(n);
    }
}

// Removes an entry and everything below it, relative to descriptors, whatever its path length.
void removeTreeAt(int parentFd, const char* name)
{
    struct stat st {};
    if (::fstatat(parentFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    // The entry was examined without following links, so a link to a folder lands here and is
    // unlinked itself, leaving its target alone.
    if (!S_ISDIR(st.st_mode)) {
        ::unlinkat(parentFd, name, 0);
        return;
    }
    const int fd = ::openat(parentFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    // closedir() closes the descriptor its stream owns, so the stream gets a duplicate and fd
    // stays usable for removing the children.
    if (DIR* dir = ::fdopendir(::dup(fd))) {
        // All names are collected before anything is removed, so the listing is not disturbed by
        // deletions. The stream is also closed before the recursion, leaving one open descriptor
        // per level.
        std::vector<std::string> names;
        while (const dirent* entry = ::readdir(dir)) {
            const std::string entryName = entry->d_name;
            if (entryName != "." && entryName != "..")
                names.push_back(entryName);
        }
        ::closedir(dir);
        for (const auto& entryName : names)
            removeTreeAt(fd, entryName.c_str());
    }
    ::close(fd);
    ::unlinkat(parentFd, name, AT_REMOVEDIR);
}

} // namespace

namespace {

// Records the failure but still returns a usable folder, so the constructor can finish and the
// test can report it.
QString acceptedParentOrFailure()
{
    if (const auto accepted = FixtureHome::acceptedParent())
        return *accepted;
    ADD_FAILURE() << "fixture: no folder outside the system folders to make a tree in";
    return QDir::tempPath();
}

QString templateFor(FixtureHome::Placement placement)
{
    if (placement == FixtureHome::Placement::besideExecutable)
        return QDir(acceptedParentOrFailure()).filePath(QStringLiteral("fixture-XXXXXX"));
    return QDir(QDir::tempPath()).filePath(QStringLiteral("fixture-XXXXXX"));
}

} // namespace

// The first of these folders that exists (or can be made) outside the system folders the safety
// policy protects: beside the test program, the checkout's ignored build folder, and last a folder
// of this user in /home (for root, whose home is itself a system folder). A build folder under /tmp
// thus still gets trees the policy accepts. The program's folder is read from the kernel, as the
// suites' private home is made before the application object.
std::optional<QString> FixtureHome::acceptedParent()
{
    const QString program = QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
    return PolicyAcceptedFolder::first({
        QFileInfo(program).absolutePath(),
        QDir(QStringLiteral(KORVANE_SOURCE_DIR)).filePath(QStringLiteral("build/test-fixtures")),
        QStringLiteral("/home/.korvane-test-fixtures-") + QString::number(::getuid()),
    });
}

void FixtureHome::removeTree(const QString& path)
{
    // The walk that opens folders must come before the removal, which needs to list and change
    // them. FTW_PHYS keeps it from following links, so nothing a link points to outside the tree
    // has its mode changed; 32 limits the descriptors nftw holds open.
    const QByteArray native = QFile::encodeName(path);
    ::nftw(native.constData(), openUp, 32, FTW_PHYS);
    // By descriptor and by the bytes of each name: QDir reads a name that is not UTF-8 as another
    // one and cannot remove it, nor therefore the folders above it.
    removeTreeAt(AT_FDCWD, native.constData());
}

FixtureHome::FixtureHome(Placement placement) : dir_(templateFor(placement))
{
    check(dir_.isValid(), "temporary folder");
    // The root is resolved once here, so paths built from it agree with canonical paths even where
    // the temporary folder is reached through a link.
    path_ = QDir(dir_.path()).canonicalPath();
}

FixtureHome::~FixtureHome()
{
    // Chains go first because removeTree() begins with a walk by full path, which can fail on
    // paths this long. What remains is then an ordinary tree.
    for (const auto& chain : deepChains_)
        removeTreeAt(AT_FDCWD, chain.c_str());
    removeTree(dir_.path());
}

QString FixtureHome::path() const
{
    return path_;
}

// Creates each missing folder above the path, from the top down. For "/a/b/f" the parent is
// "/a/b", and the loop makes "/a" and then "/a/b", ending when no further slash is found. Results
// of mkdir are ignored because most levels usually exist; a real failure shows when the caller
// creates its entry.
void FixtureHome::ensureParent(const std::string& nativePath)
{
    const auto slash = nativePath.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return;
    const std::string parent = nativePath.substr(0, slash);
    std::string partial;
    size_t pos = 0;
    while (pos != std::string::npos) {
        pos = parent.find('/', pos + 1);
        partial = parent.substr(0, pos);
        if (!partial.empty())
            ::mkdir(partial.c_str(), 0755);
    }
}

// The whole content is built in memory first, so large files are better made with allocatedFile()
// or sparseFile(). The size must not be negative.
FileURL FixtureHome::file(const QString& relative, std::int64_t size, char fill)
{
    return fileWithContents(relative, std::string(size_t(size), fill));
}

FileURL FixtureHome::fileWithContents(const QString& relative, const std::string& contents)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    // An existing file is emptied and keeps its mode; 0644, less the umask, applies only to a new
    // one.
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + target.native());
    if (fd >= 0) {
        writeAll(fd, contents);
        ::close(fd);
    }
    return target;
}

FileURL FixtureHome::fileWithContents(const QString& relative, const std::string& contents, mode_t mode)
{
    // The mode is set afterwards because the one given to open() is reduced by the umask and
    // ignored for an existing file.
    const FileURL target = fileWithContents(relative, contents);
    ::chmod(target.c_str(), mode);
    return target;
}

FileURL FixtureHome::sparseFile(const QString& relative, std::int64_t size)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + target.native());
    if (fd >= 0) {
        // Extending an empty file this way leaves a hole, which reads as zeros without taking up
        // data blocks.
        check(::ftruncate(fd, size) == 0, "truncate " + target.native());
        ::close(fd);
    }
    return target;
}

FileURL FixtureHome::allocatedFile(const QString& relative, std::int64_t size)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + target.native());
    if (fd >= 0) {
        // Reserves the blocks and raises the file's length to match. The size must be above zero,
        // as posix_fallocate() refuses an empty range.
        check(::posix_fallocate(fd, 0, off_t(size)) == 0, "allocate " + target.native());
        ::close(fd);
    }
    return target;
}

FileURL FixtureHome::folder(const QString& relative)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    // A folder that is already there is accepted, so asking for the same one twice works.
    if (::mkdir(target.c_str(), 0755) != 0 && errno != EEXIST)
        check(false, "mkdir " + target.native());
    return target;
}

FileURL FixtureHome::symlink(const QString& relative, const std::string& linkTarget)
{
    const FileURL link = url(relative);
    ensureParent(link.native());
    // The target text is stored as given and need not exist; a relative one is resolved from the
    // link's own folder.
    check(::symlink(linkTarget.c_str(), link.c_str()) == 0, "symlink " + link.native());
    return link;
}

FileURL FixtureHome::hardLink(const QString& relative, const QString& existingRelative)
{
    const FileURL link = url(relative);
    ensureParent(link.native());
    check(::link(url(existingRelative).c_str(), link.c_str()) == 0, "link " + link.native());
    return link;
}

FileURL FixtureHome::fileNamedBytes(const QString& folderRelative, const std::string& nameBytes, std::int64_t size)
{
    const FileURL parent = folder(folderRelative);
    // The raw bytes are appended natively because passing them through a QString could change a
    // name that is not valid UTF-8.
    const FileURL target = parent.appendingNative(nameBytes);
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    check(fd >= 0, "create " + target.native());
    if (fd >= 0) {
        writeAll(fd, std::string(size_t(size), 'x'));
        ::close(fd);
    }
    return target;
}

FileURL FixtureHome::deepFolderChain(const QString& relative, int levels, int nameLength, std::int64_t leafSize)
{
    const FileURL base = folder(relative);
    // Noted before the first level is made, so a chain that fails halfway is removed as well.
    deepChains_.push_back(base.native());
    const std::string name(size_t(nameLength), 'd');
    int fd = ::open(base.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    check(fd >= 0, "open " + base.native());
    std::string path = base.native();
    // Each level is made and opened relative to the one above, whose descriptor is then closed, so
    // depth does not use up descriptors. A failed open leaves fd negative and ends the loop.
    for (int level = 0; level < levels && fd >= 0; ++level) {
        check(::mkdirat(fd, name.c_str(), 0755) == 0, "mkdirat in chain");
        const int next = ::openat(fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        ::close(fd);
        fd = next;
        // The text can outgrow what a system call takes: 20 levels of 255 letters add 20 * 256 =
        // 5120 bytes, above the Linux limit of 4096.
        path += "/" + name;
    }
    if (fd >= 0) {
        const int leaf = ::openat(fd, "leaf", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        check(leaf >= 0, "create chain leaf");
        if (leaf >= 0) {
            writeAll(leaf, std::string(size_t(leafSize), 'x'));
            ::close(leaf);
        }
        ::close(fd);
    }
    return FileURL::fromNative(path);
}

bool FixtureHome::exists(const FileURL& url)
{
    struct stat st {};
    // Any lstat error counts as absent, including the one for a path that is too long, such as the
    // end of a deep chain.
    return ::lstat(url.c_str(), &st) == 0;
}

std::int64_t FixtureHome::allocatedBytes(const FileURL& url)
{
    struct stat st {};
    EXPECT_EQ(::lstat(url.c_str(), &st), 0) << url.native();
    // st_blocks counts units of 512 bytes whatever the file system's block size, so 8 blocks are
    // 4096 bytes.
    return std::int64_t(st.st_blocks) * 512;
}

namespace {

using InodeSet = std::set<std::pair<dev_t, ino_t>>;

// Sums what lies below the folder but not the folder itself, which the caller has already counted.
// The descriptor stays the caller's to close, and seen is shared through the whole recursion.
std::int64_t bytesBelow(int folderFd, dev_t device, InodeSet& seen)
{
    const int listed = ::dup(folderFd);
    DIR* dir = listed >= 0 ? ::fdopendir(listed) : nullptr;
    if (dir == nullptr) {
        if (listed >= 0)
            ::close(listed);
        return 0;
    }
    std::int64_t sum = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        struct stat st {};
        if (name == "." || name == ".." || ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0
            || st.st_dev != device)
            continue;
        // A file with several names counts at its first one only; insert() reports later ones as
        // known. Folders are exempt because their link count commonly exceeds one without their
        // having a second name.
        if (!S_ISDIR(st.st_mode) && st.st_nlink > 1 && !seen.insert({st.st_dev, st.st_ino}).second)
            continue;
        // Added before the folder is opened, so one that cannot be opened still contributes its
        // own blocks.
        sum += std::int64_t(st.st_blocks) * 512;
        if (!S_ISDIR(st.st_mode))
            continue;
        const int child = ::openat(folderFd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (child >= 0) {
            sum += bytesBelow(child, device, seen);
            ::close(child);
        }
    }
    ::closedir(dir);
    return sum;
}

} // namespace

std::int64_t FixtureHome::treeBytes(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return 0;
    std::int64_t sum = std::int64_t(st.st_blocks) * 512;
    if (!S_ISDIR(st.st_mode))
        return sum;
    const int folder = ::open(url.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (folder >= 0) {
        // The set starts empty on each call, so a file linked into two trees counts in both when
        // they are measured separately.
        InodeSet seen;
        sum += bytesBelow(folder, st.st_dev, seen);
        ::close(folder);
    }
    return sum;
}

mode_t FixtureHome::permissionBits(const FileURL& url)
{
    struct stat st {};
    ::lstat(url.c_str(), &st);
    // The mask drops the file type but keeps the setuid, setgid and sticky bits. A missing entry
    // gives 0, since st starts zeroed.
    return st.st_mode & 07777;
}

void FixtureHome::setMode(const QString& relative, mode_t mode)
{
    check(::chmod(url(relative).c_str(), mode) == 0, "chmod " + native(relative));
}

void FixtureHome::setModified(const QString& relative, std::time_t when)
{
    // The first time is for access and the second for modification, both on a whole second.
    const timespec times[2] = {{when, 0}, {when, 0}};
    check(::utimensat(AT_FDCWD, url(relative).c_str(), times, AT_SYMLINK_NOFOLLOW) == 0, "utimensat " + native(relative));
}

void FixtureHome::setModifiedDaysAgo(const QString& relative, double days)
{
    // Fractions of a day work: 1.5 days become 129600 seconds. A negative number gives a time in
    // the future.
    setModified(relative, std::time(nullptr) - std::time_t(days * 86400.0));
}

FileURL FixtureHome::socket(const QString& relative)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // The path must leave room for the terminating zero, which the zeroed address supplies after
    // the copy.
    check(target.native().size() < sizeof address.sun_path, "socket path too long " + target.native());
    std::strncpy(address.sun_path, target.c_str(), sizeof address.sun_path - 1);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    check(fd >= 0, "socket");
    if (fd >= 0) {
        // bind() is what creates the entry, and closing the descriptor does not remove it. The
        // name must be free beforehand.
        check(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0, "bind " + target.native());
        ::close(fd);
    }
    return target;
}

FileURL FixtureHome::fifo(const QString& relative)
{
    const FileURL target = url(relative);
    ensureParent(target.native());
    // mkfifo() does not replace anything, so an entry already at the path fails the test.
    check(::mkfifo(target.c_str(), 0644) == 0, "mkfifo " + target.native());
    return target;
}
