#pragma once

#include <QAccessibleActionInterface>
#include <QAccessibleWidget>

class AppLeftoverRowView;

// What assistive technology sees of a leftover row: one check box without children. A locked
// item is only named (name, size, "locked" and why it is kept); any other item is named by name,
// size, safety and folder, carries "Selected" or "Not selected" as value and its note as hint, and
// offers the toggle as its action while the row can be toggled. GUI thread only.
class LeftoverAccessibility : public QAccessibleWidget {
public:
    explicit LeftoverAccessibility(AppLeftoverRowView* row);

    // Makes Qt build this interface for every AppLeftoverRowView.
    static void installFactory();

    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    [[nodiscard]] QAccessible::State state() const override;
    [[nodiscard]] int childCount() const override { return 0; }
    [[nodiscard]] QAccessibleInterface* child(int) const override { return nullptr; }
    [[nodiscard]] int indexOfChild(const QAccessibleInterface*) const override { return -1; }
    [[nodiscard]] QAccessibleInterface* childAt(int, int) const override { return nullptr; }
    [[nodiscard]] QStringList actionNames() const override;
    void doAction(const QString& name) override;

private:
    [[nodiscard]] AppLeftoverRowView* row() const;
};
