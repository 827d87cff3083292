/*
 * Builds the menu-bar settings card and keeps its controls in step with the system monitor. A
 * click on the main switch, a tile or a panel detail goes through writeThenSync(), which writes to
 * the monitor, informs the helper and then redraws from the monitor. Monitor signals lead to the
 * same showMonitor(), so changes made elsewhere appear as well. The controls must all exist before
 * the first showMonitor() or retitle(), which use them without null checks.
 */
#include "NimbraApp/Views/Settings/SettingsMenuBarCard.h"

#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SurfaceEffect.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/MenuBarMetricTile.h"
#include "NimbraApp/Views/Settings/PanelDetailsSection.h"
#include "NimbraApp/Views/Settings/SettingsColumnGrid.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"
#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"
#include "NimbraStatusKit/Monitor/SystemMonitor.h"

#include <QBoxLayout>

SettingsMenuBarCard::SettingsMenuBarCard(SystemMonitor& monitor, SyncHelper syncHelper, LaunchAtLoginRow::Services loginItem,
                                         bool fillsHeight, QWidget* parent)
    : CardSurface(fillsHeight, parent), monitor_(&monitor), syncHelper_(std::move(syncHelper))
{
    setObjectName(QStringLiteral("settings-menu-bar-card"));
    auto* content = new QWidget;
    auto* column = SettingsLook::column(content, 12);
    column->addWidget(SettingsLook::cardHeader(&title_, &note_));

    showRow_ = new SettingsSwitchRow(QFont::DemiBold, true, QMargins(12, 10, 12, 10), content);
    showRow_->setObjectName(QStringLiteral("show-in-menu-bar-row"));
    // Uses clicked, which setChecked() does not emit. showMonitor() can therefore update the
    // switch without causing another write and helper sync.
    connect(showRow_->toggle(), &QAbstractButton::clicked, this,
            [this](bool on) { writeThenSync([on](SystemMonitor& m) { m.setMenuBarEnabled(on); }); });
    column->addWidget(showRow_);
    loginRow_ = new LaunchAtLoginRow(std::move(loginItem), content);
    column->addWidget(loginRow_);

    itemsGroup_ = new QWidget(content);
    itemsGroup_->setObjectName(QStringLiteral("menu-bar-items-group"));
    auto* group = SettingsLook::column(itemsGroup_, 12);
    group->addWidget(makeItemsSection());
    group->addWidget(new DividerLine(true, itemsGroup_));
    details_ = new PanelDetailsSection(
        monitor,
        [this](DetailSection section, bool shown) {
            writeThenSync([section, shown](SystemMonitor& m) { m.setDetail(section, shown); });
        },
        itemsGroup_);
    group->addWidget(details_);
    column->addWidget(itemsGroup_);
    // Both parts get their effect once, here, and dim() later adjusts it. The cast gives the
    // braced list a single element type, which the loop needs.
    for (QWidget* part : {static_cast<QWidget*>(loginRow_), itemsGroup_})
        part->setGraphicsEffect(new SurfaceEffect(SurfaceShape::roundedRect(0), part));
    setContent(content);

    // The three signals share one handler that rereads everything, so it does not matter which of
    // them fires or in what order.
    for (auto signal : {&SystemMonitor::isMenuBarEnabledChanged, &SystemMonitor::menuBarMetricsChanged,
                        &SystemMonitor::hiddenDetailsChanged})
        connect(&monitor, signal, this, [this] { showMonitor(true); });
    retitle();
    // The first display is not animated, as the tiles are only taking on their stored state.
    showMonitor(false);
}

