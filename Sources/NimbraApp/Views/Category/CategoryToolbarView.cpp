/*
 * Lays out the four toolbar controls and passes state one way and requests the other. setModel
 * stores a model and pushes it into the controls; user actions leave as signals, and the view does
 * not change its stored model in response. The select-all box is therefore put back to the stored
 * state on a click and changes when a new model arrives.
 */
#include "NimbraApp/Views/Category/CategoryToolbarView.h"

#include "NimbraApp/Views/Category/FilterPillGroup.h"
#include "NimbraApp/Views/Category/SortMenuButton.h"
#include "NimbraApp/Views/Design/CategoryCheckBox.h"
#include "NimbraApp/Views/Design/CategorySearchField.h"
#include "NimbraApp/Views/Design/FittingLayout.h"

namespace {

using Entry = FittingLayout::Entry;

// The values 0 to 3 follow the order of the addWidget calls in the constructor. Both arrangements
// name their widgets by these numbers, so reordering one side without the other puts controls in
// the wrong places.
enum Widget { pillsItem, searchItem, sortItem, selectAllItem };

FittingLayout::Arrangement oneRow()
{
    return {{{Entry::item(pillsItem), Entry::item(searchItem), Entry::flexible(8), Entry::item(sortItem),
              Entry::item(selectAllItem)}},
            12,
            0};
}

// Select-all moves up beside the pills and sort moves down beside the search field, so this is not
// simply the single row cut in half.
FittingLayout::Arrangement twoRows()
{
    return {{{Entry::item(pillsItem), Entry::flexible(8), Entry::item(selectAllItem)},
             {Entry::item(searchItem), Entry::flexible(8), Entry::item(sortItem)}},
            12,
            8};
}

Qt::CheckState checkState(CategoryToolbarModel::CheckState state)
{
    switch (state) {
    case CategoryToolbarModel::CheckState::off: return Qt::Unchecked;
    case CategoryToolbarModel::CheckState::mixed: return Qt::PartiallyChecked;
    case CategoryToolbarModel::CheckState::on: return Qt::Checked;
    }
    // Reached only by a value outside the three enumerators.
    return Qt::Unchecked;
}

} // namespace

CategoryToolbarView::CategoryToolbarView(QWidget* parent)
    : QWidget(parent), pills_(new FilterPillGroup(this)), search_(new CategorySearchField(this)), sort_(new SortMenuButton(this)),
      selectAll_(new CategoryCheckBox(QString(), this)), layout_(new FittingLayout(oneRow(), twoRows(), this))
{
    selectAll_->setTristate(true);
    layout_->addWidget(pills_);
    layout_->addWidget(search_);
    layout_->addWidget(sort_);
    layout_->addWidget(selectAll_);
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    // The strip is taller in two rows than in one, so a parent layout has to ask for the height at
    // a given width.
    policy.setHeightForWidth(true);
    setSizePolicy(policy);

    connect(pills_, &FilterPillGroup::filterActivated, this, &CategoryToolbarView::filterActivated);
    connect(search_, &CategorySearchField::textEdited, this, &CategoryToolbarView::searchTextEdited);
    connect(sort_, &SortMenuButton::orderChosen, this, &CategoryToolbarView::sortChosen);
    // clicked comes from user activation or click(), not from setCheckState, so setModel can
    // update the box without sending a request. By the time it arrives Qt has already advanced the
    // box, hence the reset before emitting. With a mixed model, select is true and the box returns
    // to partly checked until the next setModel.
    connect(selectAll_, &QAbstractButton::clicked, this, [this] {
        // The box shows what the screen reports back, not its own toggled state.
        const bool select = CategoryToolbarModel::selectAllActivation(model_.selectAllState);
        selectAll_->setCheckState(checkState(model_.selectAllState));
        Q_EMIT toggleAllRequested(select);
    });
}

void CategoryToolbarView::setModel(const CategoryToolbarModel& model)
{
    model_ = model;
    pills_->setPills(model.pills);
    search_->setTexts(model.searchPlaceholder, model.clearAccessibleName);
    sort_->setModel(model);
    selectAll_->setText(model.selectAllTitle);
    selectAll_->setCheckState(checkState(model.selectAllState));
    selectAll_->setEnabled(model.selectAllEnabled);
    // New titles or counts can change the widths the controls need, so the cached layout is
    // dropped and the parent is told to ask for sizes again.
    layout_->invalidate();
    updateGeometry();
}

bool CategoryToolbarView::isOneRow() const { return layout_->isWide(); }
