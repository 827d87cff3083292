/*
 * Shows a candidate list to assistive technology as a list of checkboxes, each made when first
 * asked for. The factory wraps the view; child() makes a row element, registers it with Qt and
 * keeps the id Qt gives it under the candidate's id, so that later calls return the same element.
 * A row element holds just the view and the candidate's id and asks the model for its row and
 * state at each query. Its actions leave as signals of the view. A model reset, or the end of the
 * list element, deletes the registered rows.
 */
#include "NimbraApp/Views/Category/CandidateListAccessible.h"

#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CandidateListView.h"

#include <QPointer>

namespace {

// One candidate row as an accessibility element.
class CandidateRowAccessible : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    CandidateRowAccessible(CandidateListView* view, const QUuid& id) : view_(view), id_(id) {}

    // The queries below test this first, since look() uses the view and the row unchecked.
    [[nodiscard]] bool isValid() const override { return view_ != nullptr && row() >= 0; }
    // No QObject stands behind a row, so Qt can't find its element by object and child() has to
    // register it by hand.
    [[nodiscard]] QObject* object() const override { return nullptr; }
    [[nodiscard]] QWindow* window() const override
    {
        return view_ != nullptr && view_->window() != nullptr ? view_->window()->windowHandle() : nullptr;
    }
    [[nodiscard]] QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(view_.data()); }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QAccessible::Role role() const override { return QAccessible::CheckBox; }
    void setText(QAccessible::Text, const QString&) override {}

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (!isValid())
            return {};
        const CandidateRowLook look = this->look();
        switch (kind) {
        case QAccessible::Name: return look.accessibleLabel;
        case QAccessible::Value: return look.accessibleValue;
        case QAccessible::Description: return look.accessibleHint;
        default: return {};
        }
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state;
        if (!isValid()) {
            // Nothing else is filled in, because rowState() needs an existing row.
            state.invalid = true;
            return state;
        }
        const auto rowState = view_->candidateModel()->rowState(row());
        state.checkable = true;
        state.checked = rowState.isSelected;
        state.disabled = rowState.isDisabled;
        state.focusable = true;
        state.expandable = true;
        state.expanded = rowState.isExpanded;
        return state;
    }

    [[nodiscard]] QRect rect() const override
    {
        if (!isValid())
            return {};
        const QRect local = view_->visualRect(view_->candidateModel()->index(row()));
        // visualRect() is in viewport coordinates and accessibility expects screen ones. Mapping
        // through the view instead would be off by its frame.
        return QRect(view_->viewport()->mapToGlobal(local.topLeft()), local.size());
    }

    void* interface_cast(QAccessible::InterfaceType type) override
    {
        // The cast to the base matters: with two bases, the action part lies at another address
        // than the object, and the void pointer must hold that address.
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        if (!isValid())
            return {};
        const CandidateRowLook look = this->look();
        QStringList names;
        // A row whose look has no default action offers no toggle, and doAction() ignores one for
        // it.
        if (look.hasDefaultAction)
            names << toggleAction();
        for (const auto& action : look.namedActions)
            names << action.title;
        return names;
    }

    void doAction(const QString& name) override
    {
        if (!isValid())
            return;
        const int at = row();
        const CandidateRowLook look = this->look();
        // A press counts as a toggle, though actionNames() doesn't list it. The signal carries the
        // wanted state: a selected row asks for false.
        if (name == toggleAction() || name == pressAction()) {
            if (look.hasDefaultAction)
                Q_EMIT view_->toggleRequested(at, !view_->candidateModel()->rowState(at).isSelected);
            return;
        }
        // Matched by title, the string actionNames() gave out, because an action is requested by
        // name alone.
        for (const auto& action : look.namedActions) {
            if (action.title != name)
                continue;
            if (action.action == CandidateRowLook::Action::reveal)
                Q_EMIT view_->revealRequested(at);
            else if (action.action == CandidateRowLook::Action::toggleExpand)
                Q_EMIT view_->expandRequested(at);
        }
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    // Looked up anew each time, as a candidate's row can change while its id stays.
    [[nodiscard]] int row() const { return view_ == nullptr ? -1 : view_->candidateModel()->rowOf(id_); }
    [[nodiscard]] CandidateRowLook look() const
    {
        const CandidateListModel* model = view_->candidateModel();
        return CandidateRowLook::make(model->rowModel(row()), model->rowState(row()), false, view_->accessibility(),
                                      model->language());
    }

    // Becomes null when the view is destroyed, which turns a row element that is still held
    // invalid.
    QPointer<CandidateListView> view_;
    QUuid id_;
};

