#pragma once

#include "NimbraStatusKit/Tray/StatusItem.h"

// The live status area: every item is a tray icon (a StatusNotifierItem, or an XEmbed icon where
// the desktop still uses those) drawn by TrayIconPainter at every size a tray may ask for, with its
// accessibility label as tooltip and a small menu to show the details or take the item out of the
// system tray. A left click is the item's click; its place comes from the tray when it gives one,
// else from the pointer. GUI thread only.
class TrayStatusBar : public StatusBar {
public:
    [[nodiscard]] std::unique_ptr<StatusItem> createItem() override;
};
