/*
 * Moves an item into a Trash folder by renaming it from its open parent folder, after making sure
 * that it neither is nor holds a mount point. The home Trash is tried first when it is on the
 * item's device, then a per-user Trash at the top of the item's own volume. In either one a
 * .trashinfo file is created exclusively to reserve a name, the item is renamed to that name, and
 * the .trashinfo file is taken away again if the rename fails. Errors while preparing a Trash
 * travel as SetupError, which becomes a public Failure in moveEntry.
 */
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Mounts/MountBoundary.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <QByteArray>
#include <QDir>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// trashEntryName subtracts the length of this suffix as a literal 10, so the two must change
// together.
constexpr const char* infoSuffix = ".trashinfo";
constexpr int maximumNameAttempts = 10000;

// Carries the errno of a failed Trash preparation. It is thrown only beneath the try blocks of
// moveEntry, which go on to the next Trash or turn it into a Failure; code that prepares a Trash
// elsewhere has to catch it too.
struct SetupError {
    int code;
};

// The folder `name` inside `parent`, created with mode 0700 when missing; never through a link.
OwnedDescriptor openOrCreateFolder(int parent, const std::string& name)
{
    OwnedDescriptor folder(::openat(parent, name.c_str(), noFollowFolderFlags));
    if (!folder && errno == ENOENT) {
        // EEXIST is accepted because another process may create the folder between the failed open
        // and this call; the second open then decides whether what is there can be used.
        if (::mkdirat(parent, name.c_str(), 0700) != 0 && errno != EEXIST)
            throw SetupError{errno};
        folder.reset(::openat(parent, name.c_str(), noFollowFolderFlags));
    }
    if (!folder)
        throw SetupError{errno};
    return folder;
}

// Creates the levels from the root downwards, for "/home/u/.local" first "/home", then "/home/u",
// then the whole path. EEXIST is the normal answer for levels already there. It is also the answer
// for a plain file, which shows up only when the next level or the final open fails.
void makeFolders(const FileURL& url)
{
    std::string partial;
    for (const std::string& component : SafetyBlocklistRules::pathPieces(url)) {
        partial += '/';
        partial += component;
        if (::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST)
            throw SetupError{errno};
    }
}

dev_t deviceOf(int fd)
{
    struct stat st {};
    if (::fstat(fd, &st) != 0)
        throw SetupError{errno};
    return st.st_dev;
}

// Cuts a name to at most `limit` bytes without splitting a UTF-8 sequence.
std::string utf8Prefix(const std::string& text, size_t limit)
{
    if (text.size() <= limit)
        return text;
    // text[limit] is the first byte to be dropped. While it is a continuation byte (binary
    // 10xxxxxx) the cut would fall inside a character, so it moves back. With the bytes 61 C3 A9
    // and limit 2, text[2] is A9, the limit becomes 1, and only 61 is kept.
    while (limit > 0 && (static_cast<unsigned char>(text[limit]) & 0xC0) == 0x80)
        --limit;
    return text.substr(0, limit);
}

// The name in the Trash: the item's own name first, then "stem.2.ext", "stem.3.ext", ...; short
// enough that the name of its .trashinfo entry stays within NAME_MAX.
std::string trashEntryName(const std::string& name, int attempt)
{
    constexpr size_t limit = NAME_MAX - 10; // 10 == strlen(".trashinfo")
    std::string stem = name;
    std::string extension;
    const size_t dot = name.rfind('.');
    // A leading dot does not start an extension, so ".bashrc" gives ".bashrc.2" on the second
    // attempt while "photo.jpg" gives "photo.2.jpg". A last part longer than 32 bytes, dot
    // included, counts as part of the stem and may be shortened.
    if (dot != std::string::npos && dot > 0 && name.size() - dot <= 32) {
        stem = name.substr(0, dot);
        extension = name.substr(dot);
    }
    const std::string suffix = attempt > 1 ? "." + std::to_string(attempt) : std::string();
    // Only the stem is cut; number and extension stay whole. The subtraction cannot wrap around:
    // with a NAME_MAX of 255 the limit is 245, the longest number ".10000" takes 6 bytes and the
    // extension at most 32, which leaves 207 for the stem.
    return utf8Prefix(stem, limit - suffix.size() - extension.size()) + suffix + extension;
}

