// The confirm step over a store: the Trash-or-permanent choice, the acknowledgement and when the
// confirm button may act.

#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/PrimaryGlassButton.h"

#include <QCheckBox>
#include <QLabel>

#include <gtest/gtest.h>

using namespace CleanupTest;

namespace {

// Counts the step's two callbacks, so a test can tell a confirmation from a cancellation without a
// real clean running. The store and the language object live in the base class. Members of a
// derived class are destroyed before those of its base, so the step goes first and is not left
// watching a store that is gone.
struct StepFixture : SheetFixture {
    int cancelled = 0;
    int confirmed = 0;
    std::unique_ptr<CleanupConfirmStep> step;

    // Call makeStore first, since the store pointer is dereferenced here. A second call builds a
    // new step and destroys the old one, so a reference returned by an earlier call must not be
    // used after it.
    CleanupConfirmStep& open(CleanupSheetMode mode)
    {
        // Both callbacks capture the fixture's address, so the fixture has to stay where it is for
        // as long as the step lives.
        step = std::make_unique<CleanupConfirmStep>(
            std::move(mode), *store, *l10n, [this] { ++cancelled; }, [this] { ++confirmed; });
        // The step gets a size but no show() call. That is why the tests ask isHidden, which reads
        // a widget's own hidden flag, and not isVisible, which is false under a parent that isn't
        // shown.
        step->resize(496, 476);
        return *step;
    }
};

// Shared by several tests. open takes its mode by value, so the std::move inside it empties a copy
// and leaves this one whole.
const auto caches = CleanupSheetMode::cleanup(CleanupCategoryKind::appCaches);

// How often the step shows the text, in any of its visible labels.
qsizetype timesShown(const CleanupConfirmStep& step, const QString& text)
{
    qsizetype times = 0;
    for (const QLabel* label : step.findChildren<QLabel*>()) {
        // isVisibleTo tells whether the label would show if the step were shown. It works on a
        // step that is not on screen and leaves out labels inside a hidden callout. Occurrences
        // are added up, so one label that repeats the text counts twice.
        if (label->isVisibleTo(&step))
            times += label->text().count(text);
    }
    return times;
}

} // namespace

// The simple path: what goes to the Trash can be put back, so there is no warning to acknowledge
// and the button is enabled as soon as the step opens. Here activateDefault, the Return key's
// action, is enough to confirm.
TEST(CleanupConfirmStep, ReversibleCleanupIsConfirmedByReturn)
{
    StepFixture f;
    f.makeStore();
    f.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("a"), 1000)});
    auto& step = f.open(caches);

    EXPECT_TRUE(step.warningCallout()->isHidden());
    EXPECT_FALSE(step.trashChoice()->isHidden());
    EXPECT_EQ(step.trashChoiceSubtitleText(), "Items go to the Trash. You can put them back.");
    EXPECT_EQ(step.confirmButton()->text(), "Move to Trash");
    EXPECT_FALSE(step.confirmButton()->isDestructive());
    EXPECT_TRUE(step.confirmButton()->isEnabled());

    step.activateDefault();
    EXPECT_EQ(f.confirmed, 1);
    step.cancel();
    EXPECT_EQ(f.cancelled, 1);
}

