/*
 * Collects the names of the executables in a list of folders, sorted and each told once. Both the
 * folders and the entries read of each are bounded, and a folder that passes a bound is named in
 * the listing, which keeps what was found until then.
 */
#include "NimbraCore/Platform/Desktop/PathCommands.h"

#include "NimbraCore/Platform/Files/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/OwnedDescriptor.h"

#include <QFile>

#include <algorithm>
#include <array>

#include <fcntl.h>
#include <sys/stat.h>

namespace {

bool isExecutableEntry(int folderFd, const char* name)
{
    struct stat st {};
    // Flags of 0 follow links, so a link to a program counts and a dangling one does not; any one
    // execute bit is enough.
    return ::fstatat(folderFd, name, &st, 0) == 0 && S_ISREG(st.st_mode) && (st.st_mode & 0111) != 0;
}

// False when the folder holds more than mostEntries.
bool appendExecutables(const QString& folder, std::vector<std::string>& names)
{
    const OwnedDescriptor descriptor(::open(QFile::encodeName(folder).constData(),
                                            O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    // A folder that cannot be opened adds no names and does not make the listing incomplete.
    if (!descriptor)
        return true;
    std::array<char, 32768> buffer{};
    int listed = 0;
    forEachDirectoryEntry(descriptor.get(), buffer.data(), buffer.size(), [&](std::string_view name, unsigned char type) {
        if (++listed > PathCommands::mostEntries)
            return;
        if ((type == DT_REG || type == DT_LNK || type == DT_UNKNOWN) && isExecutableEntry(descriptor.get(), name.data()))
            names.emplace_back(name);
    });
    return listed <= PathCommands::mostEntries;
}

} // namespace

PathCommands::Listing PathCommands::executables(const QStringList& folders)
{
    Listing listing;
    int read = 0;
    for (const QString& folder : folders) {
        if (++read > mostFolders) {
            listing.incomplete = folder;
            break;
        }
        // The folder is read before incomplete is tested, as the other order would skip every
        // folder after the first overfull one.
        if (!appendExecutables(folder, listing.names) && !listing.incomplete)
            listing.incomplete = folder;
    }
    std::sort(listing.names.begin(), listing.names.end());
    // unique drops only neighbouring duplicates, so the sort must come first.
    listing.names.erase(std::unique(listing.names.begin(), listing.names.end()), listing.names.end());
    return listing;
}
