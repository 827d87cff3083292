// Renders the category screen in its states, in English and Vietnamese, into PNG pictures for a
// visual check. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary folder
// that is removed afterwards.

#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"
#include "NimbraApp/Views/Category/CandidateRowExpandedDetailView.h"
#include "NimbraApp/Views/Category/CandidateTablePanel.h"
#include "NimbraApp/Views/Category/CautionBadgePopover.h"
#include "NimbraApp/ViewModels/Engines.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraCore/Scanners/Containers/DockerCleanupDriver.h"
#include "NimbraCore/Scanners/Containers/DockerRawLocator.h"
#include "NimbraAppTests/Views/Category/CategoryScreenSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "TestSupport/EventLoopWait.h"
#include "TestSupport/FakeDockerTool.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

using K = CleanupCategoryKind;

// The screen over the window background, as the main window shows it.
class Stage : public QWidget {
public:
    // Takes the screen over and makes it a child in a layout without margins, so it fills the
    // stage. The backdrop is a sibling outside that layout, so its place in the stack and its size
    // are set by hand.
    Stage(std::unique_ptr<CategoryDetailView> screen, QSize size) : screen_(std::move(screen))
    {
        auto* backdrop = new LiquidGlassBackdrop(this);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        screen_->setParent(this);
        layout->addWidget(screen_.get());
        // Puts the backdrop at the bottom of the sibling stack, so that the screen is painted over
        // it.
        backdrop->lower();
        resize(size);
        // Comes after resize, because rect() must already have the requested size. The layout does
        // not manage the backdrop.
        backdrop->setGeometry(rect());
        DesignEnvironment::install(this)->setContext(DesignEnvironment::of(screen_.get()));
    }
    // The screen is a child widget, which QWidget's destructor deletes. Releasing the pointer
    // leaves the parent as its one owner.
    ~Stage() override { screen_.release(); }
    CategoryDetailView* screen() const { return screen_.get(); }

private:
    std::unique_ptr<CategoryDetailView> screen_;
};

class CategoryGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignTest::useInterfaceFont();
        folder = DesignTest::galleryFolder(scratch.path());
    }

    // The ASSERT macros return from this helper only, not from the test that called it. A picture
    // that fails is reported and the test goes on to the next state.
    void save(QWidget& widget, const QString& name)
    {
        // Rendering waits until the widget has come to rest; a picture taken in mid-animation
        // would differ from run to run.
        ASSERT_TRUE(DesignTest::settle(widget)) << "bars and markers never came to rest";
        const QImage picture = DesignTest::render(widget);
        const QString path = QDir(folder).filePath(name + QStringLiteral(".png"));
        ASSERT_FALSE(picture.isNull());
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }

    // The stage returned owns its screen, so what a state sets on the screen itself ends with the
    // caller's block. What it sets on the fixture's store stays for the next stage.
    std::unique_ptr<Stage> stage(K kind, QSize size = {1000, 760})
    {
        auto result = std::make_unique<Stage>(fixture.makeScreen(kind), size);
        result->show();
        DesignTest::spin(30);
        return result;
    }

    // The container category as the driver finds it on a machine with the desktop application's image,
    // two Colima profiles and a native engine (answering or closed to this user), over the fake docker.
    DockerCleanupDriver::Inspection containerInspection(bool engineAnswers)
    {
        // The made-up machine and the fake docker live only in this call. The inspection therefore
        // runs to its end here, and just its result is handed out by value.
        FixtureHome machine;
        machine.sparseFile(QStringLiteral("home/") + DockerRawLocator::linuxDefaultRelative, 64'000'000'000);
        // The two profiles get disks of different sizes, 3 << 20 = 3145728 and 1 << 20 = 1048576
        // bytes, so that their figures can be told apart.
        machine.file("home/.colima/_lima/colima/diffdisk", 3 << 20);
        machine.file("home/.colima/_lima/colima-work/diffdisk", 1 << 20);
        machine.socket("sys/run/docker.sock");
        FakeDockerTool docker(machine);
        if (engineAnswers)
            docker.answer("df", {0, "{\"Type\":\"Images\",\"Size\":\"6.1GB\",\"Reclaimable\":\"4.2GB (68%)\"}\n", ""});
        else
            docker.answer("df", {1, "", FakeDockerTool::permissionDenied});
        return DockerCleanupDriver(machine.url("home"), docker.dependencies(), machine.url("sys")).inspect();
    }

    // Declared in the fixture so that the folder outlasts the whole test; QTemporaryDir removes it
    // when the fixture is destroyed.
    QTemporaryDir scratch;
    QString folder;
    CategoryScreenFixture fixture;
};

} // namespace

