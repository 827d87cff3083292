/*
 * Checks how scan progress data is turned into the texts, figures and looks of a progress card,
 * using plain values and no widgets. A module's state decides which of its fields are used: a
 * running one shows phase, path and live counts, a completed one its results and duration, a
 * cancelled one little more than its stopped state. Time is passed in as an argument, so results
 * do not depend on the clock. Several tests change one module step by step, so later checks rely
 * on fields set earlier.
 */
#include "NimbraApp/Views/Overview/ScanProgressCardModel.h"

#include "OverviewTestSupport.h"

#include <gtest/gtest.h>

using ProgressModel = ScanProgressCardModel;
using ModuleState = ProgressModel::ModuleState;

namespace {

// A fixed start and a drawing time 4.3 s later, which is where the "4.3s" expected of running
// modules comes from.
const QDateTime scanStart = QDateTime::fromMSecsSinceEpoch(1'700'000'000'000, Qt::UTC);
const QDateTime drawnAt = scanStart.addMSecs(4'300);

// Sets the fields the tests share and leaves counts, bytes, path and finish time at their
// defaults, so a test sees just what it adds. Assigning a new module also clears what earlier
// steps set.
ProgressModel::Module cardModule(ModuleState state)
{
    ProgressModel::Module m;
    m.id = QStringLiteral("appCaches");
    m.title = QStringLiteral("App caches & Trash");
    m.state = state;
    m.phaseText = QStringLiteral("Measuring caches");
    m.startedAt = scanStart;
    return m;
}

} // namespace

TEST(ScanProgressCardModel, ElapsedFormat)
{
    // Below 10 s the text has one rounded decimal, so 9960 ms stays in that branch and reads
    // "10.0s". From 10 s on, whole seconds are cut off, not rounded: 10'900 gives "10s" and 59'999
    // gives "59s". Longer times stay in seconds, and a start later than the end counts as zero.
    const std::vector<std::pair<qint64, const char*>> cases = {
        {0, "0.0s"},     {4300, "4.3s"},   {9900, "9.9s"},   {9960, "10.0s"}, {10'000, "10s"},
        {10'900, "10s"}, {59'999, "59s"},  {125'000, "125s"}, {600'000, "600s"}, {-5000, "0.0s"},
    };
    for (const auto& [ms, text] : cases)
        EXPECT_EQ(ProgressModel::elapsed(scanStart, scanStart.addMSecs(ms)), QString::fromUtf8(text)) << ms;
    EXPECT_EQ(ProgressModel::elapsedAccessibilityLabel(QStringLiteral("4.3s"), AppLanguage::vietnamese),
              QStringLiteral("Thời gian đã chạy 4.3s"));
}

TEST(ScanProgressCardModel, HeaderFigures)
{
    ScopedLocale locale;
    EXPECT_EQ(ProgressModel::percent(0), 0);
    // Half a percent rounds up to 1, while 99.4 rounds down to 99.
    EXPECT_EQ(ProgressModel::percent(0.005), 1);
    EXPECT_EQ(ProgressModel::percent(0.994), 99);
    EXPECT_EQ(ProgressModel::percent(1), 100);
    // NaN needs its own guard, because converting it to an integer is undefined behaviour in C++.
    EXPECT_EQ(ProgressModel::percent(std::nan("")), 0);

    // Arguments are finished modules, all modules, inspected items and found bytes; the result
    // keeps the order modules, inspected, found.
    const auto metrics = ProgressModel::metrics(3, 12, 4821, 1'500'000'000, AppLanguage::english);
    EXPECT_EQ(metrics[0].title, QStringLiteral("Modules"));
    EXPECT_EQ(metrics[0].value, QStringLiteral("3 / 12"));
    EXPECT_EQ(metrics[1].value, QStringLiteral("4821")) << "counts are never grouped";
    EXPECT_EQ(metrics[2].value, QStringLiteral("1.5 GB"));
    EXPECT_EQ(ProgressModel::metrics(0, 0, 0, 0, AppLanguage::vietnamese)[2].title, QStringLiteral("Tìm thấy"));

    EXPECT_EQ(ProgressModel::expandButton(true, AppLanguage::english).text, QStringLiteral("Hide"));
    EXPECT_EQ(ProgressModel::expandButton(false, AppLanguage::vietnamese).symbol, QStringLiteral("chevron.down"));
    // The list needs both an expanded card and at least one module; each line takes away one of
    // the two.
    EXPECT_FALSE(ProgressModel::showsModuleList(true, 0));
    EXPECT_FALSE(ProgressModel::showsModuleList(false, 3));
}

TEST(ScanProgressCardModel, PulseRestsUnlessLive)
{
    struct Case {
        bool reduceMotion, active, pulse;
        double scale, opacity;
    };
    // The dot grows just when motion is allowed, the scan is active and the pulse is in its high
    // phase. The other rows each break one condition and give the same resting look, so a stopped
    // pulse cannot freeze at the large size.
    const std::vector<Case> cases = {
        {false, true, true, 1.3, 1.0},
        {false, true, false, 0.9, 0.65},
        {true, true, true, 0.9, 0.65},
        {false, false, true, 0.9, 0.65},
    };
    for (const auto& c : cases) {
        const auto dot = ProgressModel::dot(ProgressModel::pulseLive(c.reduceMotion, c.active), c.pulse);
        EXPECT_EQ(dot.scale, c.scale);
        EXPECT_EQ(dot.opacity, c.opacity);
    }
}

TEST(ScanProgressCardModel, RowSubtitles)
{
    ScopedLocale locale;
    auto m = cardModule(ModuleState::running);
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::english), QStringLiteral("Measuring caches"));
    // The path is optional and is added after the phase with a separator; without it no separator
    // is left behind.
    m.currentPath = QStringLiteral("~/Library/Caches/x");
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::english), QStringLiteral("Measuring caches · ~/Library/Caches/x"));

    m = cardModule(ModuleState::completed);
    m.foundCount = 1;
    m.foundBytes = 2'000'000;
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::english), QStringLiteral("1 item · 2 MB"));
    m.foundCount = 0;
    m.foundBytes = 0;
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::english), QStringLiteral("0 items · 0 KB"));
    // The byte count is still zero from the step above, so a count with no size is covered too.
    m.foundCount = 7;
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::vietnamese), QStringLiteral("7 mục · 0 KB"));

    m = cardModule(ModuleState::cancelled);
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::english), QStringLiteral("Stopped"));
    EXPECT_EQ(ProgressModel::subtitle(m, AppLanguage::vietnamese), QStringLiteral("Đã dừng"));
}

