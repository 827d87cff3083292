/*
 * Builds the real progress card inside a shown window and reads back the texts of its header and
 * module rows. The first test goes through the whole life of a filled card: initial content,
 * collapsing, then a language change on the same widgets. The second gives it almost empty
 * progress and checks that absent data leaves absent text. Elapsed times come from the real clock,
 * so they are matched by pattern.
 */
#include "NimbraAppTests/Views/Overview/OverviewStoreFixture.h"
#include "NimbraAppTests/Views/Overview/OverviewTestSupport.h"

#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Overview/ScanModuleRow.h"
#include "NimbraApp/Views/Overview/ScanProgressCard.h"

#include <QRegularExpression>
#include <QVBoxLayout>

#include <gtest/gtest.h>

TEST(ScanProgressCard, ShowsTotalsActivityAndOneRowPerModule)
{
    ScopedLocale locale;
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-125);
    auto* card = new ScanProgressCard(OverviewStoreFixture::sampleProgress(started));
    // Adding the card to the layout makes the window its parent, so the window deletes it.
    layout->addWidget(card);
    window.resize(700, 500);
    window.show();

    EXPECT_EQ(card->percentText(), QStringLiteral("53%"));
    // The scan began 125 s ago, give or take a slow turn of a loaded machine.
    const QRegularExpression runTime(QStringLiteral("^1[2-9][0-9]s$"));
    EXPECT_TRUE(runTime.match(card->elapsedText()).hasMatch()) << card->elapsedText().toStdString();
    EXPECT_EQ(card->metricTexts(), (QStringList{QStringLiteral("Modules 2 / 5"), QStringLiteral("Inspected 18234"),
                                                QStringLiteral("Found 9.4 GB")}));
    ASSERT_TRUE(card->activityText());
    const auto rows = card->moduleRows();
    ASSERT_EQ(rows.size(), 5u);
    EXPECT_EQ(rows[0]->subtitleText(), QStringLiteral("2 items · 7.3 GB"));
    EXPECT_EQ(rows[0]->telemetryTexts(), QStringList{QStringLiteral("4.3s")});
    EXPECT_EQ(rows[1]->subtitleText(), QStringLiteral("1 item · 2.1 GB"));
    EXPECT_EQ(rows[2]->subtitleText(), QStringLiteral("Measuring caches · ~/.cache/chromium"));
    // A running module's time runs from the scan's start.
    EXPECT_EQ(rows[2]->telemetryTexts().mid(0, 2), (QStringList{QStringLiteral("14/40"), QStringLiteral("1.3 GB")}));
    // Asking for a missing entry with value() gives an empty string, so a short list fails the
    // match instead of reading out of bounds.
    EXPECT_TRUE(runTime.match(rows[2]->telemetryTexts().value(2)).hasMatch()) << rows[2]->telemetryTexts().join(u' ').toStdString();
    EXPECT_EQ(rows[3]->telemetryTexts().value(0), QStringLiteral("3 items"));
    ASSERT_EQ(rows[4]->telemetryTexts().size(), 1);
    EXPECT_TRUE(runTime.match(rows[4]->telemetryTexts().value(0)).hasMatch());
    EXPECT_TRUE(rows[1]->accessibleName().startsWith(QStringLiteral("Package Managers, "))) << "capitalised as the sidebar";

    // The card starts expanded. Collapsing hides the rows without deleting them, and the same row
    // pointers are read again below.
    card->expandButton()->click();
    EXPECT_FALSE(card->isExpanded());
    EXPECT_FALSE(rows[0]->isVisibleTo(&window));
    EXPECT_EQ(card->expandButton()->text(), QStringLiteral("Details"));

    // The new language must reach existing widgets at once, including rows hidden by the collapse.
    DesignEnvironment::install(&window)->setLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(card->expandButton()->text(), QStringLiteral("Chi tiết"));
    EXPECT_EQ(rows[2]->subtitleText(), QStringLiteral("Đang đo caches · ~/.cache/chromium"));
}

TEST(ScanProgressCard, LeavesOutWhatTheProgressDoesNotHave)
{
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    ScanProgress progress;
    // One of four steps gives 25%, while start time, activity and modules stay unset.
    progress.totalSteps = 4;
    progress.completedSteps = 1;
    auto* card = new ScanProgressCard(progress);
    layout->addWidget(card);
    window.show();
    EXPECT_EQ(card->percentText(), QStringLiteral("25%"));
    EXPECT_TRUE(card->elapsedText().isEmpty());
    EXPECT_FALSE(card->activityText());
    EXPECT_TRUE(card->moduleRows().empty());
}
