/*
 * Builds the live scan card once and keeps it in step with a stored copy of the progress. Both
 * setProgress and setExpanded store their value and call refresh, which rewrites the header, bar,
 * totals and activity, then updates the module rows and the elapsed time. Between updates a
 * one-second timer calls refreshElapsed, which also ticks the rows. The dot runs on a separate
 * looping animation controlled by refreshPulse. The event handler starts and stops timer and
 * animation as the card is shown or hidden.
 */
#include "NimbraApp/Views/Overview/ScanProgressCard.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/AppMotion.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"
#include "NimbraApp/Views/Overview/ScanModuleRow.h"
#include "NimbraApp/Views/Overview/ScanProgressCardModel.h"

#include <QDateTime>
#include <QEasingCurve>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QTimer>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace {

// Time from rest to peak; the way back takes as long, so a full pulse lasts two seconds.
constexpr int pulseHalfMilliseconds = 1000;

// The header's dot: 8 points, scaled and faded by the pulse (0 at rest, 1 at the peak).
class PulseDot : public QWidget {
public:
    explicit PulseDot(QWidget* parent) : QWidget(parent) { setFixedSize(12, 12); }
    void setPhase(double phase)
    {
        phase_ = phase;
        update();
    }
    [[nodiscard]] double phase() const { return phase_; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        // Scale and opacity are interpolated linearly between the model's rest and peak looks; any
        // easing is already in the phase. At the peak scale of 1.3 the dot is 10.4 points wide,
        // which still fits the 12-point widget.
        const ScanProgressCardModel::Dot rest = ScanProgressCardModel::dot(false, false);
        const ScanProgressCardModel::Dot peak = ScanProgressCardModel::dot(true, true);
        const double scale = rest.scale + (peak.scale - rest.scale) * phase_;
        const double opacity = rest.opacity + (peak.opacity - rest.opacity) * phase_;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setOpacity(opacity);
        painter.setPen(Qt::NoPen);
        painter.setBrush(ThemeSurface::accent());
        const double d = 8 * scale;
        painter.drawEllipse(QRectF((width() - d) / 2, (height() - d) / 2, d, d));
    }

private:
    double phase_ = 0;
};

// The latest activity: a rounded box with the border that follows the contrast setting.
class ActivityBox : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Contrast is looked up at each paint, so the box has nothing to store, but it needs a repaint
    // to show a changed setting.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const SurfaceShape shape = SurfaceShape::roundedRect(8);
        painter.fillPath(shape.path(rect()), ThemeSurface::cardSubtleFill());
        SurfacePainter::strokeInsideEdge(painter, shape, rect(),
                                         OverviewStyle::color(ScanProgressCardModel::border(OverviewStyle::increasedContrast(this))), 1);
    }
};

// The outline opacity depends on contrast, so refresh builds a new look each time. The one passed
// in makeHeader is only a start value that the constructor's refresh replaces.
CapsuleLabel::Look percentLook(bool contrast)
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold);
    look.text = ThemeSurface::accentText();
    look.fill = ThemeSurface::accentSoft();
    look.border = ThemeSurface::withOpacity(ThemeSurface::accent(), ScanProgressCardModel::badgeOutlineOpacity(contrast));
    look.horizontalPadding = 8;
    look.verticalPadding = 2;
    return look;
}

} // namespace