QWidget* SettingsMenuBarCard::makeItemsSection()
{
    auto* section = new QWidget;
    auto* column = SettingsLook::column(section, 8);
    itemsTitle_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::DemiBold, ThemeSurface::primaryText(), true, section);
    itemsHint_ = SettingsLook::label(AppFont::TextStyle::caption2, QFont::Normal, ThemeSurface::tertiaryText(), true, section);
    itemsHint_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    column->addLayout(SettingsLook::titleLine(itemsTitle_, itemsHint_));

    grid_ = new SettingsColumnGrid({3, 2}, 8, 8, section);
    grid_->setObjectName(QStringLiteral("menu-bar-tiles"));
    std::vector<QWidget*> tiles;
    for (const StatusMetric metric : StatusMetrics::allCases) {
        auto* tile = new MenuBarMetricTile(metric, monitor_->diskKind());
        // The opposite of what the tile shows, whatever the monitor holds by then.
        connect(tile, &QAbstractButton::clicked, this, [this, tile] {
            const bool shown = !tile->isShown();
            // The metric and the target state are copied into the write, so it does not depend on
            // the tile while the monitor is changing.
            writeThenSync([metric = tile->statusMetric(), shown](SystemMonitor& m) { m.setMetric(metric, shown); });
        });
        // Tiles are stored in the order of StatusMetrics::allCases; tile() depends on this when it
        // looks one up by StatusMetrics::index().
        tiles_.push_back(tile);
        tiles.push_back(tile);
    }
    grid_->setItems(std::move(tiles));
    column->addWidget(grid_);
    footnote_ = SettingsLook::label(AppFont::TextStyle::caption2, QFont::Normal, ThemeSurface::tertiaryText(), true, section);
    column->addWidget(footnote_);
    return section;
}

MenuBarMetricTile* SettingsMenuBarCard::tile(StatusMetric metric) const { return tiles_.at(StatusMetrics::index(metric)); }

void SettingsMenuBarCard::writeThenSync(const std::function<void(SystemMonitor&)>& write)
{
    // The monitor is held by a QPointer, which becomes null when the monitor is destroyed; a late
    // click then writes nothing and does not call the helper.
    if (!monitor_)
        return;
    write(*monitor_);
    // Also after a write that changed nothing: the helper then reloads what the file holds.
    if (syncHelper_)
        syncHelper_(monitor_->hasVisibleMenuBarItems());
    // Needed even though the monitor has change signals: a click has already flipped the switch,
    // and if the monitor kept its old value this call sets the switch back.
    showMonitor(true);
}

void SettingsMenuBarCard::showMonitor(bool animated)
{
    if (!monitor_)
        return;
    const bool enabled = monitor_->isMenuBarEnabled();
    // The switch itself is never dimmed or disabled here, otherwise a menu bar that is off could
    // not be turned on again.
    showRow_->toggle()->setChecked(enabled);
    for (MenuBarMetricTile* tile : tiles_)
        tile->setShown(monitor_->isShownInMenuBar(tile->statusMetric()), animated);
    details_->showMonitor();
    dim(loginRow_, enabled, disabledLoginRowOpacity);
    // Disabling the group also disables its child widgets, so the tiles and panel details need no
    // separate handling. Each tile still shows its own stored state while dimmed.
    dim(itemsGroup_, enabled, disabledItemsOpacity);
}

void SettingsMenuBarCard::dim(QWidget* part, bool enabled, qreal disabledOpacity)
{
    // Input is blocked even if the part has no SurfaceEffect; only the fading depends on one.
    part->setEnabled(enabled);
    if (auto* effect = qobject_cast<SurfaceEffect*>(part->graphicsEffect())) {
        effect->setContentOpacity(enabled ? 1.0 : disabledOpacity);
        // At full opacity the part is painted as it is, without a picture of it in between.
        effect->setEnabled(!enabled);
    }
}

qreal SettingsMenuBarCard::opacityOf(const QWidget* part)
{
    const auto* effect = qobject_cast<const SurfaceEffect*>(part->graphicsEffect());
    // A missing or disabled effect does not alter the painting, so it counts as full opacity. With
    // the menu bar off, the login row gives 0.6 and the items group 0.5; with it on, both give
    // 1.0.
    return effect != nullptr && effect->isEnabled() ? effect->contentOpacity() : 1.0;
}

void SettingsMenuBarCard::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::menuBarCardTitle.in(language));
    note_->setFullText(SettingsTexts::menuBarCardNote.in(language));
    showRow_->setTexts(SettingsTexts::showInMenuBarTitle.in(language), SettingsTexts::showInMenuBarNote.in(language));
    itemsTitle_->setFullText(SettingsTexts::menuBarItemsTitle.in(language));
    itemsHint_->setFullText(SettingsTexts::menuBarItemsHint.in(language));
    footnote_->setFullText(SettingsTexts::menuBarItemsFootnote.in(language));
}

bool SettingsMenuBarCard::event(QEvent* event)
{
    // An environment change affects only the texts here; the control values come from the monitor
    // and are left alone.
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return CardSurface::event(event);
}
