#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"
#include "NimbraCore/Platform/Files/Errors/UnreadableText.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QStringView>

#include <algorithm>
#include <iterator>
#include <optional>
#include <thread>
#include <cerrno>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>

namespace {

constexpr qint64 statusSizeLimit = qint64(256) << 20;
// A piece of the status parsed on a thread of its own: smaller ones cost more than they save.
constexpr size_t statusBytesPerThread = size_t(512) << 10;
constexpr size_t statusThreads = 4;

// The fields packageOf reads, in the order of fieldNames. The others, a third of a desktop's status
// lines (Maintainer, Section, Homepage, Breaks, Replaces ...), are passed over without being decoded.
enum class Field {
    package, status, architecture, multiArch, version, priority, source, essential, isProtected, important,
    depends, preDepends, recommends, suggests, provides, description, installedSize, conffiles,
};
constexpr std::string_view fieldNames[] = {
    "Package", "Status", "Architecture", "Multi-Arch", "Version", "Priority", "Source", "Essential", "Protected",
    "Important", "Depends", "Pre-Depends", "Recommends", "Suggests", "Provides", "Description", "Installed-Size",
    "Conffiles",
};
static_assert(std::size(fieldNames) == size_t(Field::conffiles) + 1);

using Fields = std::vector<std::pair<Field, QString>>; // the field, its value with continuation lines

// The field read of that name, in any letter case as QString compares them; none for another.
// Names of another length never match (case folding keeps the length).
std::optional<Field> readField(QStringView name)
{
    for (size_t i = 0; i < std::size(fieldNames); ++i) {
        const QLatin1StringView known(fieldNames[i].data(), qsizetype(fieldNames[i].size()));
        if (known.size() == name.size() && name.compare(known, Qt::CaseInsensitive) == 0)
            return Field(i);
    }
    return std::nullopt;
}

// The same for a name as the status file holds it: one in ASCII, as dpkg writes every name, is
// told without decoding it.
std::optional<Field> readField(QByteArrayView name)
{
    const auto ascii = [](char c) { return static_cast<unsigned char>(c) < 0x80; };
    if (!std::all_of(name.begin(), name.end(), ascii))
        return readField(QStringView(QString::fromUtf8(name)));
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (size_t i = 0; i < std::size(fieldNames); ++i) {
        const std::string_view known = fieldNames[i];
        if (known.size() == size_t(name.size())
            && std::equal(known.begin(), known.end(), name.begin(), [&](char a, char b) { return lower(a) == lower(b); }))
            return Field(i);
    }
    return std::nullopt;
}

std::optional<QString> field(const Fields& fields, Field wanted)
{
    for (const auto& [which, value] : fields) {
        if (which == wanted)
            return value;
    }
    return std::nullopt;
}

// "/etc/x 0123abcd" or "/etc/x 0123abcd obsolete" per line; obsolete ones are no longer the package's.
std::vector<std::string> conffilePaths(const QString& value)
{
    std::vector<std::string> paths;
    for (const QString& line : value.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QStringList words = line.simplified().split(QLatin1Char(' '));
        if (words.size() < 2 || !words[0].startsWith(QLatin1Char('/')) || words.contains(QLatin1String("obsolete")))
            continue;
        paths.push_back(words[0].toStdString());
    }
    return paths;
}

// "vim" of "Source: vim (2:9.0-1)", the form dpkg writes when the version differs from the
// package's, or of "Source: vim"; empty for a value not of that form ("foosrc0(1)", a lone "("),
// which names no source.
QString sourceNameOf(const QString& value)
{
    const QString text = value.simplified();
    const qsizetype blank = text.indexOf(QLatin1Char(' '));
    const QString name = blank < 0 ? text : text.left(blank);
    const QStringView version = blank < 0 ? QStringView() : QStringView(text).mid(blank + 1);
    const bool versionInParentheses = version.size() > 2 && version.startsWith(u'(') && version.endsWith(u')');
    if (!DpkgPackage::isSourceName(name) || (!version.isEmpty() && !versionInParentheses))
        return {};
    return name;
}

std::optional<DpkgPackage> packageOf(const Fields& fields, QString& problem)
{
    DpkgPackage package;
    package.name = field(fields, Field::package).value_or(QString()).trimmed();
    const QStringList status = field(fields, Field::status).value_or(QString()).simplified().split(QLatin1Char(' '));
    // The name becomes a file name in info/ and an argument of the package tools: a name that is not
    // of dpkg's form ("/", a leading "-" or ".", a blank) names no package dpkg installed.
    if (!DpkgPackage::isPackageName(package.name)) {
        problem = QStringLiteral("no valid package name");
        return std::nullopt;
    }
    if (status.size() != 3) {
        problem = package.name + QStringLiteral(" has no valid status");
        return std::nullopt;
    }
    package.state = status[2];
    package.architecture = field(fields, Field::architecture).value_or(QString()).trimmed();
    // The architecture becomes part of a file name in info/ (listName): nothing but a name of
    // dpkg's own form may get there.
    if (!package.architecture.isEmpty() && !DpkgPackage::isArchitectureName(package.architecture)) {
        problem = package.name + QStringLiteral(" has no valid architecture");
        return std::nullopt;
    }
    package.multiArch = field(fields, Field::multiArch).value_or(QString()).trimmed();
    package.version = field(fields, Field::version).value_or(QString()).trimmed();
    package.priority = field(fields, Field::priority).value_or(QString()).trimmed().toLower();
    package.source = sourceNameOf(field(fields, Field::source).value_or(QString()));
    package.essential = field(fields, Field::essential).value_or(QString()).trimmed() == QLatin1String("yes");
    package.isProtected = field(fields, Field::isProtected).value_or(QString()).trimmed() == QLatin1String("yes")
        || field(fields, Field::important).value_or(QString()).trimmed() == QLatin1String("yes");
    package.depends = field(fields, Field::depends).value_or(QString()).simplified();
    package.preDepends = field(fields, Field::preDepends).value_or(QString()).simplified();
    package.recommends = field(fields, Field::recommends).value_or(QString()).simplified();
    package.suggests = field(fields, Field::suggests).value_or(QString()).simplified();
    package.provides = field(fields, Field::provides).value_or(QString()).simplified();
    package.synopsis = field(fields, Field::description).value_or(QString()).section(QLatin1Char('\n'), 0, 0).simplified();
    bool sized = false;
    const qint64 kib = field(fields, Field::installedSize).value_or(QString()).trimmed().toLongLong(&sized);
    package.installedKiB = sized && kib > 0 ? kib : 0;
    package.conffiles = conffilePaths(field(fields, Field::conffiles).value_or(QString()));
    return package;
}

void finishStanza(Fields& fields, std::vector<DpkgPackage>& packages, QStringList& warnings)
{
    if (fields.empty())
        return;
    QString problem;
    if (auto package = packageOf(fields, problem))
        packages.push_back(std::move(*package));
    else
        warnings.append(QStringLiteral("Skipped a dpkg status record: ") + problem);
    fields.clear();
}

} // namespace

