#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include "NimbraCore/Infrastructure/Preselection/UserDataJudge.h"
#include "NimbraCore/Infrastructure/Preselection/WriterPlaces.h"
#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCoreTests/Infrastructure/Preselection/PackedStreams.h"
#include "NimbraCoreTests/Infrastructure/Preselection/StoreFixtures.h"
#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

#include <QDirIterator>
#include <QFile>
#include <QProcessEnvironment>

#include <algorithm>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

using WriterCatalogue::Catalogue;
// A writer of the catalogue (named so, since other suites compiled beside this one have entries too).
using Writer = WriterCatalogue::Entry;

const QString keptRecordNote =
    QStringLiteral("Holds a record a program keeps of what you did, which cannot be rebuilt. Review before removing.");

// A file of an entry's sample, as the program wrote it: its path from the home.
struct SampleFile {
    std::string path;
    std::string bytes;
    bool record = false; // one of the entry's records
};

// The folder of the home a sample's base folder stands for.
std::string homeFolderOf(std::string_view base)
{
    if (base == "cache")
        return ".cache/";
    if (base == "config")
        return ".config/";
    if (base == "data")
        return ".local/share/";
    if (base == "state")
        return ".local/state/";
    return base == "home" ? std::string() : std::string("unknown-base/");
}

// The sample of the entry, compiled into the suite from WriterSamples/<id>.
std::vector<SampleFile> sampleOf(const std::string& id)
{
    std::vector<SampleFile> files;
    const QString root = QStringLiteral(":/WriterSamples/") + QString::fromStdString(id) + QLatin1Char('/');
    QDirIterator it(root, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        std::string relative = path.mid(root.size()).toStdString();
        SampleFile file;
        if (relative.starts_with("records/")) {
            file.record = true;
            relative = relative.substr(8);
        }
        const std::size_t slash = relative.find('/');
        file.path = homeFolderOf(relative.substr(0, slash)) + relative.substr(slash + 1);
        QFile read(path);
        if (read.open(QIODevice::ReadOnly))
            file.bytes = read.readAll().toStdString();
        files.push_back(std::move(file));
    }
    std::sort(files.begin(), files.end(), [](const SampleFile& a, const SampleFile& b) { return a.path < b.path; });
    return files;
}

// The item a file of the home lies in, as App Caches and the leftovers offer it: the entry of its
// base folder ("cache/go-build" for ".cache/go-build/README").
std::string itemOf(const std::string& path)
{
    for (const char* base : {".cache/", ".config/", ".local/share/", ".local/state/"}) {
        if (path.starts_with(base)) {
            const std::size_t end = path.find('/', std::string_view(base).size());
            return path.substr(0, end);
        }
    }
    return path.substr(0, path.find('/'));
}

std::string nameOf(const std::string& path)
{
    return path.substr(path.rfind('/') + 1);
}

// A scratch home with every writer installed, its places where the base folders put them.
class SampleHome {
public:
    SampleHome() : locations_(BasePlaceRule::places(fixture_.url(), QProcessEnvironment()))
    {
        evidence_.installedWriters = InstalledWriters::all();
        evidence_.writers = WriterPlaces::knownAmong(locations_, {}, evidence_.installedWriters);
    }

    void write(const std::string& path, const std::string& bytes) { fixture_.fileWithContents(QString::fromStdString(path), bytes); }
    [[nodiscard]] UserDataJudge::Measured measure(const std::string& item) const
    {
        return UserDataJudge::measure(fixture_.url(QString::fromStdString(item)), {}, evidence_);
    }
    [[nodiscard]] std::string native(const std::string& path) const { return fixture_.native(QString::fromStdString(path)); }
    // The program a writer's place names, where one holds the path.
    [[nodiscard]] std::optional<QString> placeProgram(const std::string& path) const
    {
        const std::string native = this->native(path);
        const WriterPlace* innermost = nullptr;
        for (const WriterPlace& place : evidence_.writers) {
            if ((native == place.place || native.starts_with(place.place + "/"))
                && (!innermost || place.place.size() > innermost->place.size()))
                innermost = &place;
        }
        return innermost ? std::optional(innermost->program) : std::nullopt;
    }

private:
    FixtureHome fixture_;
    PlatformLocations locations_;
    PreselectionEvidence evidence_;
};

std::set<std::string> itemsOf(const std::vector<SampleFile>& files, bool records)
{
    std::set<std::string> items;
    for (const SampleFile& file : files) {
        if (file.record == records)
            items.insert(itemOf(file.path));
    }
    return items;
}

