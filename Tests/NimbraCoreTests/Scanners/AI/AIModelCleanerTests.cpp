/*
 * Tests the cleaner for local AI models, which looks in the Ollama store, the LM Studio folders
 * and the Hugging Face hub. Each test writes a store under a fixture home, sets which programs
 * appear to run, and compares the candidates, warnings and progress of a scan or the outcomes of a
 * clean. Running programs reach the cleaner by two routes, the snapshot passed in and the faked
 * process table, and both count. Clean does not rely on a scan having come first: it checks the
 * location and the running programs for the items it is handed.
 */
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCore/Scanners/AI/AIModelCleaner.h"

#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCoreTests/Scanners/Support/CleanerTestSupport.h"
#include "TestSupport/UnprivilegedScope.h"

#include <QFile>

#include <gtest/gtest.h>

#include <filesystem>

#include <stdexcept>

using namespace CleanerTests;

namespace {

// Uses lstat, so for a symbolic link this is the time of the link itself. Nanoseconds are cut down
// to whole milliseconds: 5 s and 123456789 ns give 5123. A path that cannot be read yields
// nullopt.
std::optional<QDateTime> mtimeOf(const FileURL& url)
{
    struct stat st {};
    if (::lstat(url.c_str(), &st) != 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(st.st_mtim.tv_sec) * 1000 + st.st_mtim.tv_nsec / 1000000);
}

// For tests that care which names are offered but not in what order; a set would also hide a name
// offered twice.
QSet<QString> candidateNameSet(const CleanupCategorySummary& summary)
{
    const QStringList names = namesOf(summary);
    return QSet<QString>(names.begin(), names.end());
}

class AIModelCleanerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running. The fixture lies beside the test
        // program, so the program's own location decides this.
        if (fixtureIsInSystemFolder(fixture))
            GTEST_SKIP() << "the test program lies in a system folder";
    }

    // A new cleaner is built on each call, so a test can replace fakeTrash or processes.entries
    // between two calls and the next cleaner works with the new values.
    AIModelCleaner cleaner(const FileURL& at) { return AIModelCleaner(at, fakeTrash, true, processes.enumerator()); }
    AIModelCleaner cleaner() { return cleaner(home); }

    // The model is given as name/tag, because a manifest is a file named after the tag in a folder
    // named after the model: mistral/7b is later shown as mistral:7b.
    FileURL ollamaTag(const QString& model)
    {
        return fixture.file("home/.ollama/models/manifests/registry.ollama.ai/library/" + model, 100);
    }
    FileURL lm(const QString& relative, std::int64_t size = 8192)
    {
        return fixture.file("home/.lmstudio/models/" + relative, size);
    }
    FileURL hub(const QString& relative, std::int64_t size = 8192)
    {
        return fixture.file("home/.cache/huggingface/hub/" + relative, size);
    }
    FileURL ollamaStore() const { return home.appending(".ollama/models"); }

    FixtureHome fixture{FixtureHome::Placement::besideExecutable};
    FileURL home = fixture.folder("home");
    FakeProcesses processes;
    std::vector<FileURL> trashedURLs;
    // Records the URL and leaves the item on disk, so a test can tell a trashed item from a
    // permanently deleted one.
    TrashFunction fakeTrash = [this](const FileURL& url) { trashedURLs.push_back(url); };
};

} // namespace

TEST(AIModelCleanerNames, OllamaSubtitleCountsAndShowsThreeNames)
{
    // Qt compares a null and an empty string as equal, so this accepts either.
    EXPECT_EQ(AIModelCleaner::ollamaSummary({}), QString());
    EXPECT_EQ(AIModelCleaner::ollamaSummary({"llama3:latest"}), "1 model: llama3:latest");
    EXPECT_EQ(AIModelCleaner::ollamaSummary({"a:1", "b:2", "c:3"}), "3 models: a:1, b:2, c:3");
    // With five models the first three are spelled out and an ellipsis stands for the other two,
    // while the count in front still says 5.
    EXPECT_EQ(AIModelCleaner::ollamaSummary({"gemma:2b", "llama3:latest", "mistral:7b", "phi:3", "qwen:7b"}),
              QString::fromUtf8("5 models: gemma:2b, llama3:latest, mistral:7b, \u2026"));
}

