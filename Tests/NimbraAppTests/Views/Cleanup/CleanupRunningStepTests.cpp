// The running step: progress texts, the container note, the outcome list and its rows.

#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupProgressBar.h"
#include "NimbraApp/Views/Cleanup/CleanupRunningStep.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Cleanup/OutcomeListModel.h"
#include "NimbraApp/Views/Cleanup/OutcomeListView.h"
#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "TestSupport/InterfaceLanguages.h"

#include <QLabel>
#include <QListView>
#include <QScrollBar>

#include <gtest/gtest.h>

using namespace CleanupTest;
using RunningStep = CleanupRunningStep;

namespace {

} // namespace

// The static text functions are checked without building a widget, from a CleanupProgress made by
// hand. Its leading values are the items done, the total, the current item's name and the bytes
// freed. Expected English sizes come from byteText with the C locale, while the Vietnamese ones
// are written out, so the decimal comma in "2,5 MB" is checked too.
TEST(CleanupRunningStep, ProgressTexts)
{
    const QLocale c = QLocale::c();
    const CleanupProgress idle;
    // An idle progress has a total of zero, so the fraction must come out as 0.0 and not as the
    // result of dividing zero by zero.
    EXPECT_EQ(RunningStep::fraction(idle), 0.0);
    EXPECT_EQ(RunningStep::countLine(idle, {}, false, en), "0 of 0 items · " + byteText(0, c) + " freed");
    EXPECT_EQ(RunningStep::countLine(idle, {}, true, en), "0 of 0 items · " + byteText(0, c) + " moved to the Trash")
        << "a run to the Trash frees nothing";
    const CleanupSheetMode cleanup = CleanupSheetMode::cleanup(std::nullopt);
    // With no current item name yet, the line keeps its verb and ends in an ellipsis instead of
    // leaving a blank where the name would go.
    EXPECT_EQ(RunningStep::currentItemLine(cleanup, idle, en), QStringLiteral("Cleaning …"));
    EXPECT_EQ(RunningStep::currentItemLine(cleanup, idle, vi), QStringLiteral("Đang xử lý …"));

    const CleanupProgress midway{3, 4, QStringLiteral("node_modules"), 2'500'000};
    // No size is given for the current item here, so the fraction comes from the counts alone: 3 /
    // 4 = 0.75.
    EXPECT_DOUBLE_EQ(RunningStep::fraction(midway), 0.75);
    EXPECT_EQ(RunningStep::currentItemLine(cleanup, midway, en), "Cleaning node_modules");
    // The braced pair is the run's space: bytes moved to the Trash first, bytes freed second. The
    // flag after it tells whether the run goes to the Trash, and so which wording is used.
    EXPECT_EQ(RunningStep::countLine(midway, {0, 2'500'000}, false, vi), QStringLiteral("3/4 mục · đã giải phóng 2,5 MB"));
    EXPECT_EQ(RunningStep::countLine(midway, {2'500'000, 0}, true, vi), QStringLiteral("3/4 mục · đã đưa 2,5 MB vào Thùng rác"));
    // When both amounts are non-zero they are shown side by side, Trash first: 2,000,000 moved and
    // 500,000 freed are not added up to 2.5 MB. The check before this one has zero bytes freed and
    // expects that part to be left out.
    EXPECT_EQ(RunningStep::countLine(midway, {2'000'000, 500'000}, true, en),
              "3 of 4 items · " + byteText(2'000'000, c) + " moved to the Trash · " + byteText(500'000, c) + " freed");
    EXPECT_EQ(RunningStep::footerText(true, vi), QStringLiteral("Những mục đã đưa vào Thùng rác vẫn nằm ở đó."));
    EXPECT_EQ(RunningStep::footerText(false, en), "Items already removed stay removed.");
    EXPECT_EQ(RunningStep::progressValue(midway, en), "3 of 4 items");
    EXPECT_EQ(RunningStep::progressValue(midway, vi), QStringLiteral("3 / 4 mục"));

    // Inside one long removal the bar and the freed figure move before the item ends.
    const CleanupProgress inside{1, 2, QStringLiteral("cache"), 2'000'000, 4'000'000, 1'000'000};
    // The item in progress counts by its share of bytes: 1,000,000 of 4,000,000 is a quarter, so
    // (1 + 0.25) / 2 = 0.625.
    EXPECT_DOUBLE_EQ(RunningStep::fraction(inside), 0.625);
    // The run's space adds the finished outcomes to what the current item has freed so far:
    // 2,000,000 + 1,000,000 = 3,000,000, the figure both languages must show below.
    const CleanupRunSpace insideSpace = CleanupRunSpace::of({outcome("first", OutcomeStatus::succeeded, 2'000'000)},
                                                            inside.currentItemFreedBytes);
    EXPECT_EQ(RunningStep::countLine(inside, insideSpace, false, en), "1 of 2 items · " + byteText(3'000'000, c) + " freed");
    EXPECT_EQ(RunningStep::countLine(inside, insideSpace, false, vi), QStringLiteral("1/2 mục · đã giải phóng 3 MB"));

    // A total of one switches the English noun to the singular "item", in the visible line as well
    // as in the progress value.
    const CleanupProgress one{1, 1, std::nullopt, 0};
    EXPECT_EQ(RunningStep::countLine(one, {1'000, 0}, true, en), "1 of 1 item · " + byteText(1'000, c) + " moved to the Trash");
    EXPECT_EQ(RunningStep::progressValue(one, en), "1 of 1 item");
}

// An uninstall says so, and names the application while its leftovers go.
TEST(CleanupRunningStep, AnUninstallSaysItUninstallsItsApplication)
{
    InstalledAppRecord xpad;
    xpad.displayName = QStringLiteral("Xpad");
    const CleanupSheetMode single = CleanupSheetMode::uninstall(xpad);
    const CleanupSheetMode batch = CleanupSheetMode::batchUninstall({xpad});
    const CleanupProgress onApp{0, 3, QStringLiteral("Xpad"), 0};
    // The leftover's name differs from the application's only in the case of its first letter. It
    // must still be told apart, so the comparison has to be case-sensitive: "Xpad" alone is the
    // application, "Xpad · xpad" is one of its leftovers.
    const CleanupProgress onLeftover{1, 3, QStringLiteral("xpad"), 0};
    const CleanupProgress starting;
    EXPECT_EQ(RunningStep::currentItemLine(single, onApp, en), "Uninstalling Xpad");
    EXPECT_EQ(RunningStep::currentItemLine(single, onApp, vi), QStringLiteral("Đang gỡ Xpad"));
    EXPECT_EQ(RunningStep::currentItemLine(single, onLeftover, en), "Uninstalling Xpad · xpad");
    // Before the first item is named, a single uninstall can already show its application, because
    // the name comes from the mode and not from the progress.
    EXPECT_EQ(RunningStep::currentItemLine(single, starting, en), "Uninstalling Xpad");
    EXPECT_EQ(RunningStep::currentItemLine(batch, onApp, en), "Uninstalling Xpad");
    // Orphaned leftovers have no application to name, so the line falls back to the cleanup
    // wording even for the same progress.
    EXPECT_EQ(RunningStep::currentItemLine(CleanupSheetMode::orphanedLeftovers({}), onLeftover, en), "Cleaning xpad");
}

// Progress carries just the current item's name, so isDockerStep has to find that name in the
// selection and look at the category of what it finds. The cases below vary the mode, the progress
// and the selection in turn.
TEST(CleanupRunningStep, ContainerNoteOnlyForTheContainerItemInProgress)
{
    using K = CleanupCategoryKind;
    const auto images = candidate(K::docker, QStringLiteral("Docker images"), 1);
    // Same name as the real container item but another category, which shows that a matching name
    // is not enough.
    const auto lookalike = candidate(K::appCaches, QStringLiteral("Docker images"), 1);
    const CleanupProgress onImages{0, 2, QStringLiteral("Docker images"), 0};
    const CleanupProgress onOther{1, 2, QStringLiteral("Other"), 0};

    EXPECT_TRUE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(std::nullopt), onImages, {images}));
    EXPECT_TRUE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(K::docker), onImages, {images}));
    EXPECT_FALSE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(std::nullopt), onOther, {images}));
    EXPECT_FALSE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(std::nullopt), CleanupProgress{}, {images}));
    EXPECT_FALSE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(std::nullopt), onImages, {lookalike}));
    // Both items share the name here, so the mode decides: a cleanup limited to appCaches must
    // settle on the lookalike and leave out the docker candidate, although it is in the list.
    EXPECT_FALSE(RunningStep::isDockerStep(CleanupSheetMode::cleanup(K::appCaches), onImages, {images, lookalike}));
    EXPECT_FALSE(RunningStep::isDockerStep(CleanupSheetMode::orphanedLeftovers({}), onImages, {images}));
}

