/*
 * Removes and reads the .trashinfo texts in the info folder of a Trash. Removal walks to the Trash
 * folder piece by piece, leaves the description alone while files/ still has the entry, and then
 * unlinks it through the open info folder. Reading opens info/ once, fetches the texts by name
 * under a size limit and hands them to parse(), which decodes the two values it knows. Both ways
 * take a name only if it is a single path piece that still fits NAME_MAX with its suffix.
 */
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrashInfo.h"

#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/Safety/ValidatedPathWalker.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"

#include <QByteArrayView>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QTime>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <iterator>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

bool isPlainEntryName(const std::string& name)
{
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

constexpr qint64 trashInfoLimit = 64 * 1024;

std::optional<FileURL> recordedPath(const QByteArray& value, const FileURL& topDirectory)
{
    // Decoding comes before the tests so that they see the real bytes: "%2Fhome%2Fa" counts as
    // absolute, and "%00" is refused as a NUL, which no path can hold.
    const QByteArray bytes = QByteArray::fromPercentEncoding(value.trimmed());
    if (bytes.isEmpty() || bytes.contains('\0'))
        return std::nullopt;
    if (bytes.startsWith('/'))
        return FileURL::fromNative(bytes.toStdString());
    return topDirectory.appendingNative(std::string_view(bytes.constData(), size_t(bytes.size())));
}

// The digits of text[at, at + count), as a number; -1 where one is no digit.
int digitsAt(QByteArrayView text, qsizetype at, qsizetype count)
{
    int value = 0;
    for (qsizetype i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9')
            return -1;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// A date as the Trash writes it, "2024-03-01T09:05:00", read field by field: Qt's parser of a
// format asks for the local time zone's rules a dozen times a date, and a Trash holds thousands.
// None where it is written otherwise, or names no local time as it stands (a day or hour that does
// not exist, an hour a change of clocks skips): Qt's parser then reads it as it always did.
std::optional<QDateTime> plainDeletionDate(QByteArrayView text)
{
    // The length is tested first, which keeps the fixed positions below within the text.
    if (text.size() != 19 || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    const int fields[] = {digitsAt(text, 0, 4),  digitsAt(text, 5, 2),  digitsAt(text, 8, 2),
                          digitsAt(text, 11, 2), digitsAt(text, 14, 2), digitsAt(text, 17, 2)};
    // A field that is no number is no date, though QDate takes -1 for a year (1 BC).
    if (std::any_of(std::begin(fields), std::end(fields), [](int field) { return field < 0; }))
        return std::nullopt;
    const QDate day(fields[0], fields[1], fields[2]);
    const QTime time(fields[3], fields[4], fields[5]);
    if (!day.isValid() || !time.isValid())
        return std::nullopt;
    const QDateTime date(day, time, Qt::LocalTime);
    // QDateTime can be valid and still show another time than it was given, as for an hour the
    // clocks skip, so both parts are compared with what was written.
    if (!date.isValid() || date.date() != day || date.time() != time)
        return std::nullopt;
    return date;
}

std::optional<QDateTime> deletionDate(const QByteArray& value)
{
    const QByteArray text = value.trimmed();
    if (std::optional<QDateTime> plain = plainDeletionDate(text))
        return plain;
    QDateTime date = QDateTime::fromString(QString::fromLatin1(text), QStringLiteral("yyyy-MM-dd'T'HH:mm:ss"));
    date.setTimeSpec(Qt::LocalTime);
    return date.isValid() ? std::optional(date) : std::nullopt;
}

} // namespace

namespace FreedesktopTrashInfo {

int removeForGoneEntry(const FileURL& trashFolder, const std::string& entryName)
{
    const std::string infoName = entryName + ".trashinfo";
    // A name with a slash could lead out of the two folders. One too long with its suffix cannot
    // exist in info/, so there is nothing to remove: with a NAME_MAX of 255, the ten bytes of
    // ".trashinfo" leave 245 for the name.
    if (!isPlainEntryName(entryName) || infoName.size() > NAME_MAX)
        return 0;
    const auto pieces = SafetyBlocklistRules::pathPieces(trashFolder);
    if (!trashFolder.isAbsolute() || !std::all_of(pieces.begin(), pieces.end(), isPlainEntryName))
        return EINVAL;
    const auto walk = ValidatedPathWalker::openFolders(pieces, pieces.size());
    if (walk.error != 0)
        return walk.error == ENOENT ? 0 : walk.error;

    struct stat st {};
    const OwnedDescriptor files(::openat(walk.folder.get(), "files", noFollowFolderFlags));
    // The entry itself is examined, not what it points to, so a trashed link whose target is
    // missing still keeps its description.
    if (files && ::fstatat(files.get(), entryName.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    const OwnedDescriptor info(::openat(walk.folder.get(), "info", noFollowFolderFlags));
    if (!info)
        return errno == ENOENT ? 0 : errno;
    if (::fstatat(info.get(), infoName.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT ? 0 : errno;
    if (!S_ISREG(st.st_mode))
        return EPERM;
    // Another process may have removed the description since it was examined. ENOENT then means
    // the wanted state is reached.
    if (::unlinkat(info.get(), infoName.c_str(), 0) != 0 && errno != ENOENT)
        return errno;
    return 0;
}

std::optional<Description> parse(const QByteArray& text, const FileURL& topDirectory)
{
    Description description;
    bool inGroup = false;
    bool sawGroup = false;
    for (const QByteArray& rawLine : text.split('\n')) {
        // Trimming also drops the '\r' of a text with Windows line ends, which would spoil the
        // comparison with the group name.
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            // Another group's heading ends this one, so a Path below it is not taken.
            inGroup = line == "[Trash Info]";
            sawGroup = sawGroup || inGroup;
            continue;
        }
        const qsizetype equals = line.indexOf('=');
        if (!inGroup || equals < 0)
            continue;
        const QByteArray key = line.left(equals).trimmed();
        // Only the first '=' divides the line, so "Path=a=b" keeps "a=b" as its value.
        const QByteArray value = line.mid(equals + 1);
        // The first usable value wins: an empty Path leaves the field unset, and a later Path line
        // can still fill it.
        if (key == "Path" && !description.originalPath)
            description.originalPath = recordedPath(value, topDirectory);
        else if (key == "DeletionDate" && !description.deletedAt)
            description.deletedAt = deletionDate(value);
    }
    if (!sawGroup || (!description.originalPath && !description.deletedAt))
        return std::nullopt;
    return description;
}

std::vector<std::optional<Description>> describe(const FileURL& trashFolder, const std::vector<std::string>& entryNames,
                                                const std::optional<FileURL>& top)
{
    // One slot per name, filled by index. A name that is skipped or cannot be read leaves its slot
    // empty, so the results stay in step with entryNames.
    std::vector<std::optional<Description>> descriptions(entryNames.size());
    const OwnedDescriptor info(::open(trashFolder.appendingNative("info").c_str(), noFollowFolderFlags));
    if (!info)
        return descriptions;
    // Without a given top, a Trash at /mnt/disk/.Trash-1000 resolves relative paths below
    // /mnt/disk.
    const FileURL topDirectory = top.value_or(trashFolder.deletingLastComponent());
    for (size_t i = 0; i < entryNames.size(); ++i) {
        const std::string infoName = entryNames[i] + ".trashinfo";
        if (!isPlainEntryName(entryNames[i]) || infoName.size() > NAME_MAX)
            continue;
        if (const auto text = BoundedFileReader::readAt(info.get(), infoName.c_str(), trashInfoLimit))
            descriptions[i] = parse(*text, topDirectory);
    }
    return descriptions;
}

} // namespace FreedesktopTrashInfo