bool DpkgPackage::isPackageName(QStringView name)
{
    const auto isAsciiLetterOrDigit = [](QChar c) {
        return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9');
    };
    if (name.isEmpty() || !isAsciiLetterOrDigit(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(), [&](QChar c) {
        return isAsciiLetterOrDigit(c) || c == u'+' || c == u'-' || c == u'.' || c == u'_';
    });
}

bool DpkgPackage::isSourceName(QStringView name)
{
    const auto isLowerOrDigit = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    if (name.size() < 2 || !isLowerOrDigit(name.front()))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [&](QChar c) { return isLowerOrDigit(c) || c == u'+' || c == u'-' || c == u'.'; });
}

bool DpkgPackage::isArchitectureName(QStringView architecture)
{
    const auto isLowerOrDigit = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9'); };
    if (architecture.isEmpty() || architecture.size() > 32 || !isLowerOrDigit(architecture.front()))
        return false;
    return std::all_of(architecture.begin(), architecture.end(), [&](QChar c) { return isLowerOrDigit(c) || c == u'-'; });
}

bool DpkgPackage::isBaseSystem() const
{
    return essential || isProtected || priority == QLatin1String("required") || priority == QLatin1String("important");
}

bool DpkgPackage::isUnpacked() const
{
    return !state.isEmpty() && state != QLatin1String("not-installed") && state != QLatin1String("config-files");
}

QString DpkgPackage::listName() const
{
    if (multiArch == QLatin1String("same") && !architecture.isEmpty())
        return name + QLatin1Char(':') + architecture;
    return name;
}

DpkgDatabase::DpkgDatabase(FileURL systemRoot)
    : systemRoot_(std::move(systemRoot)), infoFolder_(PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("info"))
{
}

std::optional<std::vector<DpkgPackage>> DpkgDatabase::readStatus(QStringList& warnings, int* error) const
{
    const auto text = BoundedFileReader::read(PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("status"),
                                              statusSizeLimit, error);
    if (!text)
        return std::nullopt;
    return parseStatus(*text, warnings);
}

