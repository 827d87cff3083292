/*
 * Finds .deb files of removed packages in apt's archive cache and asks dpkg-deb what they contain.
 * The constructor lists the cache folder once and keeps the names that parse; archiveOf then picks
 * a file from that list by the versions in the removal log. Its URL goes to filePaths, synopsis or
 * dataFiles, which each run one dpkg-deb command. In these three, no value means nothing could be
 * learned, and problems worth telling are appended to the caller's warnings instead of being
 * thrown.
 */
#include "NimbraCore/Platform/Packages/AptCachedArchiveReader.h"

#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Scanning/CancellationError.h"
#include "NimbraCore/Platform/Packages/DebianVersion.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Packages/TarStreamReader.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace {

// Has no leading slash because it is appended to the system root.
constexpr const char* archiveCacheFolder = "var/cache/apt/archives";
constexpr const char* archiveTool = "/usr/bin/dpkg-deb";
// An MD5 sum has 128 bits, written as 32 hexadecimal digits of 4 bits each.
constexpr qsizetype md5Digits = 32;

bool isPlainArchiveFile(const FileURL& url)
{
    // lstat does not follow links, so a symbolic link with an archive's name is not accepted.
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool isHexDigits(QStringView text)
{
    return std::all_of(text.begin(), text.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
    });
}

// dpkg-deb's own words for an archive that has no such control member: normal for a package
// without files, no failure.
bool lacksMember(const ProcessOutput& output)
{
    // Depends on the untranslated message, which is why the commands set LC_ALL to C.
    return output.stderrText.contains(QLatin1String("contains no control component"));
}

QString cannotReadArchive(const FileURL& archive, const QString& reason)
{
    return QStringLiteral("Cannot read %1: %2").arg(archive.path(), reason);
}

// What dpkg-deb said first, or how it ended when it said nothing.
QString failureReason(const ProcessOutput& output)
{
    // Trimming comes before the first line is taken, so that leading blank lines do not hide the
    // message.
    const QString line = output.stderrText.trimmed().section(u'\n', 0, 0).trimmed();
    return line.isEmpty() ? QStringLiteral("dpkg-deb ended with status %1").arg(output.exitCode) : line;
}

// What the tool printed; none when it could not run: dpkg-deb missing or a stop tell nothing and
// are no problem, anything else is a warning about the archive.
template <class Run>
std::optional<ProcessOutput> guardedArchiveToolRun(const FileURL& archive, QStringList& warnings, Run&& run)
{
    try {
        return run();
    } catch (const CancellationError&) {
        return std::nullopt;
    } catch (const ProcessRunnerError& error) {
        // Only a failed spawn with ENOENT stays silent; every other runner error becomes a
        // warning.
        if (error.kind() != ProcessRunnerError::Case::spawnFailed || error.errorCode() != ENOENT)
            warnings.append(cannotReadArchive(archive, error.errorDescription()));
        return std::nullopt;
    } catch (const std::exception& error) {
        warnings.append(cannotReadArchive(archive, QString::fromUtf8(error.what())));
        return std::nullopt;
    }
}

} // namespace

AptCachedArchiveReader::AptCachedArchiveReader(const FileURL& systemRoot, ProcessRunFunction runner,
                                               ProcessStreamFunction streamer)
    : runner_(std::move(runner)), streamer_(std::move(streamer))
{
    const FileURL folder = systemRoot.appendingNative(archiveCacheFolder);
    std::vector<std::string> names;
    // A folder that cannot be listed leaves archives_ empty, and archiveOf then finds nothing.
    if (FolderNames::listSorted(folder, names) != 0)
        return;
    for (const std::string& raw : names) {
        if (!FolderNames::isAscii(raw))
            continue;
        if (auto archive = parseArchiveName(QString::fromLatin1(raw.data(), qsizetype(raw.size())))) {
            // The URL is built from the raw name on disk, not from the parsed parts, whose "%3a"
            // and letter case have been changed.
            archive->url = folder.appendingNative(raw);
            archives_.push_back(std::move(*archive));
        }
    }
}