// Continues after short writes and interrupted calls. A write that returns 0 counts as failure
// without setting errno, which is why moveInto clears errno beforehand.
bool writeAll(int fd, const std::string& bytes)
{
    size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += size_t(n);
    }
    return true;
}

// renameat that never replaces an entry of the Trash. File systems without the no-replace flag
// get a check first; the exclusive .trashinfo entry already reserves the name among Trash writers.
int renameWithoutReplacing(int fromDir, const std::string& from, int toDir, const std::string& to)
{
    if (::renameat2(fromDir, from.c_str(), toDir, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    // Only EINVAL leads to the fallback; other errors, such as EEXIST and EXDEV, go straight back
    // to moveInto, which chooses its next step by them.
    if (errno != EINVAL)
        return errno;
    struct stat st {};
    if (::fstatat(toDir, to.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(fromDir, from.c_str(), toDir, to.c_str()) == 0 ? 0 : errno;
}

} // namespace

// An opened Trash, ready to receive an item. It owns the two descriptors through which names are
// reserved and entries arrive, so the Trash folder itself need not stay open.
struct FreedesktopTrash::Destination {
    OwnedDescriptor files;
    OwnedDescriptor info;
    // Taken from the "files" folder, since that is where the rename ends and a rename works only
    // within one file system.
    dev_t device = 0;
    // Used only to tell the caller where the item went; the move itself goes through the
    // descriptors.
    FileURL filesURL;
    // The mount point for a Trash on another volume; paths are recorded relative to it.
    std::optional<std::string> topDirectory;

    [[nodiscard]] std::optional<FileURL> volume() const
    {
        return topDirectory ? std::optional(FileURL::fromNative(*topDirectory)) : std::nullopt;
    }

    // The "files" and "info" folders of the open Trash folder `trash` (at `trashURL`), made when
    // missing.
    static Destination inside(int trash, const FileURL& trashURL)
    {
        Destination destination;
        destination.files = openOrCreateFolder(trash, "files");
        destination.info = openOrCreateFolder(trash, "info");
        destination.device = deviceOf(destination.files.get());
        destination.filesURL = trashURL.appendingNative("files");
        return destination;
    }
};

FreedesktopTrash::Failure::Failure(FileURL url, int code, Reason reason, std::optional<FileURL> volume)
    : url_(std::move(url)), code_(code), reason_(reason), volume_(std::move(volume))
{
    // Built in the body because errorDescription reads the members initialized above; what() can
    // then return a stored string without allocating.
    what_ = errorDescription().toStdString();
}

QString FreedesktopTrash::Failure::errorDescription() const
{
    if (reason_ == Reason::holdsMount)
        return QString::fromLatin1(FdTreeRemover::keptMountText) + (volume_ ? volume_->path() : url_.path());
    if (reason_ == Reason::unseenMounts)
        return QString::fromLatin1(FdTreeRemover::unseenMountsText);
    if (reason_ == Reason::noUsableTrash) {
        const QString suggestion = QStringLiteral(" Nothing was moved; choose permanent deletion to remove it.");
        if (!volume_)
            return QStringLiteral("No Trash can be used for this item.") + suggestion;
        return QStringLiteral("The volume at ") + volume_->path() + QStringLiteral(" has no Trash you can use.") +
               suggestion;
    }
    return QStringLiteral("Cannot move ") + url_.path() + QStringLiteral(" to the Trash: ")
        + SystemErrorText::describe(code_);
}

FreedesktopTrash::Locations FreedesktopTrash::live()
{
    return live(FileURL::fromPath(QDir::homePath()));
}

FreedesktopTrash::Locations FreedesktopTrash::live(const FileURL& home)
{
    Locations locations;
    locations.homeTrash = BasePlaceRule::livePlaces(home).trashFolder();
    locations.topDirectoryOf = [](const FileURL& path) -> std::optional<FileURL> {
        // The mount table is read anew at each call, so a volume mounted after these Locations
        // were made is found as well.
        const auto mountPoint = mountPointContaining(path.native(), MountBoundary::liveMountPoints());
        if (!mountPoint)
            return std::nullopt;
        return FileURL::fromNative(*mountPoint);
    };
    locations.mountPoints = &MountBoundary::liveMountPoints;
    locations.uid = ::getuid();
    locations.now = [] { return QDateTime::currentDateTime(); };
    return locations;
}

FreedesktopTrash::FreedesktopTrash(Locations locations) : locations_(std::move(locations)) {}

void FreedesktopTrash::operator()(const FileURL& url) const
{
    const auto components = SafetyBlocklistRules::pathPieces(url);
    const bool dotted = std::any_of(components.begin(), components.end(),
                                    [](const std::string& c) { return c == "." || c == ".."; });
    // The check for an empty list also protects the size() - 1 below, which would wrap around for
    // a path without parts.
    if (!url.isAbsolute() || components.empty() || dotted)
        throw Failure(url, EINVAL);
    // Opens the folders above the item but not the item, so an item that is itself a link is moved
    // as a link. `parents` owns the descriptor and has to outlive the call to moveEntry.
    const auto parents = ValidatedPathWalker::openFolders(components, components.size() - 1);
    if (parents.error != 0)
        throw Failure(url, parents.error);
    moveEntry(parents.folder.get(), components.back(), url);
}

// The order matters: the item is examined and checked for mounts before any Trash folder is
// created, so a refused item leaves no new folders behind. A Failure thrown by moveInto ends the
// move at once; only a SetupError or an empty result from the home Trash leads on to the volume's
// Trash.
FileURL FreedesktopTrash::moveEntry(int parentFD, const std::string& name, const FileURL& url) const
{
    struct stat item {};
    if (::fstatat(parentFD, name.c_str(), &item, AT_SYMLINK_NOFOLLOW) != 0)
        throw Failure(url, errno);
    refuseHeldMount(parentFD, name, url);
    int setupError = 0;
    try {
        const Destination home = homeDestination();
        // Equal device numbers are necessary but not sufficient: between two mounts of the same
        // file system a rename still fails with EXDEV. moveInto then returns nothing and the
        // volume's Trash is tried.
        if (home.device == item.st_dev) {
            if (auto moved = moveInto(home, parentFD, name, url))
                return *moved;
        }
    } catch (const SetupError& error) {
        // Kept rather than thrown, because the volume's Trash may still take the item.
        setupError = error.code;
    }
    const auto top = locations_.topDirectoryOf ? locations_.topDirectoryOf(url) : std::nullopt;
    try {
        const Destination volume = volumeDestination(top);
        if (auto moved = moveInto(volume, parentFD, name, url))
            return *moved;
        // Caught just below, so a volume Trash that cannot be reached by rename is reported like
        // one that cannot be set up.
        throw SetupError{EXDEV};
    } catch (const SetupError& error) {
        // When both places failed, the code from the home Trash wins; `top` lets the message name
        // the volume.
        throw Failure(url, setupError != 0 ? setupError : error.code, Failure::Reason::noUsableTrash, top);
    }
}

FreedesktopTrash::Destination FreedesktopTrash::homeDestination() const
{
    makeFolders(locations_.homeTrash);
    // Opened without O_NOFOLLOW, so a home Trash that is a link is used at its target, unlike the
    // folders made by openOrCreateFolder.
    const OwnedDescriptor trash(::open(locations_.homeTrash.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!trash)
        throw SetupError{errno};
    return Destination::inside(trash.get(), locations_.homeTrash);
}

FreedesktopTrash::Destination FreedesktopTrash::volumeDestination(const std::optional<FileURL>& top) const
{
    if (!top)
        throw SetupError{EXDEV};
    const auto topComponents = SafetyBlocklistRules::pathPieces(*top);
    const auto topFolder = ValidatedPathWalker::openFolders(topComponents, topComponents.size());
    if (topFolder.error != 0)
        throw SetupError{topFolder.error};
    const std::string trashName = ".Trash-" + std::to_string(locations_.uid);
    const OwnedDescriptor trash = openOrCreateFolder(topFolder.folder.get(), trashName);
    struct stat st {};
    // Asks the open descriptor rather than the name, so the owner checked is that of the very
    // folder used below.
    if (::fstat(trash.get(), &st) != 0)
        throw SetupError{errno};
    // Someone else's folder of that name on a shared volume is not our Trash.
    if (st.st_uid != locations_.uid)
        throw SetupError{EPERM};
    Destination destination = Destination::inside(trash.get(), top->appendingNative(trashName));
    destination.topDirectory = top->native();
    return destination;
}

// Returns the new location, or nothing when the rename would cross file systems, so that the
// caller can try another Trash; every other failure is thrown.
std::optional<FileURL> FreedesktopTrash::moveInto(const Destination& destination, int parentFD,
                                                  const std::string& name, const FileURL& url) const
{
    std::string recorded = url.native();
    if (destination.topDirectory) {
        const std::string& top = *destination.topDirectory;
        // Drops the top directory and the slash after it: "/media/usb/docs/a.txt" under
        // "/media/usb" becomes "docs/a.txt". For "/" the slash is the top directory itself, so one
        // byte goes. The path must lie below the top directory.
        recorded = recorded.substr(top == "/" ? 1 : top.size() + 1);
    }
    const std::string info = trashInfo(recorded, locations_.now ? locations_.now() : QDateTime::currentDateTime());
    for (int attempt = 1; attempt <= maximumNameAttempts; ++attempt) {
        const std::string entry = trashEntryName(name, attempt);
        const std::string infoName = entry + infoSuffix;
        OwnedDescriptor infoFile(::openat(destination.info.get(), infoName.c_str(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
        // The name is reserved by an earlier or concurrent deletion; the next attempt tries the
        // next number.
        if (!infoFile && errno == EEXIST)
            continue;
        // A Trash this user may not write to is no Trash for the item at all.
        if (!infoFile && (errno == EACCES || errno == EPERM || errno == EROFS))
            throw Failure(url, errno, Failure::Reason::noUsableTrash, destination.volume());
        if (!infoFile)
            throw Failure(url, errno);
        // Cleared so that a failure which sets no errno is reported as EIO below and not as some
        // older error.
        errno = 0;
        // The close is checked because some file systems report a failed write only then.
        // release() gives up ownership first, so the descriptor is not closed twice; if writeAll
        // fails, it is still owned and closed at the end of this round.
        const bool written = writeAll(infoFile.get(), info) && ::close(infoFile.release()) == 0;
        const int error = written ? renameWithoutReplacing(parentFD, name, destination.files.get(), entry)
                                  : (errno != 0 ? errno : EIO);
        if (error == 0)
            return destination.filesURL.appendingNative(entry);
        ::unlinkat(destination.info.get(), infoName.c_str(), 0);
        // "files" can hold an entry that has no .trashinfo beside it, so a reserved name may still
        // be taken there. The reservation was just withdrawn, and the next number is tried.
        if (error == EEXIST || error == ENOTEMPTY)
            continue;
        if (error == EXDEV)
            return std::nullopt;
        throw Failure(url, error);
    }
    throw Failure(url, EEXIST);
}

// A folder renamed into the Trash would carry the mounts inside it along, and a mount point itself
// cannot be renamed; the path the entry has now is told from its folder's descriptor, so a folder
// moved since it was validated is judged where it is.
void FreedesktopTrash::refuseHeldMount(int parentFD, const std::string& name, const FileURL& url) const
{
    if (!locations_.mountPoints)
        return;
    const std::vector<std::string> points = locations_.mountPoints();
    const auto folder = MountBoundary::pathOf(parentFD, locations_.procRoot);
    // The root folder becomes an empty string so that "data" in "/" gives "/data" and not
    // "//data". When the folder's path cannot be told, the caller's path is used instead.
    const std::string path = folder ? (*folder == "/" ? std::string() : *folder) + "/" + name : url.native();
    // Every system mounts "/": no mount point at all means the table could not be read.
    if (points.empty())
        return refuseMountInTree(parentFD, name, url, path);
    if (const auto mount = MountBoundary::mountAtOrBelow(path, points))
        throw Failure(url, EBUSY, Failure::Reason::holdsMount, FileURL::fromNative(*mount));
}

// Without a mount table the kernel still tells, entry by entry, where a mount begins; where it
// cannot tell, nothing is moved.
void FreedesktopTrash::refuseMountInTree(int parentFD, const std::string& name, const FileURL& url,
                                         const std::string& path) const
{
    // The three answers handled first leave only the case of a mount found. Its path is relative
    // to the item and empty when the item itself is the mount point: "a/mnt" under "/home/u/work"
    // is reported as "/home/u/work/a/mnt".
    const MountBoundary::TreeMounts found = MountBoundary::mountsInTree(parentFD, name);
    if (found.answer == MountBoundary::TreeMounts::Answer::none)
        return;
    if (found.answer == MountBoundary::TreeMounts::Answer::unseen)
        throw Failure(url, ENOTSUP, Failure::Reason::unseenMounts);
    if (found.answer == MountBoundary::TreeMounts::Answer::untold)
        throw Failure(url, ENOTSUP);
    const std::string mount = found.path.empty() ? path : path + "/" + found.path;
    throw Failure(url, EBUSY, Failure::Reason::holdsMount, FileURL::fromNative(mount));
}

std::optional<std::string> FreedesktopTrash::mountPointContaining(const std::string& path, const std::string& mountinfo)
{
    return mountPointContaining(path, MountBoundary::mountPoints(mountinfo));
}

std::optional<std::string> FreedesktopTrash::mountPointContaining(const std::string& path,
                                                                  const std::vector<std::string>& mountPoints)
{
    std::optional<std::string> best;
    for (const std::string& mountPoint : mountPoints) {
        // The byte after the prefix has to be a slash, otherwise "/media/usb" would seem to
        // contain "/media/usb2/x".
        const bool contains = mountPoint == "/" || path == mountPoint
            || (path.size() > mountPoint.size() && path.compare(0, mountPoint.size(), mountPoint) == 0
                && path[mountPoint.size()] == '/');
        // The longest match is the innermost mount: for "/media/usb/a" the point "/media/usb"
        // beats "/media" and "/", in whatever order they are listed. With no match the result is
        // empty.
        if (contains && (!best || mountPoint.size() > best->size()))
            best = mountPoint;
    }
    return best;
}

std::string FreedesktopTrash::trashInfo(const std::string& recordedPath, const QDateTime& deletedAt)
{
    // Slashes stay readable while spaces and line breaks are encoded: "docs/my file.txt" becomes
    // "docs/my%20file.txt", and a line break in a name cannot begin a new line of the entry.
    const QByteArray encoded = QByteArray::fromStdString(recordedPath).toPercentEncoding("/");
    const QByteArray date = deletedAt.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")).toLatin1();
    return "[Trash Info]\nPath=" + encoded.toStdString() + "\nDeletionDate=" + date.toStdString() + "\n";
}