TEST_F(AIModelCleanerTest, WithoutStoresTheSummaryIsEmptyAfterThePhaseEvents)
{
    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_EQ(summary.kind, CleanupCategoryKind::aiModels);
    EXPECT_EQ(summary.title, "AI Models");
    EXPECT_TRUE(summary.candidates.empty());
    EXPECT_TRUE(summary.warnings.isEmpty());
    const auto updates = progress.updates();
    // The phases are announced even when no store exists, and with no items there are no further
    // updates between or after them.
    ASSERT_EQ(updates.size(), 3u);
    EXPECT_TRUE(sameUpdate(updates[0], {"Scanning Ollama models", std::nullopt, 0, std::nullopt, 0, 0.05}));
    EXPECT_TRUE(sameUpdate(updates[1], {"Scanning LM Studio models", std::nullopt, 0, std::nullopt, 0, 0.35}));
    EXPECT_TRUE(sameUpdate(updates[2], {"Scanning Hugging Face cache", std::nullopt, 0, std::nullopt, 0, 0.65}));
}

TEST_F(AIModelCleanerTest, OllamaStoreIsOfferedWholeWithItsModelNames)
{
    fixture.file("home/.ollama/models/blobs/sha256-1", 64 * 1024);
    // Written out of alphabetical order on purpose: the subtitle expected below is sorted, so it
    // cannot just echo the order of creation.
    for (const char* model : {"mistral/7b", "gemma/2b", "llama3/latest"})
        ollamaTag(QString::fromLatin1(model));

    const auto summary = cleaner().scan({});
    ASSERT_EQ(summary.candidates.size(), 1u);
    const CleanupCandidate& store = summary.candidates[0];
    EXPECT_EQ(store.category, CleanupCategoryKind::aiModels);
    EXPECT_EQ(store.displayName, "Ollama / Local models");
    EXPECT_EQ(store.subtitle, "3 models: gemma:2b, llama3:latest, mistral:7b");
    EXPECT_EQ(store.url, ollamaStore());
    // Compared with a fresh measurement instead of a fixed number, since the allocated size
    // depends on the block size of the file system.
    EXPECT_EQ(store.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(ollamaStore()));
    EXPECT_EQ(store.modifiedAt, mtimeOf(ollamaStore()));
    EXPECT_EQ(store.safety, SafetyLevel::caution);
    EXPECT_EQ(store.deletionMethod, DeletionMethod::trash);
    EXPECT_FALSE(store.isSelectedByDefault);
    EXPECT_EQ(store.cliAction, CliCleanupAction::none());
    EXPECT_EQ(store.warningNote, "Removes all downloaded Ollama models. Re-pull with 'ollama pull' if needed.");

    const QString runningNote = "Ollama is running; quit it before removing models.";
    EXPECT_EQ(cleaner().scan(appsRunning({app("ai.ollama.ollama", "Ollama")})).candidates.at(0).warningNote, runningNote);
    // This time the snapshot is empty and Ollama shows up in the process table alone, which has to
    // lead to the same note.
    processes.entries = {{42, "/usr/local/bin/ollama"}};
    EXPECT_EQ(cleaner().scan({}).candidates.at(0).warningNote, runningNote) << "running processes are merged in";
    // Three scans have run in this test by now. A second read within one scan would make this 4 or
    // more.
    EXPECT_EQ(*processes.reads, 3) << "one read of the process table per scan";
}

TEST_F(AIModelCleanerTest, OllamaStoreWithoutManifestsOrBehindLinks)
{
    fixture.file("home/.ollama/models/blobs/x", 4096);
    // Without manifests there are no model names to list, so the subtitle falls back to the path
    // of the store.
    EXPECT_EQ(cleaner().scan({}).candidates.at(0).subtitle, ollamaStore().path());

    const FileURL linkedHome = fixture.folder("linked");
    // Two cases share this folder. In linked the parent .ollama is a link, so the store is reached
    // through it and refused with a warning. In linked/models-home the parent is real and models
    // itself is the link, which is dropped without a warning.
    fixture.symlink("linked/.ollama", home.appending(".ollama").native());
    fixture.folder("linked/models-home/.ollama");
    fixture.symlink("linked/models-home/.ollama/models", ollamaStore().native());
    const auto throughLinkedParent = cleaner(linkedHome).scan({});
    EXPECT_TRUE(throughLinkedParent.candidates.empty());
    ASSERT_EQ(throughLinkedParent.warnings.size(), 1);
    // Checks just the start of the warning, leaving the reason after the colon open.
    EXPECT_TRUE(throughLinkedParent.warnings[0].startsWith("Skipped " + linkedHome.appending(".ollama/models").path() + ": "))
        << throughLinkedParent.warnings[0].toStdString();

    const auto linkedStore = cleaner(linkedHome.appending("models-home")).scan({});
    EXPECT_TRUE(linkedStore.candidates.empty());
    EXPECT_TRUE(linkedStore.warnings.isEmpty()) << "a store that is itself a link is passed over silently";
}