// Another writer's place files may be moved under: the first writer of the caches folder that is
// not `entry` and keeps files of its own there.
std::string otherWritersPlace(const Catalogue& catalogue, const Writer& entry)
{
    for (const Writer& other : catalogue.entries()) {
        if (&other == &entry || other.anyCopy || other.store)
            continue;
        for (const WriterCatalogue::Place& place : other.places) {
            if (place.base == WriterCatalogue::Base::cache && place.holds == WriterCatalogue::Holds::files)
                return ".cache/" + place.path;
        }
    }
    return {};
}

// The folder of the home a place lies in, with its last "/".
std::string placeFolderOf(const WriterCatalogue::Place& place)
{
    return homeFolderOf(place.base == WriterCatalogue::Base::cache    ? "cache"
                        : place.base == WriterCatalogue::Base::config ? "config"
                        : place.base == WriterCatalogue::Base::data   ? "data"
                        : place.base == WriterCatalogue::Base::state  ? "state"
                                                                      : "home")
        + place.path + "/";
}

// Whether the entry takes the path whatever the file's name: a rule that tells it by its content (a
// database by its tables) or by its folders (a module's unpacked tree), or a store whose every file
// there is its own (a hook repository's clone).
bool entryTakesPath(const Writer& entry, const std::string& path)
{
    const auto takes = [&](const std::vector<WriterCatalogue::Rule>& rules) {
        return std::any_of(rules.begin(), rules.end(), [&](const WriterCatalogue::Rule& rule) {
            if (rule.anywhere)
                return rule.path.matches(path);
            return std::any_of(entry.places.begin(), entry.places.end(), [&](const WriterCatalogue::Place& place) {
                const std::string folder = placeFolderOf(place);
                return path.starts_with(folder) && rule.path.matches(path.substr(folder.size()));
            });
        });
    };
    if (takes(entry.makes) || takes(entry.records))
        return true;
    if (!entry.store)
        return false;
    const KnownStores::Placements placements = KnownStores::placementsOf(path.substr(0, path.rfind('/')));
    for (std::size_t i = 0; i < placements.count; ++i) {
        if (placements.placed[i].layout == *entry.store && KnownStores::fitsEntry(placements.placed[i], nameOf(path)))
            return true;
    }
    return false;
}

// Whether the folder (from the home) lies in a place whose every file is the entry's rebuilt index.
bool isIndexPlace(const Writer& entry, const std::string& folder)
{
    return std::any_of(entry.places.begin(), entry.places.end(), [&](const WriterCatalogue::Place& place) {
        return place.holds == WriterCatalogue::Holds::index && folder.starts_with(placeFolderOf(place));
    });
}

} // namespace