TEST(CleanupRunningStep, OutcomeRows)
{
    const QLocale c = QLocale::c();
    EXPECT_EQ(OutcomeRowView::symbol(OutcomeStatus::succeeded), "checkmark.circle.fill");
    EXPECT_EQ(OutcomeRowView::symbol(OutcomeStatus::skipped), "minus.circle.fill");
    EXPECT_EQ(OutcomeRowView::symbol(OutcomeStatus::failed), "xmark.octagon.fill");
    EXPECT_EQ(OutcomeRowView::symbolColor(OutcomeStatus::skipped), ThemeSurface::secondaryText());
    EXPECT_EQ(OutcomeRowView::symbolColor(OutcomeStatus::failed), ThemeSurface::destructive());
    // The spoken label joins name, status, size and path in that order. Zero bytes are still read
    // out, as "0 KB", so the label keeps its four parts.
    EXPECT_EQ(OutcomeRowView::accessibilityLabel(outcome(QStringLiteral("cache"), OutcomeStatus::failed, 0), AppLanguage::english),
              QStringLiteral("cache, failed, 0 KB, /data/cache"));
    EXPECT_EQ(OutcomeRowView::accessibilityLabel(outcome(QStringLiteral("cache"), OutcomeStatus::skipped, 0), AppLanguage::vietnamese),
              QStringLiteral("cache, bỏ qua, 0 KB, /data/cache"));
    // A stop part way is neither a failure nor a skip, and says what went.
    const auto cut = outcome(QStringLiteral("bigcache"), OutcomeStatus::stopped, 14'000'000);
    EXPECT_EQ(OutcomeRowView::symbol(OutcomeStatus::stopped), "stop.circle.fill");
    EXPECT_EQ(OutcomeRowView::symbolColor(OutcomeStatus::stopped), ThemeSurface::caution());
    EXPECT_EQ(OutcomeRowView::accessibilityLabel(cut, AppLanguage::english),
              "bigcache, stopped, " + byteText(14'000'000, c) + ", /data/bigcache");
    EXPECT_EQ(OutcomeRowView::accessibilityLabel(cut, AppLanguage::vietnamese),
              QStringLiteral("bigcache, dừng giữa chừng, ") + byteText(14'000'000, c) + ", /data/bigcache");

    // A message makes the card taller; a longer one wraps onto more lines at the same width.
    const auto bare = outcome(QStringLiteral("a"), OutcomeStatus::skipped);
    const auto brief = outcome(QStringLiteral("a"), OutcomeStatus::skipped, 0, QStringLiteral("Already removed."));
    const auto wordy = outcome(QStringLiteral("a"), OutcomeStatus::skipped, 0, QString(QStringLiteral("word ")).repeated(60));
    // Only the order of the heights is compared, not pixel values, so the checks do not depend on
    // the exact metrics of the font in use. All three use a width of 400, which leaves the message
    // as the one difference.
    EXPECT_LT(OutcomeRowView::cardHeight(bare, 400, AppLanguage::english), OutcomeRowView::cardHeight(brief, 400, AppLanguage::english));
    EXPECT_LT(OutcomeRowView::cardHeight(brief, 400, AppLanguage::english), OutcomeRowView::cardHeight(wordy, 400, AppLanguage::english));
}

