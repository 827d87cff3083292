/*
 * Builds the capacity footer's widgets once and refills them whenever its input changes. The
 * constructor, setVolume and environment changes all end in refresh(), which derives a fresh
 * WelcomeCardsModel::Footer from the stored volume, low flag and identity and hands its parts to
 * the labels, figures and bar. The figures are single widgets that FittingArrangement places by
 * one of two callbacks, chosen by a width test. The model is not cached, so paintEvent derives it
 * again for the border.
 */
#include "NimbraApp/Views/Overview/WelcomeCapacityFooter.h"

#include "NimbraApp/Views/Design/AnimatedSegmentBar.h"
#include "NimbraApp/Views/Design/SurfacePainter.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Design/CapsuleLabel.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Overview/FittingArrangement.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One figure: a dot beside its value and label. The total has no dot and its own alignment.
class Figure : public QWidget {
public:
    Figure(bool hasDot, QWidget* parent) : QWidget(parent), hasDot_(hasDot)
    {
        auto* layout = OverviewStyle::column(this, 1);
        // Keeps 13 pixels free on the left for the painted dot: 7 for its width and 6 for the gap
        // to the texts.
        layout->setContentsMargins(hasDot ? 7 + 6 : 0, 0, 0, 0);
        value_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption, QFont::DemiBold), ThemeSurface::primaryText());
        label_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::caption2), ThemeSurface::tertiaryText());
        layout->addWidget(value_);
        layout->addWidget(label_);
        // Fixed at the size hint, so the width a figure takes in a row is the one idealWidth
        // counts.
        setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    }
    void set(const QString& value, const QString& label, const QColor& dot, bool bordered)
    {
        value_->setText(value);
        label_->setText(label);
        dot_ = dot;
        bordered_ = bordered;
        setAccessibleName(value + QLatin1Char(' ') + label);
        // The labels repaint themselves when their text changes, but the dot is painted by this
        // widget and needs its own update.
        update();
    }
    void setTrailing(bool trailing)
    {
        value_->setAlignment(trailing ? Qt::AlignRight : Qt::AlignLeft);
        label_->setAlignment(trailing ? Qt::AlignRight : Qt::AlignLeft);
    }
    void setValueColor(const QColor& colour) { OverviewStyle::setTextColor(value_, colour); }
    [[nodiscard]] QString text() const { return value_->text() + QLatin1Char(' ') + label_->text(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        if (!hasDot_)
            return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle(0, 4, 7, 7);
        painter.setPen(Qt::NoPen);
        painter.setBrush(dot_);
        painter.drawEllipse(circle);
        if (bordered_) {
            painter.setBrush(Qt::NoBrush);
            painter.setPen(QPen(ThemeSurface::withOpacity(ThemeSurface::borderStrong(), 0.6), 0.75));
            // Inset by half the 0.75 pen width, so the outline stays within the 7 by 7 circle.
            painter.drawEllipse(circle.adjusted(0.375, 0.375, -0.375, -0.375));
        }
    }

private:
    bool hasDot_;
    bool bordered_ = false;
    QColor dot_;
    QLabel* value_;
    QLabel* label_;
};

// The dots act as a key to the bar: used takes the colour of the filled part, free the colour of
// the track.
QColor dotColor(WelcomeCardsModel::MetricColumn::Dot dot, const WelcomeCardsModel::Footer& footer)
{
    switch (dot) {
    case WelcomeCardsModel::MetricColumn::Dot::used: return OverviewStyle::color(footer.usedColor);
    case WelcomeCardsModel::MetricColumn::Dot::free: break;
    }
    return ThemeSurface::track();
}

CapsuleLabel::Look footerLowBadgeLook()
{
    CapsuleLabel::Look look;
    look.font = OverviewStyle::font(AppFont::TextStyle::caption2, QFont::DemiBold);
    look.text = ThemeSurface::cautionText();
    look.fill = ThemeSurface::cautionSoft();
    look.border = ThemeSurface::cautionBorder();
    look.horizontalPadding = 8;
    look.verticalPadding = 2;
    return look;
}

