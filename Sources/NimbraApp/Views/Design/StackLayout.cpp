/*
 * Builds box layouts with zero margins and a chosen spacing, and adds stretchable gaps to them;
 * the overloads without a host forward to those with one.
 */
#include "NimbraApp/Views/Design/StackLayout.h"

#include <QBoxLayout>
#include <QSpacerItem>

namespace StackLayout {

QHBoxLayout* row(QWidget* host, int spacing)
{
    auto* layout = new QHBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

QVBoxLayout* column(QWidget* host, int spacing)
{
    auto* layout = new QVBoxLayout(host);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(spacing);
    return layout;
}

// Without a host the layout has no owner until the caller adds it to another layout or a widget.
QHBoxLayout* row(int spacing) { return row(nullptr, spacing); }

QVBoxLayout* column(int spacing) { return column(nullptr, spacing); }

void addFlexibleSpace(QBoxLayout* layout, int minimum)
{
    // Only the axis along the layout asks for extra room: in a row, a minimum of 8 gives a spacer
    // 8 wide and 0 high.
    const bool horizontal = layout->direction() == QBoxLayout::LeftToRight || layout->direction() == QBoxLayout::RightToLeft;
    if (horizontal)
        layout->addSpacerItem(new QSpacerItem(minimum, 0, QSizePolicy::MinimumExpanding, QSizePolicy::Minimum));
    else
        layout->addSpacerItem(new QSpacerItem(0, minimum, QSizePolicy::Minimum, QSizePolicy::MinimumExpanding));
}

} // namespace StackLayout