TEST(CleanupRunningStep, ShowsTheStoreAndAppendsOutcomes)
{
    SheetFixture f;
    CleanerStore& store = f.makeStore();
    // The name is 22 characters repeated ten times, 220 in all, too long for a step 496 pixels
    // wide. That forces the ellipsis checked below.
    store.setCleanupProgress(CleanupProgress{1, 3, QStringLiteral("A very long item name ").repeated(10), 1000});
    RunningStep step(CleanupSheetMode::cleanup(std::nullopt), store, *f.l10n);
    step.resize(496, 476);
    step.show();
    // The layout has to settle before shownText is read, since where the text is cut depends on
    // the label's final width.
    DesignTest::settle();

    EXPECT_DOUBLE_EQ(step.progressBar()->fraction(), 1.0 / 3.0);
    EXPECT_EQ(step.progressBar()->accessibleDescription(), "1 of 3 items");
    EXPECT_TRUE(step.currentItemLabel()->shownText().contains(QStringLiteral("…")));
    EXPECT_TRUE(step.containerNote()->isHidden());
    ASSERT_NE(step.stopButton(), nullptr);
    EXPECT_EQ(step.stopButton()->text(), "Stop") << "a cleanup's removal stops between two entries";

    // Appending adds rows without resetting the others, and the list follows the newest.
    std::vector<CleanupItemOutcome> outcomes;
    for (int i = 0; i < 30; ++i)
        outcomes.push_back(outcome(QStringLiteral("item %1").arg(i), OutcomeStatus::succeeded, 100));
    // The counter is attached before the first outcomes arrive, so a reset caused by either update
    // would be counted.
    SignalCounter resets(step.outcomeModel(), &QAbstractItemModel::modelReset);
    // The first update holds two outcomes and the next holds all 30, beginning with the same two.
    // The model therefore has a common start to keep and 28 rows to append. Finishing the turn in
    // between lets the step take in the short list first.
    store.setCleanupOutcomes({outcomes.begin(), outcomes.begin() + 2});
    finishTurn();
    store.setCleanupOutcomes(outcomes);
    finishTurn();
    EXPECT_EQ(step.outcomeModel()->rowCount(), 30);
    EXPECT_EQ(resets.count(), 0);
    const QScrollBar* bar = step.outcomeList()->verticalScrollBar();
    // Without an overflowing list the maximum would be 0 and the next check would pass with
    // nothing scrolled, so this one makes sure there is something to scroll.
    EXPECT_GT(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), bar->maximum());

    // A new run's empty list replaces the old rows.
    store.setCleanupOutcomes({});
    finishTurn();
    EXPECT_EQ(step.outcomeModel()->rowCount(), 0);
}

