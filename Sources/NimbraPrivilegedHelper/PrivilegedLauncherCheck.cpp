/*
 * Decides whether a path named for a removal is an application's launcher, in two stages. The
 * path's text is first split and compared with the system root and the allowed launcher folders,
 * and only a path that passes is looked up on disk by examine(). The Debian and the snap check
 * differ in the folders and names they accept and share that second stage. Results are verdicts,
 * which refusal() turns into text; the object holds only the system root, so checks do not
 * influence each other.
 */
#include "NimbraPrivilegedHelper/PrivilegedLauncherCheck.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/AdministratorPlaces.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

using Verdict = PrivilegedLauncherCheck::Verdict;

// 65536 bytes, the limit given to the bounded read of a launcher.
constexpr qint64 largestLauncher = 64 * 1024;

// The name must be longer than the suffix, so ".desktop" alone is no entry; the size test also
// keeps the subtraction from wrapping below zero. The comparison is case-sensitive.
bool isDesktopEntryName(const std::string& name)
{
    constexpr std::string_view suffix = ".desktop";
    return name.size() > suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The slash in front makes the folder an absolute path before it is split, so its pieces can be
// compared with those below() returns.
std::vector<std::string> folderPieces(const char* folder)
{
    return SafetyBlocklistRules::pathPieces(FileURL::fromNative(std::string("/") + folder));
}

// Whole pieces are compared, so "applications-old" does not count as lying in "applications". The
// size test has to come first, because std::equal reads as many pieces as the prefix has.
bool beginsWith(const std::vector<std::string>& pieces, const std::vector<std::string>& prefix)
{
    return pieces.size() >= prefix.size() && std::equal(prefix.begin(), prefix.end(), pieces.begin());
}

// The pieces of an absolute path without "." or ".." below the root; none for any other path.
std::optional<std::vector<std::string>> below(const std::vector<std::string>& root, const std::string& path)
{
    const FileURL url = FileURL::fromNative(path);
    const std::vector<std::string> pieces = SafetyBlocklistRules::pathPieces(url);
    // The prefix comparison is purely textual: a ".." after a matching prefix could lead out of
    // the root again, so such paths are refused rather than resolved.
    const bool plain = std::none_of(pieces.begin(), pieces.end(), [](const std::string& p) { return p == "." || p == ".."; });
    // The path must have more pieces than the root, so a result is never empty and callers may use
    // back(). With the root "/srv/r", "/srv/r/usr/share/applications/x.desktop" leaves usr, share,
    // applications, x.desktop.
    if (!url.isAbsolute() || !plain || pieces.size() <= root.size() || !beginsWith(pieces, root))
        return std::nullopt;
    return std::vector<std::string>(pieces.begin() + std::ptrdiff_t(root.size()), pieces.end());
}

} // namespace

// rootPieces_ is computed from the member, since the parameter has been moved from by then. This
// relies on systemRoot_ being declared before rootPieces_.
PrivilegedLauncherCheck::PrivilegedLauncherCheck(FileURL systemRoot)
    : systemRoot_(std::move(systemRoot)), rootPieces_(SafetyBlocklistRules::pathPieces(systemRoot_))
{
}

// The cheap tests of the text come before the disk is touched. systemPath is written only for the
// verdict launcher and keeps its old content otherwise.
Verdict PrivilegedLauncherCheck::debianLauncher(const std::string& launcher, std::string& systemPath) const
{
    const auto relative = below(rootPieces_, launcher);
    if (!relative || !isDesktopEntryName(relative->back()))
        return Verdict::notALauncher;
    // The 1 in the size limit stands for the entry itself: below a folder of three pieces, a path
    // may have four pieces plus deepestLauncherFolders.
    const bool inLauncherFolder = std::any_of(
        AdministratorPlaces::packageLauncherFolders.begin(), AdministratorPlaces::packageLauncherFolders.end(),
        [&](const char* folder) {
            const std::vector<std::string> pieces = folderPieces(folder);
            return beginsWith(*relative, pieces)
                && relative->size() <= pieces.size() + 1 + AdministratorPlaces::deepestLauncherFolders;
        });
    if (!inLauncherFolder)
        return Verdict::notALauncher;
    // An empty snap name switches off the owner test in examine().
    const Verdict verdict = examine(*relative, {});
    if (verdict == Verdict::launcher) {
        // Joining the relative pieces leaves the system root out and gives the path in the form
        // dpkg's file lists use.
        systemPath.clear();
        for (const std::string& piece : *relative)
            systemPath += '/' + piece;
    }
    return verdict;
}