// Walks one store through the states, once for each language. Each block builds its own stage,
// while filter, selection, categories and Docker size carry over until a later step sets them
// again.
TEST_F(CategoryGallery, RendersTheScreenInItsStates)
{
    for (AppLanguage language : AppLanguage::allCases()) {
        const QString suffix = QLatin1Char('-') + AppLanguage(language).rawValue();
        fixture.setLanguage(language);
        // The round before ends with a summary of warnings only, a Docker size and perhaps a
        // selection. They are cleared here, or the next language would not start from the state
        // before a scan.
        fixture.store->setCategories({});
        fixture.store->setFilter(CategoryFilter::all);
        fixture.store->setSelectedCandidateIDs({});
        fixture.store->setDockerSize(std::nullopt);
        fixture.store->setIsScanning(false);
        finishTurn();
        {
            // One screen serves both pictures: the scanning flag changes while it is visible, so
            // the second picture also depends on the screen following the store.
            auto notScanned = stage(K::appCaches);
            save(*notScanned, QStringLiteral("not-scanned") + suffix);
            fixture.store->setIsScanning(true);
            finishTurn();
            save(*notScanned, QStringLiteral("scanning") + suffix);
            fixture.store->setIsScanning(false);
            finishTurn();
        }
        // Must come before the selection below, which reads the ids of the candidates that this
        // call fills in.
        fixture.fillScanResult();
        fixture.store->setSelected(std::vector<QUuid>{fixture.appCaches[0].id, fixture.appCaches[2].id,
                                                      fixture.store->categories()[0].candidates[0].id},
                                   true);
        finishTurn();
        {
            // The four pictures build on each other. The two rows expanded for the second are not
            // folded again before the filter and the search are applied.
            auto caches = stage(K::appCaches);
            save(*caches, QStringLiteral("table") + suffix);
            caches->screen()->toggleExpanded(fixture.appCaches[1].id);
            caches->screen()->toggleExpanded(fixture.appCaches[4].id);
            save(*caches, QStringLiteral("table-expanded") + suffix);
            fixture.store->setFilter(CategoryFilter::caution);
            finishTurn();
            save(*caches, QStringLiteral("table-caution") + suffix);
            caches->screen()->setSearchText(QStringLiteral(" nothing like this "));
            save(*caches, QStringLiteral("no-search-matches") + suffix);
            // The filter belongs to the shared store, so it is put back for the blocks that
            // follow. The search text was set on this screen and needs no reset.
            fixture.store->setFilter(CategoryFilter::all);
            finishTurn();
        }
        {
            auto narrow = stage(K::appCaches, {640, 760});
            narrow->screen()->setFocusCandidateID(fixture.appCaches[3].id);
            save(*narrow, QStringLiteral("narrow-focused") + suffix);
        }
        {
            auto tight = stage(K::appCaches, {520, 760});
            save(*tight, QStringLiteral("tight") + suffix);
        }
        {
            // Set before the stage is made, so that the screen starts out with the filter instead
            // of changing to it.
            fixture.store->setFilter(CategoryFilter::safe);
            finishTurn();
            auto large = stage(K::largeFiles);
            save(*large, QStringLiteral("no-filter-matches") + suffix);
            fixture.store->setFilter(CategoryFilter::all);
            finishTurn();
        }
        {
            // Read before the stage exists, because showing the Trash starts the scan that raises
            // this count.
            const int scansBefore = *fixture.trashScans;
            auto trash = stage(K::trash);
            // Showing the Trash refreshes it; its result must land before the picture's rows are set.
            ASSERT_TRUE(waitUntil([&] { return *fixture.trashScans > scansBefore && !fixture.store->isRefreshingTrash(); }));
            finishTurn();
            // The refresh has replaced the Trash rows with its own result, so the prepared ones
            // are filled in again for the picture.
            fixture.fillScanResult();
            save(*trash, QStringLiteral("trash") + suffix);
        }
        {
            fixture.store->setDockerSize(DockerSizeInfo{3'000'000'000, 64'000'000'000, true, {QStringLiteral("Docker Desktop")}});
            finishTurn();
            auto docker = stage(K::docker);
            save(*docker, QStringLiteral("docker-locked") + suffix);
        }
        for (const bool engineAnswers : {true, false}) {
            // One inspection supplies both the summary and the size below, so the rows and the
            // figures of the picture describe the same machine.
            const DockerCleanupDriver::Inspection found = containerInspection(engineAnswers);
            fixture.store->setCategories({found.summary});
            fixture.store->setDockerSize(Engines::sizeInfo(found.snapshot));
            finishTurn();
            auto docker = stage(K::docker);
            // The first candidate is read only when the engine answers, so the unreachable case
            // does not depend on having one.
            if (engineAnswers)
                docker->screen()->toggleExpanded(found.summary.candidates[0].id);
            save(*docker, QString::fromLatin1(engineAnswers ? "docker" : "docker-engine-unreachable") + suffix);
        }
        {
            // A summary without candidates but with a warning, so the picture shows how the screen
            // reports a folder it could not read.
            fixture.store->setCategories({makeSummary(K::appLogs, {}, {QStringLiteral("Cannot read /var/log/private: Permission denied")})});
            finishTurn();
            auto empty = stage(K::appLogs);
            save(*empty, QStringLiteral("empty") + suffix);
        }
        {
            // The popover is rendered without a stage. It gets its language directly, and
            // adjustSize gives it the size its content asks for.
            CautionBadgePopover popover(QStringLiteral("Offline music will be downloaded again."), false, language);
            popover.adjustSize();
            save(popover, QStringLiteral("caution-popover") + suffix);
        }
    }
}
