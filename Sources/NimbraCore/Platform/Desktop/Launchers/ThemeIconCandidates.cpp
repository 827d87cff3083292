#include "NimbraCore/Platform/Desktop/Launchers/ThemeIconCandidates.h"

#include "NimbraCore/Platform/Files/Folders/DirectoryEntries.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QFile>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <string>
#include <vector>

namespace {

// Themes keep their icons two levels below the theme folder ("48x48/apps", "apps/48"), so only the
// two levels above the icons are listed: a folder of icons, which may hold thousands, never is.
constexpr int deepestThemeLevel = 2;
// The folders of every theme the user installed, with room to spare; more is no icon theme.
constexpr int folderBudget = 20000;

// Absent (a dangling or looping link too: the lookup then finds nothing) or a regular file.
bool regularOrAbsent(int folder, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folder, name.c_str(), &st, 0) != 0 || S_ISREG(st.st_mode);
}

bool allRegularOrAbsent(int folder, const std::vector<std::string>& names)
{
    for (const std::string& name : names) {
        if (!regularOrAbsent(folder, name))
            return false;
    }
    return true;
}

// The folder's subfolders (links to folders too, as a lookup follows them).
std::vector<std::string> iconSubfolders(int folder)
{
    std::vector<std::string> names;
    std::array<char, 16384> buffer{};
    const auto visit = [&](std::string_view name, unsigned char type) {
        struct stat st {};
        const bool mayBeFolder = type == DT_LNK || type == DT_UNKNOWN;
        if (type == DT_DIR || (mayBeFolder && ::fstatat(folder, name.data(), &st, 0) == 0 && S_ISDIR(st.st_mode)))
            names.emplace_back(name);
    };
    static_cast<void>(forEachDirectoryEntry(folder, buffer.data(), buffer.size(), visit));
    return names;
}

// Opens a folder only: a FIFO or device node is refused before it is opened.
OwnedDescriptor openIconFolder(int parent, const char* name)
{
    return OwnedDescriptor(::openat(parent, name, O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC));
}

class LookupCheck {
public:
    explicit LookupCheck(std::vector<std::string> iconFiles) : iconFiles_(std::move(iconFiles)) {}

    bool themeRoot(const std::string& root)
    {
        const OwnedDescriptor fd = openIconFolder(AT_FDCWD, root.c_str());
        if (!fd)
            return true; // nothing there for a lookup either
        for (const std::string& theme : iconSubfolders(fd.get())) {
            const OwnedDescriptor themeFd = openIconFolder(fd.get(), theme.c_str());
            if (themeFd && !themeFolder(themeFd.get()))
                return false;
        }
        return true;
    }

    bool fallbackFolder(const std::string& folder, const std::vector<std::string>& files) const
    {
        const OwnedDescriptor fd = openIconFolder(AT_FDCWD, folder.c_str());
        return !fd || allRegularOrAbsent(fd.get(), files);
    }

private:
    bool themeFolder(int fd)
    {
        return regularOrAbsent(fd, "index.theme") && regularOrAbsent(fd, "icon-theme.cache")
            && iconFolder(fd, deepestThemeLevel);
    }

    bool iconFolder(int fd, int levelsBelow)
    {
        if (!allRegularOrAbsent(fd, iconFiles_))
            return false;
        if (levelsBelow == 0)
            return true;
        for (const std::string& name : iconSubfolders(fd)) {
            if (--foldersLeft_ < 0)
                return false;
            const OwnedDescriptor inner = openIconFolder(fd, name.c_str());
            if (inner && !iconFolder(inner.get(), levelsBelow - 1))
                return false;
        }
        return true;
    }

    const std::vector<std::string> iconFiles_;
    int foldersLeft_ = folderBudget;
};

// The name and each shorter name a lookup falls back to at a dash, each with the given extensions.
std::vector<std::string> candidateFiles(const std::string& iconName, std::initializer_list<const char*> extensions)
{
    std::vector<std::string> files;
    std::string name = iconName;
    for (;;) {
        for (const char* extension : extensions)
            files.push_back(name + extension);
        const std::size_t dash = name.rfind('-');
        if (dash == std::string::npos)
            return files;
        name.resize(dash);
    }
}

bool isOnDisk(const QString& path)
{
    return path.startsWith(QLatin1Char('/'));
}

} // namespace

namespace ThemeIconCandidates {

bool isUserChangeable(const FileURL& folder)
{
    for (FileURL place = folder; !place.isEmpty(); place = place.deletingLastComponent()) {
        if (::faccessat(AT_FDCWD, place.c_str(), W_OK, AT_EACCESS) == 0)
            return true;
        if (place.native() == "/")
            break;
    }
    return false;
}

bool onlyRegularFiles(const QString& iconName, const QStringList& themeRoots, const QStringList& fallbackFolders)
{
    if (iconName.isEmpty())
        return true;
    if (iconName.contains(QLatin1Char('/')))
        return false;
    const std::string name = QFile::encodeName(iconName).toStdString();
    LookupCheck check(candidateFiles(name, {".png", ".svg"}));
    for (const QString& root : themeRoots) {
        const FileURL url = FileURL::fromPath(root);
        if (isOnDisk(root) && isUserChangeable(url) && !check.themeRoot(url.native()))
            return false;
    }
    const std::vector<std::string> fallbackFiles = candidateFiles(name, {".png", ".svg", ".xpm"});
    for (const QString& folder : fallbackFolders) {
        const FileURL url = FileURL::fromPath(folder);
        if (isOnDisk(folder) && isUserChangeable(url) && !check.fallbackFolder(url.native(), fallbackFiles))
            return false;
    }
    return true;
}

} // namespace ThemeIconCandidates