std::optional<QSet<QString>> DpkgDatabase::installedAmong(const QSet<QString>& names, int* error) const
{
    const auto text = BoundedFileReader::read(PlatformLocations::dpkgDatabase(systemRoot_).appendingNative("status"),
                                              statusSizeLimit, error);
    if (!text)
        return std::nullopt;
    return installedAmong(QByteArrayView(*text), names);
}

QSet<QString> DpkgDatabase::installedAmong(QByteArrayView statusText, const QSet<QString>& names)
{
    QSet<QString> installed;
    constexpr QByteArrayView packageField("Package:");
    constexpr QByteArrayView statusField("\nStatus:");
    for (qsizetype at = 0; at < statusText.size();) {
        if (statusText[at] == '\n') {
            ++at;
            continue;
        }
        qsizetype stanzaEnd = statusText.indexOf("\n\n", at);
        stanzaEnd = stanzaEnd < 0 ? statusText.size() : stanzaEnd + 1;
        const QByteArrayView stanza = statusText.sliced(at, stanzaEnd - at);
        at = stanzaEnd + 1;
        // dpkg writes Package first and Status next; a stanza of another form is not one of ours.
        if (!stanza.startsWith(packageField))
            continue;
        const qsizetype nameEnd = stanza.indexOf('\n');
        const QString name = QString::fromLatin1(stanza.sliced(packageField.size(), (nameEnd < 0 ? stanza.size() : nameEnd) - packageField.size()).trimmed());
        if (!names.contains(name))
            continue;
        const qsizetype status = stanza.indexOf(statusField);
        if (status < 0)
            continue;
        const qsizetype statusEnd = stanza.indexOf('\n', status + 1);
        const QByteArrayView value = stanza.sliced(status + statusField.size(), (statusEnd < 0 ? stanza.size() : statusEnd) - status - statusField.size()).trimmed();
        if (value.endsWith(" installed") || value == "installed")
            installed.insert(name);
    }
    return installed;
}

std::vector<DpkgPackage> DpkgDatabase::parseStatus(const QByteArray& text, QStringList& warnings)
{
    // A desktop's status runs to megabytes: it is parsed in pieces on a few threads, each piece
    // ending after a blank line, so that no stanza is cut, and the pieces taken in order.
    const size_t pieces = std::clamp<size_t>(size_t(text.size()) / statusBytesPerThread, 1, statusThreads);
    std::vector<qsizetype> starts{0};
    for (size_t piece = 1; piece < pieces; ++piece) {
        const qsizetype blank = text.indexOf("\n\n", std::max(starts.back(), qsizetype(text.size() * qsizetype(piece) / qsizetype(pieces))));
        if (blank < 0)
            break;
        starts.push_back(blank + 2);
    }
    starts.push_back(text.size());
    std::vector<std::vector<DpkgPackage>> parsed(starts.size() - 1);
    std::vector<QStringList> problems(starts.size() - 1);
    {
        const auto parsePiece = [&](size_t piece) {
            parsed[piece] = parseStatusStanzas(QByteArrayView(text).sliced(starts[piece], starts[piece + 1] - starts[piece]),
                                               problems[piece]);
        };
        std::vector<std::jthread> threads;
        for (size_t piece = 1; piece < parsed.size(); ++piece)
            threads.emplace_back(parsePiece, piece);
        parsePiece(0);
    }
    std::vector<DpkgPackage> packages = std::move(parsed.front());
    warnings.append(problems.front());
    for (size_t piece = 1; piece < parsed.size(); ++piece) {
        std::move(parsed[piece].begin(), parsed[piece].end(), std::back_inserter(packages));
        warnings.append(problems[piece]);
    }
    return packages;
}

