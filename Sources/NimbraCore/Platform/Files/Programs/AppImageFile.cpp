/*
 * Recognises AppImages by two separate tests, one on the file's name and one on its first bytes.
 * The name test touches no file; the header test opens the file and answers false when it cannot
 * be opened or read.
 */
#include "NimbraCore/Platform/Files/Programs/AppImageFile.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <array>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::size_t appImageHeaderBytes = 11;

bool isAppImageHeader(const std::array<unsigned char, appImageHeaderBytes>& bytes)
{
    static constexpr unsigned char elf[] = {0x7f, 'E', 'L', 'F'};
    // The mark sits at offsets 8 to 10, inside the ELF identification bytes: the letters AI, then
    // the AppImage type, 1 or 2.
    return std::memcmp(bytes.data(), elf, sizeof elf) == 0 && bytes[8] == 'A' && bytes[9] == 'I'
        && (bytes[10] == 1 || bytes[10] == 2);
}

} // namespace

bool AppImageFile::hasAppImageName(QStringView name)
{
    static constexpr QStringView ending = u".appimage";
    // Something must precede the ending: "Tool.AppImage" passes, a bare ".appimage" does not.
    return name.size() > ending.size() && name.endsWith(ending, Qt::CaseInsensitive);
}

bool AppImageFile::hasAppImageHeader(int folderFd, const char* name)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name);
    if (!fd)
        return false;
    std::array<unsigned char, appImageHeaderBytes> bytes{};
    return PositionedRead::exactly(fd.get(), bytes.data(), bytes.size(), 0) && isAppImageHeader(bytes);
}

bool AppImageFile::hasAppImageHeader(const FileURL& file)
{
    const FileURL folder = file.deletingLastComponent();
    const OwnedDescriptor parent(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return parent && hasAppImageHeader(parent.get(), file.lastComponentNative().c_str());
}