// The catalogue compiled in reads whole, and every writer in it comes with a sample of its files.
TEST(WriterCatalogue, TheCompiledCatalogueIsWholeAndEveryWriterHasASample)
{
    const Catalogue& catalogue = Catalogue::builtIn();
    EXPECT_EQ(catalogue.errors(), QStringList());
    EXPECT_GE(catalogue.entries().size(), 30U);
    std::set<std::string> sampled;
    for (const QString& folder : QDir(QStringLiteral(":/WriterSamples")).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        sampled.insert(folder.toStdString());
    for (const Writer& entry : catalogue.entries()) {
        EXPECT_FALSE(sampleOf(entry.id).empty()) << "writer \"" << entry.id << "\" has no sample in WriterSamples/" << entry.id;
        sampled.erase(entry.id);
    }
    EXPECT_EQ(sampled, std::set<std::string>()) << "samples of no writer";
}

// A malformed entry is an error that names it and what is wrong, and the entry is left out, never
// read as a writer that vouches for less (or more) than it says.
TEST(WriterCatalogue, AMalformedEntryIsAnErrorNamingIt)
{
    const auto catalogueOf = [](const std::string& writer) {
        return Catalogue::parse(QByteArray::fromStdString(
            R"({"kinds": [{"en": "the compiler ", "vi": "trình biên dịch "}], "writers": [)" + writer + "]}"));
    };
    const std::string good = R"({"id": "good", "program": "the compiler Good", "installed": {"debian": ["good"]},
                                 "makes": [{"path": "good/log", "anywhere": true, "lines": "ok"}]})";
    const struct {
        const char* writer;
        const char* error;
    } rows[] = {
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "anywhere": true, "magic": "00", "firstLine": "a"}]})",
         R"(writer "w": makes[0]: unknown field "firstLine")"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x(", "anywhere": true, "magic": "00"}]})",
         R"(writer "w": makes[0]: path: not a regular expression)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "anywhere": true, "head": "[a"}]})",
         R"(writer "w": makes[0]: head: not a regular expression)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "colour": "red", "store": "gecko"})",
         R"(writer "w": unknown field "colour")"},
        {R"({"id": "w", "installed": "any", "store": "gecko"})", R"(writer "w": missing "program")"},
        {R"({"id": "w", "program": "the compiler W", "store": "gecko"})", R"(writer "w": missing "installed")"},
        {R"({"id": "w", "program": "the compiler W", "installed": {"debian": []}, "store": "gecko"})",
         R"(writer "w": installed: names no package and no command)"},
        {R"({"id": "w", "program": "the cleaner W", "installed": "any", "store": "gecko"})",
         R"(writer "w": program: begins with none of the kinds)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "store": "opera"})", R"(writer "w": unknown store "opera")"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "anywhere": true}]})",
         R"(writer "w": makes[0]: no format)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "[^/]+", "anywhere": true, "anyContent": true}]})",
         R"(writer "w": makes[0]: a path that takes any name)"},
        // A store confirmed from a sample is told by its files' format: never a record's, never by a path alone.
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "records": [{"path": "w/x", "anywhere": true, "lines": "ok", "sampled": true}]})",
         R"(writer "w": records[0]: sampled: only for what is made again)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "w/x", "anywhere": true, "anyContent": true, "sampled": true}]})",
         R"(writer "w": makes[0]: sampled: only for what is made again, with a predicate of the content)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "[^/]+", "anywhere": true, "lines": "ok", "sampled": true}]})",
         R"(writer "w": makes[0]: sampled: only for what is made again, with a predicate of the content and a path that does not take any name)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "w/x", "anywhere": true, "sampled": true}]})",
         R"(writer "w": makes[0]: no format)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "anywhere": true, "begins": "{name}="}]})",
         R"(writer "w": makes[0]: "{name}" names no group of the path)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "anywhere": true, "magic": "0g"}]})",
         R"(writer "w": makes[0]: magic: must be bytes in hexadecimal digits)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x", "magic": "00"}]})",
         R"(writer "w": the rule of "x" lies below a place, but the writer has none)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "tmp", "path": "w"}]})",
         R"(writer "w": places[0]: unknown base "tmp")"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "system", "path": "var/cache/w"}]})",
         R"(writer "w": places[0]: a place lies in the user's folders, not the system's)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "../w"}]})",
         R"(writer "w": places[0]: "path" must be a path of names below its base)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x\\.gz", "anywhere": true, "packed": "rar", "magic": "00"}]})",
         R"(writer "w": makes[0]: packed: unknown compression "rar")"},
        // A compressed stream of anyone's text must not pass by its name.
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "makes": [{"path": "x\\.gz", "anywhere": true, "packed": "gzip", "anyText": true}]})",
         R"(writer "w": makes[0]: packed: a compressed stream is told by the format of what it holds)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "w", "setIn": ["cache_dir"]}]})",
         R"(writer "w": a place is setIn keys of settings files, but the writer has none)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "w", "setIn": ["dir"]}],
             "settings": [{"base": "config", "path": "w.conf", "syntax": "plist"}]})",
         R"(writer "w": settings[0]: unknown syntax "plist")"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "w", "setIn": ["dir"]}],
             "settings": [{"base": "config", "path": "w.toml", "syntax": "toml", "expands": ["%h"]}]})",
         R"(writer "w": settings[0]: expands: "%h" is none of)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "w", "setIn": ["root/../w"]}],
             "settings": [{"base": "config", "path": "w.yml", "syntax": "yaml"}]})",
         R"(writer "w": places[0]: setIn: "root/../w" is no settings file's key, nor one followed by a path of names)"},
        {R"({"id": "w", "program": "the compiler W", "installed": {"files": ["w/w.sh"]}, "store": "gecko"})",
         R"(writer "w": installed: files: "w/w.sh" must begin with)"},
        {R"({"id": "w", "program": "the compiler W", "installed": "any", "places": [{"base": "cache", "path": "w", "movedBy": ["W/../x"]}]})",
         R"(writer "w": places[0]: "W/../x" is no variable's name, nor one followed by a path of names)"},
        {R"({"id": "good", "program": "the compiler Twin", "installed": "any", "store": "gecko"})",
         R"(writer "good": another writer has that id)"},
    };
    for (const auto& row : rows) {
        const Catalogue catalogue = catalogueOf(good + "," + row.writer);
        ASSERT_EQ(catalogue.errors().size(), 1) << row.writer << "\n" << catalogue.errors().join(u'\n').toStdString();
        EXPECT_TRUE(catalogue.errors().first().contains(QString::fromUtf8(row.error)))
            << catalogue.errors().first().toStdString() << "\nwanted: " << row.error;
        ASSERT_EQ(catalogue.entries().size(), 1U) << row.writer;
        EXPECT_EQ(catalogue.entries().front().id, "good");
    }
    EXPECT_FALSE(Catalogue::parse("{\"writers\": [").errors().isEmpty()) << "not JSON";
}

