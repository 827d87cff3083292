/*
 * Answers questions about one Flatpak installation by resolving its links and parsing its files,
 * without running flatpak. Lookups for a single application go through activeDeploy, which checks
 * the id and resolves app/<id>/current/active; version, command and runtimeOf then read files
 * below that folder. resolveExport works the other way, from an exported link back to the
 * application id, and deployedRefs walks the folders of all applications and runtimes. Resolved
 * paths are compared with a resolved container before use. Failures come back as empty results,
 * and only version can also report them as warnings.
 */
#include "NimbraCore/Platform/Packages/FlatpakInstallation.h"

#include "NimbraCore/Platform/Desktop/Launchers/DesktopEntry.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QRegularExpression>
#include <QXmlStreamReader>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <sys/stat.h>

namespace {

// One MiB, for metainfo documents and metadata files alike, since both are read whole into memory.
constexpr qint64 metadataSizeLimit = qint64(1) << 20;

std::optional<std::string> realPath(const FileURL& path)
{
    // With a null buffer realpath allocates the result with malloc, so it has to be released with
    // free, not delete. It fails when any part of the path is missing, which makes a dangling link
    // give none.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    if (!resolved)
        return std::nullopt;
    return std::string(resolved.get());
}

// The version of the first <release> of a metainfo document (releases are listed newest first);
// empty when there is none, none when the document is not well-formed up to it.
std::optional<QString> firstReleaseVersion(const QByteArray& xml)
{
    QXmlStreamReader reader(xml);
    while (!reader.atEnd()) {
        reader.readNext();
        if (reader.isStartElement() && reader.name() == QLatin1String("release"))
            return reader.attributes().value(QLatin1String("version")).toString().trimmed();
    }
    // atEnd() is also true after a parse error, so the loop ends the same way for a damaged
    // document and for one without releases; only this check tells them apart.
    if (reader.hasError())
        return std::nullopt;
    return QString();
}

// The runtime= and sdk= of a metadata file's first group ([Application] or [Runtime]).
std::pair<QString, QString> runtimeAndSdk(const QByteArray& text)
{
    QString runtime;
    QString sdk;
    bool inFirstGroup = false;
    for (const QByteArray& raw : text.split('\n')) {
        const QByteArray line = raw.trimmed();
        if (line.startsWith('[')) {
            // The second group header ends the search, so a "runtime=" in a later group cannot
            // replace the first group's. Lines before any header are ignored.
            if (inFirstGroup)
                break;
            inFirstGroup = true;
        } else if (inFirstGroup && line.startsWith("runtime=")) {
            runtime = QString::fromUtf8(line.mid(8)).trimmed();
        } else if (inFirstGroup && line.startsWith("sdk=")) {
            sdk = QString::fromUtf8(line.mid(4)).trimmed();
        }
    }
    return {runtime, sdk};
}

std::vector<std::string> folderEntries(const FileURL& folder)
{
    std::vector<std::string> names;
    // A missing or unreadable folder counts as empty, which lets the nested walk of deployedRefs
    // go on with the next one.
    if (FolderNames::listSorted(folder, names) != 0)
        return {};
    std::erase_if(names, [](const std::string& name) { return FolderNames::isHidden(name); });
    return names;
}

} // namespace

FlatpakInstallation::FlatpakInstallation(FileURL root, bool isSystemWide)
    : root_(std::move(root)), isSystemWide_(isSystemWide)
{
}

FileURL FlatpakInstallation::appFolder(const QString& appID) const
{
    return root_.appendingNative("app").appending(appID);
}

std::optional<FileURL> FlatpakInstallation::resolvedInside(const FileURL& path, const FileURL& container) const
{
    // Both sides are resolved, because the installation's root may itself lie behind a link and a
    // plain prefix would then not match.
    const auto resolved = realPath(path);
    const auto base = realPath(container);
    // The added "/" keeps neighbours apart: "app/org.gnome.Maps2/x" starts with
    // "app/org.gnome.Maps" but not with "app/org.gnome.Maps/". It also means the container itself
    // does not count as inside.
    if (!resolved || !base || !resolved->starts_with(*base + "/"))
        return std::nullopt;
    return FileURL::fromNative(*resolved);
}

