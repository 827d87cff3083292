// Walks every popover of the tray in the states a user meets, and the status items' tooltips, once
// in English and once in Vietnamese, and reads every text they draw, as the main window's walk
// does. A Vietnamese popover must show no word that only the English ones use, and must write its
// numbers as Vietnamese does, with a decimal comma, whatever the process locale.

#include "NimbraStatusKitTests/Popover/PopoverOnScreen.h"

#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "TestSupport/DrawnTexts.h"

#include <QLocale>

#include <gtest/gtest.h>

#include <set>

namespace {

// Every text of every popover and tooltip in one language.
QStringList popoverTexts(AppLanguage language)
{
    QStringList texts;
    for (const PopoverFixtures::Scene& scene : PopoverFixtures::scenes()) {
        PopoverOnScreen shown(scene, language);
        texts << DrawnTexts::scrolledThrough(shown.popover());
    }
    const SystemMetricsSnapshot desktop = [] {
        SystemMetricsSnapshot sample = PopoverFixtures::laptop();
        sample.battery.reset();
        sample.temperatures.clear();
        return sample;
    }();
    for (const StatusMetric metric : StatusMetrics::allCases)
        for (const auto& sample : {std::optional(PopoverFixtures::laptop()), std::optional(desktop), std::optional<SystemMetricsSnapshot>()})
            for (const DiskKind disk : {DiskKind::solidState, DiskKind::other})
                texts << MenuBarLabelFormatter::tooltip(metric, MenuBarLabelFormatter::value(metric, sample, language), sample,
                                                        language, disk);
    return texts;
}

// Words a Vietnamese popover shows as they are: units and marks, the loanwords of its texts, and
// what the machine names itself (sensor labels, models, processes).
const std::set<QString>& wordsKeptInVietnamesePopovers()
{
    static const std::set<QString> kept = {
        // units, marks and products
        "CPU", "GPU", "SSD", "RAM", "VRAM", "RPM", "KB", "MB", "GB", "TB", "NVMe", "mAh", "Korvane",
        // loanwords of the Vietnamese texts
        "Swap", "tmpfs",
        // the sample machine's own names
        "Package", "id", "Core", "Composite", "acpitz", "edge", "Intel", "Iris", "Xe", "Graphics", "Samsung", "PRO",
        "code", "Xwayland",
    };
    return kept;
}

class PopoverLanguageWalk : public ::testing::Test {
protected:
    void TearDown() override { QLocale::setDefault(saved); }

    const QLocale saved;
};

TEST_F(PopoverLanguageWalk, EveryVietnamesePopoverShowsNoEnglishWord)
{
    DrawnTexts::WordMap english;
    DrawnTexts::addWords(english, popoverTexts(AppLanguage::english));
    DrawnTexts::WordMap vietnamese;
    DrawnTexts::addWords(vietnamese, popoverTexts(AppLanguage::vietnamese));
    ASSERT_GT(english.size(), 100u) << "the walk reads the popovers";
    const QStringList found = DrawnTexts::englishWordsIn(vietnamese, english, wordsKeptInVietnamesePopovers());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PopoverLanguageWalk, VietnamesePopoversWriteVietnameseNumbersOnAnEnglishSystem)
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    // Vietnamese groups thousands with a dot ("5.873 giờ"); a dot before anything but a group of
    // three digits is a decimal point.
    static const QRegularExpression decimalPoint(QStringLiteral("\\d\\.(?!\\d{3}(\\D|$))\\d"));
    const QStringList texts = popoverTexts(AppLanguage::vietnamese);
    EXPECT_FALSE(texts.filter(QRegularExpression(QStringLiteral("\\d,\\d"))).isEmpty()) << "the walk reads decimal figures";
    for (const QString& text : texts)
        EXPECT_FALSE(decimalPoint.match(text).hasMatch()) << text.toStdString();
}

} // namespace
