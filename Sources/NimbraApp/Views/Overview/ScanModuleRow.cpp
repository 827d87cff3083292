/*
 * Shows the status of one scan module as a row of child widgets that are built once and then only
 * refilled. A new status is copied by setModule, and refresh converts it with shown, asks
 * ScanProgressCardModel for the icon, subtitle and telemetry, and writes the answers into the
 * widgets. The same refresh runs from tick while the module is running, and from event when the
 * environment may have changed. The background is painted separately from the same stored status.
 */
#include "NimbraApp/Views/Overview/ScanModuleRow.h"

#include "NimbraApp/ViewModels/CoreMessageLocalizer.h"
#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/ActivitySpinner.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// There is no default case, which lets compilers warn when a state is added. Cancelled leaves the
// switch and shares the final return, so the function yields a value on every path.
ScanProgressCardModel::ModuleState moduleStateOf(ScanModuleStatus::State state)
{
    switch (state) {
    case ScanModuleStatus::State::running: return ScanProgressCardModel::ModuleState::running;
    case ScanModuleStatus::State::completed: return ScanProgressCardModel::ModuleState::completed;
    case ScanModuleStatus::State::cancelled: break;
    }
    return ScanProgressCardModel::ModuleState::cancelled;
}

} // namespace

// Ends with refresh, so texts and visibility already match the default status before the first
// setModule.
ScanModuleRow::ScanModuleRow(QWidget* parent) : QWidget(parent)
{
    auto* layout = OverviewStyle::row(this, 12);
    layout->setContentsMargins(10, 7, 10, 7);
    // Spinner and symbol lie on top of each other in one fixed box, and refresh chooses which to
    // show. The texts therefore don't shift when the state changes. The 14-point spinner is moved
    // by 1 to sit centred in 16.
    auto* icon = new QWidget(this);
    icon->setFixedSize(16, 16);
    spinner_ = new ActivitySpinner(14, icon);
    spinner_->move(1, 1);
    statusSymbol_ = new SymbolView(QString(), ThemeSurface::safe(), 16, icon);
    layout->addWidget(icon);

    auto* texts = OverviewStyle::column(1);
    title_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::subheadline, QFont::Medium), ThemeSurface::primaryText());
    subtitle_ = new ElidedTextLine(Qt::ElideMiddle, this);
    subtitle_->setFont(OverviewStyle::font(AppFont::TextStyle::caption));
    subtitle_->setColor(ThemeSurface::secondaryText());
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    // The stretch gives spare width to the texts and keeps the telemetry at the trailing edge.
    layout->addLayout(texts, 1);

    AnimatedSegmentBar::Options options;
    options.primaryStyle = ThemeSurface::accent();
    options.secondaryStyle = Qt::transparent;
    options.trackColor = ThemeSurface::track();
    options.height = 4;
    options.minVisibleWidth = 6;
    bar_ = new AnimatedSegmentBar(options, this);
    bar_->setFixedWidth(64);
    count_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption2), ThemeSurface::secondaryText());
    found_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium), ThemeSurface::primaryText());
    duration_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption), ThemeSurface::secondaryText());
    auto* telemetry = OverviewStyle::row(8);
    telemetry->addWidget(bar_);
    telemetry->addWidget(count_);
    telemetry->addWidget(found_);
    telemetry->addWidget(duration_);
    layout->addLayout(telemetry);
    refresh();
}

// Titles and phases are translated here, at conversion time, so the result is tied to one language
// and must be made again after a language change. That is why the row stores the raw status and
// not this value.
ScanProgressCardModel::Module ScanModuleRow::shown(const ScanModuleStatus& module, AppLanguage language)
{
    ScanProgressCardModel::Module m;
    m.id = module.id;
    m.title = CoreMessageLocalizer::scanModuleTitle(module.title, language);
    m.state = moduleStateOf(module.state);
    m.phaseText = CoreMessageLocalizer::scanPhase(module.phase, language);
    m.currentPath = module.currentPath;
    m.completedItems = module.completedItems;
    m.totalItems = module.totalItems;
    m.foundBytes = module.foundBytes;
    m.foundCount = module.foundCount;
    m.startedAt = module.startedAt;
    m.finishedAt = module.finishedAt;
    m.fraction = module.fraction();
    return m;
}

