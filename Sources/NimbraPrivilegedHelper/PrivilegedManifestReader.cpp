/*
 * Reads a run's manifest and returns either its bytes or a refusal text. The checks go from
 * outside in: the path's text, the folders on the way, the run folder, the file, and last the hash
 * of the bytes read. Folder and file are examined through their open descriptors, so what was
 * checked is also what is read, even if names are changed meanwhile.
 */
#include "NimbraPrivilegedHelper/PrivilegedManifestReader.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedRunFolder.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace PrivilegedManifestReader {

namespace {

using ReadResult = std::variant<std::string, QString>;

// Wrong owner, mode, type or link count share this one text, so the answer does not tell which
// test failed.
QString notPrivate()
{
    return QStringLiteral("The manifest is not private to the user who asked for approval.");
}

QString unreadable(int error)
{
    return QStringLiteral("Cannot read the manifest: ") + SystemErrorText::describe(error);
}

// The test for two pieces must come before the last-but-one is indexed. Only the shape of the path
// is judged here; nothing is opened.
bool isPlainPath(const std::vector<std::string>& pieces)
{
    for (const std::string& piece : pieces) {
        if (piece == "." || piece == "..")
            return false;
    }
    return pieces.size() >= 2 && pieces.back() == PrivilegedRunFolder::manifestName
        && PrivilegedRunFolder::isFolderName(pieces[pieces.size() - 2]);
}

// The mask 07777 includes the set-user-ID, set-group-ID and sticky bits, so the mode must match
// exactly: 01700 is refused where 0700 is asked for.
bool isPrivate(const struct stat& st, std::uint32_t userID, mode_t mode)
{
    return st.st_uid == userID && (st.st_mode & 07777) == mode;
}

ReadResult readManifestFile(int file)
{
    std::string text;
    char buffer[65536];
    // A text of exactly the maximum size still passes the condition, and the next read returns 0
    // and accepts it. One byte more ends the loop in the refusal, and memory stays within the
    // maximum plus one buffer.
    while (text.size() <= PrivilegedUninstallManifest::maximumSize) {
        const ssize_t count = ::read(file, buffer, sizeof buffer);
        // A signal interrupted the read before it delivered anything, so it is repeated.
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return unreadable(errno);
        if (count == 0)
            return text;
        text.append(buffer, size_t(count));
    }
    return QStringLiteral("The manifest is too large.");
}

} // namespace

ReadResult read(const FileURL& manifest, std::uint32_t userID, const std::string& sha256)
{
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(manifest);
    if (!manifest.isAbsolute() || !isPlainPath(pieces))
        return QStringLiteral("The manifest is not in a run folder of its own.");
    ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size() - 1);
    // ELOOP and ENOTDIR mean that a link or something other than a folder stands on the way, which
    // is answered as a lack of privacy and not as a read error.
    if (walk.error != 0)
        return walk.error == ELOOP || walk.error == ENOTDIR ? notPrivate() : unreadable(walk.error);
    struct stat st {};
    if (::fstat(walk.folder.get(), &st) != 0 || !S_ISDIR(st.st_mode) || !isPrivate(st, userID, 0700))
        return notPrivate();
    // The user owns the folder: only a regular file is opened, never a FIFO or a device named so.
    const OwnedDescriptor file = RegularFile::openAt(walk.folder.get(), PrivilegedRunFolder::manifestName);
    // errno must be looked at before another call can change it.
    if (!file)
        return errno == ELOOP || errno == EINVAL ? notPrivate() : unreadable(errno);
    // A second hard link would give the file another name outside the private folder, so exactly
    // one is required.
    if (::fstat(file.get(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1 || !isPrivate(st, userID, 0600))
        return notPrivate();
    ReadResult text = readManifestFile(file.get());
    // The hash is taken of the very bytes that are returned, so a later change to the file has no
    // effect. A read error skips the comparison and is returned as it is.
    if (std::holds_alternative<std::string>(text) && PrivilegedRunFolder::sha256Hex(std::get<std::string>(text)) != sha256)
        return QStringLiteral("The manifest changed after it was written.");
    return text;
}

} // namespace PrivilegedManifestReader
