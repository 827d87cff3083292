#pragma once

#include "NimbraStatusKit/StatusItem.h"

#include <QImage>
#include <QString>

#include <optional>

// The live status area: every item is a tray icon (a StatusNotifierItem, or an XEmbed icon where
// the desktop still uses those) with its accessibility label as tooltip and a small menu to show
// the details or take the item off the panel. A left click is the item's click; its place comes
// from the tray when it gives one, else from the pointer. GUI thread only.
//
// Trays give every icon a square, so the wide item image would shrink to a smear there: the tray
// icon is drawn square from the same symbol and label instead, the symbol small above the label,
// a label of two parts (the network's) on two lines, the symbol alone while there is no label.
class TrayStatusBar : public StatusBar {
public:
    static constexpr int iconSide = 22;

    [[nodiscard]] std::unique_ptr<StatusItem> createItem() override;

    // The square icon in white with a dark rim, so that it reads on light and dark panels alike.
    [[nodiscard]] static QImage panelIcon(const QString& symbolName, const std::optional<QString>& label, double scale);
};