// The sections must all exist before the closing refresh, since it writes to every one of them.
// Timer and animation are only configured here; being shown, or a refresh while visible, is what
// starts them.
ScanProgressCard::ScanProgressCard(ScanProgress progress, QWidget* parent)
    : CardSurface(false, parent), progress_(std::move(progress)), clock_(new QTimer(this)), pulse_(new QVariantAnimation(this))
{
    auto* content = new QWidget;
    auto* column = OverviewStyle::column(content, 12);
    column->addWidget(makeHeader(content));
    AnimatedSegmentBar::Options options;
    options.primaryStyle = ThemeSurface::accent();
    options.secondaryStyle = Qt::transparent;
    options.trackColor = ThemeSurface::track();
    options.height = 8;
    options.minVisibleWidth = 10;
    bar_ = new AnimatedSegmentBar(options, content);
    column->addWidget(bar_);
    column->addWidget(makeMetrics(content));
    column->addWidget(makeActivity(content));
    modules_ = new QWidget(content);
    modulesLayout_ = OverviewStyle::column(modules_, 6);
    column->addWidget(modules_);
    setContent(content);

    clock_->setInterval(1000);
    connect(clock_, &QTimer::timeout, this, &ScanProgressCard::refreshElapsed);
    pulse_->setStartValue(0.0);
    // The value runs from 0 to 2 so that one loop holds both the rise and the fall. The handler
    // folds it: 0.5 and 1.5 both give 0.5, and 2 gives 0, so the next loop starts without a jump.
    // A loop count of -1 repeats until stopped.
    pulse_->setEndValue(2.0);
    pulse_->setDuration(2 * pulseHalfMilliseconds);
    pulse_->setLoopCount(-1);
    connect(pulse_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        const double t = value.toDouble();
        // The easing applies to the folded value, which slows the dot at rest and at the peak. The
        // curve is static so that it isn't rebuilt for each animation step.
        static const QEasingCurve easing(QEasingCurve::InOutSine);
        // The header can only declare a plain QWidget because PulseDot is local to this source
        // file. The cast holds as long as makeHeader is the one place that sets dot_.
        static_cast<PulseDot*>(dot_)->setPhase(easing.valueForProgress(t <= 1 ? t : 2 - t));
    });
    refresh();
}

// Creates the header widgets without texts, which refresh supplies. The stretch after the percent
// badge pushes the elapsed time and the button to the trailing edge.
QWidget* ScanProgressCard::makeHeader(QWidget* parent)
{
    auto* header = new QWidget(parent);
    auto* line = OverviewStyle::row(header, 8);
    dot_ = new PulseDot(header);
    title_ = OverviewStyle::label(header, OverviewStyle::font(AppFont::TextStyle::headline), ThemeSurface::primaryText());
    percent_ = new CapsuleLabel(percentLook(false), header);
    elapsed_ = OverviewStyle::label(header, OverviewStyle::font(AppFont::TextStyle::caption), ThemeSurface::secondaryText());
    expand_ = new GlassPillButton(QString(), header);
    expand_->setFont(OverviewStyle::font(AppFont::TextStyle::caption, QFont::Medium));
    connect(expand_, &QAbstractButton::clicked, this, [this] { setExpanded(!expanded_); });
    line->addWidget(dot_);
    line->addWidget(title_);
    line->addWidget(percent_);
    line->addStretch(1);
    line->addWidget(elapsed_);
    line->addWidget(expand_);
    return header;
}

QWidget* ScanProgressCard::makeMetrics(QWidget* parent)
{
    auto* row = new QWidget(parent);
    auto* line = OverviewStyle::row(row, 22);
    // Index i must stand for the same total here and in ScanProgressCardModel::metrics, because
    // refresh copies title and value by index.
    for (std::size_t i = 0; i < metrics_.size(); ++i) {
        metrics_[i] = new QWidget(row);
        auto* pair = OverviewStyle::row(metrics_[i], 5);
        metricTitles_[i] = OverviewStyle::label(metrics_[i], OverviewStyle::font(AppFont::TextStyle::caption), ThemeSurface::secondaryText());
        metricValues_[i] =
            OverviewStyle::label(metrics_[i], OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold), ThemeSurface::primaryText());
        pair->addWidget(metricTitles_[i]);
        pair->addWidget(metricValues_[i]);
        line->addWidget(metrics_[i]);
    }
    line->addStretch(1);
    return row;
}