std::optional<FlatpakInstallation::ExportedEntry> FlatpakInstallation::resolveExport(const FileURL& exported) const
{
    const auto appsRoot = realPath(root_.appendingNative("app"));
    const auto resolved = realPath(exported);
    if (!appsRoot || !resolved || !resolved->starts_with(*appsRoot + "/"))
        return std::nullopt;
    // The id is the first folder below app: "org.gnome.Maps/x86_64/stable/..." gives
    // "org.gnome.Maps". It comes from the resolved target, not from the name of the exported link.
    const std::string rest = resolved->substr(appsRoot->size() + 1);
    const QString appID = QString::fromUtf8(rest.substr(0, rest.find('/')));
    struct stat st {};
    if (!isValidAppID(appID) || ::lstat(resolved->c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return ExportedEntry{appID, FileURL::fromNative(*resolved)};
}

std::optional<QString> FlatpakInstallation::origin(const QString& appID) const
{
    const FileURL remotes = root_.appendingNative("repo/refs/remotes");
    std::vector<std::string> names;
    if (FolderNames::listSorted(remotes, names) != 0)
        return std::nullopt;
    for (const std::string& remote : names) {
        struct stat st {};
        const FileURL ref = remotes.appendingNative(remote).appendingNative("app").appending(appID);
        // Only a real folder counts; lstat does not follow a link standing in the id's place.
        if (::lstat(ref.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            return QString::fromUtf8(remote);
    }
    return std::nullopt;
}

std::optional<FileURL> FlatpakInstallation::activeDeploy(const QString& appID) const
{
    // The id becomes part of a path, so it is checked before the path is built; an id with a slash
    // or ".." never reaches the file system.
    if (!isValidAppID(appID))
        return std::nullopt;
    // The container is the whole app/<id> folder, as the two links lead to a deploy elsewhere
    // below it and not to something under "current".
    return resolvedInside(appFolder(appID).appendingNative("current/active"), appFolder(appID));
}

QString FlatpakInstallation::version(const QString& appID, QStringList* warnings) const
{
    const auto deploy = activeDeploy(appID);
    if (!deploy)
        return {};
    for (const QString& relative : {QStringLiteral("files/share/metainfo/%1.metainfo.xml"),
                                    QStringLiteral("files/share/metainfo/%1.appdata.xml"),
                                    QStringLiteral("files/share/appdata/%1.appdata.xml")}) {
        const FileURL path = deploy->appending(relative.arg(appID));
        // Resolved again although the deploy already is, since the metainfo file or a folder above
        // it may be a link of its own.
        const auto file = resolvedInside(path, appFolder(appID));
        if (!file)
            continue;
        int error = 0;
        const auto xml = BoundedFileReader::read(*file, metadataSizeLimit, &error);
        const auto version = xml ? firstReleaseVersion(*xml) : std::nullopt;
        // A file that was read but gave no version is malformed, hence EILSEQ; otherwise the
        // reader's own error is named. A well-formed document without releases gives an empty
        // string, not none, and so no warning.
        if (!version && warnings)
            warnings->append(UnreadableText::cannotRead(path, xml ? EILSEQ : error));
        // The first candidate that resolves decides, even when it is unreadable or names no
        // release; the later names are tried only while no file is found.
        return version.value_or(QString());
    }
    return {};
}

QString FlatpakInstallation::command(const QString& appID) const
{
    const auto deploy = activeDeploy(appID);
    const auto text = deploy ? BoundedFileReader::read(deploy->appendingNative("metadata"), metadataSizeLimit) : std::nullopt;
    if (!text)
        return {};
    // The metadata is a key file like a desktop entry, with its own group name.
    QByteArray asEntry = *text;
    asEntry.replace("[Application]", "[Desktop Entry]");
    const auto metadata = DesktopEntry::parse(asEntry);
    return metadata ? metadata->value(QStringLiteral("command")).value_or(QString()).trimmed() : QString();
}

std::vector<FlatpakInstallation::DeployedRef> FlatpakInstallation::deployedRefs() const
{
    std::vector<DeployedRef> refs;
    for (const char* kind : {"app", "runtime"}) {
        const FileURL kindFolder = root_.appendingNative(kind);
        for (const std::string& id : folderEntries(kindFolder)) {
            const FileURL idFolder = kindFolder.appendingNative(id);
            for (const std::string& arch : folderEntries(idFolder)) {
                // In app/<id> the "current" link stands beside the architecture folders and would
                // otherwise be taken for one.
                if (arch == "current")
                    continue;
                for (const std::string& branch : folderEntries(idFolder.appendingNative(arch))) {
                    const FileURL deploy = idFolder.appendingNative(arch).appendingNative(branch).appendingNative("active");
                    const auto active = resolvedInside(deploy, idFolder);
                    // A branch without an "active" link that resolves inside its own id folder is
                    // not counted as deployed.
                    if (!active)
                        continue;
                    DeployedRef ref;
                    ref.ref = QString::fromUtf8(kind + ("/" + id + "/" + arch + "/" + branch));
                    const auto text = BoundedFileReader::read(active->appendingNative("metadata"), metadataSizeLimit);
                    // Kept apart from the two names, because an empty runtime alone could mean
                    // either that none is named or that the metadata was not read.
                    ref.metadataRead = text.has_value();
                    if (text)
                        std::tie(ref.runtime, ref.sdk) = runtimeAndSdk(*text);
                    refs.push_back(std::move(ref));
                }
            }
        }
    }
    return refs;
}

QString FlatpakInstallation::runtimeOf(const QString& appID) const
{
    const auto deploy = activeDeploy(appID);
    const auto text = deploy ? BoundedFileReader::read(deploy->appendingNative("metadata"), metadataSizeLimit) : std::nullopt;
    return text ? runtimeAndSdk(*text).first : QString();
}

std::optional<FileURL> FlatpakInstallation::runtimeFolder(const QString& runtime) const
{
    // The name brings its own slashes into the path; the check holds it to three parts without
    // "..", so the folder stays three levels below "runtime".
    if (!isValidRuntime(runtime))
        return std::nullopt;
    const FileURL folder = root_.appendingNative("runtime").appending(runtime);
    struct stat st {};
    if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode))
        return std::nullopt;
    return folder;
}

bool FlatpakInstallation::isValidRuntime(const QString& runtime)
{
    static const QRegularExpression part(QStringLiteral("^[A-Za-z0-9_.-]+$"));
    const QStringList parts = runtime.split(u'/');
    // The pattern allows dots for branches such as "23.08", so "." and ".." pass it and are
    // refused by name. An extra slash gives four parts and fails the count.
    return parts.size() == 3 && isValidAppID(parts[0]) && part.match(parts[1]).hasMatch()
        && part.match(parts[2]).hasMatch() && parts[1] != QLatin1String("..") && parts[2] != QLatin1String("..")
        && parts[1] != QLatin1String(".") && parts[2] != QLatin1String(".");
}

bool FlatpakInstallation::isValidAppID(const QString& appID)
{
    // One part and at least two more after dots: "org.gnome.Maps" passes, "org.gnome" does not. No
    // part may be empty or start with a digit or "-", which also rules out "..".
    static const QRegularExpression pattern(
        QStringLiteral("^[A-Za-z_][A-Za-z0-9_-]*(\\.[A-Za-z_][A-Za-z0-9_-]*){2,}$"));
    return appID.size() <= 255 && pattern.match(appID).hasMatch();
}