std::optional<AptCachedArchiveReader::Archive> AptCachedArchiveReader::parseArchiveName(QStringView fileName)
{
    if (!fileName.endsWith(u".deb"))
        return std::nullopt;
    // For libfoo_1%3a2.0-1_amd64.deb, cutting the 4 characters of ".deb" and splitting at "_"
    // gives libfoo, 1%3a2.0-1 and amd64; the version then becomes 1:2.0-1.
    const QList<QStringView> parts = fileName.chopped(4).split(u'_');
    if (parts.size() != 3)
        return std::nullopt;
    QString version = parts[1].toString();
    version.replace(QLatin1String("%3a"), QLatin1String(":"), Qt::CaseInsensitive);
    // Runs after the decoding, so the colon of an epoch is allowed while any other percent escape
    // left in the version rejects the name.
    const bool validVersion = !version.isEmpty() && std::all_of(version.begin(), version.end(), [](QChar c) {
        return c.isLetterOrNumber() || QStringView(u".+~:-").contains(c);
    });
    if (!DpkgPackage::isPackageName(parts[0]) || !validVersion || !DpkgPackage::isArchitectureName(parts[2]))
        return std::nullopt;
    // The URL stays empty here; the constructor fills it in.
    return Archive{parts[0].toString().toLower(), version, parts[2].toString(), {}};
}

std::optional<FileURL> AptCachedArchiveReader::archiveOf(const QString& package,
                                                         const QList<DpkgHistory::Removal>& removals) const
{
    // 0 when one logged removal has both the version and the architecture of the archive, else 1.
    // It only settles ties between equal versions.
    const auto rank = [&](const Archive& archive) {
        const bool logged = std::any_of(removals.begin(), removals.end(), [&](const DpkgHistory::Removal& removal) {
            return removal.version == archive.version && removal.architecture == archive.architecture;
        });
        return logged ? 0 : 1;
    };
    std::vector<const Archive*> candidates;
    for (const Archive& archive : archives_) {
        // An archive qualifies by name and exact version text; its architecture need not match a
        // logged one. Without removals nothing qualifies.
        const bool removed = std::any_of(removals.begin(), removals.end(), [&](const DpkgHistory::Removal& removal) {
            return removal.version == archive.version;
        });
        if (archive.package == package && removed)
            candidates.push_back(&archive);
    }
    // Highest version first, in Debian's ordering rather than text order, so 1.10 comes before
    // 1.9. Equal versions put the logged architecture first, and the stable sort leaves further
    // ties in listing order.
    std::stable_sort(candidates.begin(), candidates.end(), [&](const Archive* a, const Archive* b) {
        if (const int order = DebianVersion::compare(a->version, b->version); order != 0)
            return order > 0;
        return rank(*a) < rank(*b);
    });
    // The list dates from construction and files may have gone since, so each candidate is checked
    // now and the next best one takes over.
    for (const Archive* archive : candidates) {
        if (isPlainArchiveFile(archive->url))
            return archive->url;
    }
    return std::nullopt;
}

ProcessRunOptions AptCachedArchiveReader::md5sumsCommand(const FileURL& archive)
{
    ProcessRunOptions options;
    options.executableURL = FileURL::fromNative(archiveTool);
    // Given a member name, --info prints that control file, here the package's list of checksums
    // and paths.
    options.arguments = {"--info", archive.native(), "md5sums"};
    options.environment = ProcessEnvironment{{"LC_ALL", "C"}};
    options.timeout = std::chrono::seconds(30);
    return options;
}

ProcessRunOptions AptCachedArchiveReader::synopsisCommand(const FileURL& archive)
{
    // Takes over the tool, environment and timeout and replaces only the arguments.
    ProcessRunOptions options = md5sumsCommand(archive);
    options.arguments = {"--field", archive.native(), "Description"};
    return options;
}

ProcessRunOptions AptCachedArchiveReader::fileTreeCommand(const FileURL& archive)
{
    ProcessRunOptions options = md5sumsCommand(archive);
    // Writes the package's file tree to standard output as an uncompressed tar stream.
    options.arguments = {"--fsys-tarfile", archive.native()};
    // Unpacking a large package on a busy machine takes a while; the files wanted come late in it.
    options.timeout = std::chrono::seconds(90);
    return options;
}

