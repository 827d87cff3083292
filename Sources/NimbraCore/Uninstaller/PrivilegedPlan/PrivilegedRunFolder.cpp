/*
 * Makes a uniquely named private folder, puts a manifest and on request a cancel marker into it,
 * and deletes it all at the end. create makes and opens the folder, then has writeManifest fill
 * the file and record its checksum. From then on the files are reached by name relative to the
 * open folder descriptor, not by full path. wroteManifest_ and cancelled_ tell the destructor
 * which files to unlink.
 */
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedRunFolder.h"

#include "NimbraCore/Platform/Files/Errors/SystemErrorText.h"

#include <QCryptographicHash>
#include <QUuid>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QString failure(const char* action, const FileURL& path, int error)
{
    return QString::fromLatin1(action) + path.path() + QStringLiteral(": ") + SystemErrorText::describe(error);
}

} // namespace

PrivilegedRunFolder::~PrivilegedRunFolder()
{
    // Without a descriptor either no folder was made or create has already removed it.
    if (!folderFD_)
        return;
    if (wroteManifest_)
        (void)::unlinkat(folderFD_.get(), manifestName, 0);
    if (cancelled_)
        (void)::unlinkat(folderFD_.get(), cancelName, 0);
    // rmdir removes only an empty folder, so the files go first; with anything else inside, the
    // folder stays.
    folderFD_.reset();
    (void)::rmdir(folder_.c_str());
}

std::optional<QString> PrivilegedRunFolder::create(const FileURL& parent, const std::string& manifestText)
{
    // The UUID is upper-cased because isFolderName accepts only A to F.
    const std::string name = std::string(namePrefix) + QUuid::createUuid().toString(QUuid::WithoutBraces).toUpper().toStdString();
    const FileURL folder = parent.appendingNative(name);
    if (::mkdir(folder.c_str(), 0700) != 0)
        return failure("Cannot create ", folder, errno);
    folder_ = folder;
    folderFD_.reset(::open(folder.c_str(), noFollowFolderFlags));
    // The mode is set on the folder just made, whatever the umask left of it.
    if (!folderFD_ || ::fchmod(folderFD_.get(), 0700) != 0) {
        // Saved first, as closing and rmdir may overwrite errno.
        const int error = errno;
        folderFD_.reset();
        (void)::rmdir(folder.c_str());
        return failure("Cannot create ", folder, error);
    }
    manifest_ = folder.appendingNative(manifestName);
    return writeManifest(manifestText);
}

std::optional<QString> PrivilegedRunFolder::writeManifest(const std::string& text)
{
    OwnedDescriptor file(::openat(folderFD_.get(), manifestName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (!file)
        return failure("Cannot write ", manifest_, errno);
    // Set before the remaining steps, so that the destructor also deletes a manifest whose writing
    // failed halfway.
    wroteManifest_ = true;
    if (::fchmod(file.get(), 0600) != 0)
        return failure("Cannot write ", manifest_, errno);
    std::size_t written = 0;
    // write may take only part of the text or be interrupted by a signal; a count of 0 is reported
    // as EIO, as retrying could loop forever.
    while (written < text.size()) {
        const ssize_t count = ::write(file.get(), text.data() + written, text.size() - written);
        if (count < 0 && errno == EINTR)
            continue;
        if (count <= 0)
            return failure("Cannot write ", manifest_, count < 0 ? errno : EIO);
        written += size_t(count);
    }
    // Closed by hand because close can report a late write error; release keeps the destructor
    // from closing it again.
    if (::close(file.release()) != 0)
        return failure("Cannot write ", manifest_, errno);
    sha256_ = sha256Hex(text);
    return std::nullopt;
}

void PrivilegedRunFolder::requestCancel()
{
    // The descriptor is tested first, so a call before create does not use up the flag; exchange
    // lets one caller through.
    if (!folderFD_ || cancelled_.exchange(true))
        return;
    const OwnedDescriptor file(::openat(folderFD_.get(), cancelName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    (void)file;
}

bool PrivilegedRunFolder::isFolderName(std::string_view name)
{
    // 36 is 32 hexadecimal digits plus the dashes at positions 8, 13, 18 and 23.
    if (name.size() != namePrefix.size() + 36 || name.substr(0, namePrefix.size()) != namePrefix)
        return false;
    const std::string_view uuid = name.substr(namePrefix.size());
    for (std::size_t i = 0; i < uuid.size(); ++i) {
        const char c = uuid[i];
        const bool dash = i == 8 || i == 13 || i == 18 || i == 23;
        if (dash ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F')))
            return false;
    }
    return true;
}

std::string PrivilegedRunFolder::sha256Hex(std::string_view bytes)
{
    const QByteArray digest = QCryptographicHash::hash(QByteArrayView(bytes.data(), qsizetype(bytes.size())),
                                                       QCryptographicHash::Sha256);
    return digest.toHex().toStdString();
}