TEST(ScanProgressCardModel, RunningTelemetry)
{
    ScopedLocale locale;
    auto m = cardModule(ModuleState::running);
    // Nothing has been measured yet, and an unset value must stay absent instead of appearing as
    // zero.
    auto t = ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt);
    EXPECT_FALSE(t.barFraction);
    EXPECT_FALSE(t.count);
    EXPECT_FALSE(t.foundBytes);

    // A zero total would give a meaningless "1/0", so the count is shown alone. This text keeps
    // the plural even for one item, unlike the completed subtitle.
    m.totalItems = 0;
    m.completedItems = 1;
    t = ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt);
    EXPECT_EQ(t.count, QStringLiteral("1 items")) << "a total below 1 falls back to the plain count";

    m.totalItems = 40;
    m.completedItems = 12;
    m.fraction = 0.3;
    m.foundBytes = 1;
    t = ProgressModel::trailingTelemetry(m, AppLanguage::vietnamese, drawnAt);
    EXPECT_EQ(t.count, QStringLiteral("12/40"));
    EXPECT_EQ(t.barFraction, 0.3);
    EXPECT_EQ(t.foundBytes, QStringLiteral("1 byte"));
    EXPECT_EQ(t.duration, QStringLiteral("4.3s")) << "a running module's time runs up to the drawing";
    EXPECT_EQ(ProgressModel::trailingTelemetry(m, AppLanguage::english, scanStart.addSecs(75)).duration, QStringLiteral("75s"));

    // Without a total, the count falls back to the same plain form, now in Vietnamese.
    m.totalItems.reset();
    EXPECT_EQ(ProgressModel::trailingTelemetry(m, AppLanguage::vietnamese, drawnAt).count, QStringLiteral("12 mục"));
}