// Follows one step through the whole permanent path, so each part starts from the state the one
// before it left. The confirm counter carries on too: it must still be 0 after Return and become 1
// with the click.
TEST(CleanupConfirmStep, PermanentChoiceNeedsAFreshAcknowledgementAndNoReturn)
{
    StepFixture f;
    CleanerStore& store = f.makeStore();
    f.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("a"), 1000)});
    auto& step = f.open(caches);

    step.permanentBox()->click();
    // The box writes through to the store's own setting, so the choice isn't private to this step.
    EXPECT_TRUE(store.permanentDelete());
    EXPECT_FALSE(step.warningCallout()->isHidden());
    EXPECT_EQ(step.warningLines(), QStringList({CleanupConfirmStep::permanentLine(AppLanguage::english)}));
    EXPECT_EQ(timesShown(step, CleanupConfirmStep::permanentLine(AppLanguage::english)), 1)
        << "said in the warning, not again under the switch";
    EXPECT_EQ(step.confirmButton()->text(), "Delete Permanently");
    EXPECT_TRUE(step.confirmButton()->isDestructive());
    EXPECT_FALSE(step.confirmButton()->isEnabled());

    step.acknowledgeBox()->click();
    EXPECT_TRUE(step.confirmButton()->isEnabled());
    // The button is enabled at this point, so a count of 0 shows that Return is held back because
    // the action is destructive, not because the button is off.
    step.activateDefault();
    EXPECT_EQ(f.confirmed, 0) << "Return never confirms an irreversible action";
    step.confirmButton()->click();
    EXPECT_EQ(f.confirmed, 1);

    // Off and on again: the earlier tick does not carry over.
    step.permanentBox()->click();
    EXPECT_TRUE(step.warningCallout()->isHidden());
    EXPECT_FALSE(step.acknowledged());
    step.permanentBox()->click();
    EXPECT_FALSE(step.acknowledged());
    EXPECT_FALSE(step.confirmButton()->isEnabled());

    // The same when the switch is turned from elsewhere.
    step.acknowledgeBox()->click();
    // The turn is finished after each change so that the step takes in the off state before the
    // switch comes back on. Set back to back, the two changes could look to it like none at all.
    store.setPermanentDelete(false);
    finishTurn();
    store.setPermanentDelete(true);
    finishTurn();
    EXPECT_FALSE(step.acknowledged());
}

// What is already in the Trash can't be moved there, so the choice is hidden and the warning
// stands from the start. The acknowledgement alone decides whether the button is enabled, with the
// permanent switch left untouched.
TEST(CleanupConfirmStep, EmptyingTheTrashOffersNoTrashChoice)
{
    StepFixture f;
    f.makeStore();
    f.select({candidate(CleanupCategoryKind::trash, QStringLiteral("old.zip"), 2000, DeletionMethod::permanent)});
    auto& step = f.open(CleanupSheetMode::cleanup(CleanupCategoryKind::trash));

    EXPECT_EQ(step.confirmButton()->text(), "Empty Trash");
    EXPECT_TRUE(step.trashChoice()->isHidden());
    // ASSERT and not EXPECT, because front() on an empty list in the next check would be undefined
    // behaviour.
    ASSERT_EQ(step.warningLines().size(), 1);
    // The match stops at the opening bracket, which leaves the formatted size out of the
    // comparison.
    EXPECT_TRUE(step.warningLines().front().startsWith("Emptying the Trash is permanent. 1 item ("));
    EXPECT_FALSE(step.confirmButton()->isEnabled());
    step.setAcknowledged(true);
    EXPECT_TRUE(step.confirmButton()->isEnabled());
}

// A tick given while looking at one set of items must not confirm another.
TEST(CleanupConfirmStep, AcknowledgementIsClearedWhenTheItemsChange)
{
    StepFixture f;
    CleanerStore& store = f.makeStore();
    const auto first = candidate(CleanupCategoryKind::trash, QStringLiteral("a"), 10, DeletionMethod::permanent);
    const auto second = candidate(CleanupCategoryKind::trash, QStringLiteral("b"), 20'000'000'000, DeletionMethod::permanent);
    // Both items are listed but just the first is selected, so the second can join while the step
    // is open.
    store.setCategories({makeSummary(CleanupCategoryKind::trash, {first, second})});
    store.setSelectedCandidateIDs({first.id});
    finishTurn();
    auto& step = f.open(CleanupSheetMode::cleanup(std::nullopt));
    step.setAcknowledged(true);
    ASSERT_TRUE(step.confirmButton()->isEnabled());

    // The step goes from one item of 10 bytes to two items of about 20 GB. The tick was given for
    // the first of these, so it has to be dropped along with the button's enabled state.
    store.setSelected(second, true);
    finishTurn();
    EXPECT_EQ(step.items().size(), 2u);
    EXPECT_FALSE(step.acknowledged());
    EXPECT_FALSE(step.confirmButton()->isEnabled());

    // A change elsewhere in the store that leaves the items as they were keeps the tick.
    step.setAcknowledged(true);
    // The store is changed twice, yet the selected items stay the same two. The tick must hang on
    // a comparison of the items: clearing it at every store change would take it away from the
    // user for no reason.
    store.setFilter(CategoryFilter::caution);
    store.setCategories(store.categories());
    finishTurn();
    EXPECT_TRUE(step.acknowledged());
}

// Readiness is a condition of its own beside the acknowledgement. This cleanup needs no tick, so
// the two things that can turn its button off, a running scan and an empty selection, are tested
// one at a time.
TEST(CleanupConfirmStep, NotReadyMeansDisabledWhateverIsTicked)
{
    StepFixture f;
    CleanerStore& store = f.makeStore();
    f.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("a"), 1000)});
    auto& step = f.open(caches);
    ASSERT_TRUE(step.confirmButton()->isEnabled());

    store.setIsScanning(true);
    finishTurn();
    EXPECT_FALSE(step.confirmButton()->isEnabled());
    EXPECT_EQ(step.confirmButton()->text(), "Move to Trash");
    // Return goes through the same check as the button, so it can't start a clean while the scan
    // is running.
    step.activateDefault();
    EXPECT_EQ(f.confirmed, 0);

    // An empty selection: nothing to choose, nothing to confirm.
    store.setIsScanning(false);
    // Scanning was switched off first, so the empty selection is the one reason left for the
    // button to be disabled.
    store.setSelectedCandidateIDs({});
    finishTurn();
    EXPECT_TRUE(step.trashChoice()->isHidden());
    EXPECT_EQ(step.confirmButton()->text(), "Move to Trash");
    EXPECT_FALSE(step.confirmButton()->isEnabled());
}