std::vector<DpkgPackage> DpkgDatabase::parseStatusStanzas(QByteArrayView text, QStringList& warnings)
{
    std::vector<DpkgPackage> packages;
    packages.reserve(size_t(text.size() / 1024) + 1); // a desktop's stanzas take about a kilobyte each
    Fields fields;
    // Only the first line of a Description is read (DpkgPackage::synopsis): the lines that continue
    // it, most of the file, are passed over, as are those of a field not read.
    bool continued = false; // the last field is kept, and its continuation lines join it
    // The field to keep, if any; decides what its continuation lines join.
    const auto kept = [&](std::optional<Field> which) {
        continued = which && *which != Field::description;
        return which;
    };
    // A line cannot end inside a character: each is decoded alone, as the whole text would be.
    PackageListReader::forEachLine(text, [&](QByteArrayView bytes) {
        const auto first = static_cast<unsigned char>(bytes.isEmpty() ? 0 : bytes.front());
        if (first > ' ' && first < 0x80) {
            // Most lines: a field's, its name in ASCII.
            if (const qsizetype colon = bytes.indexOf(':'); colon > 0) {
                if (const auto which = kept(readField(bytes.first(colon))))
                    fields.emplace_back(*which, QString::fromUtf8(bytes.sliced(colon + 1)).trimmed());
            }
            return;
        }
        const QString decoded = QString::fromUtf8(bytes);
        const QStringView line(decoded);
        if (line.trimmed().isEmpty()) {
            finishStanza(fields, packages, warnings);
            continued = false;
        } else if (line.front() == u' ' || line.front() == u'\t') {
            if (continued) {
                QString& value = fields.back().second;
                value += u'\n';
                value += line.trimmed();
            }
        } else if (const qsizetype colon = line.indexOf(u':'); colon > 0) {
            if (const auto which = kept(readField(line.left(colon))))
                fields.emplace_back(*which, line.sliced(colon + 1).trimmed().toString());
        }
    });
    finishStanza(fields, packages, warnings);
    return packages;
}

std::optional<std::vector<std::string>> DpkgDatabase::fileList(const DpkgPackage& package, int* error) const
{
    const auto text = BoundedFileReader::read(listFile(package.listName()), listSizeLimit, error);
    if (!text)
        return std::nullopt;
    return parseFileList(*text);
}

std::vector<std::string> DpkgDatabase::parseFileList(const QByteArray& text)
{
    std::vector<std::string> paths;
    PackageListReader::forEachLine(QByteArrayView(text), [&](QByteArrayView line) {
        if (line.startsWith('/'))
            paths.emplace_back(line.data(), size_t(line.size()));
    });
    return paths;
}

FileURL DpkgDatabase::listFile(const QString& listName) const
{
    return infoFolder_.appending(listName + QStringLiteral(".list"));
}

void DpkgDatabase::forEachListedPath(QStringList& warnings,
                                     const std::function<void(const QString&, QByteArrayView)>& visit) const
{
    class Lines : public ListVisitor {
    public:
        explicit Lines(const std::function<void(const QString&, QByteArrayView)>& visit) : visit_(visit) {}
        void line(const QString& listName, QByteArrayView line) override { visit_(listName, line); }

    private:
        const std::function<void(const QString&, QByteArrayView)>& visit_;
    } lines(visit);
    forEachList(warnings, lines);
}

std::optional<std::vector<std::string>> DpkgDatabase::infoFileNames(QStringList& warnings) const
{
    std::vector<std::string> names;
    if (const int error = FolderNames::listSorted(infoFolder_, names); error != 0) {
        warnings.append(UnreadableText::cannotRead(infoFolder_, error));
        return std::nullopt;
    }
    return names;
}

std::optional<std::vector<std::string>> DpkgDatabase::listFileNames(QStringList& warnings) const
{
    auto names = infoFileNames(warnings);
    if (names)
        std::erase_if(*names, [](const std::string& name) { return name.size() <= 5 || !name.ends_with(".list"); });
    return names;
}

void DpkgDatabase::forEachList(QStringList& warnings, ListVisitor& visitor) const
{
    if (const auto names = listFileNames(warnings))
        forEachList(*names, warnings, visitor);
}

void DpkgDatabase::forEachList(const std::vector<std::string>& listFileNames, QStringList& warnings, ListVisitor& visitor) const
{
    // A desktop's lists name a few hundred thousand paths in megabytes: they are read through one
    // fixed buffer, and no path is copied.
    PackageListReader reader(listSizeLimit);
    forEachList(listFileNames, warnings, visitor, reader);
}

