// Renders the settings screen wide and narrow, in English and Vietnamese, to PNG pictures for a
// visual check. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary folder
// that is removed afterwards.

#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Settings/SettingsRootsView.h"
#include "NimbraApp/Views/Settings/MetricTabBar.h"
#include "NimbraApp/Views/Settings/PanelDetailsSection.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = DesignTest::galleryFolder(scratch_.path());
    }

    // A screen over a store with a few detected modules, scan folders and a refused pick.
    void save(AppLanguage language, QSize size, const QString& name, AppUpdater::Availability availability, bool refusal)
    {
        DetectedDeveloperEnvironment detected;
        detected.hasDocker = true;
        detected.hasPackageManagers = true;
        detected.hasProjectWorkspace = true;
        detected.hasAIAgentData = true;
        SettingsFixture fixture(detected, FullDiskAccessStatus::granted);
        fixture.folder(QStringLiteral("Documents"));
        fixture.folder(QStringLiteral("development"));
        UpdaterFixture updates(availability, QStringLiteral("0.1.0 (1)"));
        SettingsScreenSources sources{.store = *fixture.store, .localization = *fixture.localization, .monitor = *fixture.monitor};
        sources.updater = updates.updater.get();
        sources.analytics = fixture.analytics.get();
        const FileURL home = fixture.home.url();
        sources.chooseFolders = [home](QWidget*, const ScanFolderChooser::Request&) {
            return std::optional<std::vector<FileURL>>(std::vector<FileURL>{home});
        };
        fixture.localization->setPlainLanguage(language);
        // A saved choice with a hidden panel section and the battery pinned.
        fixture.monitor->setMetric(StatusMetric::battery, true);
        fixture.monitor->setDetail(DetailSection::cpuFans, false);
        auto* screen = new SettingsRootsView(std::move(sources));
        fixture.root->layout()->setContentsMargins(0, 0, 0, 0);
        fixture.place(screen, size);
        if (refusal)
            screen->developerCard()->findChild<SettingsScanFoldersSection*>()->pickFolders();
        ASSERT_TRUE(DesignTest::settle(*fixture.root)) << "the rows never finished fading in";
        const QImage picture = DesignTest::render(*fixture.root);
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
        // Each card on its own at twice the size, for a closer look.
        int index = 0;
        for (QWidget* card : screen->cards()) {
            const QImage close = card->grab().toImage().scaled(card->size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
            ASSERT_TRUE(close.save(QDir(folder_).filePath(name + QStringLiteral("-card%1.png").arg(++index))));
        }
    }

    ScopedLocale locale_;
    QTemporaryDir scratch_;
    QString folder_;
};

} // namespace

TEST_F(SettingsGallery, WideAndNarrowInBothLanguages)
{
    for (const auto& [language, code] : {std::pair{AppLanguage::english, "en"}, std::pair{AppLanguage::vietnamese, "vi"}}) {
        const QString suffix = QStringLiteral("-") + QLatin1String(code);
        save(language, {1400, 1300}, QStringLiteral("settings-wide") + suffix, AppUpdater::Availability::available, false);
        // The narrowest two-column layout, and the screen beside the sidebar of the smallest window.
        save(language, {820, 1500}, QStringLiteral("settings-tightest-wide") + suffix, AppUpdater::Availability::available, false);
        save(language, {724, 2600}, QStringLiteral("settings-narrow") + suffix, AppUpdater::Availability::unconfigured, true);
    }
}

// The menu-bar card alone at the narrowest column, with the menu bar switched off (the dimmed
// parts) and a tab of one section chosen.
TEST_F(SettingsGallery, MenuBarCardSwitchedOffInBothLanguages)
{
    for (const AppLanguage language : AppLanguage::allCases()) {
        SettingsFixture fixture;
        fixture.localization->setPlainLanguage(language);
        fixture.monitor->setMenuBarEnabled(false);
        auto* card = fixture.place(new SettingsMenuBarCard(*fixture.monitor, {}, {}, false), {380 + 32, 1000});
        card->panelDetails()->tabBar()->tab(StatusMetric::temperature)->click();
        DesignTest::spin(50);
        const QImage picture = card->grab().toImage().scaled(card->size() * 2, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
        ASSERT_TRUE(picture.save(QDir(folder_).filePath(QStringLiteral("menu-bar-card-off-") + language.rawValue() + ".png")));
    }
}
