#include "NimbraStatusKit/TrayStatusBar.h"

#include "NimbraStatusKit/MenuBarItemRenderer.h"
#include "NimbraStatusKit/MenuBarUI/PopoverStyle.h"
#include "NimbraStatusKit/SymbolCatalog.h"

#include <QAction>
#include <QCursor>
#include <QFontMetricsF>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <algorithm>
#include <array>

namespace {

constexpr int symbolAboveLabel = 9;
constexpr int largestText = 11;
constexpr int smallestText = 6;

QImage filled(const QImage& mask, const QColor& colour)
{
    QImage result = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), result.size() / result.devicePixelRatio()), colour);
    return result;
}

// The largest font up to the limit whose text fits the width.
QFont fittedFont(const QString& text, int largest)
{
    QFont font = PopoverStyle::monospacedDigitFont(largest, QFont::DemiBold);
    for (int pixels = largest; pixels > smallestText; --pixels) {
        font.setPixelSize(pixels);
        if (QFontMetricsF(font).horizontalAdvance(text) <= TrayStatusBar::iconSide)
            break;
    }
    return font;
}

void drawLine(QPainter& painter, const QString& text, const QRectF& box)
{
    painter.setFont(fittedFont(text, static_cast<int>(std::min<double>(largestText, box.height()))));
    painter.drawText(box, Qt::AlignCenter, text);
}

// The icon in black on transparency.
QImage panelMask(const QString& symbolName, const std::optional<QString>& label, double scale)
{
    const int side = TrayStatusBar::iconSide;
    QImage mask(QSize(side, side) * scale, QImage::Format_ARGB32_Premultiplied);
    mask.setDevicePixelRatio(scale);
    mask.fill(Qt::transparent);
    QPainter painter(&mask);
    painter.setRenderHints(QPainter::Antialiasing | QPainter::TextAntialiasing | QPainter::SmoothPixmapTransform);
    painter.setPen(Qt::black);
    const QStringList parts = label ? label->split(u' ', Qt::SkipEmptyParts) : QStringList();
    if (parts.isEmpty()) {
        SymbolCatalog::paint(painter, QRectF(2, 2, side - 4, side - 4), symbolName, Qt::black);
    } else if (parts.size() == 1) {
        SymbolCatalog::paint(painter, QRectF(0, 0, side, symbolAboveLabel), symbolName, Qt::black);
        drawLine(painter, parts.first(), QRectF(0, symbolAboveLabel, side, side - symbolAboveLabel));
    } else {
        drawLine(painter, parts.first(), QRectF(0, 0, side, side / 2.0));
        drawLine(painter, parts.mid(1).join(u' '), QRectF(0, side / 2.0, side, side / 2.0));
    }
    return mask;
}

// Presents one item as a tray icon for as long as the item lives.
class TrayPresenter : public QObject {
public:
    explicit TrayPresenter(StatusItem* item) : QObject(item), item_(item), tray_(this), menu_()
    {
        showDetails_ = menu_.addAction(QString(), item_, [this] { clickAtTray(); });
        remove_ = menu_.addAction(QString(), item_, &StatusItem::removeByUser);
        tray_.setContextMenu(&menu_);
        connect(&tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
            if (reason == QSystemTrayIcon::Trigger)
                clickAtTray();
        });
        connect(item_, &StatusItem::appearanceChanged, this, &TrayPresenter::present);
        connect(item_, &StatusItem::visibilityChanged, this, &TrayPresenter::updateVisibility);
        present();
    }

private:
    void clickAtTray()
    {
        const QRect geometry = tray_.geometry();
        item_->setAnchorGeometry(geometry.isValid() ? geometry : QRect(QCursor::pos(), QSize(1, 1)));
        item_->click();
    }

    void present()
    {
        if (item_->hasImage()) {
            const double scale = MenuBarItemRenderer::currentBackingScale();
            tray_.setIcon(QIcon(QPixmap::fromImage(TrayStatusBar::panelIcon(item_->symbolName(), item_->label(), scale))));
        }
        tray_.setToolTip(item_->accessibilityLabel());
        const AppLanguage language = item_->menuLanguage();
        showDetails_->setText(language.text(QStringLiteral("Show Details"), QStringLiteral("Xem chi tiết")));
        remove_->setText(language.text(QStringLiteral("Remove from Menu Bar"), QStringLiteral("Gỡ khỏi thanh Menu Bar")));
        remove_->setVisible(item_->isRemovalAllowed());
        updateVisibility();
    }

    // A tray icon without an image would show the desktop's placeholder.
    void updateVisibility() { tray_.setVisible(item_->isVisible() && item_->hasImage()); }

    StatusItem* item_;
    QSystemTrayIcon tray_;
    QMenu menu_;
    QAction* showDetails_ = nullptr;
    QAction* remove_ = nullptr;
};

} // namespace

std::unique_ptr<StatusItem> TrayStatusBar::createItem()
{
    auto item = std::make_unique<StatusItem>();
    new TrayPresenter(item.get());
    return item;
}

QImage TrayStatusBar::panelIcon(const QString& symbolName, const std::optional<QString>& label, double scale)
{
    const QImage mask = panelMask(symbolName, label, scale);
    const QImage rim = filled(mask, QColor(0, 0, 0, 150));
    QImage result(mask.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(scale);
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const double pixel = 1.0 / scale;
    static constexpr std::array<QPointF, 8> offsets = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    for (const QPointF& offset : offsets)
        painter.drawImage(offset * pixel, rim);
    painter.drawImage(QPointF(0, 0), filled(mask, Qt::white));
    return result;
}
