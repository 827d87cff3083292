#include "NimbraApp/Views/Settings/SettingsSwitchRow.h"

#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsSwitch.h"

#include <QBoxLayout>

SettingsSwitchRow::SettingsSwitchRow(QFont::Weight titleWeight, bool hasNote, const QMargins& insets, QWidget* parent)
    : SettingsInsetBox(12, insets, parent)
{
    auto* row = SettingsLook::row(this, 12);
    auto* texts = SettingsLook::column(2);
    // The title wraps too, so a narrow column never cuts it.
    title_ = SettingsLook::label(AppFont::TextStyle::subheadline, titleWeight, ThemeSurface::primaryText(), true);
    texts->addWidget(title_);
    if (hasNote) {
        note_ = SettingsLook::label(AppFont::TextStyle::caption, QFont::Normal, ThemeSurface::secondaryText(), true);
        texts->addWidget(note_);
    }
    row->addLayout(texts, 1);
    SettingsLook::addFlexibleSpace(row, 8);
    row->setStretch(row->count() - 1, 0);
    switch_ = new SettingsSwitch(this);
    row->addWidget(switch_, 0, Qt::AlignVCenter);
}

void SettingsSwitchRow::setTexts(const QString& title, const QString& note)
{
    title_->setFullText(title);
    switch_->setAccessibleName(title);
    if (note_ != nullptr)
        note_->setFullText(note);
}
