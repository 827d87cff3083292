/*
 * Gives leftover rows their own accessible interface, which reads its texts and state from the row
 * on each query and keeps no copy. The factory has to be installed before Qt is asked for a row's
 * interface, since Qt keeps the interface it has already made for an object.
 */
#include "NimbraApp/Views/Uninstaller/LeftoverAccessibility.h"

#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"

namespace {

QAccessibleInterface* leftoverRowFactory(const QString& className, QObject* object)
{
    // The class name is what makes the cast below valid. Null for other classes leaves them to
    // Qt's remaining factories.
    if (className == QLatin1String("AppLeftoverRowView") && object != nullptr && object->isWidgetType())
        return new LeftoverAccessibility(static_cast<AppLeftoverRowView*>(object));
    return nullptr;
}

} // namespace

LeftoverAccessibility::LeftoverAccessibility(AppLeftoverRowView* row) : QAccessibleWidget(row, QAccessible::CheckBox) {}

void LeftoverAccessibility::installFactory()
{
    // The static initialiser runs once, so repeated calls do not register the factory again.
    static const bool installed = [] {
        QAccessible::installFactory(&leftoverRowFactory);
        return true;
    }();
    (void)installed;
}

AppLeftoverRowView* LeftoverAccessibility::row() const { return static_cast<AppLeftoverRowView*>(widget()); }

QString LeftoverAccessibility::text(QAccessible::Text kind) const
{
    switch (kind) {
    case QAccessible::Name: return row()->accessibleLabel();
    case QAccessible::Value: return row()->accessibleValue();
    case QAccessible::Description: return row()->accessibleHint();
    default: return QAccessibleWidget::text(kind);
    }
}

QAccessible::State LeftoverAccessibility::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    // These flags replace what the base class set. A locked item is neither checkable nor checked,
    // and it is not reported as disabled either, even when the row is.
    const bool locked = row()->item().isSharedLocked;
    state.checkable = !locked;
    state.checked = !locked && row()->isSelected();
    state.disabled = !locked && row()->isDisabled();
    return state;
}

QStringList LeftoverAccessibility::actionNames() const
{
    return row()->canToggle() ? QStringList{toggleAction()} : QStringList{};
}

void LeftoverAccessibility::doAction(const QString& name)
{
    // Press is accepted as well as the advertised toggle, and both take the row's own activate
    // path.
    if (name == toggleAction() || name == pressAction())
        row()->activate();
}
