/*
 * Assembles panes and footers from widgets the caller has already made. footerBar moves its two
 * widgets onto a tinted surface and hands them to arrangeInFittingRow, and paneColumn stacks such
 * a footer under a header and a body.
 */
#include "NimbraApp/Views/Uninstaller/UninstallerParts.h"

#include "NimbraApp/Views/Design/FittingLayout.h"
#include "NimbraApp/Views/Design/DividerLine.h"
#include "NimbraApp/Views/Uninstaller/UninstallerFooterSurface.h"

#include <QVBoxLayout>

namespace UninstallerParts {

using Entry = FittingLayout::Entry;

QSizePolicy wrappingPolicy()
{
    QSizePolicy policy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    return policy;
}

void arrangeInFittingRow(QWidget* host, QWidget* leading, QWidget* trailing, QMargins margins, int rowSpacing, bool trailingLeads)
{
    // Entry numbers are the order of the addWidget calls below: 0 is `leading`, 1 is `trailing`.
    // The flexible gap before item 1 pushes it to the trailing edge, and without that gap it
    // starts at the leading edge.
    FittingLayout::Arrangement narrow{{{Entry::item(0)}, {Entry::flexible(0), Entry::item(1)}}, 0, 8};
    if (trailingLeads)
        narrow.rows[1] = {Entry::item(1)};
    auto* layout = new FittingLayout({{{Entry::item(0), Entry::flexible(8), Entry::item(1)}}, rowSpacing, 0}, narrow, host);
    layout->setContentsMargins(margins);
    layout->addWidget(leading);
    layout->addWidget(trailing);
    host->setSizePolicy(wrappingPolicy());
}

QWidget* footerBar(QWidget* status, QWidget* buttons, QWidget* parent, int rowSpacing, QMargins margins)
{
    auto* footer = new UninstallerFooterSurface(parent);
    // arrangeInFittingRow expects children of its host, so both are moved to the footer first.
    status->setParent(footer);
    buttons->setParent(footer);
    buttons->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    arrangeInFittingRow(footer, status, buttons, margins, rowSpacing);
    return footer;
}

QWidget* paneColumn(QWidget* header, QWidget* body, QWidget* footer, QWidget* parent)
{
    auto* pane = new QWidget(parent);
    auto* column = new QVBoxLayout(pane);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    // The dividers are created without a parent; adding them to the column makes them children of
    // the pane. Only the body stretches.
    for (QWidget* part : {header, static_cast<QWidget*>(new DividerLine(false)), body,
                          static_cast<QWidget*>(new DividerLine(false)), footer})
        column->addWidget(part, part == body ? 1 : 0);
    return pane;
}

} // namespace UninstallerParts
