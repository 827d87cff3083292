/*
 * Works out what the scan card and its rows display: texts, symbols, colours and telemetry. Each
 * function uses only its arguments, with the language, contrast and current time passed in, so
 * equal inputs give equal results and no widget is needed. The widgets call these functions on
 * refresh or while painting and copy the answers over. An empty optional tells the caller to hide
 * that part.
 */
#include "NimbraApp/Views/Overview/ScanProgressCardModel.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <algorithm>
#include <cmath>

QString ScanProgressCardModel::title(AppLanguage language)
{
    return language.text(QStringLiteral("Scanning your computer…"), QStringLiteral("Đang quét máy tính của bạn…"));
}

int ScanProgressCardModel::percent(double detailedFraction)
{
    // The negated comparison sends NaN to 0 along with zero and negative fractions, so the cast
    // below gets a finite number. Fractions above 1 are capped, and rounding is to the nearest
    // percent: 0.756 gives 76 and 0.996 already gives 100.
    if (!(detailedFraction > 0))
        return 0;
    return static_cast<int>(std::round(std::min(detailedFraction, 1.0) * 100));
}

QString ScanProgressCardModel::elapsed(const QDateTime& from, const QDateTime& to)
{
    // A start later than the end, as after a clock change, counts as zero instead of a negative
    // time.
    const double seconds = std::max(static_cast<double>(from.msecsTo(to)) / 1000.0, 0.0);
    if (seconds < 10)
        return QString::asprintf("%.1fs", seconds);
    // From ten seconds on the fraction is cut, not rounded: 10.9 seconds shows as 10s. Just below
    // the limit the one-decimal format rounds, so 9.96 shows as 10.0s.
    return QString::number(static_cast<long long>(seconds)) + QLatin1Char('s');
}

QString ScanProgressCardModel::elapsedAccessibilityLabel(const QString& elapsedText, AppLanguage language)
{
    return language.text(QStringLiteral("Elapsed time "), QStringLiteral("Thời gian đã chạy ")) + elapsedText;
}

ScanProgressCardModel::Dot ScanProgressCardModel::dot(bool pulseLive, bool pulse)
{
    // The raised look needs both flags; any other combination gives the default dot. PulseDot asks
    // for both ends and blends between them.
    if (pulseLive && pulse)
        return {1.3, 1.0};
    return {};
}

ColorChoice ScanProgressCardModel::border(bool increasedContrast)
{
    return ColorChoice::of(increasedContrast ? SurfaceToken::borderStrong : SurfaceToken::border);
}

ScanProgressCardModel::ExpandButton ScanProgressCardModel::expandButton(bool isExpanded, AppLanguage language)
{
    // The text names what a click will do, not the current state.
    if (isExpanded)
        return {language.text(QStringLiteral("Hide"), QStringLiteral("Thu gọn")), QStringLiteral("chevron.up")};
    return {language.text(QStringLiteral("Details"), QStringLiteral("Chi tiết")), QStringLiteral("chevron.down")};
}

// The order is a contract with the card, which puts entry i into its widget i.
std::array<ScanProgressCardModel::Metric, 3> ScanProgressCardModel::metrics(int completedSteps, int totalSteps,
                                                                             int inspectedCount, std::int64_t liveFoundBytes,
                                                                             AppLanguage language)
{
    return {{
        {language.text(QStringLiteral("Modules"), QStringLiteral("Mô-đun")),
         QString::number(completedSteps) + QStringLiteral(" / ") + QString::number(totalSteps)},
        {language.text(QStringLiteral("Inspected"), QStringLiteral("Đã kiểm tra")), QString::number(inspectedCount)},
        {language.text(QStringLiteral("Found"), QStringLiteral("Tìm thấy")), byteText(liveFoundBytes, language)},
    }};
}

