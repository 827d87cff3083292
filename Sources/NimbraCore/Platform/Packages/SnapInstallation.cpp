/*
 * Answers questions about installed snaps by reading links, folders and snap.yaml files, with no
 * state beyond two folder paths. Version, origin and descriptions start at the snap's "current"
 * link, whose target names the revision folder; images are found by file name alone. A snap.yaml
 * is scanned line by line for a few keys rather than parsed as YAML. The descriptions describeAll
 * gathers feed unneededAfterRemoving, which compares two walks over what the snaps need. A name
 * must pass isValidName before it becomes part of a path.
 */
#include "NimbraCore/Platform/Packages/SnapInstallation.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <array>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr qint64 snapYamlSizeLimit = qint64(1) << 20;

// Accepts a single path component only, so that a link target such as "../other" cannot lead a
// later path out of the snap's own folder.
bool isPlainSnapName(const QString& name)
{
    return !name.isEmpty() && name != QLatin1String(".") && name != QLatin1String("..") && !name.contains(QLatin1Char('/'));
}

// A top-level "version:" line; quotes around the value are dropped.
QString yamlVersion(const QByteArray& yaml)
{
    // Only a line that starts in the first column counts, so an indented "version:" inside another
    // block is passed over; the first match wins.
    for (const QByteArray& line : yaml.split('\n')) {
        if (!line.startsWith("version:"))
            continue;
        QString value = QString::fromUtf8(line.mid(8)).trimmed();
        // At least two characters are needed for a pair, so a lone quote stays as the value.
        // '1.10' in quotes gives 1.10.
        if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
            value = value.mid(1, value.size() - 2);
        return value;
    }
    return {};
}

// Trims a value and drops one matching pair of quotes around it; escapes inside the quotes stay as
// written.
QString yamlScalar(QString value)
{
    value = value.trimmed();
    if (value.size() >= 2 && (value.front() == u'\'' || value.front() == u'"') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    return value;
}

// A snap the others may need and that is no program of its own: a base, or a content snap.
bool isDependencySnap(const SnapInstallation::Description& snap)
{
    // Any other type, such as a kernel or gadget, is no dependency here, so snapsKept starts from
    // it and it is never reported as unneeded.
    return snap.type == QLatin1String("base") || (snap.type == QLatin1String("app") && !snap.hasApps);
}

// The names come straight from the descriptions and may belong to snaps that are not installed;
// snapsKept drops those.
std::vector<QString> snapNeeds(const SnapInstallation::Description& snap)
{
    std::vector<QString> needs(snap.contentProviders.begin(), snap.contentProviders.end());
    if (!snap.base.isEmpty())
        needs.push_back(snap.base);
    else if (snap.type == QLatin1String("app"))
        needs.push_back(QStringLiteral("core")); // a snap without a base runs on core
    return needs;
}

// Collects what stays in use: it starts from the snaps that stand on their own and follows their
// needs until nothing new turns up. The removed snap is neither a start nor followed as a need. An
// empty name removes nothing.
QSet<QString> snapsKept(const std::vector<SnapInstallation::Description>& snaps, const QString& removed)
{
    // Holds pointers into snaps, which must not change while the walk runs.
    QHash<QString, const SnapInstallation::Description*> byName;
    for (const auto& snap : snaps)
        byName.insert(snap.name, &snap);
    QSet<QString> kept;
    std::vector<QString> pending;
    for (const auto& snap : snaps) {
        if (!isDependencySnap(snap) && snap.name != removed) {
            kept.insert(snap.name);
            pending.push_back(snap.name);
        }
    }
    // A name enters pending only when it first enters kept, so snaps that need one another in a
    // circle still end the walk. Each pending name is known to be in byName, which is why the
    // lookup below can be dereferenced.
    while (!pending.empty()) {
        const QString name = pending.back();
        pending.pop_back();
        for (const QString& need : snapNeeds(*byName.value(name))) {
            if (byName.contains(need) && need != removed && !kept.contains(need)) {
                kept.insert(need);
                pending.push_back(need);
            }
        }
    }
    return kept;
}

} // namespace

SnapInstallation::SnapInstallation(FileURL systemRoot)
    : mount_(PlatformLocations::snapMountFolder(systemRoot)), imageFolder_(PlatformLocations::snapImageFolder(systemRoot))
{
}

std::optional<QString> SnapInstallation::currentRevision(const QString& name) const
{
    if (!isValidName(name))
        return std::nullopt;
    std::array<char, 256> target{};
    const FileURL current = mount_.appending(name).appendingNative("current");
    // readlink adds no terminating null, so the length it returns bounds the text. A target that
    // fills all 256 bytes may have been cut and counts as unknown.
    const ssize_t n = ::readlink(current.c_str(), target.data(), target.size());
    if (n <= 0 || size_t(n) == target.size())
        return std::nullopt;
    const QString revision = QString::fromUtf8(target.data(), n);
    return isPlainSnapName(revision) ? std::optional(revision) : std::nullopt;
}

QString SnapInstallation::version(const QString& name, QStringList* warnings) const
{
    const auto revision = currentRevision(name);
    if (!revision)
        return {};
    const FileURL yaml = mount_.appending(name).appending(*revision).appendingNative("meta/snap.yaml");
    int error = 0;
    const auto text = BoundedFileReader::read(yaml, snapYamlSizeLimit, &error);
    // A missing snap.yaml is passed over in silence; other failures are reported when the caller
    // gave a list.
    if (!text && warnings && error != ENOENT)
        warnings->append(UnreadableText::cannotRead(yaml, error));
    return text ? yamlVersion(*text) : QString();
}