// Each writer's sample is its own where the program wrote it: what it makes again is vouched for,
// its records are caution naming it. The same files moved under another writer's place, or each
// given another writer's file name, are no longer vouched for by it; a writer any copy of whose
// program writes it (a web engine inside any program) is its own wherever it lies, and a rule that
// tells a file by its content whatever it is called (a database by its tables) keeps it renamed.
TEST(WriterCatalogue, EachWritersSampleIsItsOwnWhereItLiesAndNotMovedOrRenamed)
{
    const Catalogue& catalogue = Catalogue::builtIn();
    std::vector<std::string> otherNames; // a file name of each writer's sample
    for (const Writer& entry : catalogue.entries()) {
        for (const SampleFile& file : sampleOf(entry.id)) {
            if (!file.bytes.empty()) {
                otherNames.push_back(nameOf(file.path));
                break;
            }
        }
    }
    for (const Writer& entry : catalogue.entries()) {
        SCOPED_TRACE("writer \"" + entry.id + "\"");
        const QString program = QString::fromStdString(entry.program);
        const std::vector<SampleFile> files = sampleOf(entry.id);
        SampleHome home;
        for (const SampleFile& file : files)
            home.write(file.path, file.bytes);
        for (const std::string& item : itemsOf(files, false)) {
            const UserDataJudge::Measured measured = home.measure(item);
            EXPECT_EQ(measured.note, std::nullopt) << item;
            EXPECT_TRUE(measured.rebuiltNote && measured.rebuiltNote->contains(QStringLiteral("rebuilt by ") + program))
                << item << ": " << measured.rebuiltNote.value_or(QString()).toStdString();
        }
        for (const SampleFile& file : files) {
            if (!file.record)
                continue;
            const std::optional<QString> note = home.measure(itemOf(file.path)).note;
            const QString keeper = home.placeProgram(file.path).value_or(program);
            EXPECT_TRUE(note && note->startsWith(keptRecordNote) && note->contains(QStringLiteral("kept by ") + keeper))
                << file.path << ": " << note.value_or(QString()).toStdString();
        }
        if (entry.anyCopy)
            continue;

        // Under another writer's place.
        const std::string other = otherWritersPlace(catalogue, entry);
        ASSERT_FALSE(other.empty());
        if (!itemsOf(files, false).empty()) {
            SampleHome moved;
            for (const SampleFile& file : files) {
                if (!file.record)
                    moved.write(other + "/" + file.path, file.bytes);
            }
            EXPECT_TRUE(moved.measure(other).note.has_value()) << "moved under " << other;
        }

        // Each file given another writer's name, the others as they are.
        for (std::size_t renamed = 0; renamed < files.size(); ++renamed) {
            const SampleFile& file = files[renamed];
            if (file.record || file.bytes.empty() || isIndexPlace(entry, file.path))
                continue;
            const auto otherName = std::find_if(otherNames.begin(), otherNames.end(), [&](const std::string& name) {
                const std::string path = file.path.substr(0, file.path.rfind('/') + 1) + name;
                return name != nameOf(file.path) && !entryTakesPath(entry, path);
            });
            if (otherName == otherNames.end())
                continue; // every name is the writer's there (a hook repository's clone)
            const std::string path = file.path.substr(0, file.path.rfind('/') + 1) + *otherName;
            SampleHome renaming;
            for (std::size_t i = 0; i < files.size(); ++i) {
                if (i != renamed && nameOf(files[i].path) != *otherName)
                    renaming.write(files[i].path, files[i].bytes);
            }
            renaming.write(path, file.bytes);
            EXPECT_TRUE(renaming.measure(itemOf(path)).note.has_value()) << file.path << " renamed " << *otherName;
        }
    }
}

