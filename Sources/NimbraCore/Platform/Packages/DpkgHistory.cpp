/*
 * Collects the packages that dpkg's and apt's logs record as removed. One pass goes over two
 * folders, picks each log and its rotations by name, reads it within a size limit, unpacks ".gz"
 * copies and hands the text to the parser of that log format. Both parsers end in the same helper,
 * which checks the words, and addRemoval, which merges repeats, so the order in which files are
 * read does not change which day is kept. A file that fails adds a warning and the rest still
 * count.
 */
#include "NimbraCore/Platform/Packages/DpkgHistory.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QRegularExpression>

#include <cerrno>
#include <zlib.h>

namespace {

// Monthly logs of a busy machine stay far below this; anything larger is not a log.
constexpr qint64 historyLogSizeLimit = qint64(64) << 20;

// "dpkg.log", "dpkg.log.1", "dpkg.log.2.gz" for the stem "dpkg.log".
bool isRotationOf(const QString& name, const QString& stem)
{
    // Matched against what follows the stem. Both groups are optional, so the live log, which
    // leaves nothing, matches as well as ".2.gz"; "dpkg.log.old" leaves ".old" and does not.
    static const QRegularExpression rotation(QStringLiteral("^(\\.[0-9]+)?(\\.gz)?$"));
    return name.startsWith(stem) && rotation.match(QStringView(name).mid(stem.size())).hasMatch();
}

bool isPackageName(QStringView name)
{
    // Needs at least two characters and no upper case: "geany" passes, "g" and "Geany" do not. The
    // architecture must be cut off first, since ":" is not allowed here.
    static const QRegularExpression valid(QStringLiteral("^[a-z0-9][a-z0-9+.-]+$"));
    return valid.match(name).hasMatch();
}

bool isVersion(QStringView version)
{
    static const QRegularExpression valid(QStringLiteral("^[A-Za-z0-9][A-Za-z0-9.+~:-]*$"));
    return valid.match(version).hasMatch();
}

// "2025-01-03", the first word of a log's time stamp; null for anything else.
QDate logDay(QStringView word)
{
    return word.size() == 10 ? QDate::fromString(word.toString(), Qt::ISODate) : QDate();
}

// "geany:amd64" and "1.38-1+b1"; a name that is no package name records nothing, a version or
// architecture that is not one is left empty.
void addLoggedRemoval(QStringView packageWithArchitecture, QStringView version, QDate day, DpkgHistory::Removals& removed)
{
    const qsizetype colon = packageWithArchitecture.indexOf(u':');
    // Without a colon indexOf gives -1, and left(-1) is the whole word, so a plain "geany" is a
    // name with an empty architecture.
    const QStringView name = packageWithArchitecture.left(colon);
    if (!isPackageName(name))
        return;
    const QStringView architecture = colon < 0 ? QStringView() : packageWithArchitecture.mid(colon + 1);
    const DpkgHistory::Removal removal{isVersion(version) ? version.toString() : QString(),
                                       DpkgPackage::isArchitectureName(architecture) ? architecture.toString() : QString(), day};
    // The [] creates the list for a new name, so it must come after the name check: no rejected
    // word becomes a key, and no key is left with an empty list.
    DpkgHistory::addRemoval(removal, removed[name.toString()]);
}

} // namespace

DpkgHistory::DpkgHistory(FileURL systemRoot) : systemRoot_(std::move(systemRoot)) {}

QSet<QString> DpkgHistory::removedPackages(QStringList& warnings) const
{
    // Held in a local because both iterators below must come from the same hash.
    const Removals found = removals(warnings);
    return {found.keyBegin(), found.keyEnd()};
}

DpkgHistory::Removals DpkgHistory::removals(QStringList& warnings) const
{
    Removals removed;
    const struct {
        const char* folder;
        const char* stem;
        void (*parse)(const QByteArray&, Removals&);
    } logs[] = {{"var/log", "dpkg.log", &addDpkgLogRemovals}, {"var/log/apt", "history.log", &addAptHistoryRemovals}};
    for (const auto& log : logs) {
        const FileURL folder = systemRoot_.appendingNative(log.folder);
        std::vector<std::string> names;
        // A folder that cannot be listed is passed over without a warning, so a system without one
        // of the two logs still gives the other's removals.
        if (FolderNames::listSorted(folder, names) != 0)
            continue;
        for (const std::string& raw : names) {
            const QString name = QString::fromUtf8(raw.data(), qsizetype(raw.size()));
            if (!isRotationOf(name, QString::fromLatin1(log.stem)))
                continue;
            const FileURL file = folder.appendingNative(raw);
            int error = 0;
            std::optional<QByteArray> text = BoundedFileReader::read(file, historyLogSizeLimit, &error);
            // The limit applies twice: to the file as stored, then to the text it expands to.
            if (text && name.endsWith(QLatin1String(".gz"))) {
                text = gunzip(*text, historyLogSizeLimit);
                // The read itself succeeded and left no reason to report, so a failed gunzip gets
                // this one. It is not looked at when text is present.
                error = EINVAL;
            }
            if (!text) {
                warnings.append(UnreadableText::cannotRead(file, error));
                continue;
            }
            log.parse(*text, removed);
        }
    }
    return removed;
}

