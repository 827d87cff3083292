#include "TestSupport/FixtureHome.h"
#include "TestSupport/PrivateMountNamespace.h"

#include "NimbraCore/Models/Files/ItemIdentity.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct BirthReading {
    const char* name;
    BirthSources sources;
};

// Every reading, and each attribute alone (as on a file system that keeps only that one).
const BirthReading everyBirthReading[] = {{"birth time and generation", {}}, {"birth time", {true, false}}, {"generation", {false, true}}};

std::optional<ItemIdentity> identityRead(const FixtureHome& fixture, const QString& relative, BirthSources sources)
{
    return ItemIdentityReading::at(AT_FDCWD, fixture.native(relative).c_str(), sources);
}

} // namespace

// An entry deleted and made again under its name is another entry, whether or not the file system
// gave it the freed inode number; the birth differs even when the key is the same.
TEST(ItemIdentity, TellsAnEntryMadeAgainFromTheOneBefore)
{
    // The birth time alone often misses a remade entry: it comes from the kernel's coarse clock.
    const BirthReading readings[] = {everyBirthReading[0], everyBirthReading[2]};
    FixtureHome fixture;
    for (const auto& reading : readings) {
        for (const bool folder : {true, false}) {
            const std::string label = std::string(reading.name) + (folder ? ", folder" : ", file");
            const QString name = QStringLiteral("entry");
            folder ? (void)fixture.file(name + "/inside", 10) : (void)fixture.file(name, 10);
            const std::optional<ItemIdentity> before = identityRead(fixture, name, reading.sources);
            ASSERT_TRUE(before) << label;
            if (!before->birth.generation) {
                std::printf("[ note ] %s: this file system keeps no generation\n", label.c_str());
                std::filesystem::remove_all(fixture.native(name));
                continue;
            }
            std::filesystem::remove_all(fixture.native(name));
            folder ? (void)fixture.folder(name) : (void)fixture.file(name, 10);
            const std::optional<ItemIdentity> after = identityRead(fixture, name, reading.sources);
            ASSERT_TRUE(after) << label;

            EXPECT_FALSE(before->isSameEntryAs(*after)) << label;
            std::filesystem::remove_all(fixture.native(name));
        }
    }
}

// What the user or a program does to an entry over its life leaves it the same entry: its mode,
// its name, its links, its contents. (The change time moves with every one of them.)
TEST(ItemIdentity, StaysTheSameOverAnEntrysLife)
{
    FixtureHome fixture;
    for (const auto& reading : everyBirthReading) {
        const std::string label = reading.name;
        fixture.file("cache/blob", 10);
        fixture.file("log", 10);
        const std::optional<ItemIdentity> cache = identityRead(fixture, "cache", reading.sources);
        const std::optional<ItemIdentity> log = identityRead(fixture, "log", reading.sources);
        ASSERT_TRUE(cache && log) << label;

        fixture.setMode("cache", 0500);
        fixture.file("cache2/more", 10); // made and removed meanwhile: takes nothing of theirs
        std::filesystem::remove_all(fixture.native("cache2"));
        fixture.setMode("cache", 0700);
        fixture.file("cache/more", 4000);
        ASSERT_EQ(::rename(fixture.native("cache").c_str(), fixture.native("renamed").c_str()), 0);
        fixture.hardLink("log-link", "log");
        std::ofstream(fixture.native("log"), std::ios::app) << std::string(8000, 'x');
        ASSERT_EQ(::unlink(fixture.native("log-link").c_str()), 0);
        fixture.setMode("log", 0400);

        const std::optional<ItemIdentity> renamed = identityRead(fixture, "renamed", reading.sources);
        const std::optional<ItemIdentity> grown = identityRead(fixture, "log", reading.sources);
        ASSERT_TRUE(renamed && grown) << label;
        EXPECT_TRUE(cache->isSameEntryAs(*renamed)) << label;
        EXPECT_EQ(*cache, *renamed) << label;
        EXPECT_TRUE(log->isSameEntryAs(*grown)) << label;
        EXPECT_EQ(*log, *grown) << label;
        std::filesystem::remove_all(fixture.native("renamed"));
        std::filesystem::remove_all(fixture.native("log"));
    }
}

