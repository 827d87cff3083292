/*
 * Shows the current section's title, the volume's free space and one button that starts or stops a
 * scan. Store signals, language changes and the two setters all lead to refresh, which rebuilds
 * the texts and the button from current state. The static functions work out what to show from
 * their arguments alone, and refresh applies it. The chosen action is kept in shown_, which
 * trigger reads when the button is pressed.
 */
#include "NimbraApp/Views/MainWindow/MainHeaderBar.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Design/AppFont.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

namespace {

// One line of text cut at its end with an ellipsis when it does not fit.
class ElidingLabel : public QLabel {
public:
    ElidingLabel(const QFont& font, const QColor& colour)
    {
        setFont(font);
        QPalette palette = this->palette();
        palette.setColor(QPalette::WindowText, colour);
        setPalette(palette);
        // Ignored keeps a long title from pushing the button aside or widening the window; the
        // label takes the space left over and cuts its text to fit.
        setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Fixed);
    }

    [[nodiscard]] QSize minimumSizeHint() const override { return {0, QLabel::minimumSizeHint().height()}; }

protected:
    // Replaces QLabel's own painting, which would clip the text without an ellipsis. text() still
    // returns the full string, and titleText relies on that.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::WindowText));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text(), Qt::ElideRight, width()));
    }
};

} // namespace

MainHeaderBar::MainHeaderBar(CleanerStore& store, AppLocalization& localization, QWidget* parent)
    : QWidget(parent), store_(store), localization_(localization)
{
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(22, 8, 22, 4);
    row->setSpacing(12);
    setMinimumHeight(54);

    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    title_ = new ElidingLabel(AppFont::font(AppFont::TextStyle::title3, QFont::DemiBold), ThemeSurface::primaryText());
    title_->setObjectName(QStringLiteral("header-title"));
    subtitle_ = new ElidingLabel(AppFont::font(AppFont::TextStyle::caption), ThemeSurface::secondaryText());
    subtitle_->setObjectName(QStringLiteral("header-subtitle"));
    texts->addStretch(1);
    texts->addWidget(title_);
    texts->addWidget(subtitle_);
    texts->addStretch(1);
    // The labels were made without a parent. Adding their layout to row, which is installed on
    // this widget, makes them children of the bar.
    row->addLayout(texts, 1);
    row->addSpacing(12);

    // Starts without a label; the refresh at the end of the constructor fills it in.
    button_ = new GlassPillButton(QString(), this);
    row->addWidget(button_, 0, Qt::AlignVCenter);
    connect(button_, &QAbstractButton::clicked, this, &MainHeaderBar::trigger);

    // The list compiles because these signals have the same pointer type; one with other
    // parameters needs its own connect.
    for (auto signal : {&CleanerStore::isScanningChanged, &CleanerStore::isCleaningChanged,
                        &CleanerStore::hasScannedChanged, &CleanerStore::volumeChanged})
        connect(&store_, signal, this, &MainHeaderBar::refresh);
    connect(&localization_, &AppLocalization::languageChanged, this, &MainHeaderBar::refresh);
    // Has to come last, since refresh uses both labels and the button.
    refresh();
}

void MainHeaderBar::setSelection(const std::optional<SidebarItem>& selection)
{
    selection_ = selection;
    refresh();
}

void MainHeaderBar::setVolumeName(const QString& name)
{
    volumeName_ = name;
    refresh();
}

QString MainHeaderBar::titleText() const { return title_->text(); }

// isHidden reports an explicit hide, whereas isVisible would also be false while the window itself
// is not on screen yet.
QString MainHeaderBar::subtitleText() const { return subtitle_->isHidden() ? QString() : subtitle_->text(); }

