// Renders the settings screen wide and narrow, in English and Vietnamese, to PNG pictures for a
// visual check. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary folder
// that is removed afterwards.

#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"
#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Settings/SettingsRootsView.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"

#include <QDir>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

class SettingsGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder_ = qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR") ? qEnvironmentVariable("KORVANE_GALLERY_DIR") : scratch_.path();
        QDir().mkpath(folder_);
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
        SettingsScreenSources sources;
        sources.store = fixture.store.get();
        sources.localization = fixture.localization.get();
        sources.updater = updates.updater.get();
        sources.analytics = fixture.analytics.get();
        const FileURL home = fixture.home.url();
        sources.chooseFolders = [home](QWidget*, const ScanFolderChooser::Request&) {
            return std::optional<std::vector<FileURL>>(std::vector<FileURL>{home});
        };
        fixture.localization->setPlainLanguage(language);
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
        save(language, {1100, 1250}, QStringLiteral("settings-wide") + suffix, AppUpdater::Availability::available, false);
        save(language, {720, 2300}, QStringLiteral("settings-narrow") + suffix, AppUpdater::Availability::unconfigured, true);
    }
}