// Uses the size hint rather than the current width, so the answer does not depend on how the
// figures are arranged at the moment.
int idealWidth(const QWidget* widget) { return widget->sizeHint().width(); }

} // namespace

// The identity is set here and kept for the widget's life; setVolume replaces only the volume and
// the low flag.
WelcomeCapacityFooter::WelcomeCapacityFooter(VolumeSpaceSnapshot volume, bool isLow, VolumeIdentity identity, QWidget* parent)
    : QWidget(parent), volume_(volume), isLow_(isLow), identity_(std::move(identity))
{
    auto* layout = OverviewStyle::column(this, 8);
    layout->setContentsMargins(12, 12, 12, 12);
    auto* first = OverviewStyle::row(6);
    first->addWidget(new SymbolView(QStringLiteral("checkmark.shield"), ThemeSurface::safeText(),
                                    AppFont::pixelSize(AppFont::TextStyle::caption) + 2, this));
    // The line wraps beside the badge rather than lose its end: it says where removals go.
    readiness_ = new StyledLabel(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), this);
    readiness_->setWrapping(true);
    lowBadge_ = new CapsuleLabel(footerLowBadgeLook(), this);
    first->addWidget(readiness_, 1);
    OverviewStyle::addFlexibleSpace(first, 8);
    // Top alignment keeps the badge level with the first line when the readiness text wraps.
    first->addWidget(lowBadge_, 0, Qt::AlignTop);
    layout->addLayout(first);

    // The callbacks capture this and look the figures up when they run, because the figures are
    // created further down with this arrangement as their parent. Both callbacks place the same
    // widgets, so each must set whatever the other changes, such as the total's alignment.
    figures_ = new FittingArrangement(
        [this](QWidget* host) {
            auto* line = OverviewStyle::row(host, 12);
            for (QWidget* column : columns_)
                line->addWidget(column, 0, Qt::AlignTop);
            line->addWidget(reserved_, 0, Qt::AlignTop);
            line->addStretch(1);
            static_cast<Figure*>(total_)->setTrailing(true);
            line->addWidget(total_, 0, Qt::AlignTop);
        },
        [this](QWidget* host) {
            // The narrow form puts used and reserved on the upper row, free and total on the
            // lower.
            auto* stack = OverviewStyle::column(host, 8);
            auto* top = OverviewStyle::row(12);
            top->addWidget(columns_[0], 0, Qt::AlignTop);
            top->addWidget(reserved_, 0, Qt::AlignTop);
            top->addStretch(1);
            auto* bottom = OverviewStyle::row(12);
            bottom->addWidget(columns_[1], 0, Qt::AlignTop);
            bottom->addStretch(1);
            static_cast<Figure*>(total_)->setTrailing(false);
            bottom->addWidget(total_, 0, Qt::AlignTop);
            stack->addLayout(top);
            stack->addLayout(bottom);
        },
        [this](int width) {
            // Sums the one-row width; the 12 per figure must match the spacing of the wide row
            // above. With a total of 60 and columns of 70 and 65 it needs 60 + 82 + 77 = 219, and
            // a reserved figure of 90 raises that to 321.
            int needed = idealWidth(total_);
            for (const QWidget* column : columns_)
                needed += idealWidth(column) + 12;
            // isHidden() reports only an explicit hide. isVisible() would also be false before the
            // window is shown and would drop the figure from the sum.
            if (!reserved_->isHidden())
                needed += idealWidth(reserved_) + 12;
            return needed <= width;
        },
        this);
    for (QWidget*& column : columns_)
        column = new Figure(true, figures_);
    reserved_ = new Figure(false, figures_);
    // The members are plain QWidget pointers because Figure is local to this source, hence the
    // casts here and below.
    static_cast<Figure*>(reserved_)->setValueColor(ThemeSurface::secondaryText());
    total_ = new Figure(false, figures_);
    static_cast<Figure*>(total_)->setValueColor(ThemeSurface::secondaryText());
    layout->addWidget(figures_);

    AnimatedSegmentBar::Options options;
    options.primaryStyle = ThemeSurface::accent();
    options.trackColor = ThemeSurface::track();
    options.height = 7;
    options.minVisibleWidth = 6;
    bar_ = new AnimatedSegmentBar(options, this);
    layout->addWidget(bar_);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Maximum);
    // Comes last because it writes to every widget created above.
    refresh();
}

