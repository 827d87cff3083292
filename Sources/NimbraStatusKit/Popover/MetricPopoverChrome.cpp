// The popover's header, footer and headline figure.
#include "NimbraStatusKit/Popover/MetricPopoverViewController.h"

#include "NimbraStatusKit/Monitor/MenuBarLabelFormatter.h"
#include "NimbraStatusKit/Popover/PopoverStyle.h"
#include "NimbraStatusKit/Drawing/SymbolCatalog.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPixmap>
#include <QPushButton>

namespace {

// Builds the fixed parts around the popover's rows and turns a snapshot into the single figure
// shown at the top. headlineText maps a metric to its text without touching any widget, and
// fitHeadline sizes the label for the text it holds, so it has to run after both the headline and
// the title are set. makeFooterView creates its buttons without captions and leaves these to
// retitleFooter, which can be called again whenever the language changes.
constexpr int chromeSymbolSide = 14;

// Rounded push buttons; the default one (free up space) in the accent colour.
const char* const footerStyle = R"(
QPushButton { background: #FFFFFF; color: rgba(0, 0, 0, 217); border: 1px solid rgba(0, 0, 0, 46);
              border-radius: 5px; padding: 3px 10px; }
QPushButton:pressed { background: #E4E4E4; }
QPushButton:default { background: #007AFF; color: #FFFFFF; border-color: #0A6BD6; }
QPushButton:default:pressed { background: #0A6BD6; }
)";

// A figure that is absent gives the placeholder, not 0%, so a missing reading cannot be taken for
// an idle machine.
QString percentOr(const std::optional<double>& fraction)
{
    return fraction ? MenuBarLabelFormatter::percent(*fraction) : PopoverStyle::missingValue;
}

// The button comes back without parent or caption: the footer's layout adopts it and retitleFooter
// names it. The owner is the receiver of the connection, so Qt drops the connection when the owner
// is destroyed.
QPushButton* makeButton(MetricPopoverViewController* owner, void (MetricPopoverViewController::*action)())
{
    auto* button = new QPushButton;
    button->setFont(PopoverStyle::systemFont(PopoverStyle::smallFontSize));
    // In a dialog an auto-default button becomes the default one on focus and would pick up the
    // accent colours of the :default rules; with this off, setDefault alone decides.
    button->setAutoDefault(false);
    QObject::connect(button, &QPushButton::clicked, owner, action);
    return button;
}

} // namespace

// Adding titleLabel_ and headlineLabel_ to the row reparents them to the header, so both must
// exist beforehand and are deleted with it.
QWidget* MetricPopoverViewController::makeHeaderView()
{
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("header"));
    header->setFixedWidth(PopoverStyle::contentWidth);
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    const QImage image = SymbolCatalog::image(symbol(metric_), chromeSymbolSide, PopoverStyle::label, devicePixelRatioF());
    // Without an image the title simply moves to the left edge; fitHeadline still sets the
    // symbol's width aside.
    if (!image.isNull()) {
        auto* icon = new QLabel;
        icon->setPixmap(QPixmap::fromImage(image));
        row->addWidget(icon, 0, Qt::AlignVCenter);
    }
    row->addWidget(titleLabel_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    row->addWidget(headlineLabel_, 0, Qt::AlignVCenter);
    return header;
}

// Starts again from the largest size on each call, so the headline grows back once its text gets
// shorter.
void MetricPopoverViewController::fitHeadline()
{
    // The headline keeps its size while it fits beside the symbol and the title; a long one (two
    // rates of hundreds of megabytes a second) steps down rather than being cut.
    constexpr int largest = 18;
    constexpr int smallest = 11;
    // The 6 is the spacing of the header row and has to change with it. A title 40 pixels wide
    // takes 14 + 40 + 18 = 72 pixels from the content width.
    const int room = PopoverStyle::contentWidth - chromeSymbolSide - titleLabel_->sizeHint().width() - 3 * 6;
    QFont font = PopoverStyle::monospacedDigitFont(largest, QFont::DemiBold);
    while (font.pixelSize() > smallest && QFontMetrics(font).horizontalAdvance(headlineLabel_->text()) > room)
        font.setPixelSize(font.pixelSize() - 1);
    headlineLabel_->setFont(font);
}

QWidget* MetricPopoverViewController::makeFooterView()
{
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("footer"));
    footer->setFixedWidth(PopoverStyle::contentWidth);
    footer->setStyleSheet(QString::fromLatin1(footerStyle));
    auto* row = new QHBoxLayout(footer);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (metric_ == StatusMetric::disk) {
        freeUpButton_ = makeButton(this, &MetricPopoverViewController::handleFreeUp);
        freeUpButton_->setObjectName(QStringLiteral("freeUp"));
        freeUpButton_->setDefault(true);
        row->addWidget(freeUpButton_);
    }
    openAppButton_ = makeButton(this, &MetricPopoverViewController::handleOpenMainApp);
    openAppButton_->setObjectName(QStringLiteral("openApp"));
    row->addWidget(openAppButton_);
    row->addStretch(1);
    quitButton_ = makeButton(this, &MetricPopoverViewController::handleQuitAll);
    quitButton_->setObjectName(QStringLiteral("quit"));
    row->addWidget(quitButton_);
    // Comes last because it names only the buttons that exist by now; the free-up button is made
    // for the disk metric alone.
    retitleFooter(language());
    return footer;
}

void MetricPopoverViewController::retitleFooter(AppLanguage language)
{
    if (freeUpButton_)
        freeUpButton_->setText(language.text(QStringLiteral("Free Up…"), QStringLiteral("Giải phóng…")));
    if (openAppButton_)
        openAppButton_->setText(language.text(QStringLiteral("Open Korvane"), QStringLiteral("Mở Korvane")));
    if (quitButton_)
        quitButton_->setText(language.text(QStringLiteral("Quit Korvane"), QStringLiteral("Thoát Korvane")));
}

// A missing snapshot is answered first, for all metrics alike, so each case below can read the
// snapshot directly.
QString MetricPopoverViewController::headlineText(StatusMetric metric, const std::optional<SystemMetricsSnapshot>& snapshot,
                                                  AppLanguage language)
{
    if (!snapshot)
        return PopoverStyle::missingValue;
    switch (metric) {
    case StatusMetric::cpu:
        return percentOr(snapshot->cpuUsage());
    case StatusMetric::memory:
        return percentOr(snapshot->memoryFraction());
    case StatusMetric::disk: {
        const auto figure = MenuBarLabelFormatter::diskUsed(*snapshot);
        if (!figure)
            return PopoverStyle::missingValue;
        return language == AppLanguage::vietnamese ? QStringLiteral("đã dùng ") + *figure : *figure + QStringLiteral(" used");
    }
    case StatusMetric::network:
        return MenuBarLabelFormatter::networkRates(snapshot, language).value_or(PopoverStyle::missingValue);
    case StatusMetric::temperature: {
        // Only the CPU temperature counts here; a machine with other sensors but no CPU figure
        // shows the placeholder.
        const auto cpu = snapshot->temperatureSummary().cpu;
        return cpu ? MenuBarLabelFormatter::celsius(*cpu) : PopoverStyle::missingValue;
    }
    case StatusMetric::battery:
        return snapshot->battery ? MenuBarLabelFormatter::percent(snapshot->battery->fraction()) : PopoverStyle::missingValue;
    }
    // Reached only by a value that matches no case. Leaving out a default lets the compiler warn
    // when a metric is added to the enum.
    return PopoverStyle::missingValue;
}