// The acknowledgement is needed but not enough: with the box ticked, the button still waits for
// the store to be able to run the removal.
TEST(CleanupConfirmStep, PackageRemovalWarnsAndWaitsForAcknowledgement)
{
    StepFixture f;
    f.makeStore();
    CLIToolRecord tool(CLIToolManager::npm, QStringLiteral("x"), {}, {}, {}, {}, {}, 0, false, {}, std::nullopt);
    auto& step = f.open(CleanupSheetMode::cliToolUninstall(tool, {}));
    EXPECT_TRUE(step.trashChoice()->isHidden());
    EXPECT_FALSE(step.warningCallout()->isHidden());
    EXPECT_EQ(step.confirmButton()->text(), "Uninstall");
    step.setAcknowledged(true);
    // The store has no package operation yet, so the button stays off.
    EXPECT_FALSE(step.confirmButton()->isEnabled());
}

TEST(CleanupConfirmStep, FollowsTheLanguage)
{
    StepFixture f;
    f.makeStore();
    f.select({candidate(CleanupCategoryKind::appCaches, QStringLiteral("a"), 1000)});
    auto& step = f.open(caches);
    // Ticked although this cleanup shows no warning, to prove that a change of language rewrites
    // the texts without resetting the step's state.
    step.setAcknowledged(true);
    f.l10n->setPlainLanguage(AppLanguage::vietnamese);
    finishTurn();
    EXPECT_EQ(step.confirmButton()->text(), QStringLiteral("Đưa vào Thùng rác"));
    EXPECT_EQ(step.cancelButton()->text(), QStringLiteral("Hủy"));
    EXPECT_TRUE(step.acknowledged());
}