TEST_F(AIModelCleanerTest, LMStudioOffersModelFoldersPublishersAndLooseFiles)
{
    const FileURL modelA = lm("pub/a/w.gguf").deletingLastComponent();
    lm("pub/b/w.gguf");
    // What follows probes the edges of the layout. A loose file beside model folders, a hidden
    // folder, an empty file and a link are left out. A publisher without subfolders (solo) is
    // offered as a whole, and so is a weights file lying directly in the root. The last file
    // belongs to a second root, .cache/lm-studio/models.
    lm("pub/loose.txt");
    lm("pub/.partial/w.gguf");
    lm("solo/readme.gguf");
    lm("root.gguf");
    lm("empty.gguf", 0);
    lm(".hidden/m/w.gguf");
    fixture.symlink("home/.lmstudio/models/linked", home.appending(".lmstudio/models/pub").native());
    fixture.file("home/.cache/lm-studio/models/other/m/w.gguf", 8192);

    const auto summary = cleaner().scan(appsRunning({}, {"/opt/lm/LM Studio"}));
    // The skipped entries are normal contents of a models folder, so leaving them out must not
    // produce warnings.
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('|').toStdString();
    EXPECT_EQ(candidateNameSet(summary), (QSet<QString>{"LM Studio / pub/a", "LM Studio / pub/b", "LM Studio / solo",
                                              "LM Studio / root.gguf", "LM Studio / other/m"}));
    const CleanupCandidate& a = named(summary, "LM Studio / pub/a");
    EXPECT_EQ(a.url, modelA);
    EXPECT_EQ(a.subtitle, modelA.path());
    EXPECT_EQ(a.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(modelA));
    EXPECT_EQ(a.modifiedAt, mtimeOf(modelA));
    EXPECT_EQ(a.safety, SafetyLevel::caution);
    EXPECT_FALSE(a.isSelectedByDefault);
    EXPECT_EQ(a.warningNote, "LM Studio is running; quit it before removing models.");
    EXPECT_EQ(named(summary, "LM Studio / solo").url, home.appending(".lmstudio/models/solo"));
    EXPECT_EQ(cleaner().scan({}).candidates.at(0).warningNote, "Large local model weights. Re-downloading may take time.");
}

TEST_F(AIModelCleanerTest, UnreadablePublisherFolderIsReportedAndTheRestContinues)
{
    lm("locked/m/w.gguf");
    lm("open/m/w.gguf");
    // Mode 0 does not stop root from reading, so the scan runs with privileges dropped. The mode
    // is set back on both ways out, after a skip and after the scan, because a folder nobody can
    // enter would hinder later removal of the fixture.
    fixture.setMode("home/.lmstudio/models/locked", 0);
    // Declared outside the block so that the result outlives the unprivileged scope and is checked
    // with normal rights again.
    CleanupCategorySummary summary;
    {
        const UnprivilegedScope unprivileged(fixture);
        if (!unprivileged.active()) {
            fixture.setMode("home/.lmstudio/models/locked", 0755);
            GTEST_SKIP() << "cannot drop privileges";
        }
        summary = cleaner().scan({});
    }
    fixture.setMode("home/.lmstudio/models/locked", 0755);
    EXPECT_EQ(namesOf(summary), QStringList{"LM Studio / open/m"});
    EXPECT_EQ(summary.warnings,
              QStringList{"Cannot read " + home.appending(".lmstudio/models/locked").path() + ": Permission denied"});
}

