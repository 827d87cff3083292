/*
 * Reads the uninstall keys of a Wine prefix's registry text into records of Unix paths, finds the
 * record a program belongs to, and lists the files an Inno Setup log names. read() takes the
 * registry line by line: each value is unescaped, cut down to a bare Windows path and mapped by
 * WineLauncher::unixPath. covering() chooses among those records, and loggedFiles() expects one of
 * them with the prefix it was read from, since the log's paths are mapped through that prefix
 * again. Nothing is kept between calls, and a file that can't be read yields no entries rather
 * than an error.
 */
#include "NimbraCore/Platform/Desktop/Launchers/WineInstallRecords.h"

#include "NimbraCore/Platform/Desktop/Launchers/WineLauncher.h"
#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

#include <algorithm>

namespace {

// Bounds the uninstall log as well as the registry files.
constexpr qint64 largestRegistry = 16 * 1024 * 1024;

// A string value as Wine's registry files write it: "\\" a backslash, "\"" a quote, "\xHHHH" a
// character of that code.
QString unescapedRegistryString(QStringView text)
{
    QString value;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // A backslash that ends the text has nothing to escape and is kept; the test also keeps
        // the at(++i) below inside the text.
        if (c != u'\\' || i + 1 == text.size()) {
            value += c;
            continue;
        }
        const QChar next = text.at(++i);
        if (next == u'n')
            value += u'\n';
        else if (next == u't')
            value += u'\t';
        else if (next == u'0')
            value += QChar(u'\0');
        else if (next == u'x') {
            // Takes up to four hex digits and stops at the first other character: "\xe9t" gives
            // U+00E9, then "t". With no digit after the x, toUInt fails and the escape adds
            // nothing.
            qsizetype end = i + 1;
            while (end < text.size() && end < i + 5 && QStringLiteral("0123456789abcdefABCDEF").contains(text.at(end)))
                ++end;
            bool ok = false;
            const uint code = text.mid(i + 1, end - i - 1).toUInt(&ok, 16);
            if (ok)
                value += QChar(char16_t(code));
            i = end - 1;
        } else
            value += next;
    }
    return value;
}

// The Windows path a value names: its quoted part, else what runs up to a program's ".exe", without
// an icon's index (",0") or a folder's final backslash.
QString windowsPathOf(QString value, bool program)
{
    value = value.trimmed();
    if (value.startsWith(u'"')) {
        const qsizetype end = value.indexOf(u'"', 1);
        value = value.mid(1, end < 0 ? -1 : end - 1);
    } else if (program) {
        const qsizetype exe = value.indexOf(QLatin1String(".exe"), 0, Qt::CaseInsensitive);
        if (exe > 0)
            value = value.left(exe + 4);
    }
    static const QRegularExpression iconIndex(QStringLiteral(R"(,-?\d+$)"));
    value.remove(iconIndex);
    // Stops at three characters so that a drive's root, "C:\", keeps its backslash.
    while (value.size() > 3 && (value.endsWith(u'\\') || value.endsWith(u'/')))
        value.chop(1);
    return value;
}

void readRecords(const FileURL& file, const FileURL& prefix, std::vector<WineInstallRecords::Record>& records)
{
    const auto bytes = BoundedFileReader::read(file, largestRegistry);
    if (!bytes)
        return;
    // The file doubles each backslash, hence four in the pattern. The last part may hold neither a
    // backslash nor a bracket, so keys nested below an uninstall key don't match.
    static const QRegularExpression section(
        QStringLiteral(R"(^\[Software\\\\(?:Wow6432Node\\\\)?Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\([^\]\\]+)\])"),
        QRegularExpression::CaseInsensitiveOption);
    // The greedy group runs to the last quote on the line, which keeps escaped quotes inside the
    // value; the trailing \s* lets a carriage return pass.
    static const QRegularExpression value(QStringLiteral(R"re(^"(InstallLocation|UninstallString|DisplayIcon)"=(?:str\(2\):)?"(.*)"\s*$)re"),
                                          QRegularExpression::CaseInsensitiveOption);
    // Points into `records`, which may move when it grows, so it is set again after each push_back
    // and never kept across one.
    WineInstallRecords::Record* current = nullptr;
    const QString text = QString::fromUtf8(*bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.startsWith(u'[')) {
            const auto match = section.match(line);
            // Every section header ends the record before it; otherwise values of an unrelated key
            // would be written into that record.
            current = nullptr;
            if (match.hasMatch()) {
                records.push_back({unescapedRegistryString(match.capturedView(1)), std::nullopt, std::nullopt, std::nullopt});
                current = &records.back();
            }
            continue;
        }
        if (!current)
            continue;
        const auto match = value.match(line);
        if (!match.hasMatch())
            continue;
        const QString name = match.captured(1).toLower();
        const QString path = windowsPathOf(unescapedRegistryString(match.capturedView(2)), name != QLatin1String("installlocation"));
        const auto unix = path.isEmpty() ? std::nullopt : WineLauncher::unixPath(path, prefix);
        if (name == QLatin1String("installlocation"))
            current->location = unix;
        else if (name == QLatin1String("uninstallstring"))
            current->uninstaller = unix;
        else
            current->icon = unix;
    }
}

