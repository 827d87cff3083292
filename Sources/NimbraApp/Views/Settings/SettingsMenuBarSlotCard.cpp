/*
 * Lays out a title, an info line and a launch-at-login row on a card surface, and writes the two
 * texts in a separate step. The constructor calls retitle() last, because that method writes
 * through both label pointers. From then on event() calls it again whenever SettingsLook finds
 * that the environment may have changed, so a language change reaches the card without rebuilding
 * it.
 */
#include "NimbraApp/Views/Settings/SettingsMenuBarSlotCard.h"

#include "NimbraApp/Views/Category/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>

SettingsMenuBarSlotCard::SettingsMenuBarSlotCard(LaunchAtLoginRow::Services loginItem, bool fillsHeight, QWidget* parent)
    : CardSurface(fillsHeight, parent)
{
    setObjectName(QStringLiteral("settings-menu-bar-card"));
    auto* content = new QWidget;
    auto* column = SettingsLook::column(content, 12);
    title_ = SettingsLook::label(AppFont::TextStyle::headline, QFont::DemiBold, ThemeSurface::primaryText(), true, content);
    column->addWidget(title_);
    auto* line = SettingsLook::row(8);
    line->addWidget(new SymbolView(QStringLiteral("info.circle"), ThemeSurface::secondaryText(), 14, content), 0, Qt::AlignTop);
    message_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true, content);
    message_->setObjectName(QStringLiteral("menu-bar-unavailable"));
    line->addWidget(message_, 1);
    column->addLayout(line);
    // The services are moved into the row, so loginItem must not be read below this line.
    launchAtLogin_ = new LaunchAtLoginRow(std::move(loginItem), content);
    column->addWidget(launchAtLogin_);
    setContent(content);
    retitle();
}

void SettingsMenuBarSlotCard::retitle()
{
    const AppLanguage language = SettingsLook::language(this);
    title_->setFullText(SettingsTexts::menuBarCardTitle.in(language));
    message_->setFullText(SettingsTexts::menuBarUnavailable.in(language));
}

bool SettingsMenuBarSlotCard::event(QEvent* event)
{
    // The event goes on to CardSurface in either case.
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return CardSurface::event(event);
}
