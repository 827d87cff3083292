#include "NimbraStatusKit/Tray/TrayStatusBar.h"

#include "NimbraStatusKit/Tray/MenuBarItemRenderer.h"
#include "NimbraStatusKit/Tray/TrayIconPainter.h"

#include <QAction>
#include <QCursor>
#include <QIcon>
#include <QMenu>
#include <QSystemTrayIcon>

#include <optional>

namespace {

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
            drawIcon();
        tray_.setToolTip(item_->accessibilityLabel());
        const AppLanguage language = item_->menuLanguage();
        showDetails_->setText(language.text(QStringLiteral("Show Details"), QStringLiteral("Xem chi tiết")));
        remove_->setText(language.text(QStringLiteral("Remove from System Tray"), QStringLiteral("Gỡ khỏi khay hệ thống")));
        remove_->setVisible(item_->isRemovalAllowed());
        updateVisibility();
    }

    // Every size a tray may ask for, drawn again only when what it shows changed.
    void drawIcon()
    {
        const Drawn wanted{item_->symbolName(), item_->label(), MenuBarItemRenderer::currentBackingScale()};
        if (drawn_ == wanted)
            return;
        tray_.setIcon(TrayIconPainter::icon(wanted.symbol, wanted.label, wanted.scale));
        drawn_ = wanted;
    }

    // A tray icon without an image would show the desktop's placeholder.
    void updateVisibility() { tray_.setVisible(item_->isVisible() && item_->hasImage()); }

    struct Drawn {
        QString symbol;
        std::optional<QString> label;
        double scale = 0;
        friend bool operator==(const Drawn&, const Drawn&) = default;
    };

    StatusItem* item_;
    std::optional<Drawn> drawn_;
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