QAccessibleInterface* candidateListFactory(const QString& className, QObject* object)
{
    // The string has to equal the view's meta-object class name, since the cast rests on it. Null
    // leaves the object to other factories.
    if (className == QLatin1String("CandidateListView") && object != nullptr && object->isWidgetType())
        return new CandidateListAccessible(static_cast<CandidateListView*>(object));
    return nullptr;
}

} // namespace

CandidateListAccessible::CandidateListAccessible(CandidateListView* view) : QAccessibleWidget(view, QAccessible::List)
{
    // After a reset the kept elements may stand for candidates that are gone, so they are dropped
    // and made again on demand.
    if (CandidateListModel* model = view->candidateModel())
        QObject::connect(model, &QAbstractItemModel::modelReset, view, [this] { forgetRows(); });
}

// Registered rows belong to Qt's cache, not to this object, and would outlive it otherwise.
CandidateListAccessible::~CandidateListAccessible() { forgetRows(); }

void CandidateListAccessible::installFactory()
{
    // The initializer runs on the first call only, so calling this again installs nothing more.
    static const bool installed = [] {
        QAccessible::installFactory(&candidateListFactory);
        return true;
    }();
    (void)installed;
}

CandidateListView* CandidateListAccessible::view() const { return static_cast<CandidateListView*>(widget()); }

void CandidateListAccessible::forgetRows()
{
    // Deleting by id also ends Qt's registration. The map must be emptied along with it, or
    // child() would look up dead ids.
    for (QAccessible::Id id : std::as_const(rows_))
        QAccessible::deleteAccessibleInterface(id);
    rows_.clear();
}

int CandidateListAccessible::childCount() const
{
    const CandidateListModel* model = view()->candidateModel();
    return model == nullptr ? 0 : model->candidateRowCount();
}

QAccessibleInterface* CandidateListAccessible::child(int index) const
{
    const CandidateListModel* model = view()->candidateModel();
    if (model == nullptr || index < 0 || index >= model->candidateRowCount())
        return nullptr;
    const QUuid id = model->candidateAt(index).id;
    // Keyed by candidate, not by index: a candidate that moves from row 3 to row 0 without a reset
    // keeps its element.
    auto found = rows_.constFind(id);
    if (found != rows_.constEnd())
        return QAccessible::accessibleInterface(*found);
    auto* row = new CandidateRowAccessible(view(), id);
    // Registering hands the element to Qt and gives the id by which forgetRows() later deletes it.
    rows_.insert(id, QAccessible::registerAccessibleInterface(row));
    return row;
}

int CandidateListAccessible::indexOfChild(const QAccessibleInterface* child) const
{
    // Searches only the elements made so far, which covers whatever child() has given out; any
    // other element gives -1. The index comes from the model as it is now.
    for (auto it = rows_.constBegin(); it != rows_.constEnd(); ++it) {
        if (QAccessible::accessibleInterface(it.value()) == child)
            return view()->candidateModel()->rowOf(it.key());
    }
    return -1;
}

QAccessibleInterface* CandidateListAccessible::childAt(int x, int y) const
{
    // The reverse of a row's rect(): from screen to viewport coordinates, which indexAt() expects.
    const QPoint local = view()->viewport()->mapFromGlobal(QPoint(x, y));
    const QModelIndex index = view()->indexAt(local);
    if (!index.isValid())
        return nullptr;
    // A row beyond the candidate rows fails the range check in child() and gives null.
    return child(index.row());
}
