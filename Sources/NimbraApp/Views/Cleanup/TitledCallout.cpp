/*
 * Assembles a callout in two stages. make() creates the box and a separate content widget whose
 * column already holds the title row and explanation; finish() joins them after the caller has
 * added its rows. The content has no parent before that, so each make() needs its finish().
 */
#include "NimbraApp/Views/Cleanup/TitledCallout.h"

#include "NimbraApp/Views/Cleanup/SheetLabel.h"
#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/SymbolView.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

using AppFont::TextStyle;

TitledCallout TitledCallout::make(const QColor& tint, const QString& symbol, const QColor& symbolTint,
                                  const QColor& titleColour, const QString& title, const QString& explanation)
{
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    TitledCallout callout{new CalloutBox(tint, 0.08), content, column};
    auto* titleLabel = SheetLabel::make(TextStyle::subheadline, QFont::DemiBold, titleColour);
    titleLabel->setText(title);
    // The column is already installed on the content widget, so adding the row also makes that
    // widget the parent of the symbol and title.
    column->addLayout(titleRow(symbol, symbolTint, 14, titleLabel));
    auto* explanationLabel = SheetLabel::make(TextStyle::caption, ThemeSurface::secondaryText());
    explanationLabel->setText(explanation);
    column->addWidget(explanationLabel);
    return callout;
}

QHBoxLayout* TitledCallout::titleRow(const QString& symbol, const QColor& tint, int symbolSize, QWidget* title)
{
    auto* row = new QHBoxLayout;
    row->setSpacing(6);
    row->addWidget(new SymbolView(symbol, tint, symbolSize));
    row->addWidget(title, 1);
    return row;
}

CalloutBox* TitledCallout::finish() const
{
    box->setContent(content);
    return box;
}