void DpkgHistory::addRemoval(const Removal& removal, QList<Removal>& removals)
{
    for (Removal& known : removals) {
        if (known.version == removal.version && known.architecture == removal.architecture) {
            // The day only moves forward: with 2024-05-01 known, 2024-03-02 from another log
            // changes nothing, and a null day never replaces a real one.
            if (removal.day.isValid() && (!known.day.isValid() || removal.day > known.day))
                known.day = removal.day;
            return;
        }
    }
    removals.append(removal);
}

QDate DpkgHistory::lastRemovalDay(const QList<Removal>& removals)
{
    QDate last;
    for (const Removal& removal : removals) {
        if (removal.day.isValid() && (!last.isValid() || removal.day > last))
            last = removal.day;
    }
    return last;
}

void DpkgHistory::addDpkgLogRemovals(const QByteArray& text, Removals& removed)
{
    // "2024-05-01 10:00:00 remove gimp:amd64 2.10.34-1 <none>": the version removed, then the one after
    for (const QByteArray& line : text.split('\n')) {
        // Words are date, time, action, package, version. An empty line splits into a single empty
        // word and fails the size check.
        const QList<QByteArray> words = line.simplified().split(' ');
        if (words.size() >= 4 && (words[2] == "remove" || words[2] == "purge"))
            addLoggedRemoval(QString::fromUtf8(words[3]), words.size() > 4 ? QString::fromUtf8(words[4]) : QString(),
                             logDay(QString::fromLatin1(words[0])), removed);
    }
}

void DpkgHistory::addAptHistoryRemovals(const QByteArray& text, Removals& removed)
{
    // "Remove: gimp:amd64 (2.10.34-1), gimp-data:all (2.10.34-1)"
    static const QRegularExpression entry(QStringLiteral("([^\\s,()]+) \\(([^\\s,()]*)"));
    QDate day; // of the entry the lines belong to; entries are apart by blank lines
    for (const QByteArray& line : text.split('\n')) {
        // Without this reset, an entry that has no Start-Date would take the day of the entry
        // before it.
        if (line.trimmed().isEmpty())
            day = QDate();
        if (line.startsWith("Start-Date: "))
            day = logDay(QString::fromLatin1(line.mid(12).trimmed().left(10)));
        if (!line.startsWith("Remove: ") && !line.startsWith("Purge: "))
            continue;
        // Cuts after the first space, which fits both keywords. From "gimp-data:all (2.10.34-1,
        // automatic)" the pattern takes "gimp-data:all" and "2.10.34-1", as a version ends at a
        // comma, space or bracket.
        const QString list = QString::fromUtf8(line.mid(line.indexOf(' ') + 1));
        for (auto it = entry.globalMatch(list); it.hasNext();) {
            const QRegularExpressionMatch match = it.next();
            addLoggedRemoval(match.capturedView(1), match.capturedView(2), day, removed);
        }
    }
}

std::optional<QByteArray> DpkgHistory::gunzip(const QByteArray& compressed, qint64 maxBytes)
{
    z_stream stream{};
    // Adding 16 to the window bits makes zlib accept a gzip wrapper only, so plain text under a
    // ".gz" name fails in the first inflate call.
    if (inflateInit2(&stream, 16 + MAX_WBITS) != Z_OK)
        return std::nullopt;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(compressed.constData()));
    // The whole input is handed over once and never refilled; only the output chunk is renewed on
    // each round.
    stream.avail_in = uInt(compressed.size());
    QByteArray output;
    char chunk[64 * 1024];
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(chunk);
        stream.avail_out = sizeof chunk;
        result = inflate(&stream, Z_NO_FLUSH);
        if (result != Z_OK && result != Z_STREAM_END)
            break;
        output.append(chunk, qsizetype(sizeof chunk - stream.avail_out));
        if (output.size() > maxBytes) {
            // Overwrites a possible Z_STREAM_END, so a stream that finishes in the very chunk that
            // passes the limit is refused too.
            result = Z_BUF_ERROR;
            break;
        }
        // A stream that ends before its end marker stops making progress.
        if (result == Z_OK && stream.avail_in == 0 && stream.avail_out != 0) {
            // A completely filled chunk does not lead here, because zlib may still hold output
            // after taking the last input byte.
            result = Z_DATA_ERROR;
            break;
        }
    }
    // Failures inside the loop break instead of returning, so that zlib's state is released on
    // each path.
    inflateEnd(&stream);
    if (result != Z_STREAM_END)
        return std::nullopt;
    return output;
}
