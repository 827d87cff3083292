#include "NimbraStatusKit/TrayStatusBar.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QPainter>
#include <QPixmap>
#include <QSystemTrayIcon>

#include <array>

namespace {

QImage filled(const QImage& mask, const QColor& colour)
{
    QImage result = mask.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    QPainter painter(&result);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRect(QPoint(0, 0), result.size() / result.devicePixelRatio()), colour);
    return result;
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
        if (item_->hasImage())
            tray_.setIcon(QIcon(QPixmap::fromImage(TrayStatusBar::panelImage(item_->image()))));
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

QImage TrayStatusBar::panelImage(const QImage& mask)
{
    const QImage rim = filled(mask, QColor(0, 0, 0, 150));
    QImage result(mask.size(), QImage::Format_ARGB32_Premultiplied);
    result.setDevicePixelRatio(mask.devicePixelRatio());
    result.fill(Qt::transparent);
    QPainter painter(&result);
    const double pixel = 1.0 / mask.devicePixelRatio();
    static constexpr std::array<QPointF, 8> offsets = {{{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}}};
    for (const QPointF& offset : offsets)
        painter.drawImage(offset * pixel, rim);
    painter.drawImage(QPointF(0, 0), filled(mask, Qt::white));
    return result;
}
