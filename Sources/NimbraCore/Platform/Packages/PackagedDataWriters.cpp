#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"

#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <array>

namespace {

enum class WriterBase { cache, config, data };

struct WriterRow {
    WriterBase base;
    const char* relative;
    PackagedDataWriter::Kind kind;
    const char* program;
    std::array<const char*, 3> packages; // any of them installed vouches; unused ones are null
};

constexpr auto writerRebuilt = PackagedDataWriter::Kind::rebuiltIndex;
constexpr auto writerKeepsRecord = PackagedDataWriter::Kind::usersRecord;

constexpr WriterRow writerRows[] = {
    // The desktop search's database of what the indexed folders hold. The miner keeps no
    // knowledge of its own in it: when the folder is gone it crawls the folders again and
    // writes the same index (files/ and its journals), as on a first login.
    {WriterBase::cache, "tracker3", writerRebuilt, "the desktop search Tracker 3", {"tracker-miner-fs", "localsearch", nullptr}},
    // Its older version: one store (meta.db and its journal), filled by the same miner in the same
    // way and made again by it.
    {WriterBase::cache, "tracker", writerRebuilt, "the desktop search Tracker", {"tracker-miner-fs", "tracker", nullptr}},
    // The clipboard managers' histories: what the user copied, texts and images, kept only there.
    {WriterBase::cache, "xfce4/clipman", writerKeepsRecord, "the clipboard manager Clipman", {"xfce4-clipman-plugin", "xfce4-clipman", nullptr}},
    {WriterBase::config, "copyq", writerKeepsRecord, "the clipboard manager CopyQ", {"copyq", nullptr, nullptr}},
    {WriterBase::data, "copyq", writerKeepsRecord, "the clipboard manager CopyQ", {"copyq", nullptr, nullptr}},
    {WriterBase::data, "parcellite", writerKeepsRecord, "the clipboard manager Parcellite", {"parcellite", nullptr, nullptr}},
    {WriterBase::data, "clipit", writerKeepsRecord, "the clipboard manager ClipIt", {"clipit", nullptr, nullptr}},
    {WriterBase::data, "gpaste", writerKeepsRecord, "the clipboard manager GPaste", {"gpaste-2", "gpaste", nullptr}},
    {WriterBase::data, "klipper", writerKeepsRecord, "the clipboard manager Klipper", {"plasma-workspace", nullptr, nullptr}},
    // Diodon keeps what was copied in the activity log's database.
    {WriterBase::data, "zeitgeist", writerKeepsRecord, "the clipboard manager Diodon", {"diodon", nullptr, nullptr}},
    {WriterBase::data, "zeitgeist", writerKeepsRecord, "the activity log Zeitgeist", {"zeitgeist-core", nullptr, nullptr}},
};

const FileURL& writerBaseFolder(const PlatformLocations& locations, WriterBase base)
{
    switch (base) {
    case WriterBase::cache:
        return locations.cacheHome();
    case WriterBase::config:
        return locations.configHome();
    case WriterBase::data:
        break;
    }
    return locations.dataHome();
}

} // namespace

namespace PackagedDataWriters {

std::vector<PackagedDataWriter> installedAmong(const PlatformLocations& locations, const QSet<QString>& installedPackages)
{
    std::vector<PackagedDataWriter> writers;
    for (const WriterRow& row : writerRows) {
        for (const char* package : row.packages) {
            if (package == nullptr || !installedPackages.contains(QLatin1String(package)))
                continue;
            writers.push_back({writerBaseFolder(locations, row.base).appendingNative(row.relative).native(), row.kind,
                               QStringLiteral("%1 (%2)").arg(QLatin1String(row.program), QLatin1String(package))});
            break;
        }
    }
    return writers;
}

std::vector<PackagedDataWriter> installed(const PlatformLocations& locations, const FileURL& systemRoot)
{
    const std::optional<QSet<QString>> packages = DpkgDatabase(systemRoot).installedAmong(packageNames());
    return packages ? installedAmong(locations, *packages) : std::vector<PackagedDataWriter>();
}

QSet<QString> packageNames()
{
    QSet<QString> names;
    for (const WriterRow& row : writerRows) {
        for (const char* package : row.packages) {
            if (package != nullptr)
                names.insert(QLatin1String(package));
        }
    }
    return names;
}

QStringList programs()
{
    QStringList out;
    for (const WriterRow& row : writerRows) {
        if (!out.contains(QLatin1String(row.program)))
            out.append(QLatin1String(row.program));
    }
    return out;
}

} // namespace PackagedDataWriters