// The size must match exactly, so an entry in a subfolder is refused here, unlike in
// debianLauncher().
Verdict PrivilegedLauncherCheck::snapLauncher(const std::string& snap, const std::string& launcher) const
{
    const auto relative = below(rootPieces_, launcher);
    const std::vector<std::string> folder = folderPieces(AdministratorPlaces::snapDesktopEntries);
    if (!relative || relative->size() != folder.size() + 1 || !beginsWith(*relative, folder)
        || !isDesktopEntryName(relative->back()))
        return Verdict::notALauncher;
    // The underscore belongs to the comparison: for the snap "foo", "foo_app.desktop" passes and
    // "foobar_app.desktop" is another snap's. "foo_bar_app.desktop" passes too, and is told apart
    // only by the owner key examine() reads.
    if (relative->back().rfind(snap + "_", 0) != 0)
        return Verdict::otherSnap;
    return examine(*relative, snap);
}

// The entry, reached from the root without following a link, must be a regular file holding the
// desktop entry of an application (and, for a snap, not name another snap as its own).
Verdict PrivilegedLauncherCheck::examine(const std::vector<std::string>& relative, const std::string& snap) const
{
    std::vector<std::string> pieces = rootPieces_;
    pieces.insert(pieces.end(), relative.begin(), relative.end());
    // The last piece is left out: only the folders are opened, and the entry is then looked up
    // relative to the descriptor of the last one. Renaming a folder above it meanwhile cannot
    // redirect the steps that follow.
    const ValidatedPathWalker::FolderWalk walk = ValidatedPathWalker::openFolders(pieces, pieces.size() - 1);
    // Only ENOENT means that something is absent; other errors, such as a link on the way, make
    // the path unacceptable as a launcher.
    if (walk.error != 0)
        return walk.error == ENOENT ? Verdict::missing : Verdict::notALauncher;
    struct stat st {};
    // AT_SYMLINK_NOFOLLOW describes a link itself and not its target, so the test for a regular
    // file below turns a linked entry away.
    if (::fstatat(walk.descriptor(), pieces.back().c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? Verdict::missing : Verdict::notALauncher;
    if (!S_ISREG(st.st_mode))
        return Verdict::notALauncher;
    const auto text = BoundedFileReader::readAt(walk.descriptor(), pieces.back().c_str(), largestLauncher);
    const auto entry = text ? DesktopEntry::parse(*text) : std::nullopt;
    // A file that could not be read or parsed, or that has no Type key, ends here as well.
    if (!entry || entry->value(QStringLiteral("Type")) != QStringLiteral("Application"))
        return Verdict::notALauncher;
    // An entry without this key is accepted on the strength of its name; a key that names a
    // different snap overrules the name.
    const auto owner = entry->value(QStringLiteral("X-SnapInstanceName"));
    if (!snap.empty() && owner && *owner != QString::fromStdString(snap))
        return Verdict::otherSnap;
    return Verdict::launcher;
}

// The returned texts are literals, so callers own nothing. The switch has no default, which lets a
// compiler point out a verdict added later without a text.
const char* PrivilegedLauncherCheck::refusal(Verdict verdict)
{
    switch (verdict) {
    case Verdict::missing: return "The application's launcher is missing.";
    case Verdict::otherSnap: return "Not this snap's launcher.";
    case Verdict::notALauncher:
    case Verdict::launcher: break;
    }
    return "Not an application launcher.";
}
