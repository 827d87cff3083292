#include "NimbraApp/Views/Design/EmptyContentView.h"

#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Overview/OverviewStyle.h"

#include <QLabel>
#include <QVBoxLayout>

EmptyContentView::EmptyContentView(const QString& symbol, QWidget* parent) : QWidget(parent)
{
    auto* layout = OverviewStyle::column(this, 6);
    symbol_ = new SymbolView(symbol, ThemeSurface::tertiaryText(), 32, this);
    title_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::title3, QFont::DemiBold), ThemeSurface::primaryText());
    description_ = OverviewStyle::label(this, OverviewStyle::font(AppFont::TextStyle::subheadline), ThemeSurface::secondaryText(), true);
    title_->setAlignment(Qt::AlignHCenter);
    description_->setAlignment(Qt::AlignHCenter);
    layout->addStretch(1);
    layout->addWidget(symbol_, 0, Qt::AlignHCenter);
    layout->addSpacing(4);
    layout->addWidget(title_);
    layout->addWidget(description_);
    layout->addStretch(1);
}

void EmptyContentView::setTexts(const QString& title, const QString& description)
{
    title_->setText(title);
    description_->setText(description);
}

QString EmptyContentView::title() const { return title_->text(); }

QString EmptyContentView::description() const { return description_->text(); }
