/*
 * Tests which entries of a home folder the matcher offers as leftovers of a command line tool, and
 * which of them it locks. The tests write entries into a fixture home, build records with
 * listedRecord and send them through leftoversOf, which hands the matcher the record, the package
 * list and a flag for whether that list is complete. The record supplies the name to look for,
 * while the list and the flag drive the lock and its note. What is expected of the data folder is
 * asked of the safety guard at run time.
 */
#include "NimbraCoreTests/CommandLineTools/CLIToolTestSupport.h"
#include "NimbraCoreTests/Scanners/Personal/PersonalCleanerTestSupport.h"

#include "NimbraCore/CommandLineTools/CLIToolLeftoverMatcher.h"
#include "NimbraCore/Infrastructure/Safety/SafetyPolicyGuard.h"
#include "NimbraCore/Platform/Files/Identity/ItemIdentityReading.h"

namespace {

class CLIToolLeftoverMatcherTest : public CleanerTest {
protected:
    // An empty list stands for one that holds just the record itself, so the short call describes
    // a tool with no other package around it.
    std::vector<AppLeftoverItem> leftoversOf(const CLIToolRecord& record, const std::vector<CLIToolRecord>& all = {},
                                             bool listingComplete = true)
    {
        return CLIToolLeftoverMatcher::leftovers(record, all.empty() ? std::vector{record} : all,
                                                 fixtureLocations(home), listingComplete);
    }

    // Whether the leftover rule admits the data folder's entry of this name; the matcher offers it
    // exactly then.
    bool dataFolderAdmitted(const QString& name)
    {
        // The guard refuses by throwing, so reaching the return means the path was admitted. An
        // exception of another type passes through and fails the test instead of counting as a
        // refusal.
        try {
            SafetyPolicyGuard(DeletionOperationContext::cliToolLeftover(name), home, FileURL::fromPath("/"), {})
                .validateDeletionTarget(at(".local/share/" + name));
            return true;
        } catch (const SafetyViolationError&) {
            return false;
        }
    }

    // Keeps the order of the items, so comparing the labels with a list also checks the order of
    // the search.
    static QStringList labelsOf(const std::vector<AppLeftoverItem>& items)
    {
        QStringList labels;
        for (const auto& item : items)
            labels << item.folder;
        return labels;
    }
};

} // namespace

TEST_F(CLIToolLeftoverMatcherTest, OffersTheToolsFoldersInOrder)
{
    fixture.file(rel(".mytool/state.db"), 8192);
    fixture.file(rel(".config/mytool"), 100);
    fixture.file(rel(".cache/mytool/blobs/1"), 16384);
    fixture.file(rel(".local/share/mytool/data"), 4096);
    // Carries another tool's name and must not appear among the items.
    fixture.file(rel(".config/other/x"), 1);

    const auto items = leftoversOf(listedRecord(CLIToolManager::npm, "mytool"));
    QStringList expected{"Home", ".config", ".cache"};
    if (dataFolderAdmitted("mytool"))
        expected << ".local/share";
    // Has to stop the test on a mismatch, because the lines below index the first three items.
    ASSERT_EQ(labelsOf(items), expected);

    EXPECT_EQ(items[0].url, at(".mytool"));
    EXPECT_EQ(items[0].displayName, ".mytool");
    // A lower bound, since the measured size may include blocks of the folder itself on top of
    // those of the file.
    EXPECT_GE(items[0].allocatedBytes, FixtureHome::allocatedBytes(at(".mytool/state.db")))
        << "the whole folder is measured";
    EXPECT_EQ(items[1].displayName, "mytool") << "a plain file in the configuration folder is offered";
    EXPECT_GE(items[2].allocatedBytes, FixtureHome::allocatedBytes(at(".cache/mytool/blobs/1")));
    for (const auto& item : items) {
        EXPECT_EQ(item.matchKind, LeftoverMatchKind::cliToolName);
        EXPECT_EQ(item.componentCategory, item.folder == ".local/share" ? AppComponentCategory::appSupport
                                                                        : AppComponentCategory::userConfig);
        EXPECT_EQ(item.safety, SafetyLevel::caution);
        EXPECT_FALSE(item.isSelectedByDefault || item.isSharedLocked || item.requiresAdmin);
        EXPECT_EQ(item.note, std::nullopt);
        EXPECT_FALSE(item.id.isNull());
        EXPECT_EQ(item.identity, ItemIdentityReading::ofEntry(item.url)) << "the entry the search measured";
        // Two empty identities would also compare equal, so this requires that one was really
        // read.
        EXPECT_TRUE(item.identity);
    }
    EXPECT_NE(items[0].id, leftoversOf(listedRecord(CLIToolManager::npm, "mytool"))[0].id) << "fresh ids every search";
}