// A package goes by its package manager whatever the switch says: the switch is offered only while
// a file of the user's is ticked, and one left on with none means nothing.
TEST(CleanupConfirmStep, APackageUninstallOffersTheTrashChoiceOnlyForTheUsersFiles)
{
    InstalledAppRecord xterm = makeApp("XTerm", 2'000'000);
    xterm.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("xterm"), true, {}, std::nullopt};
    const auto prefs = makeLeftover("prefs", 1'000);
    StepFixture f;
    CleanerStore& store = f.makeStore();
    // A copy is edited and handed back in one call, so the store doesn't pass through half-filled
    // states such as leftovers without their app. leftoversOwnerID must equal the pathKey of the
    // selected app, which ties the leftovers to it.
    auto state = store.uninstaller();
    state.installedApps = {xterm};
    state.selectedApp = xterm;
    state.leftovers = {prefs};
    state.leftoversOwnerID = xterm.pathKey;
    store.setUninstaller(state);
    // Switched on before the step opens and while no leftover is ticked: the case in which the
    // setting must have no effect.
    store.setPermanentDelete(true);
    finishTurn();
    auto& step = f.open(CleanupSheetMode::uninstall(xterm));

    EXPECT_TRUE(step.trashChoice()->isHidden());
    EXPECT_EQ(step.confirmButton()->text(), "Uninstall") << "nothing is deleted that the Trash could have kept";
    EXPECT_FALSE(step.warningLines().contains(CleanupConfirmStep::permanentLine(AppLanguage::english)));
    EXPECT_EQ(timesShown(step, QStringLiteral("from the Trash")), 1) << "the warning says it, the summary does not again";

    // This single tick brings the choice back. The switch is still on from before, so the label
    // changes at once from "Uninstall" to "Uninstall & Delete".
    store.setLeftoverSelected(prefs, true);
    finishTurn();
    EXPECT_FALSE(step.trashChoice()->isHidden());
    EXPECT_EQ(step.confirmButton()->text(), "Uninstall & Delete");
}

// An application installed by hand outside the home goes by the administrator, for good: the step
// warns and waits for the acknowledgement, promises no Trash for it and names the deletion.
TEST(CleanupConfirmStep, AnApplicationTheAdministratorDeletesIsConfirmedAsPermanent)
{
    InstalledAppRecord tool = makeApp("Tool", 22'800'000);
    tool.owner = {AppInstallOwner::Kind::userInstall, {}, true, {FileURL::fromPath("/opt/Tool")}, std::nullopt};
    const auto prefs = makeLeftover("prefs", 1'000);
    StepFixture f;
    CleanerStore& store = f.makeStore();
    auto state = store.uninstaller();
    state.installedApps = {tool};
    state.selectedApp = tool;
    state.leftovers = {prefs};
    // The leftover is ticked from the start, so the subtitle has to describe two fates at once:
    // the Trash for the leftover and permanent deletion for the app.
    state.selectedLeftoverIDs = {prefs.id};
    state.leftoversOwnerID = tool.pathKey;
    store.setUninstaller(state);
    auto& step = f.open(CleanupSheetMode::uninstall(tool));

    EXPECT_FALSE(step.warningCallout()->isHidden());
    EXPECT_TRUE(step.warningLines().contains(QStringLiteral("The app lies outside your home folder: it is deleted permanently with "
                                                            "administrator approval and can't be restored from the Trash.")));
    EXPECT_EQ(step.trashChoiceSubtitleText(),
              "Selected leftovers go to the Trash. The app itself is deleted permanently with administrator approval. "
              + CleanupConfirmStep::trashSpaceLine(AppLanguage::english));
    // This is the promise made in the plain Trash case. It must not appear in any visible label,
    // since the app can't be put back.
    EXPECT_EQ(timesShown(step, QStringLiteral("You can put them back")), 0);
    // The permanent switch was not touched in this test, so the deletion named here is that of the
    // app itself.
    EXPECT_EQ(step.confirmButton()->text(), "Uninstall & Delete");
    EXPECT_FALSE(step.confirmButton()->isEnabled());
    step.setAcknowledged(true);
    EXPECT_TRUE(step.confirmButton()->isEnabled());

    // Beside a package in a batch, neither of them goes to the Trash.
    InstalledAppRecord xterm = makeApp("XTerm", 2'000'000);
    xterm.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("xterm"), true, {}, std::nullopt};
    // Opening the batch destroys the step used above, so from here on only the new reference may
    // be used.
    auto& batch = f.open(CleanupSheetMode::batchUninstall({tool, xterm}));
    EXPECT_EQ(batch.trashChoiceSubtitleText(),
              "Leftovers go to the Trash. The package manager removes the packages; apps outside your home folder are deleted "
              "permanently. "
                  + CleanupConfirmStep::trashSpaceLine(AppLanguage::english));
    // The batch holds two apps but the warning counts one: the package is removed by its package
    // manager and is not part of this number.
    EXPECT_TRUE(batch.warningLines().contains(QStringLiteral("1 of these apps lies outside your home folder: it is deleted "
                                                             "permanently with administrator approval and can't be restored "
                                                             "from the Trash.")));
}