QWidget* ScanProgressCard::makeActivity(QWidget* parent)
{
    // Symbol and text are children of this box, so hiding activity_ removes the whole line from
    // the card.
    activity_ = new ActivityBox(parent);
    auto* line = OverviewStyle::row(activity_, 8);
    line->setContentsMargins(10, 6, 10, 6);
    line->addWidget(new SymbolView(QStringLiteral("magnifyingglass"), ThemeSurface::accent(),
                                   AppFont::pixelSize(AppFont::TextStyle::caption) + 2, activity_));
    // Eliding in the middle keeps the start of the line and the end of a long path readable.
    activityText_ = new ElidedTextLine(Qt::ElideMiddle, activity_);
    activityText_->setFont(AppFont::monospacedCaption());
    activityText_->setColor(ThemeSurface::secondaryText());
    line->addWidget(activityText_, 1);
    return activity_;
}

void ScanProgressCard::setProgress(const ScanProgress& progress)
{
    progress_ = progress;
    refresh();
}

void ScanProgressCard::setExpanded(bool expanded)
{
    expanded_ = expanded;
    refresh();
}

// Rewrites the whole card from progress_, expanded_ and the environment, so it can be repeated at
// any time with the same result. It leaves the pulse alone; otherwise every progress update would
// throw the dot back to its rest size.
void ScanProgressCard::refresh()
{
    const AppLanguage language = OverviewStyle::language(this);
    title_->setText(ScanProgressCardModel::title(language));
    percent_->setLook(percentLook(OverviewStyle::increasedContrast(this)));
    percent_->setText(QString::number(ScanProgressCardModel::percent(progress_.detailedFraction())) + QLatin1Char('%'));
    const ScanProgressCardModel::ExpandButton button = ScanProgressCardModel::expandButton(expanded_, language);
    expand_->setText(button.text);
    expand_->setSymbol(button.symbol);
    // The button's text changes between the two states and between languages, so the layout has to
    // ask for its size again.
    expand_->updateGeometry();
    bar_->setFractions(progress_.detailedFraction(), 0);
    const auto metrics = ScanProgressCardModel::metrics(progress_.completedSteps, progress_.totalSteps, progress_.inspectedCount,
                                                        progress_.liveFoundBytes, language);
    for (std::size_t i = 0; i < metrics.size(); ++i) {
        metricTitles_[i]->setText(metrics[i].title);
        metricValues_[i]->setText(metrics[i].value);
        // Title and value are separate labels on screen; the name on their container lets them be
        // read as one phrase.
        metrics_[i]->setAccessibleName(metrics[i].title + QLatin1Char(' ') + metrics[i].value);
    }
    const std::optional<QString> activity = ScanProgressCardModel::activityText(progress_, language);
    activity_->setVisible(activity.has_value());
    activityText_->setText(activity.value_or(QString()));
    refreshModules();
    refreshElapsed();
    // Starting a running timer restarts its second, which is harmless because refreshElapsed has
    // just updated the time. A hidden card with a start time takes neither branch: its clock waits
    // for the Show event.
    if (progress_.startedAt && isVisible())
        clock_->start();
    else if (!progress_.startedAt)
        clock_->stop();
}

// Without a start time the label is hidden and the rows aren't ticked either. The timer calls this
// alone, so a passing second doesn't rebuild the rest of the card.
void ScanProgressCard::refreshElapsed()
{
    elapsed_->setVisible(progress_.startedAt.has_value());
    if (!progress_.startedAt)
        return;
    const QString text = ScanProgressCardModel::elapsed(*progress_.startedAt, QDateTime::currentDateTimeUtc());
    elapsed_->setText(text);
    elapsed_->setAccessibleName(ScanProgressCardModel::elapsedAccessibilityLabel(text, OverviewStyle::language(this)));
    for (const auto& [id, row] : rows_)
        row->tick();
}