TEST_F(CLIToolLeftoverMatcherTest, SkipsLinksFilesInPlaceOfTheDotFolderAndProtectedFolders)
{
    // The target exists, so the entries pointing at it are passed over for being links and not for
    // leading nowhere.
    fixture.folder("elsewhere/target");
    fixture.symlink(rel(".linked"), fixture.native("elsewhere/target"));
    fixture.symlink(rel(".config/linked"), fixture.native("elsewhere/target"));
    fixture.file(rel(".plainfile"), 10);
    fixture.folder(rel(".docker/contexts"));
    // Docker has a folder in both places, so the single label .config below shows that .docker was
    // left out on purpose.
    fixture.folder(rel(".config/docker"));

    EXPECT_TRUE(leftoversOf(listedRecord(CLIToolManager::npm, "linked")).empty());
    EXPECT_TRUE(leftoversOf(listedRecord(CLIToolManager::npm, "plainfile")).empty()) << "a dotfile is configuration";
    EXPECT_EQ(labelsOf(leftoversOf(listedRecord(CLIToolManager::brew, "docker"))), QStringList{".config"})
        << "the shared tool folder in home is never offered";
}

TEST_F(CLIToolLeftoverMatcherTest, MatchesOnlyNamesThatSayWhoseFolderItIs)
{
    // All three names have a folder, so an empty result below comes from the name rule and not
    // from a missing folder.
    for (const char* name : {"jq", "tool", "-rf"})
        fixture.folder(rel(".config/") + name);
    struct Case {
        const char* note;
        CLIToolRecord record;
        int items;
    };
    // The short name of @acme/tool is tool. With acme as its command nothing matches; with tool as
    // its command, .config/tool is the one item.
    const std::vector<Case> cases{
        {"two characters", listedRecord(CLIToolManager::brew, "jq"), 0},
        {"scoped, no command of its short name", listedRecord(CLIToolManager::npm, "@acme/tool", "1", "/p", {}, {"acme"}), 0},
        {"scoped with that command", listedRecord(CLIToolManager::npm, "@acme/tool", "1", "/p", {}, {"tool"}), 1},
        {"invalid name", listedRecord(CLIToolManager::pnpm, "-rf"), 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leftoversOf(c.record).size(), size_t(c.items)) << c.note;
}

TEST_F(CLIToolLeftoverMatcherTest, LocksFoldersThatMayBelongToAnotherPackage)
{
    fixture.folder(rel(".config/tool"));
    fixture.folder(rel(".cache/tool"));
    fixture.folder(rel(".config/Tool")); // another entry on a case-sensitive file system
    const CLIToolRecord npm = listedRecord(CLIToolManager::npm, "tool", "1", "/usr/lib/node_modules");
    // Differs from the npm record in manager, prefix and letter case, and still has to count as
    // the same folder name.
    const CLIToolRecord pnpmTwin = listedRecord(CLIToolManager::pnpm, "Tool", "2", "/home/u/.local/share/pnpm/global/5");
    const CLIToolRecord otherPrefix = listedRecord(CLIToolManager::npm, "@x/tool", "1", "/opt/node/lib/node_modules");
    const CLIToolRecord unrelated = listedRecord(CLIToolManager::brew, "wget");
    // The member note labels the case in failure messages; note_ is the text expected on the
    // items, where nullopt also means that they are not locked.
    struct Case {
        const char* note;
        CLIToolRecord record;
        std::vector<CLIToolRecord> all;
        bool listingComplete;
        std::optional<QString> note_;
    };
    // The lists include the searched record, and the first case shows that it is not taken for its
    // own twin. When a twin exists and the listing is incomplete too, the twin is what the note
    // reports.
    const std::vector<Case> cases{
        {"alone", npm, {unrelated, npm}, true, std::nullopt},
        {"a twin under pnpm", npm, {npm, pnpmTwin}, true, "Also matches pnpm Tool"},
        {"the twin sees npm", pnpmTwin, {npm, pnpmTwin}, true, "Also matches npm tool"},
        {"a scoped twin elsewhere", npm, {otherPrefix, npm}, true, "Also matches npm @x/tool"},
        {"a twin outranks a failed listing", npm, {npm, pnpmTwin}, false, "Also matches pnpm Tool"},
        {"a failed listing", npm, {npm}, false, "A package list failed to load, so sharing could not be ruled out"},
    };
    for (const Case& c : cases) {
        const auto items = leftoversOf(c.record, c.all, c.listingComplete);
        // With no items the inner loop would not run and the case would pass without checking
        // anything.
        ASSERT_FALSE(items.empty()) << c.note;
        for (const auto& item : items) {
            EXPECT_EQ(item.note, c.note_) << c.note;
            EXPECT_EQ(item.isSharedLocked, c.note_.has_value()) << c.note;
        }
    }
}