// Beside every writer's files, files of what a record may be, in many shapes, keep their item
// caution: random bytes, text compressed by any common tool, text in UTF-16 or UTF-32, an SQLite database of a table of the
// user's under any name, and a file with the writer's own extension holding text of its own.
TEST(WriterCatalogue, RecordsOfAnyShapeBesideAWritersFilesKeepTheirItemCaution)
{
    std::mt19937 random(20261217); // fixed: the same files every run
    const auto number = [&](int low, int high) { return std::uniform_int_distribution<int>(low, high)(random); };
    const auto bytes = [&](int count) {
        std::string out(std::size_t(count), '\0');
        for (char& c : out)
            c = char(number(0, 255));
        return out;
    };
    const auto note = [&] {
        const char* lines[] = {"PIN for the bank: ", "call Marta about the contract on ", "door code ", "IBAN DE89 3704 0044 0532 "};
        std::string text;
        for (int i = number(2, 5); i > 0; --i)
            text += std::string(lines[number(0, 3)]) + std::to_string(number(1000, 9999)) + "\n";
        return text;
    };
    // The note in UTF-16 or UTF-32, either byte order, with or without a byte-order mark.
    const auto wide = [&](const std::string& text) {
        const int width = number(0, 1) == 0 ? 2 : 4;
        const bool bigEndian = number(0, 1) == 1;
        const bool mark = number(0, 1) == 1;
        const auto unit = [&](std::uint32_t code) {
            std::string bytes(std::size_t(width), '\0');
            for (int i = 0; i < width; ++i)
                bytes[std::size_t(bigEndian ? width - 1 - i : i)] = char((code >> (8 * i)) & 0xff);
            return bytes;
        };
        std::string out = mark ? unit(0xfeff) : std::string();
        for (const char c : text)
            out += unit(static_cast<unsigned char>(c));
        return out;
    };
    const PackedStreams::Tool tools[] = {PackedStreams::Tool::gzip, PackedStreams::Tool::xz, PackedStreams::Tool::bzip2,
                                         PackedStreams::Tool::zstd, PackedStreams::Tool::lz4};
    const char* toolExtensions[] = {".gz", ".xz", ".bz2", ".zst", ".lz4"};
    enum class Shape { randomBytes, packedText, wideText, userDatabase, ownExtension };
    const Catalogue& catalogue = Catalogue::builtIn();
    for (const Writer& entry : catalogue.entries()) {
        const std::vector<SampleFile> files = sampleOf(entry.id);
        // Files in a folder of their item, which a file may lie beside; not where every file is the
        // writer's whatever it holds (a hook repository's clone, the desktop search's index).
        std::vector<const SampleFile*> inItems;
        for (const SampleFile& file : files) {
            const std::string folder = file.path.substr(0, file.path.rfind('/') + 1);
            if (!file.record && itemOf(file.path) != file.path && !entryTakesPath(entry, folder + "k0")
                && !isIndexPlace(entry, folder))
                inItems.push_back(&file);
        }
        if (inItems.empty())
            continue;
        for (const Shape shape : {Shape::randomBytes, Shape::packedText, Shape::wideText, Shape::userDatabase, Shape::ownExtension}) {
            const SampleFile& beside = *inItems[std::size_t(number(0, int(inItems.size()) - 1))];
            const std::string folder = beside.path.substr(0, beside.path.rfind('/') + 1);
            const std::string name = nameOf(beside.path);
            const std::string tag = std::to_string(number(100, 99999));
            std::string path;
            std::string contents;
            switch (shape) {
            case Shape::randomBytes:
                path = folder + "k" + tag, contents = bytes(number(8, 600));
                break;
            case Shape::packedText: {
                const int tool = number(0, 4);
                path = folder + "k" + tag + toolExtensions[tool], contents = PackedStreams::packed(tools[tool], note());
                break;
            }
            case Shape::wideText: path = folder + "k" + tag + ".txt", contents = wide(note()); break;
            case Shape::userDatabase:
                path = folder + "k" + tag, contents = StoreFixtures::sqliteDatabase({"my_notes_" + tag, "contacts"});
                break;
            case Shape::ownExtension: {
                const std::size_t dot = name.rfind('.');
                path = folder + "notes-" + tag + (dot == std::string::npos || dot == 0 ? std::string() : name.substr(dot));
                contents = note();
                break;
            }
            }
            SampleHome home;
            for (const SampleFile& file : files)
                home.write(file.path, file.bytes);
            home.write(path, contents);
            const UserDataJudge::Measured measured = home.measure(itemOf(path));
            EXPECT_TRUE(measured.note.has_value()) << "writer \"" << entry.id << "\": " << path << " (shape " << int(shape) << ")";
        }
    }
}