// Matches rows to modules by id, so a module keeps its widget across updates. Ids are the map keys
// and must be unique within one progress. Rows are updated while the list is collapsed too, so
// expanding shows current data.
void ScanProgressCard::refreshModules()
{
    std::map<QString, ScanModuleRow*> kept;
    for (std::size_t i = 0; i < progress_.modules.size(); ++i) {
        const ScanModuleStatus& module = progress_.modules[i];
        ScanModuleRow* row = rows_.count(module.id) != 0 ? rows_.at(module.id) : new ScanModuleRow(modules_);
        row->setModule(module);
        // Moves the row to slot i; for a new row the removal does nothing. With rows A, B, C and
        // modules B, A, D the layout becomes B, A, C, then B, A, D, C, and the deletion below
        // drops C.
        modulesLayout_->removeWidget(row);
        modulesLayout_->insertWidget(static_cast<int>(i), row);
        kept[module.id] = row;
    }
    // Must run before rows_ is replaced, since the old map holds the last pointers to rows whose
    // modules are gone. Deleting a widget also takes it out of its layout.
    for (const auto& [id, row] : rows_)
        if (kept.count(id) == 0)
            delete row;
    rows_ = std::move(kept);
    modules_->setVisible(ScanProgressCardModel::showsModuleList(expanded_, progress_.modules.size()));
}

bool ScanProgressCard::isPulsing() const { return pulse_->state() == QAbstractAnimation::Running; }

void ScanProgressCard::refreshPulse()
{
    // Stops and resets first in every case, so a pulse that may not run leaves the dot at rest,
    // and one that may run begins from rest instead of halfway.
    const bool live = isVisible() && ScanProgressCardModel::pulseLive(OverviewStyle::reduceMotion(this), isActiveWindow());
    pulse_->stop();
    static_cast<PulseDot*>(dot_)->setPhase(0);
    if (live)
        pulse_->start();
}

QString ScanProgressCard::percentText() const { return percent_->text(); }

// Asks whether the label itself was hidden, so the text can be read even while the card isn't on
// screen.
QString ScanProgressCard::elapsedText() const { return elapsed_->isHidden() ? QString() : elapsed_->text(); }

QStringList ScanProgressCard::metricTexts() const
{
    QStringList texts;
    for (std::size_t i = 0; i < metrics_.size(); ++i)
        texts.append(metricTitles_[i]->text() + QLatin1Char(' ') + metricValues_[i]->text());
    return texts;
}

std::optional<QString> ScanProgressCard::activityText() const
{
    if (activity_->isHidden())
        return std::nullopt;
    return activityText_->text();
}

std::vector<ScanModuleRow*> ScanProgressCard::moduleRows() const
{
    // Reads the layout rather than rows_, because the map is sorted by id while the layout follows
    // the order of the modules. The cast skips items that aren't module rows.
    std::vector<ScanModuleRow*> ordered;
    for (int i = 0; i < modulesLayout_->count(); ++i)
        if (auto* row = qobject_cast<ScanModuleRow*>(modulesLayout_->itemAt(i)->widget()))
            ordered.push_back(row);
    return ordered;
}

bool ScanProgressCard::event(QEvent* event)
{
    switch (event->type()) {
    case QEvent::Show:
        // Makes up for a refresh that ran while the card was hidden and so left the clock stopped.
        if (progress_.startedAt)
            clock_->start();
        refreshPulse();
        break;
    case QEvent::Hide:
        // A hidden card needs neither timer nor animation. The reset makes the dot reappear at
        // rest if the pulse may not run when the card is shown again.
        clock_->stop();
        pulse_->stop();
        static_cast<PulseDot*>(dot_)->setPhase(0);
        break;
    case QEvent::WindowActivate:
    case QEvent::WindowDeactivate:
        // Window activity is one of the inputs of pulseLive, so both directions simply evaluate it
        // again.
        refreshPulse();
        break;
    default:
        if (OverviewStyle::environmentMayHaveChanged(event)) {
            refresh();
            // Needed beside refresh, which doesn't look at the reduced motion setting.
            refreshPulse();
        }
        break;
    }
    // Every event goes on to the base class, including those handled above.
    return CardSurface::event(event);
}