TEST_F(AIModelCleanerTest, HubEntriesWithTheirNamesAndProgress)
{
    // A hidden entry of the hub is not offered, whereas a plain file such as version.txt is.
    hub(".locks/models--org--name/x.lock");
    hub("version.txt", 10);
    const FileURL entry = hub("models--org--name/blobs/x", 64 * 1024).deletingLastComponent().deletingLastComponent();

    ProgressLog progress;
    const auto summary = cleaner().scan({}, progress.handler());
    EXPECT_TRUE(summary.warnings.isEmpty());
    // The prefix models-- is dropped and the next -- becomes a slash, so models--org--name reads
    // org/name. A name without that pattern stays as it is.
    EXPECT_EQ(namesOf(summary), (QStringList{"Hugging Face / org/name", "Hugging Face / version.txt"}));
    const CleanupCandidate& model = summary.candidates[0];
    EXPECT_EQ(model.url, entry);
    EXPECT_EQ(model.subtitle, entry.path());
    EXPECT_EQ(model.allocatedBytes, ApfsSizeCalculator::measureAllocatedBytes(entry));
    EXPECT_EQ(model.modifiedAt, mtimeOf(entry));
    EXPECT_EQ(model.warningNote, "Cached Hugging Face weights. Tools re-download on next use.");
    EXPECT_EQ(model.safety, SafetyLevel::caution);
    EXPECT_FALSE(model.isSelectedByDefault);

    const auto updates = progress.updates();
    // Three updates open the phases, so a fourth shows that measuring the hub entries reports as
    // well.
    ASSERT_GE(updates.size(), 4u);
    const ScanProgressUpdate& last = updates.back();
    EXPECT_EQ(last.phase, "Scanning Hugging Face cache");
    EXPECT_EQ(last.completedItems, 2);
    EXPECT_EQ(last.totalItems, 2);
    EXPECT_EQ(last.foundBytes, summary.totalBytes());
    // A missing progress value turns into 0 here and fails the comparison instead of being
    // dereferenced.
    EXPECT_NEAR(last.progress.value_or(0), 0.98, 1e-9);
}

TEST_F(AIModelCleanerTest, TheHubFollowsAMovedCachesFolder)
{
    // Has to stay in scope for the scan and the clean alike, since both must see the moved folder.
    const ScopedEnvironment cacheHome("XDG_CACHE_HOME", QFile::encodeName(home.appending("xdg-cache").path()));
    hub("models--org--old/w", 8192);
    const FileURL moved = fixture.file("home/xdg-cache/huggingface/hub/models--org--new/w", 8192).deletingLastComponent();
    // Lies beside the hub, not in it, and has to survive the removal of the model next door.
    fixture.file("home/xdg-cache/huggingface/token", 10);

    const auto summary = cleaner().scan({});
    EXPECT_TRUE(summary.warnings.isEmpty()) << summary.warnings.join('\n').toStdString();
    // Both the default and the moved hub are searched. The entries are equally large, so the order
    // shows that the default one is visited first.
    EXPECT_EQ(namesOf(summary), (QStringList{"Hugging Face / org/old", "Hugging Face / org/new"}));
    const auto outcomes = cleaner().clean({named(summary, "Hugging Face / org/new")}, true, {});
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].status, OutcomeStatus::succeeded) << outcomes[0].message.value_or("").toStdString();
    EXPECT_FALSE(exists(moved));
    EXPECT_TRUE(exists(home.appending("xdg-cache/huggingface/token")));
}

TEST_F(AIModelCleanerTest, LargestFirstWithTiesInDiscoveryOrder)
{
    // Equal contents at equal depth make a tie that discovery order settles, LM Studio before
    // Hugging Face. Ollama is scanned before both, yet its smaller size puts it last.
    hub("models--x/w", 20000);
    lm("pub/m/w", 20000);
    fixture.file("home/.ollama/models/blobs/w", 4096);
    const auto summary = cleaner().scan({});
    EXPECT_EQ(namesOf(summary), (QStringList{"LM Studio / pub/m", "Hugging Face / x", "Ollama / Local models"}));
}

TEST_F(AIModelCleanerTest, StoppingEndsOnlyTheHubListing)
{
    hub("models--x/w");
    lm("pub/m/w");
    // The stop is requested before the scan starts, so the result does not depend on timing: LM
    // Studio is still listed and the hub entry is not.
    std::stop_source stop;
    stop.request_stop();
    const auto summary = cleaner().scan({}, {}, stop.get_token());
    EXPECT_EQ(namesOf(summary), QStringList{"LM Studio / pub/m"});
}