std::vector<FileURL> SnapInstallation::images(const QString& name) const
{
    std::vector<FileURL> found;
    std::vector<std::string> names;
    // The name is tested first, so the folder is not listed for an invalid one. A folder that
    // cannot be listed gives no images rather than an error.
    if (!isValidName(name) || FolderNames::listSorted(imageFolder_, names) != 0)
        return found;
    const std::string prefix = name.toStdString() + "_";
    for (const std::string& entry : names) {
        struct stat st {};
        const FileURL image = imageFolder_.appendingNative(entry);
        // An instance's images ("<name>_<key>_<revision>") are not the snap's own.
        const std::string revision = entry.starts_with(prefix) ? entry.substr(prefix.size()) : std::string();
        // For "firefox", the entry "firefox_4173.snap" leaves "4173.snap" and is taken, while
        // "firefox_esr_4173.snap" leaves "esr_4173.snap" and is refused for its underscore. More
        // than five characters means something stands before ".snap". lstat keeps symbolic links
        // out.
        if (revision.size() > 5 && revision.ends_with(".snap") && revision.find('_') == std::string::npos
            && ::lstat(image.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            found.push_back(image);
    }
    return found;
}

std::optional<QString> SnapInstallation::origin(const QString& name) const
{
    const auto revision = currentRevision(name);
    if (!revision || revision->startsWith(QLatin1Char('x')))
        return std::nullopt;
    return QStringLiteral("Snap Store");
}

// The keys type, base and apps count only in the first column, while default-provider may stand at
// any indentation, since it sits inside a plug's block. A key that is absent leaves the default
// set here.
SnapInstallation::Description SnapInstallation::describe(const QString& name, const QByteArray& yaml)
{
    Description snap{name, QStringLiteral("app"), {}, {}, false};
    for (const QByteArray& line : yaml.split('\n')) {
        if (line.startsWith("type:"))
            snap.type = yamlScalar(QString::fromUtf8(line.mid(5)));
        else if (line.startsWith("base:"))
            snap.base = yamlScalar(QString::fromUtf8(line.mid(5)));
        else if (line.startsWith("apps:"))
            snap.hasApps = true;
        else if (const qsizetype at = line.indexOf("default-provider:"); at >= 0 && line.left(at).trimmed().isEmpty()) {
            // "gtk-common-themes" or the older "gtk-common-themes:gtk-3-themes".
            const QString provider = yamlScalar(QString::fromUtf8(line.mid(at + 17))).section(u':', 0, 0);
            // Several plugs often share one provider, so a repeated name is kept once; a name that
            // is not a valid snap name is ignored.
            if (isValidName(provider) && !snap.contentProviders.contains(provider))
                snap.contentProviders.append(provider);
        }
    }
    return snap;
}

std::optional<std::vector<SnapInstallation::Description>> SnapInstallation::describeAll() const
{
    std::vector<std::string> names;
    // No mount folder means no snaps, a known and empty answer; any other failure means the answer
    // is unknown.
    if (const int error = FolderNames::listSorted(mount_, names); error != 0)
        return error == ENOENT ? std::optional(std::vector<Description>()) : std::nullopt;
    std::vector<Description> snaps;
    for (const std::string& entry : names) {
        const QString name = QString::fromUtf8(entry);
        // "bin" fits the name pattern but is the folder of the snaps' commands, with no revision
        // of its own; without this test it would turn the whole result into none.
        if (!isValidName(name) || name == QLatin1String("bin"))
            continue;
        const auto revision = currentRevision(name);
        const auto text = revision ? BoundedFileReader::read(mount_.appending(name).appending(*revision)
                                                                 .appendingNative("meta/snap.yaml"), snapYamlSizeLimit)
                                   : std::nullopt;
        // Leaving the snap out instead would hide its needs, and a base it runs on could then be
        // listed as unneeded.
        if (!text)
            return std::nullopt;
        snaps.push_back(describe(name, *text));
    }
    return snaps;
}

// Takes the dependencies that are in use before the removal and not after it. Say editor and
// viewer both run on core22 and editor also uses themes: before holds all four, after removing
// editor only viewer and core22 remain, so the result is themes.
QStringList SnapInstallation::unneededAfterRemoving(const std::vector<Description>& snaps, const QString& removed)
{
    const QSet<QString> before = snapsKept(snaps, {});
    const QSet<QString> after = snapsKept(snaps, removed);
    QStringList unneeded;
    for (const auto& snap : snaps) {
        if (snap.name != removed && isDependencySnap(snap) && before.contains(snap.name) && !after.contains(snap.name))
            unneeded.append(snap.name);
    }
    unneeded.sort();
    return unneeded;
}

bool SnapInstallation::isValidName(const QString& name)
{
    // One leading letter or digit and up to 39 more characters make a name of at most 40; an
    // instance key adds an underscore and one to ten characters. Neither "/" nor "." can match, so
    // a name cannot climb out of a folder it is appended to.
    static const QRegularExpression pattern(QStringLiteral("^[a-z0-9][a-z0-9-]{0,39}(_[a-z0-9]{1,10})?$"));
    return pattern.match(name).hasMatch();
}