// What of a birth was recorded must be found again as it was; what was not (a file system that
// keeps no such part, an entry that could not be opened) is not asked for.
TEST(ItemIdentity, ComparesEveryPartOfTheBirthThatWasRecorded)
{
    const FileKey key{7, 100};
    const EntryBirth::Time born{1797302473, 5};
    const EntryBirth both{born, 11};
    const struct {
        ItemIdentity recorded;
        ItemIdentity now;
        bool same;
    } cases[] = {
        {{key, S_IFDIR, both}, {key, S_IFDIR, both}, true},
        {{key, S_IFDIR, both}, {key, S_IFDIR, {born, 12}}, false}, // made again within one tick of the clock
        {{key, S_IFDIR, both}, {key, S_IFDIR, {EntryBirth::Time{1797302473, 6}, 11}}, false},
        {{key, S_IFDIR, both}, {key, S_IFDIR, {EntryBirth::Time{1797302474, 5}, 11}}, false},
        {{key, S_IFDIR, both}, {key, S_IFDIR, {born, std::nullopt}}, false}, // can no longer be read
        {{key, S_IFDIR, both}, {key, S_IFDIR, {std::nullopt, 11}}, false},
        {{key, S_IFREG, {born, std::nullopt}}, {key, S_IFREG, both}, true}, // could not be opened then
        {{key, S_IFREG, {born, std::nullopt}}, {key, S_IFREG, {EntryBirth::Time{1797302473, 4}, 11}}, false},
        {{key, S_IFREG, {std::nullopt, 11}}, {key, S_IFREG, {std::nullopt, 11}}, true},
        {{key, S_IFREG, {std::nullopt, 11}}, {key, S_IFREG, {born, 12}}, false},
        {{key, S_IFREG, {}}, {key, S_IFREG, both}, true}, // the file system gave neither
        {{key, S_IFREG, both}, {key, S_IFDIR, both}, false},
        {{key, S_IFREG, {}}, {{7, 101}, S_IFREG, {}}, false},
        {{key, S_IFREG, both}, {{8, 100}, S_IFREG, both}, false},
        // A volume mounted in another's place: every part alike (a copy of one image) but the mount.
        {{key, S_IFDIR, both, 40}, {key, S_IFDIR, both, 40}, true},
        {{key, S_IFDIR, both, 40}, {key, S_IFDIR, both, 41}, false},
        {{key, S_IFDIR, both, 40}, {key, S_IFDIR, both, std::nullopt}, false},
        {{key, S_IFDIR, both, std::nullopt}, {key, S_IFDIR, both, 41}, true}, // recorded without one
    };
    int n = 0;
    for (const auto& c : cases)
        EXPECT_EQ(c.recorded.isSameEntryAs(c.now), c.same) << "case " << n++;
}

// A reading through a descriptor, O_PATH included, gives what the reading by name gives; a missing
// entry gives none with ENOENT.
TEST(ItemIdentity, ReadsTheSameThroughADescriptorAndSaysWhenNothingIsThere)
{
    FixtureHome fixture;
    fixture.file("folder/file", 10);
    for (const auto& reading : everyBirthReading) {
        for (const char* relative : {"folder", "folder/file"}) {
            for (const int flags : {O_RDONLY, O_PATH}) {
                const int fd = ::open(fixture.native(relative).c_str(), flags | O_NOFOLLOW | O_CLOEXEC);
                ASSERT_GE(fd, 0) << relative;
                const auto byDescriptor = ItemIdentityReading::ofDescriptor(fd, reading.sources);
                ::close(fd);
                const auto byName = identityRead(fixture, relative, reading.sources);
                ASSERT_TRUE(byDescriptor && byName) << relative;
                std::optional<ItemIdentity> expected = byName;
                if (flags == O_PATH && byName->type == S_IFREG)
                    expected->birth.generation.reset(); // a generation needs a readable descriptor
                EXPECT_EQ(byDescriptor, expected) << reading.name << ", " << relative << ", " << flags;
            }
        }
    }
    struct stat st {};
    ASSERT_EQ(::lstat(fixture.native("folder/file").c_str(), &st), 0);
    EXPECT_EQ(identityRead(fixture, "folder/file", {})->key, FileKey::of(st)) << "one key for every reader";
    errno = 0;
    EXPECT_FALSE(identityRead(fixture, "missing", {}));
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(ItemIdentityReading::ofEntry(fixture.url("folder")), identityRead(fixture, "folder", {}));
}

// The same folder reached through a bind mount is the same file on another mount: its identity
// says so, as it says of a volume mounted in the place of another.
TEST(ItemIdentity, TellsTheMountAnEntryWasReachedThrough)
{
    FixtureHome fixture;
    fixture.file("source/file", 10);
    fixture.folder("bound");
    const auto answer = PrivateMountNamespace::run([&]() -> std::string {
        if (!PrivateMountNamespace::bindMount(fixture.url("source"), fixture.url("bound")))
            return "bind mount refused";
        const std::optional<ItemIdentity> own = ItemIdentityReading::ofEntry(fixture.url("source/file"));
        const std::optional<ItemIdentity> bound = ItemIdentityReading::ofEntry(fixture.url("bound/file"));
        if (!own || !bound || !own->mount || !bound->mount)
            return "no mount was read";
        if (!(own->key == bound->key) || own->birth != bound->birth)
            return "the bind mount shows another file";
        if (own->isSameEntryAs(*bound) || *own->mount == *bound->mount)
            return "the two mounts were not told apart";
        return {};
    });
    if (!answer)
        GTEST_SKIP() << PrivateMountNamespace::unavailable;
    EXPECT_EQ(*answer, "");
}