ScanProgressCardModel::Module ScanModuleRow::shownModule() const { return shown(module_, OverviewStyle::language(this)); }

void ScanModuleRow::setModule(const ScanModuleStatus& module)
{
    module_ = module;
    refresh();
}

void ScanModuleRow::tick()
{
    // Only a running module's duration is measured against the current time. Other states would
    // give the same texts again, so their refresh is skipped.
    if (module_.state == ScanModuleStatus::State::running)
        refresh();
}

QString ScanModuleRow::subtitleText() const { return subtitle_->text(); }

QStringList ScanModuleRow::telemetryTexts() const
{
    QStringList texts;
    // isHidden reports whether the label itself was hidden, while isVisible would also be false
    // whenever a parent isn't shown. The texts can thus be read before the row is on screen.
    for (const QLabel* label : {count_, found_, duration_})
        if (!label->isHidden())
            texts.append(label->text());
    return texts;
}

void ScanModuleRow::refresh()
{
    const AppLanguage language = OverviewStyle::language(this);
    const ScanProgressCardModel::Module m = shownModule();
    const ScanProgressCardModel::StatusIcon icon = ScanProgressCardModel::statusIcon(m.state);
    spinner_->setVisible(icon.kind == ScanProgressCardModel::StatusIcon::Kind::spinner);
    statusSymbol_->setVisible(icon.kind == ScanProgressCardModel::StatusIcon::Kind::symbol);
    statusSymbol_->setSymbol(icon.symbol, OverviewStyle::color(icon.color));
    title_->setText(m.title);
    subtitle_->setText(ScanProgressCardModel::subtitle(m, language));

    const ScanProgressCardModel::Telemetry telemetry =
        ScanProgressCardModel::trailingTelemetry(m, language, QDateTime::currentDateTimeUtc());
    // A missing telemetry value hides its widget. The bar keeps its old fractions while hidden,
    // whereas the labels below are also emptied.
    bar_->setVisible(telemetry.barFraction.has_value());
    if (telemetry.barFraction)
        bar_->setFractions(*telemetry.barFraction, 0);
    count_->setVisible(telemetry.count.has_value());
    count_->setText(telemetry.count.value_or(QString()));
    found_->setVisible(telemetry.foundBytes.has_value());
    found_->setText(telemetry.foundBytes.value_or(QString()));
    duration_->setVisible(telemetry.duration.has_value());
    duration_->setText(telemetry.duration.value_or(QString()));
    // Must follow the updates above, because it reads the subtitle and the telemetry back from the
    // widgets, leaving out hidden labels.
    setAccessibleName(QStringList{m.title, subtitle_->text(), telemetryTexts().join(QStringLiteral(", "))}.join(QStringLiteral(", ")));
    // The fill and the outline depend on the state, which no child widget repaints, so the row
    // asks for its own repaint.
    update();
}

// State and contrast are read at paint time, so no colours are cached. The outline goes over the
// fill and inside the edge, where the widget's bounds don't clip it.
void ScanModuleRow::paintEvent(QPaintEvent*)
{
    const ScanProgressCardModel::RowSurface surface =
        ScanProgressCardModel::rowSurface(shownModule().state, OverviewStyle::increasedContrast(this));
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const SurfaceShape shape = SurfaceShape::roundedRect(9);
    painter.fillPath(shape.path(rect()), OverviewStyle::color(surface.fill));
    SurfacePainter::strokeInsideEdge(painter, shape, rect(), OverviewStyle::color(surface.stroke), 1);
}

bool ScanModuleRow::event(QEvent* event)
{
    // Refreshes without consuming the event, which still goes to QWidget for its normal handling.
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return QWidget::event(event);
}
