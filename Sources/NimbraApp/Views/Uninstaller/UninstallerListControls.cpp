/*
 * Builds the block above a list: a row with the search field and refresh button, then a chip row
 * that wraps. It connects no signals; the owner reaches the controls through the getters and fills
 * the chip row in the order it wants the chips shown.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerListControls.h"

#include "NimbraApp/Views/Uninstaller/UninstallerChip.h"
#include "NimbraApp/Views/Uninstaller/UninstallerIconButton.h"
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"
#include "NimbraApp/Views/Uninstaller/UninstallerSearchField.h"
#include "NimbraApp/Views/Uninstaller/WrappingRowLayout.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

UninstallerListControls::UninstallerListControls(QWidget* parent) : QWidget(parent)
{
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 12, 12, 12);
    column->setSpacing(8);
    auto* first = new QHBoxLayout;
    first->setSpacing(8);
    search_ = new UninstallerSearchField(100, QWIDGETSIZE_MAX, this);
    refresh_ = new UninstallerIconButton(QStringLiteral("arrow.clockwise"), UninstallerIconButton::Style::framed, this);
    // The stretch gives all spare width to the search field.
    first->addWidget(search_, 1);
    first->addWidget(refresh_);
    column->addLayout(first);
    chips_ = new QWidget(this);
    chipRow_ = new WrappingRowLayout(4, 6, chips_);
    // Wrapping makes the row's height depend on its width, so the policy must have
    // height-for-width set for the column to ask for it.
    chips_->setSizePolicy(UninstallerParts::wrappingPolicy());
    column->addWidget(chips_);
}

UninstallerChip* UninstallerListControls::addChip()
{
    auto* chip = new UninstallerChip(chips_);
    chipRow_->addWidget(chip);
    return chip;
}

void UninstallerListControls::addToChipRow(QWidget* widget)
{
    // The widget becomes a child of chips_, the widget that the wrapping layout arranges.
    widget->setParent(chips_);
    chipRow_->addWidget(widget);
}

void UninstallerListControls::setTexts(const QString& prompt, const QString& refreshText, AppLanguage language)
{
    search_->setPrompt(prompt, language);
    refresh_->setToolTip(refreshText);
    refresh_->setAccessibleName(refreshText);
}
