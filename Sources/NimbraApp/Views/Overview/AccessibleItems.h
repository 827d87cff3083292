#pragma once

#include <QAccessible>
#include <QRectF>
#include <QString>

#include <vector>

// One element that a custom-drawn widget shows to assistive technologies in place of its drawing.
struct AccessibleItem {
    QString key; // stable while the element exists (a category's raw value, a cell's id)
    QAccessible::Role role = QAccessible::StaticText;
    QString name;
    QString value;
    QString hint;
    QRectF rect; // in the widget's coordinates
    bool pressable = false;
};

// Implemented by widgets that draw their content themselves. A widget that derives from it is
// represented by a container (named by the widget's accessible name) holding one child per item;
// pressing a pressable child calls pressAccessibleItem. GUI thread only.
class AccessibleItemsSource {
public:
    virtual ~AccessibleItemsSource() = default;
    [[nodiscard]] virtual std::vector<AccessibleItem> accessibleItems() const = 0;
    virtual void pressAccessibleItem(const QString& key) = 0;

    // Registers the interface factory once per process; widgets call it when they are created.
    static void installAccessibleFactory();
};