// The Windows paths among a log's strings: runs of the characters a path may hold that begin with
// a drive ("C:\\"), in one width. The run may end with one character of what follows the string
// in the log (its end marker read with the next byte, a length read as a letter): `paths` gets
// the path without it too.
void windowsPathsIn(const QString& text, QStringList& paths)
{
    static const QRegularExpression path(QStringLiteral(R"([A-Za-z]:\\[\x{20}-\x{7e}\x{a0}-\x{2fff}]+)"));
    static const QRegularExpression forbidden(QStringLiteral(R"([*?"<>|])"));
    for (auto match = path.globalMatch(text); match.hasNext();) {
        QString found = match.next().captured(0);
        if (const qsizetype bad = found.indexOf(forbidden); bad >= 0)
            found.truncate(bad);
        paths << found << found.chopped(1);
    }
}

// Compares spelling only and follows no links. The added slash keeps "/x/App2" from counting as
// below "/x/App".
bool atOrBelow(const FileURL& path, const FileURL& folder)
{
    const QString a = QDir::cleanPath(path.path());
    const QString b = QDir::cleanPath(folder.path());
    return a == b || a.startsWith(b + u'/');
}

} // namespace

namespace WineInstallRecords {

std::vector<Record> read(const FileURL& prefix)
{
    std::vector<Record> records;
    for (const char* file : {"system.reg", "user.reg"})
        readRecords(prefix.appendingNative(file), prefix, records);
    return records;
}

std::vector<FileURL> loggedFiles(const Record& record, const FileURL& prefix)
{
    if (!record.uninstaller || !record.location || !record.uninstaller->lastComponent().endsWith(QLatin1String(".exe"), Qt::CaseInsensitive))
        return {};
    const QString name = record.uninstaller->lastComponent();
    const FileURL log = record.uninstaller->deletingLastComponent().appending(name.chopped(4) + QLatin1String(".dat"));
    const auto bytes = BoundedFileReader::read(log, largestRegistry);
    if (!bytes || !bytes->startsWith("Inno Setup Uninstall Log"))
        return {};
    QStringList paths;
    // Latin-1 turns each byte into one character, so zero and control bytes survive and end a run.
    windowsPathsIn(QString::fromLatin1(*bytes), paths);
    // A UTF-16 string may start at an odd offset, so the bytes are read from 0 and again from 1,
    // each time trimmed to whole pairs: of 7 bytes, both passes take 6.
    for (const qsizetype skip : {0, 1}) {
        const QByteArray wide = bytes->mid(skip, (bytes->size() - skip) / 2 * 2);
        windowsPathsIn(QString::fromUtf16(reinterpret_cast<const char16_t*>(wide.constData()), wide.size() / 2), paths);
    }
    // The log and the uninstaller's messages beside it are the uninstaller's own.
    std::vector<FileURL> files{log};
    if (const FileURL messages = log.deletingLastComponent().appending(name.chopped(4) + QLatin1String(".msg"));
        QFileInfo(messages.path()).isFile() && !QFileInfo(messages.path()).isSymLink())
        files.push_back(messages);
    // The strings are only guesses, some with a stray last character, so a path counts only if it
    // exists as a regular file below the recorded folder. isFile() follows links, hence the
    // separate link test; the search drops paths found by more than one pass.
    for (const QString& path : paths) {
        const auto file = WineLauncher::unixPath(path, prefix);
        if (file && *file != *record.location && atOrBelow(*file, *record.location) && QFileInfo(file->path()).isFile()
            && !QFileInfo(file->path()).isSymLink() && std::find(files.begin(), files.end(), *file) == files.end())
            files.push_back(*file);
    }
    return files;
}

std::optional<Record> covering(const std::vector<Record>& records, const FileURL& program)
{
    const Record* found = nullptr;
    // The longest location wins: a program in Games/Foo/bin goes to the record of Games/Foo, not
    // of Games. On equal length the earlier record stays, so system.reg comes before user.reg.
    for (const Record& record : records) {
        if (record.location && atOrBelow(program, *record.location)
            && (!found || !found->location || record.location->path().size() > found->location->path().size()))
            found = &record;
    }
    if (found)
        return *found;
    // Reached only when no location holds the program. The folders must be equal, not nested, and
    // the first record that fits is taken.
    const FileURL folder = program.deletingLastComponent();
    for (const Record& record : records) {
        for (const auto& file : {record.uninstaller, record.icon}) {
            if (file && file->deletingLastComponent() == folder)
                return record;
        }
    }
    return std::nullopt;
}

} // namespace WineInstallRecords
