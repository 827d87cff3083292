// Renders the hardware-health card for the readings it meets (healthy, worn battery, failing SSD,
// none, still loading), summary and details, in English and Vietnamese, to PNG pictures for a
// visual check. The pictures go to $KORVANE_GALLERY_DIR when it is set, else to a temporary folder
// that is removed afterwards.

#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraAppTests/Views/Health/HealthSnapshots.h"
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/LiquidGlassBackdrop.h"
#include "NimbraApp/Views/Health/HardwareHealthCard.h"

#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

namespace {

class HealthCardGallery : public ::testing::Test {
protected:
    void SetUp() override
    {
        DesignTest::useInterfaceFont();
        folder_ = qEnvironmentVariableIsSet("KORVANE_GALLERY_DIR") ? qEnvironmentVariable("KORVANE_GALLERY_DIR") : scratch_.path();
        QDir().mkpath(folder_);
    }

    // The card alone on the window's backdrop, `width` wide, with the details open when asked.
    void save(const HardwareHealthState& state, AppLanguage language, int width, bool details, const QString& name)
    {
        OverviewStoreFixture fixture;
        fixture->setHardwareHealth(state);
        LiquidGlassBackdrop window;
        DesignEnvironment::install(&window)->setLanguage(language);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(20, 20, 20, 20);
        auto* card = new HardwareHealthCard(&fixture.store(), {true, true, false}, [] {},
                                            [] { return WelcomeCardsModel::InstalledApps{42, 12 * OverviewStoreFixture::GB}; });
        column->addWidget(card);
        column->addStretch(1);
        if (details && card->detailsToggle()->isVisibleTo(card))
            card->toggleDetails();
        window.resize(width, window.sizeHint().height() + 40);
        window.show();
        DesignTest::spin(50);
        ASSERT_TRUE(DesignTest::settle(window)) << "the gauges never grew to their values";
        window.resize(width, card->sizeHint().height() + 40);
        DesignTest::spin(50);
        const QImage picture = DesignTest::render(window);
        const QString path = QDir(folder_).filePath(name + QStringLiteral(".png"));
        ASSERT_TRUE(picture.save(path)) << path.toStdString();
    }

    ScopedLocale locale_;
    QTemporaryDir scratch_;
    QString folder_;
};

} // namespace

TEST_F(HealthCardGallery, EveryReading)
{
    const std::vector<std::pair<QString, HardwareHealthState>> readings{
        {QStringLiteral("healthy"), HealthSnapshots::healthy()},
        {QStringLiteral("worn-battery"), HealthSnapshots::wornBattery()},
        {QStringLiteral("failing-ssd"), HealthSnapshots::failingSsd()},
        {QStringLiteral("none"), HealthSnapshots::none()},
        {QStringLiteral("loading"), HealthSnapshots::loading()},
    };
    for (AppLanguage language : AppLanguage::allCases()) {
        const QString code = language.rawValue();
        for (const auto& [name, state] : readings) {
            save(state, language, 560, false, QStringLiteral("health-") + name + QStringLiteral("-") + code);
            save(state, language, 560, true, QStringLiteral("health-") + name + QStringLiteral("-details-") + code);
        }
        save(HealthSnapshots::wornBattery(), language, 380, true, QStringLiteral("health-worn-battery-details-narrow-") + code);
    }
}
