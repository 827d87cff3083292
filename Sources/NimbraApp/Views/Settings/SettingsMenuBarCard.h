#pragma once

#include "NimbraApp/Views/Design/CardSurface.h"
#include "NimbraApp/Views/Settings/LaunchAtLoginRow.h"
#include "NimbraStatusKit/Monitor/DetailSection.h"
#include "NimbraStatusKit/Monitor/StatusMetric.h"

#include <QPointer>

#include <functional>
#include <vector>

class MenuBarMetricTile;
class PanelDetailsSection;
class SettingsColumnGrid;
class SettingsSwitchRow;
class StyledLabel;
class SystemMonitor;

// The "Menu bar status" card: the switch that shows the menu bar at all, the launch-at-login row,
// one tile per metric that pins or hides its menu-bar item, and the choice of each panel's
// sections. It keeps no setting of its own: every control reads the monitor and writes through
// it, and after every write (also one that changed nothing) the helper is synchronised, which
// tells a running helper to reload and starts one when items are to be shown. While the menu bar
// is off the launch-at-login row is disabled at 0.6 opacity and the tiles, tabs and checkboxes at
// 0.5; the switch stays usable. It follows the monitor's signals (also changes made by the
// helper); texts follow the design environment. GUI thread only; the monitor outlives it.
class SettingsMenuBarCard : public CardSurface {
    Q_OBJECT
public:
    // Called with whether menu-bar items are to be shown now; the live one is the delegate's.
    using SyncHelper = std::function<void(bool hasVisibleItems)>;

    SettingsMenuBarCard(SystemMonitor& monitor, SyncHelper syncHelper, LaunchAtLoginRow::Services loginItem, bool fillsHeight,
                        QWidget* parent = nullptr);

    static constexpr qreal disabledLoginRowOpacity = 0.6;
    static constexpr qreal disabledItemsOpacity = 0.5;

    [[nodiscard]] StyledLabel* titleLabel() const { return title_; }
    [[nodiscard]] StyledLabel* noteLabel() const { return note_; }
    [[nodiscard]] SettingsSwitchRow* showInMenuBarRow() const { return showRow_; }
    [[nodiscard]] LaunchAtLoginRow* launchAtLoginRow() const { return loginRow_; }
    [[nodiscard]] QWidget* itemsGroup() const { return itemsGroup_; }
    [[nodiscard]] SettingsColumnGrid* metricGrid() const { return grid_; }
    [[nodiscard]] MenuBarMetricTile* tile(StatusMetric metric) const;
    [[nodiscard]] StyledLabel* footnoteLabel() const { return footnote_; }
    [[nodiscard]] PanelDetailsSection* panelDetails() const { return details_; }
    // The opacity a part is drawn at now.
    [[nodiscard]] static qreal opacityOf(const QWidget* part);

protected:
    bool event(QEvent* event) override;

private:
    QWidget* makeItemsSection();
    // Runs a settings write, then synchronises the helper.
    void writeThenSync(const std::function<void(SystemMonitor&)>& write);
    void showMonitor(bool animated);
    void retitle();
    static void dim(QWidget* part, bool enabled, qreal disabledOpacity);

    QPointer<SystemMonitor> monitor_;
    SyncHelper syncHelper_;
    StyledLabel* title_ = nullptr;
    StyledLabel* note_ = nullptr;
    SettingsSwitchRow* showRow_ = nullptr;
    LaunchAtLoginRow* loginRow_ = nullptr;
    QWidget* itemsGroup_ = nullptr;
    StyledLabel* itemsTitle_ = nullptr;
    StyledLabel* itemsHint_ = nullptr;
    SettingsColumnGrid* grid_ = nullptr;
    std::vector<MenuBarMetricTile*> tiles_;
    StyledLabel* footnote_ = nullptr;
    PanelDetailsSection* details_ = nullptr;
};