TEST(ScanProgressCardModel, FinishedRowsShowDurationOrNothing)
{
    auto m = cardModule(ModuleState::completed);
    EXPECT_FALSE(ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt).duration) << "no finish time";
    // The finish time takes over from the drawing time: 12.4 s gives "12s", although the card is
    // drawn at 4.3 s.
    m.finishedAt = scanStart.addMSecs(12'400);
    EXPECT_EQ(ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt).duration, QStringLiteral("12s"));
    // A finish before the start is held at zero, so no negative duration appears.
    m.finishedAt = scanStart.addMSecs(-3000);
    EXPECT_EQ(ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt).duration, QStringLiteral("0.0s")) << "clock change";

    // Finish time and bytes are set on purpose, to show that the state alone suppresses them.
    m = cardModule(ModuleState::cancelled);
    m.finishedAt = scanStart.addMSecs(5000);
    m.foundBytes = 10;
    const auto t = ProgressModel::trailingTelemetry(m, AppLanguage::english, drawnAt);
    EXPECT_FALSE(t.duration || t.count || t.foundBytes || t.barFraction);
}

TEST(ScanProgressCardModel, RowLooksByStateAndContrast)
{
    EXPECT_EQ(ProgressModel::statusIcon(ModuleState::running).kind, ProgressModel::StatusIcon::Kind::spinner);
    EXPECT_EQ(ProgressModel::statusIcon(ModuleState::completed).symbol, QStringLiteral("checkmark.circle.fill"));
    EXPECT_EQ(ProgressModel::statusIcon(ModuleState::cancelled).color, ColorChoice::of(SurfaceToken::tertiaryText));

    // The second argument asks for increased contrast, which replaces the faint accent stroke of a
    // running row with the strong border.
    EXPECT_EQ(ProgressModel::rowSurface(ModuleState::running, false).stroke, ColorChoice::of(SurfaceToken::accent, 0.35));
    EXPECT_EQ(ProgressModel::rowSurface(ModuleState::running, true).stroke, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(ProgressModel::rowSurface(ModuleState::completed, false).fill, ColorChoice::of(SurfaceToken::cardSubtleFill));
    EXPECT_EQ(ProgressModel::rowSurface(ModuleState::cancelled, true).stroke, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(ProgressModel::badgeOutlineOpacity(true), 0.6);
    EXPECT_EQ(ProgressModel::badgeOutlineOpacity(false), 0.25);
}

TEST(ScanProgressCardModel, ActivityLineSpeaksTheInterfaceLanguage)
{
    ScanModuleStatus large;
    large.id = QStringLiteral("largeFiles");
    large.title = QStringLiteral("Large & Old Files");
    large.phase = QStringLiteral("Scanning personal files");
    large.currentPath = QStringLiteral("~/Videos/holiday.mov");
    ScanProgress progress;
    // The module is present but no activity line is set, so the result is empty; module data alone
    // does not produce a line.
    progress.modules = {large};
    EXPECT_EQ(ProgressModel::activityText(progress, AppLanguage::vietnamese), std::nullopt) << "no line, nothing to say";

    progress.currentActivity = QStringLiteral("Large & Old Files · Scanning personal files: ~/Videos/holiday.mov");
    // The id links the line to its module, whose title and phase can be translated while the path
    // stays unchanged. English returns the stored line as it is.
    progress.activityModuleID = large.id;
    EXPECT_EQ(ProgressModel::activityText(progress, AppLanguage::english), progress.currentActivity);
    EXPECT_EQ(ProgressModel::activityText(progress, AppLanguage::vietnamese),
              QStringLiteral("Tệp lớn & cũ · Đang quét tệp cá nhân: ~/Videos/holiday.mov"));

    progress.activityModuleID = QStringLiteral("gone");
    EXPECT_EQ(ProgressModel::activityText(progress, AppLanguage::vietnamese), progress.currentActivity)
        << "a line of an unknown module is shown as the store wrote it";
}
