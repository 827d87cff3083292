/*
 * Swaps a widget's layout between a wide and a narrow arrangement as its width changes. A resize
 * runs fit(), which rebuilds only when the answer of fitsWide_ flips. refit() records the
 * children's hints, installs the narrow layout to read its minimum width, then installs the
 * arrangement that fits; a layout request leads there when those hints have changed.
 */
#include "NimbraApp/Views/Overview/FittingArrangement.h"

#include <QLayout>
#include <QResizeEvent>

FittingArrangement::FittingArrangement(Arrange wide, Arrange narrow, std::function<bool(int)> fitsWide, QWidget* parent)
    : QWidget(parent), wideArrangement_(std::move(wide)), narrowArrangement_(std::move(narrow)), fitsWide_(std::move(fitsWide))
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
}

void FittingArrangement::apply(bool wide)
{
    // A widget takes no second layout while it still has one, so the old one goes first; the child
    // widgets belong to this widget and survive.
    delete layout();
    wide_ = wide;
    (wide ? wideArrangement_ : narrowArrangement_)(this);
    if (QLayout* current = layout())
        current->setSizeConstraint(QLayout::SetNoConstraint);
    updateGeometry();
}

void FittingArrangement::refit()
{
    measuredHints_ = childHints();
    // The narrow arrangement bounds how far a parent may shrink this widget.
    apply(false);
    narrowMinimumWidth_ = layout()->minimumSize().width();
    apply(width() > 0 ? fitsWide_(width()) : true);
}

void FittingArrangement::fit()
{
    if (layout() == nullptr) {
        refit();
        return;
    }
    const bool wide = fitsWide_(width());
    if (wide != wide_)
        apply(wide);
}

QSize FittingArrangement::minimumSizeHint() const
{
    QSize size = layout() != nullptr ? layout()->minimumSize() : QSize(0, 0);
    // The width stays the narrow arrangement's even while the wide one is installed; otherwise a
    // parent could not shrink this widget far enough to make it switch.
    size.setWidth(narrowMinimumWidth_);
    return size;
}

bool FittingArrangement::hasHeightForWidth() const { return layout() != nullptr && layout()->hasHeightForWidth(); }

int FittingArrangement::heightForWidth(int width) const
{
    return layout() != nullptr ? layout()->totalHeightForWidth(width) : -1;
}

std::vector<FittingArrangement::ChildHint> FittingArrangement::childHints() const
{
    std::vector<ChildHint> hints;
    for (const QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        hints.push_back({child, child->isHidden(), child->sizeHint(), child->minimumSizeHint()});
    return hints;
}

// A child that changed its ideal size asks for a new layout; the arrangement fitted for the old
// sizes may no longer fit.
bool FittingArrangement::event(QEvent* event)
{
    const bool handled = QWidget::event(event);
    // Switching layouts causes layout requests too; comparing hints keeps a request that changed
    // none of them from starting another refit.
    if (event->type() == QEvent::LayoutRequest && layout() != nullptr && childHints() != measuredHints_)
        refit();
    return handled;
}

void FittingArrangement::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    fit();
}