// A package removal can be stopped too: Stop ends its package manager where it is.
TEST(CleanupRunningStep, PackageRemovalStopsItsRunAtOnce)
{
    SheetFixture f;
    CleanerStore& store = f.makeStore();
    CLIToolRecord tool(CLIToolManager::brew, QStringLiteral("wget"), {}, {}, {}, {}, {}, 0, false, {}, std::nullopt);
    // The step is not shown in this test; its texts must be right straight after construction.
    RunningStep step(CleanupSheetMode::cliToolUninstall(tool, {}), store, *f.l10n);
    ASSERT_NE(step.stopButton(), nullptr);
    EXPECT_EQ(step.stopButton()->text(), "Stop");
    EXPECT_EQ(step.footerNote()->text(), "Items already removed stay removed.");
    step.stop(); // no task: nothing happens
    f.l10n->setLanguage(AppLanguage::vietnamese);
    // No turn is finished after the language change, so the button has to be retranslated within
    // setLanguage itself.
    EXPECT_EQ(step.stopButton()->text(), QStringLiteral("Dừng"));
}

// A package removal that waits for another package manager says so, and who for, in the user's
// language, where the container note goes; the note leaves once the wait is over.
TEST(CleanupRunningStep, SaysWhenThePackageRemovalWaitsForAnotherPackageManager)
{
    CleanupProgress waiting{0, 2, QStringLiteral("VLC")};
    // No holder is set yet, which means no wait, and the line is empty.
    EXPECT_EQ(RunningStep::packageManagerWaitLine(waiting, en), QString());
    const struct {
        // The holder's process number and name may both be unknown. The cases go from both known,
        // to the number alone, to neither, and the bracketed part shrinks with them until it
        // disappears.
        DpkgLock::Holder holder;
        QString english;
        QString vietnamese;
    } cases[] = {
        {{1234, "apt-get"},
         QStringLiteral("Waiting for another package manager to finish (apt-get, process 1234)… Stop cancels the uninstall."),
         QStringLiteral("Đang chờ một trình quản lý gói khác làm xong (apt-get, tiến trình 1234)… Bấm Dừng để hủy việc gỡ cài đặt.")},
        {{77, ""},
         QStringLiteral("Waiting for another package manager to finish (process 77)… Stop cancels the uninstall."),
         QStringLiteral("Đang chờ một trình quản lý gói khác làm xong (tiến trình 77)… Bấm Dừng để hủy việc gỡ cài đặt.")},
        {{},
         QStringLiteral("Waiting for another package manager to finish… Stop cancels the uninstall."),
         QStringLiteral("Đang chờ một trình quản lý gói khác làm xong… Bấm Dừng để hủy việc gỡ cài đặt.")},
    };
    for (const auto& c : cases) {
        // Assigning a holder, even a default one, fills the optional. That is why the third case
        // still reports a wait, unlike the empty optional checked above.
        waiting.packageManagerHolder = c.holder;
        EXPECT_EQ(RunningStep::packageManagerWaitLine(waiting, en), c.english);
        EXPECT_EQ(RunningStep::packageManagerWaitLine(waiting, vi), c.vietnamese);
    }

    SheetFixture f;
    CleanerStore& store = f.makeStore();
    InstalledAppRecord vlc;
    vlc.displayName = QStringLiteral("VLC");
    RunningStep step(CleanupSheetMode::uninstall(vlc), store, *f.l10n);
    // The loop has left the last holder, the one without details, in the progress, so the note is
    // compared with the third case. It is set after the step was built, so the step has to pick it
    // up from the store's change.
    store.setCleanupProgress(waiting);
    finishTurn();
    // isHidden is used because the step itself is not shown: isVisible would be false for the note
    // either way, while isHidden tells whether the note was hidden explicitly.
    EXPECT_FALSE(step.containerNote()->isHidden());
    EXPECT_EQ(step.containerNote()->text(), cases[2].english);
    // Clearing the optional is what ends the wait; name and counts stay the same, so the note has
    // to follow the holder alone.
    waiting.packageManagerHolder.reset();
    store.setCleanupProgress(waiting);
    finishTurn();
    EXPECT_TRUE(step.containerNote()->isHidden());
}
