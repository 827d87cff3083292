#pragma once

#include "NimbraStatusKit/StatusItem.h"

#include <QImage>

// The live status area: every item is a tray icon (a StatusNotifierItem, or an XEmbed icon where
// the desktop still uses those) showing the item's image, with its accessibility label as tooltip
// and a small menu to show the details or take the item off the panel. A left click is the item's
// click; its place comes from the tray when it gives one, else from the pointer. GUI thread only.
class TrayStatusBar : public StatusBar {
public:
    [[nodiscard]] std::unique_ptr<StatusItem> createItem() override;

    // The item's mask as the panel shows it: white, with a dark rim so that it reads on light and
    // dark panels alike.
    [[nodiscard]] static QImage panelImage(const QImage& mask);
};
