// The finished step: how a run's report is summed up and listed.

#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Cleanup/CleanupResultListModel.h"
#include "NimbraApp/Views/Cleanup/OutcomeListView.h"
#include "NimbraApp/Views/Cleanup/OutcomeRowView.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "TestSupport/InterfaceLanguages.h"

#include <QLabel>

#include <gtest/gtest.h>

using namespace CleanupTest;
using FinishedStep = CleanupFinishedStep;
using ResultKind = CleanupResultListModel::Kind;

namespace {

// The log line a cancelled run leaves behind. Its first word is what marks the run as stopped, and
// the result list translates the line while keeping its number, so the wording here has to match
// what both of them read.
const QString stopLine = QStringLiteral("Cancelled. 3 items were not processed.");

} // namespace

// Checks the static headline rules without building a view. A stop outranks failures, a failure or
// a skip outranks the sums, and only a run with neither names the sizes.
TEST(CleanupFinishedStep, HeadlineTellsHowTheRunEnded)
{
    // Expected sizes are written with the C locale, so the comparisons do not depend on the locale
    // of the machine running the tests.
    const QLocale c = QLocale::c();
    const auto ok = outcome(QStringLiteral("a"), OutcomeStatus::succeeded, 1'000'000);
    const auto ok2 = outcome(QStringLiteral("b"), OutcomeStatus::succeeded, 500'000);
    const auto failed = outcome(QStringLiteral("c"), OutcomeStatus::failed);
    const auto skipped = outcome(QStringLiteral("d"), OutcomeStatus::skipped);

    // Both items succeeded and neither carries movedToTrash, so their sizes add up as freed:
    // 1,000,000 + 500,000 = 1,500,000.
    const auto clean = FinishedStep::headline(report({ok, ok2}), false, en);
    EXPECT_EQ(clean.title, "Freed " + byteText(1'500'000, c));
    EXPECT_EQ(clean.symbol, "checkmark.circle.fill");
    EXPECT_EQ(clean.tint, ThemeSurface::safe());
    EXPECT_EQ(FinishedStep::headline(report({}), false, vi).title, QStringLiteral("Đã giải phóng 0 KB"));

    // A move to the Trash frees nothing yet: the headline says where the items went.
    auto trashed = ok;
    // Where an item went is recorded on the outcome itself; the flag passed to headline() speaks
    // for the run as a whole. The cases below set the two against each other.
    trashed.movedToTrash = true;
    EXPECT_EQ(FinishedStep::headline(report({trashed}), true, en).title, "Moved " + byteText(1'000'000, c) + " to the Trash");
    EXPECT_EQ(FinishedStep::headline(report({trashed}), true, vi).title,
              QStringLiteral("Đã đưa ") + byteText(1'000'000, c) + QStringLiteral(" vào Thùng rác"));
    // With no outcome to tell where anything went, the run's flag picks the wording: zero bytes
    // "moved" here, but zero bytes "freed" in the empty report above.
    EXPECT_EQ(FinishedStep::headline(report({}), true, en).title, "Moved " + byteText(0, c) + " to the Trash");
    // The run's flag is true, yet ok2 lacks movedToTrash and still counts as freed. The sum splits
    // per outcome: 500,000 freed, named first, and 1,000,000 moved.
    EXPECT_EQ(FinishedStep::headline(report({trashed, ok2}), true, en).title,
              "Freed " + byteText(500'000, c) + ", moved " + byteText(1'000'000, c) + " to the Trash")
        << "a package removed with its leftovers moved to the Trash";

    // A single skip is enough to lose the success headline; nothing has to fail.
    const auto problems = FinishedStep::headline(report({ok, skipped}), false, en);
    EXPECT_EQ(problems.title, "Finished with problems");
    EXPECT_EQ(problems.tint, ThemeSurface::cautionText());

    // The failed item alone would give "Finished with problems"; the stop line in the log takes
    // precedence over it.
    const auto stopped = FinishedStep::headline(report({failed}, {stopLine}), false, en);
    EXPECT_EQ(stopped.title, "Cleanup stopped");
    EXPECT_EQ(stopped.symbol, "stop.circle.fill");
    EXPECT_EQ(stopped.tint, ThemeSurface::secondaryText());
    EXPECT_EQ(FinishedStep::headline(report({failed}, {stopLine}), false, vi).title, QStringLiteral("Đã dừng dọn dẹp"));

    // The word counts at the start of a log line, not anywhere inside it, and nothing needs to
    // follow it.
    EXPECT_FALSE(FinishedStep::wasCancelled(report({}, {"Run was Cancelled. 2 items"})));
    EXPECT_TRUE(FinishedStep::wasCancelled(report({}, {"Cancelled"})));

    // A stop that came during the last item leaves no log line; the item itself tells.
    const auto cut = outcome(QStringLiteral("e"), OutcomeStatus::stopped, 14'000'000);
    // The log is empty here, so the stopped status of the second outcome is what produces this
    // headline.
    EXPECT_EQ(FinishedStep::headline(report({ok, cut}), false, en).title, "Cleanup stopped");
}

// Covers the three free-space figures (before, after, change) and the line of counts, whose parts
// appear or drop out depending on what the report holds.
TEST(CleanupFinishedStep, FiguresAndCounts)
{
    const QLocale c = QLocale::c();
    // The last two arguments of report() are the free space before and after. An unchanged disk
    // falls on the side of a gain: plus sign and the safe colour.
    const auto same = FinishedStep::figures(report({}, {}, 7'000'000, 7'000'000), en);
    EXPECT_EQ(same[0].title, "Free before");
    EXPECT_EQ(same[2].title, "Change");
    EXPECT_EQ(same[2].value, "+" + byteText(0, c));
    EXPECT_EQ(same[2].color, ThemeSurface::safeText());
    EXPECT_TRUE(same[2].emphasized);

    const auto shrank = FinishedStep::figures(report({}, {}, 9'000'000, 7'000'000), vi);
    EXPECT_EQ(shrank[1].title, QStringLiteral("Trống sau"));
    // 7,000,000 - 9,000,000 = -2,000,000. The size is formatted from the magnitude and the sign
    // put in front as U+2212, the typographic minus, so comparing with an ASCII hyphen would fail.
    EXPECT_EQ(shrank[2].value, QString(QChar(0x2212)) + byteText(2'000'000, c));
    EXPECT_EQ(shrank[2].color, ThemeSurface::primaryText());
    // The lowest 64-bit value has no positive counterpart, so simply negating it to get the
    // magnitude would overflow. The test asks for some text, not for a particular one.
    EXPECT_FALSE(FinishedStep::changeText(INT64_MIN, AppLanguage::english).isEmpty());

    const auto mixed = report({outcome("a", OutcomeStatus::succeeded, 5), outcome("b", OutcomeStatus::failed),
                               outcome("c", OutcomeStatus::failed)});
    // Skipped and failed are printed even at zero, while a stopped part is absent here because no
    // outcome was stopped.
    EXPECT_EQ(FinishedStep::countsLine(mixed, en), "1 removed, 0 skipped, 2 failed");
    EXPECT_EQ(FinishedStep::countsLine(mixed, vi), QStringLiteral("1 đã xóa, 0 bỏ qua, 2 lỗi"));
    EXPECT_EQ(FinishedStep::countsLine(report({}), en), "0 removed, 0 skipped, 0 failed");

    const auto cut = report({outcome("big", OutcomeStatus::stopped, 14'000'000)});
    // An item cut off part way is not counted as removed, even though 14,000,000 bytes of it went.
    // It gets its own part, placed between removed and skipped.
    EXPECT_EQ(FinishedStep::countsLine(cut, en), "0 removed, 1 stopped, 0 skipped, 0 failed");
    EXPECT_EQ(FinishedStep::countsLine(cut, vi), QStringLiteral("0 đã xóa, 1 dừng giữa chừng, 0 bỏ qua, 0 lỗi"));

    // What went to the Trash is counted apart, in the Trash's words.
    auto trashed = outcome("t", OutcomeStatus::succeeded, 5);
    trashed.movedToTrash = true;
    // The same outcome is listed twice and both entries count, giving 2 for the Trash; the third
    // has no movedToTrash and gives the 1 removed.
    const auto toTrash = report({trashed, trashed, outcome("d", OutcomeStatus::succeeded, 5)});
    EXPECT_EQ(FinishedStep::countsLine(toTrash, en), "2 moved to the Trash, 1 removed, 0 skipped, 0 failed");
    // Once something went to the Trash, a removed count of zero is left out, whereas an empty
    // report still says "0 removed".
    EXPECT_EQ(FinishedStep::countsLine(report({trashed}), vi), QStringLiteral("1 đã đưa vào Thùng rác, 0 bỏ qua, 0 lỗi"));
    // The arguments are the number moved to the Trash, then the number removed for good. A part at
    // zero is dropped, as the three calls show for each combination.
    EXPECT_EQ(CleanupResultListModel::groupLabel(2, 0, vi), QStringLiteral("2 mục đã đưa vào Thùng rác"));
    EXPECT_EQ(CleanupResultListModel::groupLabel(2, 1, en), "2 moved to the Trash, 1 removed");
    EXPECT_EQ(CleanupResultListModel::groupLabel(0, 3, en), "3 removed");
}

// An uninstall's rows say where each item was, so that two of one name are told apart, and the
// counts count every entry an item took (an application's launcher and its image).
TEST(CleanupFinishedStep, RowsSayWhereTheirItemsWereAndCountsCountEveryEntry)
{
    // This outcome stands for two entries: its own URL and the one in alsoRemoved. It shares the
    // name "Editor" with the cache below, so only the paths tell the two rows apart.
    auto app = CleanupItemOutcome::make(std::nullopt, QStringLiteral("Editor"),
                                        FileURL::fromPath(QStringLiteral("/home/u/.local/share/applications/editor.desktop")), 10,
                                        OutcomeStatus::succeeded);
    app.alsoRemoved = {FileURL::fromPath(QStringLiteral("/home/u/Apps/Editor.AppImage"))};
    app.movedToTrash = true;
    auto cache = CleanupItemOutcome::make(std::nullopt, QStringLiteral("Editor"), FileURL::fromPath(QStringLiteral("/home/u/.cache/Editor")),
                                          5, OutcomeStatus::succeeded);
    cache.movedToTrash = true;
    // An empty URL gives the row no place to show, but the outcome still counts as one removed
    // item further down. A count taken from the number of places would lose it.
    auto pruned = CleanupItemOutcome::make(std::nullopt, QStringLiteral("Images"), FileURL(), 5, OutcomeStatus::succeeded);
    EXPECT_EQ(OutcomeRowView::places(app), QStringList({"/home/u/.local/share/applications/editor.desktop", "/home/u/Apps/Editor.AppImage"}));
    EXPECT_EQ(OutcomeRowView::places(cache), QStringList({"/home/u/.cache/Editor"}));
    EXPECT_TRUE(OutcomeRowView::places(pruned).isEmpty()) << "a tool's command has no place";
    // Both cards are measured at the same width and carry the same name, so the second path is
    // what makes the first one taller.
    EXPECT_GT(OutcomeRowView::cardHeight(app, 400, en), OutcomeRowView::cardHeight(cache, 400, en)) << "a line per place";
    EXPECT_TRUE(OutcomeRowView::accessibilityLabel(cache, en).endsWith(", /home/u/.cache/Editor"));

    const auto uninstall = report({app, cache});
    // Two outcomes, three entries: the launcher and the image make 2, the cache makes 1.
    EXPECT_EQ(FinishedStep::countsLine(uninstall, en), "3 moved to the Trash, 0 skipped, 0 failed");
    // With no problems to list before it, the removed group is row 0, and its label must agree
    // with the line of counts.
    EXPECT_EQ(CleanupResultListModel(uninstall, true, en).index(0).data().toString(), "3 moved to the Trash");
    EXPECT_EQ(FinishedStep::countsLine(report({app, pruned}), vi), QStringLiteral("2 đã đưa vào Thùng rác, 1 đã xóa, 0 bỏ qua, 0 lỗi"));
}

TEST(CleanupFinishedStep, RemovedGroupAndTrashNoteRules)
{
    auto ok = outcome(QStringLiteral("a"), OutcomeStatus::succeeded, 10);
    ok.movedToTrash = true;
    const auto skipped = outcome(QStringLiteral("b"), OutcomeStatus::skipped);
    // The removed items start unfolded when there is no problem to draw attention to. An empty
    // report qualifies, and 3,000 successes do too, so the length of the list does not fold it;
    // one skip does.
    EXPECT_TRUE(FinishedStep::shouldExpandSucceededByDefault(report({})));
    EXPECT_TRUE(FinishedStep::shouldExpandSucceededByDefault(report(std::vector<CleanupItemOutcome>(3000, ok))));
    EXPECT_FALSE(FinishedStep::shouldExpandSucceededByDefault(report({ok, skipped})));

    // The note needs both a run meant for the Trash and an outcome that really went there. The two
    // lines below take away one condition at a time.
    EXPECT_TRUE(FinishedStep::showsTrashNote(report({ok}), true));
    EXPECT_FALSE(FinishedStep::showsTrashNote(report({skipped}), true));
    EXPECT_FALSE(FinishedStep::showsTrashNote(report({ok}), false));
    auto byAdministrator = outcome(QStringLiteral("c"), OutcomeStatus::succeeded, 10);
    byAdministrator.message = QString::fromLatin1(CleanupItemOutcome::removedByAdministrator);
    EXPECT_FALSE(FinishedStep::showsTrashNote(report({byAdministrator}), true)) << "nothing went to the Trash";
    EXPECT_TRUE(FinishedStep::showsTrashNote(report({byAdministrator, ok}), true));

    // Uninstall runs: what a package manager, the administrator or a permanent deletion removed,
    // and an application an earlier one of a batch took with it, went nowhere near the Trash.
    auto uninstalled = outcome(QStringLiteral("flatpak"), OutcomeStatus::succeeded, 10, QStringLiteral("Uninstalled"));
    auto withApt = outcome(QStringLiteral("tool"), OutcomeStatus::succeeded, 10, QStringLiteral("Removed with apt"));
    auto earlier = outcome(QStringLiteral("second"), OutcomeStatus::succeeded, 10,
                           QStringLiteral("Removed with an app uninstalled before it."));
    auto deleted = outcome(QStringLiteral("leftover"), OutcomeStatus::succeeded, 10);
    // Five successes in a run flagged for the Trash, none with movedToTrash: success and the run's
    // flag together are not enough.
    EXPECT_FALSE(FinishedStep::showsTrashNote(report({byAdministrator, earlier, uninstalled, withApt, deleted}), true));
    auto trashedThenFailed = ok;
    trashedThenFailed.status = OutcomeStatus::failed;
    // The first outcome has movedToTrash but failed; the second succeeded but lacks the flag. Both
    // conditions must hold on the same outcome, so testing them separately across the report would
    // wrongly show the note.
    EXPECT_FALSE(FinishedStep::showsTrashNote(report({trashedThenFailed, deleted}), true));
    EXPECT_TRUE(FinishedStep::showsTrashNote(report({earlier, ok}), true));
}

TEST(CleanupFinishedStep, ProblemsFirstThenRemovedThenLog)
{
    // The outcomes are shuffled so that the order below can only come from the model. The call is
    // qualified because the variable's own name already hides the function report() inside its
    // initializer.
    const auto report = CleanupTest::report({outcome("skip1", OutcomeStatus::skipped), outcome("ok1", OutcomeStatus::succeeded, 1),
                                             outcome("fail1", OutcomeStatus::failed), outcome("cut1", OutcomeStatus::stopped, 7),
                                             outcome("ok2", OutcomeStatus::succeeded, 2), outcome("fail2", OutcomeStatus::failed)},
                                            {stopLine});
    CleanupResultListModel model(report, false, en);
    auto names = [&model] {
        QStringList shown;
        for (int row = 0; row < model.rowCount(); ++row)
            shown.append(model.index(row).data(Qt::DisplayRole).toString());
        return shown;
    };
    // Failed comes first, then stopped, then skipped, with the run's order kept inside a status
    // (fail1 before fail2). Both successes are folded into the single group row, and the log ends
    // the list.
    EXPECT_EQ(names(), QStringList({"fail1", "fail2", "cut1", "skip1", "2 removed", stopLine}));
    EXPECT_EQ(model.kind(2), ResultKind::problem);
    EXPECT_EQ(model.kind(4), ResultKind::group);

    model.setShowSucceeded(true);
    // Unfolding puts two rows right after the group, which moves the log line from row 5 to row 7,
    // where the language check below looks for it.
    EXPECT_EQ(names(), QStringList({"fail1", "fail2", "cut1", "skip1", "2 removed", "ok1", "ok2", stopLine}));
    model.setLanguage(vi);
    EXPECT_EQ(model.index(4).data(Qt::DisplayRole).toString(), QStringLiteral("2 mục đã xóa"));
    EXPECT_EQ(model.index(7).data(Qt::DisplayRole).toString(), QStringLiteral("Đã hủy. 3 mục chưa được xử lý."))
        << "the store's log line in the interface language";

    CleanupResultListModel empty(CleanupTest::report({}), true, en);
    // Even unfolded, an empty report yields no "0 removed" group row.
    EXPECT_EQ(empty.rowCount(), 0);
}

TEST(CleanupFinishedStep, ViewShowsTheReportAndDoneCloses)
{
    // The fixture and the counter are declared before the step, so they outlive it: the step uses
    // the fixture's localization and its callback refers to the counter.
    SheetFixture f(AppLanguage::vietnamese);
    int done = 0;
    const auto skipped = outcome(QStringLiteral("b"), OutcomeStatus::skipped, 0, QStringLiteral("Already removed."));
    auto trashed = outcome("a", OutcomeStatus::succeeded, 10);
    trashed.movedToTrash = true;
    FinishedStep step(report({trashed, skipped}), true, *f.l10n, [&done] { ++done; });
    step.resize(496, 476);

    EXPECT_EQ(step.headlineLabel()->text(), QStringLiteral("Hoàn tất có lưu ý"));
    EXPECT_FALSE(step.showSucceeded());
    // The step is never shown in this test, so isVisible() would be false for its children
    // regardless; isHidden() tells whether the note itself was hidden.
    EXPECT_FALSE(step.trashNote()->isHidden());
    EXPECT_EQ(step.doneButton()->text(), QStringLiteral("Xong"));
    // Skipped messages are the engine's own English words in every language.
    EXPECT_EQ(step.resultModel()->index(0).data(OutcomeRowView::outcomeRole).value<CleanupItemOutcome>().message,
              QStringLiteral("Already removed."));

    // Emitting the list's signal stands in for a mouse click and needs no window. Row 0 is the
    // skipped item, so the group is row 1.
    step.resultList()->clicked(step.resultModel()->index(1));
    EXPECT_TRUE(step.showSucceeded());

    // The same step object must take up the new language, without being rebuilt.
    f.l10n->setPlainLanguage(AppLanguage::english);
    finishTurn();
    EXPECT_EQ(step.doneButton()->text(), "Done");
    EXPECT_EQ(step.freeSpaceNote()->text(),
              "Free space can differ from the size of removed items: a file still open in a running program keeps its "
              "space until the program closes it.");

    step.activateDefault();
    EXPECT_EQ(done, 1);
}

// A failed tool says what went wrong in one line; what it printed waits behind a disclosure of its
// own, opened and closed by a click on the row.
TEST(CleanupFinishedStep, AToolsOutputWaitsBehindItsDisclosure)
{
    SheetFixture f;
    auto failed = outcome(QStringLiteral("cowsay"), OutcomeStatus::failed, 0,
                          QStringLiteral("npm could not remove the package: permission denied."));
    // Two short lines followed by 40 repeats of 10 characters, 400 in all, so the output has to
    // wrap in a step this wide and the open row grows clearly.
    failed.details = QStringLiteral("npm error code EACCES\nnpm error path /usr/lib/node_modules/cowsay\n") +
                     QStringLiteral("npm error ").repeated(40);
    const auto plain = outcome(QStringLiteral("left"), OutcomeStatus::skipped, 0, QStringLiteral("Already removed."));
    FinishedStep step(report({failed, plain}), false, *f.l10n, [] {});
    step.resize(496, 476);
    // Row heights are read from the list below, so here the step is really shown and given time to
    // lay itself out.
    step.show();
    DesignTest::settle();

    CleanupResultListModel& model = *step.resultModel();
    const auto disclosure = [&model](int row) {
        // The state is read afresh from the model on every call, so the same helper works before
        // and after a click.
        return OutcomeRowView::Disclosure(model.index(row).data(OutcomeRowView::disclosureRole).toInt());
    };
    EXPECT_EQ(disclosure(0), OutcomeRowView::Disclosure::closed);
    EXPECT_EQ(disclosure(1), OutcomeRowView::Disclosure::none);
    EXPECT_TRUE(model.index(0).data(Qt::AccessibleTextRole).toString().endsWith("Show the tool's output"));
    const int closedHeight = step.resultList()->visualRect(model.index(0)).height();

    step.resultList()->clicked(model.index(0));
    DesignTest::settle();
    EXPECT_EQ(disclosure(0), OutcomeRowView::Disclosure::open);
    EXPECT_GT(step.resultList()->visualRect(model.index(0)).height(), closedHeight + 40)
        << "the output takes room of its own";
    // This click must also leave row 0 open. If it closed that row, the next click would open it
    // again and the final height check would fail.
    step.resultList()->clicked(model.index(1));
    EXPECT_EQ(disclosure(1), OutcomeRowView::Disclosure::none) << "a row without output has nothing to open";
    step.resultList()->clicked(model.index(0));
    DesignTest::settle();
    EXPECT_EQ(step.resultList()->visualRect(model.index(0)).height(), closedHeight);

    // The text names what a click would do, not the current state: an open row offers to hide the
    // output, a closed one to show it.
    EXPECT_EQ(OutcomeRowView::disclosureText(OutcomeRowView::Disclosure::open, vi), QStringLiteral("Ẩn nội dung công cụ in ra"));
}