std::optional<ProcessOutput> AptCachedArchiveReader::runTool(const ProcessRunOptions& options, const FileURL& archive,
                                                             std::stop_token stop, QStringList& warnings) const
{
    // Without a runner there is no answer and no warning.
    if (!runner_)
        return std::nullopt;
    std::optional<ProcessOutput> output =
        guardedArchiveToolRun(archive, warnings, [&] { return runner_(options, std::move(stop)); });
    if (!output)
        return std::nullopt;
    // A missing control member is passed on as output although the exit status is a failure, so
    // callers have to check succeeded() themselves.
    if (!output->succeeded() && !lacksMember(*output)) {
        warnings.append(cannotReadArchive(archive, failureReason(*output)));
        return std::nullopt;
    }
    return output;
}

std::optional<QStringList> AptCachedArchiveReader::filePaths(const FileURL& archive, std::stop_token stop,
                                                             QStringList& warnings) const
{
    const std::optional<ProcessOutput> output = runTool(md5sumsCommand(archive), archive, std::move(stop), warnings);
    if (!output)
        return std::nullopt;
    // An empty list means that the archive was read but has no md5sums member; no value means that
    // the run failed.
    return output->succeeded() ? parseMd5sums(output->stdoutText) : QStringList();
}

std::optional<QString> AptCachedArchiveReader::synopsis(const FileURL& archive, std::stop_token stop, QStringList& warnings) const
{
    const std::optional<ProcessOutput> output = runTool(synopsisCommand(archive), archive, std::move(stop), warnings);
    if (!output || !output->succeeded())
        return std::nullopt;
    // The first line of Description is the short summary; the lines after it are the long text.
    const QString line = output->stdoutText.section(u'\n', 0, 0).simplified();
    return line.isEmpty() ? std::nullopt : std::optional(line);
}

std::optional<QHash<QString, QByteArray>> AptCachedArchiveReader::dataFiles(const FileURL& archive, const QStringList& paths,
                                                                           std::stop_token stop, QStringList& warnings) const
{
    if (!streamer_)
        return std::nullopt;
    TarStreamReader tar(QSet<QString>(paths.begin(), paths.end()), dataFileLimit);
    // When the reader needs no input at all, dpkg-deb is not started.
    if (tar.isFinished())
        return tar.files();
    // Holds a reference to the local reader, and hands feed's answer for each chunk back to the
    // streamer.
    const auto sink = [&tar](QByteArrayView chunk) { return tar.feed(chunk); };
    const std::optional<ProcessOutput> output =
        guardedArchiveToolRun(archive, warnings, [&] { return streamer_(fileTreeCommand(archive), sink, std::move(stop)); });
    if (!output)
        return std::nullopt;
    // Checked ahead of the exit status, so a damaged stream is reported as such even when dpkg-deb
    // ended well.
    if (tar.isDamaged()) {
        warnings.append(cannotReadArchive(archive, QStringLiteral("dpkg-deb gave no readable file tree")));
        return std::nullopt;
    }
    // Once the reader had what it wanted, dpkg-deb was stopped: how it ended tells nothing.
    if (!tar.isFinished() && !output->succeeded()) {
        warnings.append(cannotReadArchive(archive, failureReason(*output)));
        return std::nullopt;
    }
    // Also reached when the stream ended normally before the reader was finished; the result is
    // then what was found up to there.
    return tar.files();
}

QStringList AptCachedArchiveReader::parseMd5sums(QStringView text)
{
    QStringList paths;
    for (QStringView line : text.split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        // A usable line has 32 digits, two spaces and at least one character of path, so 34
        // characters or fewer are too short. Lines of another form are skipped without a warning.
        if (line.size() <= md5Digits + 2 || !isHexDigits(line.left(md5Digits)) || line.mid(md5Digits, 2) != u"  ")
            continue;
        QStringView path = line.mid(md5Digits + 2);
        // Leading slashes go, so that paths come out relative to the root: "/usr/bin/foo" and
        // "usr/bin/foo" give the same entry.
        while (path.startsWith(u'/'))
            path = path.mid(1);
        if (!path.isEmpty())
            paths.append(path.toString());
    }
    return paths;
}
