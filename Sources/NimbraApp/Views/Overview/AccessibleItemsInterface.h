#pragma once

#include "NimbraApp/Views/Overview/AccessibleItems.h"

#include <QAccessibleWidget>
#include <QPointer>

#include <map>

// The accessibility container of a widget that is an AccessibleItemsSource: its children are made
// on request, one per current item, and live until the container goes. GUI thread only.
class AccessibleItemsInterface : public QAccessibleWidget {
public:
    explicit AccessibleItemsInterface(QWidget* widget);
    ~AccessibleItemsInterface() override;

    [[nodiscard]] int childCount() const override;
    [[nodiscard]] QAccessibleInterface* child(int index) const override;
    [[nodiscard]] int indexOfChild(const QAccessibleInterface* child) const override;
    [[nodiscard]] QAccessibleInterface* childAt(int x, int y) const override;

private:
    [[nodiscard]] const AccessibleItemsSource* source() const;

    mutable std::map<QString, QAccessible::Id> children_;
};
