#include "NimbraApp/Views/Settings/SettingsScanRootRow.h"

#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/StyledLabel.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsLook.h"
#include "NimbraApp/Views/Settings/SettingsPlainButton.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"

#include <QBoxLayout>

SettingsScanRootRow::SettingsScanRootRow(const FileURL& root, QWidget* parent)
    : SettingsInsetBox(10, QMargins(12, 8, 12, 8), parent), root_(root)
{
    setMinimumHeight(44);
    auto* row = SettingsLook::row(this, 12);
    auto* symbol = new SymbolView(QStringLiteral("folder.fill"), ThemeSurface::accent(), 16, this);
    symbol->setAccessibleName(QString());
    row->addWidget(symbol, 0, Qt::AlignVCenter);
    auto* texts = SettingsLook::column(1);
    name_ = SettingsLook::label(AppFont::TextStyle::subheadline, QFont::Medium, ThemeSurface::primaryText(), false, this);
    name_->setElideMode(Qt::ElideRight);
    name_->setFullText(name());
    path_ = new ElidedTextLine(Qt::ElideLeft, this);
    path_->setFont(AppFont::font(AppFont::TextStyle::caption));
    path_->setColor(ThemeSurface::secondaryText());
    path_->setText(root.path());
    texts->addWidget(name_);
    texts->addWidget(path_);
    row->addLayout(texts, 1);
    SettingsLook::addFlexibleSpace(row, 8);
    row->setStretch(row->count() - 1, 0);
    remove_ = new SettingsPlainButton(QStringLiteral("minus.circle"), font(), ThemeSurface::secondaryText(), this);
    remove_->setObjectName(QStringLiteral("remove-folder"));
    connect(remove_, &QAbstractButton::clicked, this, [this] { Q_EMIT removeRequested(root_); });
    row->addWidget(remove_, 0, Qt::AlignVCenter);
    retitle();
}

QString SettingsScanRootRow::name() const
{
    const QString last = root_.lastComponent();
    return last.isEmpty() ? root_.path() : last;
}

void SettingsScanRootRow::retitle()
{
    const QString label = SettingsTexts::removeFolderPrefix.in(SettingsLook::language(this)) + name();
    remove_->setAccessibleName(label);
    remove_->setToolTip(label);
}

bool SettingsScanRootRow::event(QEvent* event)
{
    if (SettingsLook::environmentMayHaveChanged(event))
        retitle();
    return SettingsInsetBox::event(event);
}