WelcomeCardsModel::Footer WelcomeCapacityFooter::footer() const
{
    return WelcomeCardsModel::footer(volume_, isLow_, identity_, OverviewStyle::language(this), OverviewStyle::increasedContrast(this));
}

void WelcomeCapacityFooter::setVolume(const VolumeSpaceSnapshot& volume, bool isLow)
{
    volume_ = volume;
    isLow_ = isLow;
    refresh();
}

void WelcomeCapacityFooter::refresh()
{
    const WelcomeCardsModel::Footer f = footer();
    readiness_->setText(f.readiness);
    lowBadge_->setVisible(f.lowSpaceBadge.has_value());
    lowBadge_->setText(f.lowSpaceBadge.value_or(QString()));
    for (std::size_t i = 0; i < columns_.size(); ++i)
        static_cast<Figure*>(columns_[i])->set(f.columns[i].value, f.columns[i].label, dotColor(f.columns[i].dot, f), f.columns[i].bordered);
    // Must be settled before refit() below, as the width test leaves a hidden reserved figure out.
    reserved_->setHidden(!f.reservedValue);
    static_cast<Figure*>(reserved_)->set(f.reservedValue.value_or(QString()), f.reservedLabel, Qt::transparent, false);
    static_cast<Figure*>(total_)->set(f.totalValue, f.totalLabel, Qt::transparent, false);
    AnimatedSegmentBar::Options options = bar_->options();
    // Compares the resolved colours, not the low flag, so a used colour that resolves differently
    // for another reason also replaces the bar.
    if (options.primaryStyle.color() != OverviewStyle::color(f.usedColor)) {
        // The bar's colours are fixed when it is made; a change of the low-space state makes a new one.
        options.primaryStyle = OverviewStyle::color(f.usedColor);
        auto* replacement = new AnimatedSegmentBar(options, this);
        // The layout hands back the item that held the old bar; it is ours to free.
        delete layout()->replaceWidget(bar_, replacement);
        // The old bar is gone at once, so a pointer taken from bar() earlier must not be used
        // after a refresh.
        delete bar_;
        bar_ = replacement;
    }
    // Set after the possible exchange, so a new bar receives its fraction and accessible texts
    // too.
    bar_->setFractions(f.usedFraction, 0);
    bar_->setAccessibleName(f.barAccessibilityLabel);
    bar_->setAccessibleDescription(f.barAccessibilityValue);
    // New texts and a shown or hidden reserved figure change the needed width, so the choice
    // between one and two rows is made again once they are all in place.
    figures_->refit();
    update();
}

bool WelcomeCapacityFooter::figuresOnOneRow() const { return figures_->isWide(); }

// Lists used, free, reserved and total in that order, whichever arrangement is active; a hidden
// reserved figure is left out.
QStringList WelcomeCapacityFooter::figureTexts() const
{
    QStringList texts;
    for (QWidget* column : columns_)
        texts.append(static_cast<Figure*>(column)->text());
    if (!reserved_->isHidden())
        texts.append(static_cast<Figure*>(reserved_)->text());
    texts.append(static_cast<Figure*>(total_)->text());
    return texts;
}

void WelcomeCapacityFooter::paintEvent(QPaintEvent*)
{
    const WelcomeCardsModel::Footer f = footer();
    OverviewStyle::paintInsetBox(this, f.border, f.borderWidth);
}

// Language and contrast are inputs of footer(), so a possible change of environment refills
// everything before QWidget handles the event.
bool WelcomeCapacityFooter::event(QEvent* event)
{
    if (OverviewStyle::environmentMayHaveChanged(event))
        refresh();
    return QWidget::event(event);
}
