#include "NimbraCore/Platform/Desktop/Shell/PathCommands.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <set>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

// A name a shell would try to run from the folder: a regular file or a link. Whether its execute
// bit is set is not asked (a stat of each of a few thousand names would cost more than the rest of
// the settings' reading): a file there that is no program only makes the lines that begin with its
// name count as typed, the cautious side. Where the folder's listing gives no types, one stat says.
bool isProgramEntry(int folderFd, const char* name, unsigned char type)
{
    if (type == DT_REG || type == DT_LNK)
        return true;
    struct stat st {};
    return type == DT_UNKNOWN && ::fstatat(folderFd, name, &st, 0) == 0 && S_ISREG(st.st_mode);
}

// False when the folder holds more than mostEntries. A folder listed already under another name
// (/bin where it leads to /usr/bin) is not listed again.
bool appendExecutables(const QString& folder, std::set<std::pair<dev_t, ino_t>>& listed, std::vector<std::string>& names)
{
    const OwnedDescriptor descriptor(::open(QFile::encodeName(folder).constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    struct stat st {};
    if (!descriptor || ::fstat(descriptor.get(), &st) != 0 || !listed.insert({st.st_dev, st.st_ino}).second)
        return true;
    std::array<char, 32768> buffer{};
    int entries = 0;
    forEachDirectoryEntry(descriptor.get(), buffer.data(), buffer.size(), [&](std::string_view name, unsigned char type) {
        if (++entries > PathCommands::mostEntries)
            return;
        if (isProgramEntry(descriptor.get(), name.data(), type))
            names.emplace_back(name);
    });
    return entries <= PathCommands::mostEntries;
}

} // namespace

PathCommands::Listing PathCommands::executables(const QStringList& folders)
{
    Listing listing;
    std::set<std::pair<dev_t, ino_t>> listed;
    int read = 0;
    for (const QString& folder : folders) {
        if (++read > mostFolders) {
            listing.incomplete = folder;
            break;
        }
        if (!appendExecutables(folder, listed, listing.names) && !listing.incomplete)
            listing.incomplete = folder;
    }
    std::sort(listing.names.begin(), listing.names.end());
    listing.names.erase(std::unique(listing.names.begin(), listing.names.end()), listing.names.end());
    return listing;
}