TEST_F(AIModelCleanerTest, RefusedEntriesBecomeSkippedWarnings)
{
    // ~/.cache itself may be a link: the hub is then found once, in the folder it leads to.
    const FileURL elsewhere = fixture.folder("elsewhere");
    fixture.file("elsewhere/huggingface/hub/models--a/w", 4096);
    fixture.symlink("home/.cache", elsewhere.native());
    const auto linked = cleaner().scan({});
    EXPECT_TRUE(linked.warnings.isEmpty()) << linked.warnings.join(u'\n').toStdString();
    ASSERT_EQ(linked.candidates.size(), 1u);
    // The candidate carries the resolved folder, not the path through the .cache link.
    EXPECT_EQ(linked.candidates.front().url, elsewhere.appending("huggingface/hub/models--a"));

    // A link below it never is followed.
    std::filesystem::remove(home.appending(".cache").native());
    fixture.symlink("home/.cache/huggingface", elsewhere.appending("huggingface").native());
    const auto summary = cleaner().scan({});
    EXPECT_TRUE(summary.candidates.empty());
    ASSERT_EQ(summary.warnings.size(), 1);
    EXPECT_TRUE(summary.warnings[0].startsWith("Skipped " + home.appending(".cache/huggingface/hub/models--a").path() + ": "))
        << summary.warnings[0].toStdString();
}

TEST_F(AIModelCleanerTest, CleanRefusesUnknownLocationsAndRunningTools)
{
    fixture.file("home/.ollama/models/blobs/w", 4096);
    const FileURL lmRoot = lm("pub/m/w").deletingLastComponent().deletingLastComponent().deletingLastComponent();
    const FileURL lmModel = lmRoot.appending("pub/m");
    const FileURL variant = fixture.file("home/.Ollama/Models/blobs/w", 4096).deletingLastComponent().deletingLastComponent();
    const FileURL hubEntry = hub("models--a/bin/tool").deletingLastComponent().deletingLastComponent();
    const FileURL inside = hubEntry.appending("bin/tool");
    // LM Studio is seen through the process table and Ollama through the snapshot below, so one
    // clean covers both routes.
    processes.entries = {{7, "/Applications/LM Studio.app/Contents/MacOS/LM Studio"}};
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        return appsRunning({app("com.electron.ollama", "Ollama")}, {inside.path()});
    };
    const std::vector<CleanupCandidate> items = {
        itemAt(ollamaStore(), CleanupCategoryKind::aiModels), itemAt(lmRoot, CleanupCategoryKind::aiModels),
        itemAt(variant, CleanupCategoryKind::aiModels), itemAt(lmModel, CleanupCategoryKind::aiModels),
        itemAt(hubEntry, CleanupCategoryKind::aiModels)};

    const auto outcomes = cleaner().clean(items, true, provider);

    ASSERT_EQ(outcomes.size(), items.size());
    // The provider and the process table are asked again for each of the five items, so a program
    // started halfway through a clean is still noticed.
    EXPECT_EQ(provided, 5);
    EXPECT_EQ(*processes.reads, 5);
    const QString unknown = "Not a known AI model cache location.";
    EXPECT_EQ(outcomes[0].message, QStringLiteral("Ollama is running; quit it first."));
    // Items 1 and 2 belong to tools that are running, yet get the message about the location: the
    // check for a known location comes before the one for running tools.
    EXPECT_EQ(outcomes[1].message, unknown) << "an LM Studio root itself";
    EXPECT_EQ(outcomes[2].message, unknown) << "a case variant of the Ollama store is another folder here";
    EXPECT_EQ(outcomes[3].message, QStringLiteral("LM Studio is running; quit it first."));
    // No rule about a tool applies to the hub entry; it is refused because a running program's
    // executable lies inside it.
    EXPECT_EQ(outcomes[4].message, SafetyViolationError::activeProcessLock(hubEntry, inside.path()).errorDescription());
    for (size_t i = 0; i < items.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::skipped) << i;
        EXPECT_EQ(outcomes[i].reclaimedBytes, 0) << i;
        EXPECT_EQ(outcomes[i].candidateID, items[i].id) << i;
        EXPECT_TRUE(exists(items[i].url)) << i;
    }
    EXPECT_TRUE(trashedURLs.empty());
}