void DpkgDatabase::forEachList(const std::vector<std::string>& listFileNames, QStringList& warnings, ListVisitor& visitor,
                               PackageListReader& reader) const
{
    // Each list is opened in the folder, opened once, rather than by its whole path; should the
    // folder not open, each list fails by its path as it would. dpkg's own folder is one only the
    // administrator can change, where a list is opened in two calls (RegularFile::FolderOpener).
    const OwnedDescriptor folder(::open(infoFolder_.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    const std::optional<RegularFile::FolderOpener> opener =
        folder ? std::optional<RegularFile::FolderOpener>(std::in_place, folder.get()) : std::nullopt;
    for (const std::string& name : listFileNames) {
        if (name.size() <= 5 || !name.ends_with(".list"))
            continue;
        const FileURL list = infoFolder_.appendingNative(name);
        const QString package = QString::fromUtf8(name.data(), qsizetype(name.size() - 5));
        if (opener)
            reader.openAt(*opener, name.c_str(), list);
        else
            reader.open(list);
        bool endsLine = true; // an empty list is one empty line, as is the end after a last newline
        // After the last run the reader is asked nothing more, so that run stays valid until end().
        for (QByteArrayView run = reader.next(); !run.isEmpty(); run = reader.gaveLastRun() ? QByteArrayView() : reader.next()) {
            visitor.run(package, run, reader.gaveLastRun());
            PackageListReader::forEachLine(run, [&](QByteArrayView line) { visitor.line(package, line); });
            endsLine = run.back() == '\n';
        }
        if (reader.error() != 0)
            warnings.append(UnreadableText::cannotRead(list, reader.error()));
        else if (endsLine)
            visitor.line(package, {});
        visitor.end(package, reader.error() == 0);
    }
}

std::unordered_map<std::string, QString> DpkgDatabase::ownersBelow(const std::vector<std::string>& prefixes,
                                                                   QStringList& warnings) const
{
    std::unordered_map<std::string, QString> owners;
    forEachListedPath(warnings, [&](const QString& package, QByteArrayView line) {
        for (const std::string& prefix : prefixes) {
            if (line.startsWith(QByteArrayView(prefix.data(), qsizetype(prefix.size()))))
                owners.emplace(std::string(line.data(), size_t(line.size())), package);
        }
    });
    return owners;
}

std::unordered_map<std::string, QStringList> DpkgDatabase::listersBelow(const std::string& prefix,
                                                                        QStringList& warnings) const
{
    std::unordered_map<std::string, QStringList> listers;
    forEachListedPath(warnings, [&](const QString& package, QByteArrayView line) {
        if (line.startsWith(QByteArrayView(prefix.data(), qsizetype(prefix.size()))))
            listers[std::string(line.data(), size_t(line.size()))].append(package);
    });
    return listers;
}

FileURL DpkgDatabase::installedPath(const std::string& path) const
{
    const size_t start = path.find_first_not_of('/');
    return start == std::string::npos ? systemRoot_ : systemRoot_.appendingNative(std::string_view(path).substr(start));
}

namespace {

// The folder part of a listed path ("/usr/bin" of "/usr/bin/x"); none for a path without a name.
std::optional<std::string_view> listedFolderOf(const std::string& path)
{
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash + 1 == path.size())
        return std::nullopt;
    return std::string_view(path.data(), slash);
}

// Opening a folder costs two calls: it pays once three paths or more are examined in it.
constexpr size_t pathsWorthOpeningFolder = 3;

} // namespace

std::int64_t DpkgDatabase::allocatedBytes(const std::vector<std::string>& paths) const
{
    std::int64_t total = 0;
    std::set<std::pair<dev_t, ino_t>> seen;
    // The folder of the paths examined now, opened as examining a path opens it: every link on the
    // way followed, the last component examined without following it.
    std::optional<std::string_view> openFolder;
    OwnedDescriptor folder;
    for (size_t i = 0; i < paths.size(); ++i) {
        const std::string& path = paths[i];
        if (i + 1 < paths.size()) {
            const std::string& following = paths[i + 1];
            if (following.size() > path.size() && following[path.size()] == '/' && following.starts_with(path))
                continue;
        }
        const std::optional<std::string_view> parent = listedFolderOf(path);
        if (parent && parent != openFolder) {
            size_t run = 1;
            while (run < pathsWorthOpeningFolder && i + run < paths.size() && listedFolderOf(paths[i + run]) == parent)
                ++run;
            openFolder.reset();
            folder.reset();
            if (run == pathsWorthOpeningFolder) {
                openFolder = parent;
                folder.reset(::open(installedPath(std::string(*parent)).c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
            }
        }
        struct stat st {};
        if (parent && parent == openFolder) {
            if (!folder || ::fstatat(folder.get(), path.c_str() + parent->size() + 1, &st, AT_SYMLINK_NOFOLLOW) != 0)
                continue;
        } else if (::lstat(installedPath(path).c_str(), &st) != 0) {
            continue;
        }
        if (!S_ISREG(st.st_mode))
            continue;
        if (st.st_nlink > 1 && !seen.emplace(st.st_dev, st.st_ino).second)
            continue;
        total += std::int64_t(st.st_blocks) * 512;
    }
    return total;
}