QString MainHeaderBar::sectionTitle(const std::optional<SidebarItem>& selection, AppLanguage language)
{
    const SidebarItem item = SidebarItem::resolved(selection);
    switch (item.itemCase()) {
    case SidebarItem::Case::overview:
        return language.text(QStringLiteral("Overview"), QStringLiteral("Tổng quan"));
    case SidebarItem::Case::settings:
        return language.text(QStringLiteral("Settings"), QStringLiteral("Cài đặt"));
    case SidebarItem::Case::category:
        break;
    }
    // Only the category case gets here, which is what makes dereferencing kind() valid.
    return CategoryPalette::title(*item.kind(), language);
}

QString MainHeaderBar::subtitle(const std::optional<VolumeSpaceSnapshot>& volume, const QString& volumeName,
                                AppLanguage language)
{
    // Without a snapshot the text is empty, and refresh then hides the line.
    if (!volume)
        return {};
    const QString free = byteText(volume->freeBytes, language);
    const QString total = byteText(volume->totalBytes, language);
    const QString name = QStringLiteral(" \u00B7 ") + volumeName;
    // The two languages order the words differently: Vietnamese puts its phrase before the
    // amounts, English between them.
    if (language == AppLanguage::vietnamese)
        return QStringLiteral("Còn trống ") + free + QStringLiteral(" / ") + total + name;
    return free + QStringLiteral(" free of ") + total + name;
}

MainHeaderBar::Action MainHeaderBar::action(bool isScanning, bool hasScanned, bool isCleaning, AppLanguage language)
{
    Action result;
    // Tested first, so a running scan offers Stop whatever the other two flags say.
    if (isScanning) {
        result.stopsScan = true;
        result.label = language.text(QStringLiteral("Stop"), QStringLiteral("Dừng"));
        result.symbol = QStringLiteral("xmark.circle");
        result.tooltip = language.text(QStringLiteral("Stop the scan"), QStringLiteral("Dừng quá trình quét"));
        result.shortcut = QKeySequence(Qt::CTRL | Qt::Key_Period);
        return result;
    }
    // An earlier scan changes only the label; symbol, tooltip and shortcut are the same for a
    // first scan and a repeat.
    result.label = hasScanned ? language.text(QStringLiteral("Rescan"), QStringLiteral("Quét lại"))
                              : language.text(QStringLiteral("Scan"), QStringLiteral("Quét"));
    result.symbol = QStringLiteral("arrow.clockwise");
    result.tooltip = language.text(QStringLiteral("Scan your computer for reclaimable space"),
                                   QStringLiteral("Quét máy tính để tìm dung lượng có thể giải phóng"));
    // Keeps a scan from being started with this button while a cleanup is running.
    result.enabled = !isCleaning;
    result.accessibilityID = QStringLiteral("header-scan-button");
    result.shortcut = QKeySequence(Qt::CTRL | Qt::Key_R);
    return result;
}

void MainHeaderBar::refresh()
{
    const AppLanguage language = localization_.language();
    title_->setText(sectionTitle(selection_, language));
    const QString sub = subtitle(store_.volume(), volumeName_, language);
    subtitle_->setText(sub);
    // A hidden label takes no room in the layout, so the stretches above and below centre the
    // title on its own.
    subtitle_->setVisible(!sub.isEmpty());

    shown_ = action(store_.isScanning(), store_.hasScanned(), store_.isCleaning(), language);
    button_->setText(shown_.label);
    button_->setSymbol(shown_.symbol);
    button_->setToolTip(shown_.tooltip);
    button_->setEnabled(shown_.enabled);
    button_->setObjectName(shown_.accessibilityID);
    button_->setAccessibleName(shown_.label);
    // Must follow setText, which overwrites the button's shortcut with one derived from the new
    // text, or clears it.
    button_->setShortcut(shown_.shortcut);
    // The label's length changes with state and language, so the layout is told to ask for the
    // button's size again.
    button_->updateGeometry();
}

void MainHeaderBar::trigger()
{
    // Decides by the action on display and not by asking the store again, so a press does what the
    // label says.
    if (shown_.stopsScan) {
        // With no task there is nothing to cancel. The button is not changed here; it follows when
        // the store signals that scanning has changed.
        if (const auto& task = store_.scanTask())
            task->cancel();
        return;
    }
    store_.startScan();
}
