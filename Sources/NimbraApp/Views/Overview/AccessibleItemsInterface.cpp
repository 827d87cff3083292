#include "NimbraApp/Views/Overview/AccessibleItemsInterface.h"

#include <QWidget>

#include <algorithm>
#include <optional>

namespace {

// One drawn element, found again by its key each time it is asked about, so a stale element
// simply reports itself invalid.
class AccessibleItemInterface : public QAccessibleInterface, public QAccessibleActionInterface {
public:
    AccessibleItemInterface(QWidget* widget, QString key) : widget_(widget), key_(std::move(key)) {}

    bool isValid() const override { return item().has_value(); }
    QObject* object() const override { return nullptr; }
    QWindow* window() const override { return widget_ ? widget_->window()->windowHandle() : nullptr; }
    QAccessibleInterface* parent() const override { return QAccessible::queryAccessibleInterface(widget_.data()); }
    QAccessibleInterface* child(int) const override { return nullptr; }
    QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    int childCount() const override { return 0; }
    int indexOfChild(const QAccessibleInterface*) const override { return -1; }

    QString text(QAccessible::Text t) const override
    {
        const std::optional<AccessibleItem> current = item();
        if (!current)
            return {};
        switch (t) {
        case QAccessible::Name: return current->name;
        case QAccessible::Value: return current->value;
        case QAccessible::Description: return current->hint;
        default: return {};
        }
    }
    void setText(QAccessible::Text, const QString&) override {}

    QRect rect() const override
    {
        const std::optional<AccessibleItem> current = item();
        if (!current || !widget_)
            return {};
        const QRect local = current->rect.toAlignedRect();
        return QRect(widget_->mapToGlobal(local.topLeft()), local.size());
    }
    QAccessible::Role role() const override
    {
        const std::optional<AccessibleItem> current = item();
        return current ? current->role : QAccessible::NoRole;
    }
    QAccessible::State state() const override
    {
        QAccessible::State s;
        s.invisible = !widget_ || !widget_->isVisible();
        s.invalid = !isValid();
        return s;
    }
    void* interface_cast(QAccessible::InterfaceType type) override
    {
        return type == QAccessible::ActionInterface ? static_cast<QAccessibleActionInterface*>(this) : nullptr;
    }

    QStringList actionNames() const override
    {
        const std::optional<AccessibleItem> current = item();
        return current && current->pressable ? QStringList{pressAction()} : QStringList{};
    }
    void doAction(const QString& actionName) override
    {
        const std::optional<AccessibleItem> current = item();
        if (current && current->pressable && actionName == pressAction())
            if (auto* source = dynamic_cast<AccessibleItemsSource*>(widget_.data()))
                source->pressAccessibleItem(key_);
    }
    QStringList keyBindingsForAction(const QString&) const override { return {}; }

private:
    std::optional<AccessibleItem> item() const
    {
        const auto* source = dynamic_cast<const AccessibleItemsSource*>(widget_.data());
        if (source == nullptr)
            return std::nullopt;
        for (AccessibleItem& candidate : source->accessibleItems())
            if (candidate.key == key_)
                return std::move(candidate);
        return std::nullopt;
    }

    QPointer<QWidget> widget_;
    QString key_;
};

QAccessibleInterface* itemsFactory(const QString&, QObject* object)
{
    auto* widget = qobject_cast<QWidget*>(object);
    if (widget == nullptr || dynamic_cast<AccessibleItemsSource*>(widget) == nullptr)
        return nullptr;
    return new AccessibleItemsInterface(widget);
}

} // namespace

void AccessibleItemsSource::installAccessibleFactory()
{
    static const bool installed = [] {
        QAccessible::installFactory(itemsFactory);
        return true;
    }();
    (void)installed;
}

AccessibleItemsInterface::AccessibleItemsInterface(QWidget* widget) : QAccessibleWidget(widget, QAccessible::Grouping) {}

AccessibleItemsInterface::~AccessibleItemsInterface()
{
    for (const auto& [key, id] : children_)
        QAccessible::deleteAccessibleInterface(id);
}

const AccessibleItemsSource* AccessibleItemsInterface::source() const
{
    return dynamic_cast<const AccessibleItemsSource*>(widget());
}

int AccessibleItemsInterface::childCount() const
{
    const AccessibleItemsSource* items = source();
    return items != nullptr ? static_cast<int>(items->accessibleItems().size()) : 0;
}

QAccessibleInterface* AccessibleItemsInterface::child(int index) const
{
    const AccessibleItemsSource* items = source();
    if (items == nullptr)
        return nullptr;
    const std::vector<AccessibleItem> current = items->accessibleItems();
    if (index < 0 || index >= static_cast<int>(current.size()))
        return nullptr;
    const QString& key = current[static_cast<std::size_t>(index)].key;
    if (const auto known = children_.find(key); known != children_.end())
        if (QAccessibleInterface* existing = QAccessible::accessibleInterface(known->second))
            return existing;
    auto* created = new AccessibleItemInterface(widget(), key);
    children_[key] = QAccessible::registerAccessibleInterface(created);
    return created;
}

int AccessibleItemsInterface::indexOfChild(const QAccessibleInterface* child) const
{
    for (int i = 0; i < childCount(); ++i)
        if (this->child(i) == child)
            return i;
    return -1;
}

QAccessibleInterface* AccessibleItemsInterface::childAt(int x, int y) const
{
    const AccessibleItemsSource* items = source();
    if (items == nullptr)
        return nullptr;
    const QPoint local = widget()->mapFromGlobal(QPoint(x, y));
    const std::vector<AccessibleItem> current = items->accessibleItems();
    for (std::size_t i = 0; i < current.size(); ++i)
        if (current[i].rect.contains(local))
            return child(static_cast<int>(i));
    return nullptr;
}