std::optional<QString> ScanProgressCardModel::activityText(const ScanProgress& progress, AppLanguage language)
{
    // The current activity decides whether there is a line at all, even when the text below is
    // built from the module instead.
    if (!progress.currentActivity)
        return std::nullopt;
    const auto& modules = progress.modules;
    const auto module = std::find_if(modules.begin(), modules.end(),
                                     [&](const auto& m) { return progress.activityModuleID == m.id; });
    // Without a matching module the activity is shown as it came. With one, the line is composed
    // anew in the interface language as title, phase and, if known, path.
    if (module == modules.end())
        return progress.currentActivity;
    QString line = CoreMessageLocalizer::scanModuleTitle(module->title, language) + QStringLiteral(" · ")
        + CoreMessageLocalizer::scanPhase(module->phase, language);
    if (module->currentPath)
        line += QStringLiteral(": ") + *module->currentPath;
    return line;
}

// A running module shows its phase and path, a completed one its result, and anything else the
// stopped text after the switch.
QString ScanProgressCardModel::subtitle(const Module& module, AppLanguage language)
{
    switch (module.state) {
    case ModuleState::running:
        if (module.currentPath)
            return module.phaseText + QStringLiteral(" · ") + *module.currentPath;
        return module.phaseText;
    case ModuleState::completed: {
        const QString count = QString::number(module.foundCount);
        const QString found = byteText(module.foundBytes, language);
        // Vietnamese nouns don't change with number, so only the English branch separates 1 item
        // from 0 or 2 items.
        if (language == AppLanguage::vietnamese)
            return count + QStringLiteral(" mục · ") + found;
        return count + (module.foundCount == 1 ? QStringLiteral(" item") : QStringLiteral(" items")) + QStringLiteral(" · ")
            + found;
    }
    case ModuleState::cancelled:
        break;
    }
    return language.text(QStringLiteral("Stopped"), QStringLiteral("Đã dừng"));
}

ScanProgressCardModel::StatusIcon ScanProgressCardModel::statusIcon(ModuleState state)
{
    switch (state) {
    case ModuleState::running:
        return {};
    case ModuleState::completed:
        return {StatusIcon::Kind::symbol, QStringLiteral("checkmark.circle.fill"), ColorChoice::of(SurfaceToken::safe)};
    case ModuleState::cancelled:
        break;
    }
    return {StatusIcon::Kind::symbol, QStringLiteral("minus.circle.fill"), ColorChoice::of(SurfaceToken::tertiaryText)};
}

// Fills only the parts that apply to the state. A cancelled module gets none, and a completed one
// gets at most its duration, which stays fixed because it ends at finishedAt instead of now.
ScanProgressCardModel::Telemetry ScanProgressCardModel::trailingTelemetry(const Module& module, AppLanguage language,
                                                                         const QDateTime& now)
{
    Telemetry telemetry;
    if (module.state == ModuleState::completed) {
        if (module.finishedAt)
            telemetry.duration = elapsed(module.startedAt, *module.finishedAt);
        return telemetry;
    }
    if (module.state != ModuleState::running)
        return telemetry;
    telemetry.barFraction = module.fraction;
    // A total below 1 counts as unknown, which avoids texts such as 3/0. With 3 items done, a
    // total of 10 gives 3/10 and no total gives 3 items; with nothing done and no total the count
    // stays empty.
    if (module.totalItems && *module.totalItems >= 1)
        telemetry.count = QString::number(module.completedItems) + QLatin1Char('/') + QString::number(*module.totalItems);
    else if (module.completedItems >= 1)
        telemetry.count = QString::number(module.completedItems) + language.text(QStringLiteral(" items"), QStringLiteral(" mục"));
    if (module.foundBytes >= 1)
        telemetry.foundBytes = byteText(module.foundBytes, language);
    telemetry.duration = elapsed(module.startedAt, now);
    return telemetry;
}

// A running row stands out by its fill and a faint accent outline. Increased contrast swaps that
// outline for the strong border, and the other states use the same border as the card's activity
// box.
ScanProgressCardModel::RowSurface ScanProgressCardModel::rowSurface(ModuleState state, bool increasedContrast)
{
    if (state == ModuleState::running)
        return {ColorChoice::of(SurfaceToken::rowSelected),
                increasedContrast ? ColorChoice::of(SurfaceToken::borderStrong) : ColorChoice::of(SurfaceToken::accent, 0.35)};
    return {ColorChoice::of(SurfaceToken::cardSubtleFill), border(increasedContrast)};
}
