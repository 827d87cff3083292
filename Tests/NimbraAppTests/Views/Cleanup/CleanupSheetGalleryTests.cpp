// Renders every step of the cleanup sheet, in English and Vietnamese, into PNG pictures for a
// visual check. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary folder
// that is removed afterwards.

#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Design/DesignEnvironment.h"
#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"

#include <QCheckBox>
#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace CleanupTest;
using Phase = CleanupExecutionSheet::Phase;

namespace {

// The scratch directory is declared before the folder because members are initialised in that
// order and the folder is worked out from the scratch path. QTemporaryDir deletes its directory
// when destroyed, so the gallery must outlive the pictures' use.
struct Gallery {
    QTemporaryDir scratch;
    QString folder = DesignTest::galleryFolder(scratch.path());
    Gallery() { DesignTest::useInterfaceFont(); }
    // The ASSERT macros need a function returning void, and a failure leaves this function alone:
    // the test goes on to the next picture, though it is marked as failed.
    void save(CleanupExecutionSheet& sheet, const QString& name, AppLanguage language) const
    {
        ASSERT_TRUE(DesignTest::settle(sheet));
        const QImage picture = DesignTest::render(sheet);
        // The language is part of the file name, so the second pass of the loop does not overwrite
        // the pictures of the first.
        const QString path = QDir(folder).filePath(name + QLatin1Char('-') + language.rawValue() + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }
};

// The order and the display names matter to the test: it picks entries 0 and 2 for its short
// selections and uses the names as keys for prepared results. Renaming an item here means changing
// those keys as well.
std::vector<CleanupCandidate> sampleSelection()
{
    using K = CleanupCategoryKind;
    auto browser = candidate(K::appCaches, QStringLiteral("Browser cache"), 1'240'000'000);
    auto chat = candidate(K::appCaches, QStringLiteral("Chat attachments"), 312'000'000, DeletionMethod::trash, SafetyLevel::caution);
    chat.warningNote = QStringLiteral("Review before removing.");
    auto logs = candidate(K::appLogs, QStringLiteral("Old crash reports"), 48'000'000);
    auto target = candidate(K::projectArtifacts, QStringLiteral("target (rust-project)"), 3'900'000'000, DeletionMethod::cliPrune);
    auto trash = candidate(K::trash, QStringLiteral("Holiday photos.zip"), 820'000'000, DeletionMethod::permanent);
    return {browser, chat, logs, target, trash};
}

// The sheet is a member of the derived struct, so it is destroyed before the store and localizer
// in the base, which it was given by reference.
struct GallerySheet : SheetFixture {
    std::unique_ptr<CleanupExecutionSheet> sheet;

    explicit GallerySheet(AppLanguage language) : SheetFixture(language) {}

    // Call makeStore first, because this dereferences the store. Opening a second sheet on the
    // same fixture destroys the first, and references to it then dangle.
    CleanupExecutionSheet& open(CleanupSheetMode mode)
    {
        sheet = std::make_unique<CleanupExecutionSheet>(std::move(mode), *store, *l10n);
        sheet->setAnnouncer([](const QString&) {});
        // What the main window gives the sheet: its language and the engine-text translation.
        DesignEnvironment* design = DesignEnvironment::install(sheet.get());
        // The context is copied, changed and set back as a whole, so fields not named here keep
        // the values the environment already had.
        DesignContext context = design->context();
        context.accessibility = AccessibilitySettings{true, false, false};
        context.language = l10n->language();
        context.translateNote = &CoreMessageLocalizer::translateNote;
        design->setContext(context);
        return *sheet;
    }
};

} // namespace

TEST(CleanupSheetGallery, WritesAPictureOfEveryStepInBothLanguages)
{
    // Built before any sheet, so the interface font is in place when the first one is laid out,
    // and kept through both languages.
    const Gallery gallery;
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        {
            // A new fixture in a scope of its own for each picture keeps selections, prepared
            // results and gate states from leaking into the next.
            GallerySheet g(language);
            g.makeStore();
            g.select({sampleSelection()[0], sampleSelection()[2]});
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            gallery.save(sheet, QStringLiteral("cleanup-confirm-trash"), language);
        }
        {
            GallerySheet g(language);
            g.makeStore();
            g.select(sampleSelection());
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            // click() goes through the checkbox's normal signals, so the sheet reacts as it would
            // to the user, before the acknowledgement is given.
            sheet.confirmStep()->permanentBox()->click();
            sheet.confirmStep()->setAcknowledged(true);
            gallery.save(sheet, QStringLiteral("cleanup-confirm-irreversible"), language);
        }
        {
            GallerySheet g(language);
            // The gate is closed before the run starts, which holds the cleaner in its first item
            // and keeps the sheet on the running step while the picture is set up.
            g.cleaner.gateOpen->store(false);
            CleanerStore& store = g.makeStore();
            const auto items = sampleSelection();
            g.select(items);
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            sheet.confirm();
            // Waiting for the first item name lets the run make its own first report before the
            // values below replace it.
            ASSERT_TRUE(waitFor([&] { return store.cleanupProgress().currentItemName.has_value(); }));
            // The cache went to the Trash, as a run to the Trash moves it.
            auto browser = outcome(QStringLiteral("Browser cache"), OutcomeStatus::succeeded, 1'240'000'000);
            browser.movedToTrash = true;
            store.setCleanupOutcomes({browser,
                                      outcome(QStringLiteral("Chat attachments"), OutcomeStatus::skipped, 0,
                                              QString::fromLatin1(changedSinceScanText)),
                                      outcome(QStringLiteral("Old crash reports"), OutcomeStatus::failed, 0,
                                              QStringLiteral("Permission denied."))});
            // A third of the way through removing the large item in progress.
            store.setCleanupProgress(CleanupProgress{3, 5, QStringLiteral("target (rust-project)"), 1'240'000'000,
                                                     3'900'000'000, 1'300'000'000});
            // The bar then stands at (3 + 1.3 / 3.9) / 5, about 0.67. The turn must finish so that
            // the sheet shows the new outcomes and progress before it is rendered.
            finishTurn();
            gallery.save(sheet, QStringLiteral("cleanup-running"), language);
            // The held run is let go and awaited before the scope ends, so it is not still at work
            // when the fixture is destroyed.
            g.cleaner.gateOpen->store(true);
            ASSERT_TRUE(waitFor([&] { return !store.isCleaning(); }));
        }
        {
            GallerySheet g(language);
            // Prepared results are found by display name and hold a status, a message and,
            // optionally, the bytes removed. They are set before confirm() so that the run meets
            // them.
            g.cleaner.results[QStringLiteral("Old crash reports")] = {
                OutcomeStatus::failed, QStringLiteral("The volume at /tmp has no Trash you can use. Nothing was moved; "
                                                      "choose permanent deletion to remove it.")};
            // Everything but what it could not remove went, and counts.
            g.cleaner.results[QStringLiteral("target (rust-project)")] = {
                OutcomeStatus::failed,
                QStringLiteral("Cannot remove debug/build/libc-0f3a/out: Permission denied. 2 more entries could not be "
                               "removed."),
                3'650'000'000};
            g.cleaner.results[QStringLiteral("Chat attachments")] = {OutcomeStatus::skipped,
                                                                     QString::fromLatin1(changedSinceScanText)};
            CleanerStore& store = g.makeStore(VolumeSpaceSnapshot{500'000'000'000, 81'000'000'000, 0});
            g.select(sampleSelection());
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            sheet.confirm();
            ASSERT_TRUE(waitFor([&] { return sheet.phase() == Phase::finished; }));
            (void)store;
            gallery.save(sheet, QStringLiteral("cleanup-finished-problems"), language);
            // The same finished sheet is used again, so the two pictures differ just in whether
            // the succeeded items are listed.
            sheet.finishedStep()->setShowSucceeded(true);
            gallery.save(sheet, QStringLiteral("cleanup-finished-expanded"), language);
        }
        {
            GallerySheet g(language);
            g.cleaner.gateOpen->store(false);
            CleanerStore& store = g.makeStore();
            g.select(sampleSelection());
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            sheet.confirm();
            ASSERT_TRUE(waitFor([&] { return store.cleanupProgress().currentItemName.has_value(); }));
            // Cancel comes before the gate opens. The other way round, the run could finish all
            // its items before the request reached it, and the picture would show a completed run.
            store.cleanupTask()->cancel();
            g.cleaner.gateOpen->store(true);
            ASSERT_TRUE(waitFor([&] { return sheet.phase() == Phase::finished; }));
            gallery.save(sheet, QStringLiteral("cleanup-finished-stopped"), language);
        }
        {
            // Stop during a permanent removal: the item in progress went part way.
            GallerySheet g(language);
            g.cleaner.gateOpen->store(false);
            // The first item reports 14 MB of its 1.24 GB, roughly one percent, so the finished
            // step has a partial amount to show. The second selected item comes after the stop.
            g.cleaner.results[QStringLiteral("Browser cache")] = {
                OutcomeStatus::stopped, QString::fromLatin1(FdTreeRemover::stoppedText), 14'000'000};
            CleanerStore& store = g.makeStore();
            g.select({sampleSelection()[0], sampleSelection()[2]});
            auto& sheet = g.open(CleanupSheetMode::cleanup(std::nullopt));
            sheet.confirm();
            ASSERT_TRUE(waitFor([&] { return store.cleanupProgress().currentItemName.has_value(); }));
            store.cleanupTask()->cancel();
            g.cleaner.gateOpen->store(true);
            ASSERT_TRUE(waitFor([&] { return sheet.phase() == Phase::finished; }));
            gallery.save(sheet, QStringLiteral("cleanup-finished-stopped-part-way"), language);
        }
    }
}