TEST_F(AIModelCleanerTest, CleanMovesToTheTrashOrRemovesPermanently)
{
    const FileURL lmModel = lm("pub/m/w").deletingLastComponent();
    const FileURL hubEntry = hub("models--a/w").deletingLastComponent();
    // Never created, so this stands for an item that vanished between scan and clean.
    const FileURL gone = home.appending(".cache/huggingface/hub/models--gone");
    const std::vector<CleanupCandidate> toTrash = {itemAt(lmModel, CleanupCategoryKind::aiModels, 777),
                                                   itemAt(gone, CleanupCategoryKind::aiModels)};
    const auto trashed = cleaner().clean(toTrash, false, {});
    ASSERT_EQ(trashed.size(), 2u);
    EXPECT_EQ(trashed[0].status, OutcomeStatus::succeeded);
    // The reclaimed size is the 777 carried by the item, not a new measurement of the 8192-byte
    // file.
    EXPECT_EQ(trashed[0].reclaimedBytes, 777);
    EXPECT_FALSE(trashed[0].message);
    EXPECT_EQ(trashed[0].displayName, toTrash[0].displayName);
    EXPECT_EQ(trashedURLs, std::vector<FileURL>{lmModel});
    EXPECT_EQ(trashed[1].status, OutcomeStatus::skipped);
    EXPECT_EQ(trashed[1].message, QStringLiteral("Already removed."));
    EXPECT_EQ(trashed[1].reclaimedBytes, 0);

    const auto permanent = cleaner().clean({itemAt(hubEntry, CleanupCategoryKind::aiModels)}, true, {});
    ASSERT_EQ(permanent.size(), 1u);
    EXPECT_EQ(permanent[0].status, OutcomeStatus::succeeded);
    EXPECT_FALSE(exists(hubEntry));

    // An exception from the trash must end up as a failed outcome carrying its text, not escape
    // from clean. The model folder is still there to try again, since the earlier fake trash did
    // not move it.
    fakeTrash = [](const FileURL&) { throw std::runtime_error("Trash is full"); };
    const auto failed = cleaner().clean({itemAt(lmModel, CleanupCategoryKind::aiModels)}, false, {});
    ASSERT_EQ(failed.size(), 1u);
    EXPECT_EQ(failed[0].status, OutcomeStatus::failed);
    EXPECT_EQ(failed[0].message, QStringLiteral("Trash is full"));

    std::stop_source stop;
    stop.request_stop();
    int provided = 0;
    const RunningAppsProvider provider = [&] {
        ++provided;
        return RunningAppsSnapshot{};
    };
    // Items not reached because of a stop get no outcome at all, and the provider is not even
    // asked.
    EXPECT_TRUE(cleaner().clean(toTrash, true, provider, stop.get_token()).empty());
    EXPECT_EQ(provided, 0);
}

TEST_F(AIModelCleanerTest, EverythingAScanOffersCanBeCleaned)
{
    fixture.file("home/.ollama/models/blobs/w", 4096);
    ollamaTag("llama3/latest");
    lm("pub/a/w");
    lm("solo/file.gguf");
    lm("root.gguf");
    fixture.file("home/.cache/lm-studio/models/other/m/w", 4096);
    hub("models--org--name/w");
    hub("datasets--squad/w");
    hub("version.txt", 10);

    const auto summary = cleaner().scan({});
    // One Ollama store, four LM Studio entries (pub/a, solo, root.gguf, other/m) and three hub
    // entries make eight.
    ASSERT_EQ(summary.candidates.size(), 8u) << namesOf(summary).join('|').toStdString();
    // The scan result is passed on unchanged. A location that the scan offers but clean does not
    // know would show up here as a skipped item.
    const auto outcomes = cleaner().clean(summary.candidates, true, {});
    ASSERT_EQ(outcomes.size(), summary.candidates.size());
    for (size_t i = 0; i < outcomes.size(); ++i) {
        EXPECT_EQ(outcomes[i].status, OutcomeStatus::succeeded) << outcomes[i].message.value_or("").toStdString();
        EXPECT_EQ(outcomes[i].reclaimedBytes, summary.candidates[i].allocatedBytes);
        EXPECT_FALSE(exists(summary.candidates[i].url));
    }
    EXPECT_TRUE(exists(home.appending(".lmstudio/models"))) << "the roots stay";
    EXPECT_TRUE(exists(home.appending(".cache/huggingface/hub")));
}
