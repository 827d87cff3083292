#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <ctime>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

// A temporary folder tree for one test, removed when the fixture goes away (folders without
// permissions are opened up first). Paths given to the helpers are relative to the root; missing
// parent folders are created. Every helper fails the current test on error.
class FixtureHome {
public:
    // temporaryFolder: under the system temporary folder. besideExecutable: for trees the safety
    // policy must accept (it refuses everything under /tmp and the other system folders): next to
    // the test program when that lies outside them, else in the checkout's build folder or the
    // user's cache folder, wherever the build folder lies. The path never contains a symbolic link.
    enum class Placement { temporaryFolder, besideExecutable };

    explicit FixtureHome(Placement placement = Placement::temporaryFolder);
    ~FixtureHome();
    FixtureHome(const FixtureHome&) = delete;
    FixtureHome& operator=(const FixtureHome&) = delete;

    // The folder besideExecutable trees are made in; none when no candidate lies outside the
    // system folders.
    [[nodiscard]] static std::optional<QString> acceptedParent();
    // Removes a tree a test made, opening up its folders without permissions first, whatever the
    // bytes of its names.
    static void removeTree(const QString& path);

    [[nodiscard]] QString path() const;
    [[nodiscard]] FileURL url() const { return FileURL::fromPath(path()); }
    [[nodiscard]] FileURL url(const QString& relative) const { return url().appending(relative); }
    [[nodiscard]] std::string native(const QString& relative) const { return url(relative).native(); }

    // A regular file of `size` bytes filled with `fill` (written, so it is allocated on disk).
    FileURL file(const QString& relative, std::int64_t size = 0, char fill = 'x');
    // A file with exactly these contents.
    FileURL fileWithContents(const QString& relative, const std::string& contents);
    // The same, then given `mode` whatever the umask (0755 for a program).
    FileURL fileWithContents(const QString& relative, const std::string& contents, mode_t mode);
    // A file whose apparent size is `size` but that allocates almost nothing.
    FileURL sparseFile(const QString& relative, std::int64_t size);
    // A file of `size` bytes allocated on disk without writing them (large files made quickly).
    FileURL allocatedFile(const QString& relative, std::int64_t size);
    FileURL folder(const QString& relative);
    FileURL symlink(const QString& relative, const std::string& target);
    FileURL hardLink(const QString& relative, const QString& existingRelative);
    // A file whose name is given as raw bytes (for names that are not valid UTF-8).
    FileURL fileNamedBytes(const QString& folderRelative, const std::string& nameBytes, std::int64_t size = 1);

    // `levels` nested folders named by `nameLength` copies of 'd' below `relative`, with a file
    // "leaf" of `leafSize` bytes in the deepest, made relative to descriptors so that the full path
    // may be longer than one system call accepts. Returns the deepest folder.
    FileURL deepFolderChain(const QString& relative, int levels, int nameLength, std::int64_t leafSize);

    // Whether anything, even a dangling link, is at the path (a final link not followed).
    [[nodiscard]] static bool exists(const FileURL& url);
    // The bytes the entry allocates on disk (a final link not followed).
    [[nodiscard]] static std::int64_t allocatedBytes(const FileURL& url);
    // What `du -s -B1` counts for the entry, told by a plain recursion: its own blocks and, for a
    // folder (never through a link), those of every entry below it on the same device, folders
    // included, an entry with several names once. A folder it cannot open adds its own blocks.
    [[nodiscard]] static std::int64_t treeBytes(const FileURL& url);
    // The permission bits of the entry (a final link not followed).
    [[nodiscard]] static mode_t permissionBits(const FileURL& url);

    void setMode(const QString& relative, mode_t mode);
    // Sets access and modification times without following a final link.
    void setModified(const QString& relative, std::time_t when);
    void setModifiedDaysAgo(const QString& relative, double days);
    // A Unix-domain socket entry (bound, then closed; the entry stays).
    FileURL socket(const QString& relative);
    FileURL fifo(const QString& relative);

private:
    void ensureParent(const std::string& nativePath);
    QTemporaryDir dir_;
    QString path_;
    std::vector<std::string> deepChains_; // removed by descriptor: their paths are too long
};
