// Renders the main window on each tab of the uninstaller screen, in English and Vietnamese, at the
// smallest window size and a large one, to PNG pictures for a visual check, and checks that no
// text is cut off. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary
// folder that is removed afterwards.

#include "NimbraAppTests/Views/Design/TextFit.h"
#include "NimbraAppTests/Views/MainWindow/MainWindowTestSupport.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerSamples.h"

#include "NimbraApp/Shell/MainWindowVisibility.h"
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/Views/MainWindow/MainWindowView.h"
#include "NimbraApp/Views/MainWindow/SidebarItem.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace UninstallerTest;

namespace {

// SetUp picks the folder, save() builds a window and takes one picture, and prepare() brings the
// store into the state worth showing. The locale is a member, so it is in force before SetUp runs
// and until the test is over.
class UninstallerGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR") ? qEnvironmentVariable("KORVANE_GALLERY_DIR") : scratch_.path();
        // mkpath() creates missing parent folders too and succeeds if the folder is already there,
        // so a gallery folder can be used again.
        QDir().mkpath(folder_);
    }

    // The whole window on the uninstaller, its store in the state `prepare` leaves it in.
    void save(AppLanguage language, QSize size, UninstallerTab tab, const QString& name)
    {
        ScreenFixture fixture(sampleEngines());
        AppLocalization localization(fixture.preferences.open(), language);
        const std::unique_ptr<SystemMonitor> monitor = settingsOnlyMonitor(fixture.preferences.open());
        MainWindowVisibility visibility;
        visibility.setIsVisible(true);
        // The environment refers to the store, the monitor, the visibility and the localization
        // without owning them. The window is declared after all of them and is therefore destroyed
        // first.
        auto window = std::make_unique<MainWindowView>(MainWindowEnvironment{
            .store = *fixture.store,
            .monitor = *monitor,
            .windowVisibility = visibility,
            .localization = localization,
            .volumeIdentity = [] { return VolumeIdentity{QStringLiteral("Data"), QStringLiteral("ext4")}; },
        });
        window->setSelection(SidebarItem::category(CleanupCategoryKind::appUninstaller));
        window->resize(size);
        window->show();
        auto* screen = qobject_cast<AppUninstallerView*>(window->currentScreen());
        // A failed assertion in here leaves save() only, so the remaining pictures are still
        // taken.
        ASSERT_NE(screen, nullptr);
        screen->setAppearsActive(true);
        fixture.settle();
        prepare(fixture, tab);
        DesignTest::spin(50);
        // The picture must wait for rest, or it would catch an animation halfway and the check for
        // cut texts would measure passing sizes.
        ASSERT_TRUE(DesignTest::settle(*window)) << "the screen never came to rest";
        const QImage picture = DesignTest::render(*window);
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        // The picture is written before the texts are checked, so a cut text can be looked at in
        // the file that shows it.
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        const auto cuts = TextFit::cutTexts(*window);
        EXPECT_TRUE(cuts.empty()) << name.toStdString() << "\n" << TextFit::describe(cuts);
    }

    static void prepare(ScreenFixture& fixture, UninstallerTab tab)
    {
        CleanerStore& store = *fixture.store;
        store.setUninstallerTab(tab);
        switch (tab) {
        case UninstallerTab::installed:
            // The first application fills the detail pane while the fourth and fifth are ticked
            // for the batch, so the sample list needs at least five entries.
            fixture.select(fixture.engines->apps.front());
            store.setBatchAppSelected(fixture.engines->apps[3], true);
            store.setBatchAppSelected(fixture.engines->apps[4], true);
            break;
        case UninstallerTab::orphaned:
            store.scanOrphanedLeftovers(false);
            // The scan has to finish before an item can be ticked, since the store knows the found
            // groups only then. The tool case below settles between its steps for the same reason.
            fixture.settle();
            store.setOrphanedItemSelected(fixture.engines->orphans.groups.front().items.front(), true);
            break;
        case UninstallerTab::commandLine:
            fixture.settle();
            store.resetSelectedCLITool(fixture.engines->tools.records.front());
            fixture.settle();
            store.setCLILeftoverSelected(fixture.engines->toolLeftovers.back(), true);
            break;
        }
        fixture.settle();
    }

    ScopedLocale locale_;
    QTemporaryDir scratch_;
    QString folder_;
};

} // namespace

TEST_F(UninstallerGallery, EveryTabInBothLanguagesAtTheSmallestAndALargeWindow)
{
    const std::pair<UninstallerTab, const char*> tabs[] = {
        {UninstallerTab::installed, "installed"}, {UninstallerTab::orphaned, "orphaned"}, {UninstallerTab::commandLine, "cli"}};
    // Two languages, three tabs and two sizes give twelve pictures. The name is built from all
    // three, for example uninstaller-cli-vi-small.png, so none overwrites another.
    for (const auto& [language, code] : {std::pair{AppLanguage::english, "en"}, std::pair{AppLanguage::vietnamese, "vi"}}) {
        for (const auto& [tab, tabName] : tabs) {
            const QString base = QStringLiteral("uninstaller-") + QLatin1String(tabName) + QLatin1Char('-') + QLatin1String(code);
            save(language, {960, 620}, tab, base + QStringLiteral("-small"));
            save(language, {1600, 1000}, tab, base + QStringLiteral("-large"));
        }
    }
}
