#include "NimbraCore/Platform/Packages/PackagedDataWriters.h"

#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include <algorithm>
#include <array>
#include <optional>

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
constexpr auto writerGenerated = PackagedDataWriter::Kind::manPageCompletions;

constexpr WriterRow writerRows[] = {
    // The desktop search's database of what the indexed folders hold. The miner keeps no
    // knowledge of its own in it: when the folder is gone it crawls the folders again and
    // writes the same index (files/ and its journals), as on a first login.
    {WriterBase::cache, "tracker3", writerRebuilt, "the desktop search Tracker 3", {"tracker-miner-fs", "localsearch", nullptr}},
    // Its older version: one store (meta.db and its journal), filled by the same miner in the same
    // way and made again by it.
    {WriterBase::cache, "tracker", writerRebuilt, "the desktop search Tracker", {"tracker-miner-fs", "tracker", nullptr}},
    // The completions fish writes from every manual page installed (a command's page may be called
    // "...-recovery-time"), in the caches folder since fish 4 and in the data folder before; fish
    // writes them anew on its next interactive start when the folder is gone.
    {WriterBase::cache, "fish/generated_completions", writerGenerated, "the shell fish", {"fish", nullptr, nullptr}},
    {WriterBase::data, "fish/generated_completions", writerGenerated, "the shell fish", {"fish", nullptr, nullptr}},
    // The clipboard managers' histories: what the user copied, texts and images, kept only there.
    {WriterBase::cache, "xfce4/clipman", writerKeepsRecord, "the clipboard manager Clipman", {"xfce4-clipman-plugin", "xfce4-clipman", nullptr}},
    {WriterBase::config, "copyq", writerKeepsRecord, "the clipboard manager CopyQ", {"copyq", nullptr, nullptr}},
    {WriterBase::data, "copyq", writerKeepsRecord, "the clipboard manager CopyQ", {"copyq", nullptr, nullptr}},
    {WriterBase::data, "parcellite", writerKeepsRecord, "the clipboard manager Parcellite", {"parcellite", nullptr, nullptr}},
    {WriterBase::data, "clipit", writerKeepsRecord, "the clipboard manager ClipIt", {"clipit", nullptr, nullptr}},
    {WriterBase::data, "gpaste", writerKeepsRecord, "the clipboard manager GPaste", {"gpaste-2", "gpaste", nullptr}},
    {WriterBase::data, "klipper", writerKeepsRecord, "the clipboard manager Klipper", {"plasma-workspace", nullptr, nullptr}},
    // The activity log's database, where Diodon also keeps what was copied: one place of two rows,
    // named by the one whose package is installed, else by the log that owns it.
    {WriterBase::data, "zeitgeist", writerKeepsRecord, "the activity log Zeitgeist", {"zeitgeist-core", nullptr, nullptr}},
    {WriterBase::data, "zeitgeist", writerKeepsRecord, "the clipboard manager Diodon", {"diodon", nullptr, nullptr}},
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

// The package of the row that dpkg's status says is installed; null for none.
const char* installedPackageOf(const WriterRow& row, const QSet<QString>& installedPackages)
{
    for (const char* package : row.packages) {
        if (package != nullptr && installedPackages.contains(QLatin1String(package)))
            return package;
    }
    return nullptr;
}

// The writer a row names, given its installed package (null for none), or none where the row
// clears a sign and its package is not installed: a place may add a danger sign by its name alone,
// only its package may vouch that it is rebuilt.
std::optional<PackagedDataWriter> writerOf(const WriterRow& row, const PlatformLocations& locations, const char* package)
{
    if (package == nullptr && row.kind != writerKeepsRecord)
        return std::nullopt;
    // Named without a package where none is installed, so that the note claims no installation.
    const QString program = package ? QStringLiteral("%1 (%2)").arg(QLatin1String(row.program), QLatin1String(package))
                                    : QLatin1String(row.program);
    return PackagedDataWriter{writerBaseFolder(locations, row.base).appendingNative(row.relative).native(), row.kind, program};
}

} // namespace

namespace PackagedDataWriters {

std::vector<PackagedDataWriter> knownAmong(const PlatformLocations& locations, const QSet<QString>& installedPackages)
{
    std::vector<PackagedDataWriter> writers;
    std::vector<bool> vouched; // by writers[i]'s installed package
    for (const WriterRow& row : writerRows) {
        const char* package = installedPackageOf(row, installedPackages);
        std::optional<PackagedDataWriter> writer = writerOf(row, locations, package);
        if (!writer)
            continue;
        const bool installed = package != nullptr;
        // One place, one writer: a row whose package is installed names it before one that is not.
        const auto same = std::find_if(writers.begin(), writers.end(),
                                       [&](const PackagedDataWriter& known) { return known.place == writer->place; });
        if (same == writers.end()) {
            writers.push_back(std::move(*writer));
            vouched.push_back(installed);
        } else if (installed && !vouched[std::size_t(same - writers.begin())]) {
            *same = std::move(*writer);
            vouched[std::size_t(same - writers.begin())] = true;
        }
    }
    return writers;
}

std::vector<PackagedDataWriter> known(const PlatformLocations& locations, const FileURL& systemRoot)
{
    const std::optional<QSet<QString>> packages = DpkgDatabase(systemRoot).installedAmong(packageNames());
    return knownAmong(locations, packages.value_or(QSet<QString>()));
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
