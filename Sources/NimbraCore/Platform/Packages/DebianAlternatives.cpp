#include "NimbraCore/Platform/Packages/DebianAlternatives.h"

#include "NimbraCore/Platform/Files/Reading/BoundedFileReader.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <QList>

namespace DebianAlternatives {

namespace {

// A record lists a few choices with their secondary links: anything larger is no record.
constexpr qint64 largestRecord = 256 * 1024;

bool isAbsolutePath(QByteArrayView line)
{
    return line.startsWith('/') && !line.contains('\0');
}

} // namespace

QString nameOf(const QString& linkTarget)
{
    const QString folder = QStringLiteral("/etc/alternatives/");
    if (!linkTarget.startsWith(folder))
        return {};
    const QString name = linkTarget.mid(folder.size());
    if (name.isEmpty() || name.contains(u'/') || name == QLatin1String(".") || name == QLatin1String(".."))
        return {};
    return name;
}

// The record: its mode, its link, pairs of a secondary link's name and path up to a blank line;
// then each choice as its path, its priority and one line for each secondary link, up to a blank
// line.
std::optional<QStringList> parseChoices(QByteArrayView record)
{
    QList<QByteArrayView> lines;
    for (qsizetype start = 0; start < record.size();) {
        const qsizetype end = record.indexOf('\n', start);
        if (end < 0)
            return std::nullopt;
        lines.append(record.sliced(start, end - start));
        start = end + 1;
    }
    if (lines.size() < 3 || !isAbsolutePath(lines[1]))
        return std::nullopt;
    qsizetype at = 2;
    qsizetype secondaries = 0;
    while (at < lines.size() && !lines[at].isEmpty()) {
        if (at + 1 >= lines.size() || !isAbsolutePath(lines[at + 1]))
            return std::nullopt;
        ++secondaries;
        at += 2;
    }
    if (at >= lines.size())
        return std::nullopt;
    ++at;
    QStringList choices;
    while (at < lines.size() && !lines[at].isEmpty()) {
        if (!isAbsolutePath(lines[at]) || at + 1 + secondaries >= lines.size())
            return std::nullopt;
        bool number = false;
        (void)lines[at + 1].toInt(&number);
        if (!number)
            return std::nullopt;
        choices.append(QString::fromUtf8(lines[at]));
        at += 2 + secondaries;
    }
    if (at >= lines.size())
        return std::nullopt;
    return choices;
}

std::optional<QStringList> choices(const FileURL& systemRoot, const QString& name)
{
    if (name.isEmpty() || name.contains(u'/') || name.startsWith(u'.'))
        return std::nullopt;
    const auto text = BoundedFileReader::read(PlatformLocations::alternativesRecords(systemRoot).appending(name), largestRecord);
    return text ? parseChoices(*text) : std::nullopt;
}

} // namespace DebianAlternatives
