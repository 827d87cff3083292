#pragma once

#include "NimbraApp/Views/Overview/HoveredCategory.h"

#include <QObject>

#include <optional>

// The hovered category that the storage overview owns and lends to its legend, donut ring and bar
// chart, so all three highlight the same category. changed() fires only when the value differs.
// GUI thread only.
class HoveredCategoryState : public QObject {
    Q_OBJECT
public:
    explicit HoveredCategoryState(QObject* parent = nullptr) : QObject(parent) {}

    [[nodiscard]] std::optional<CleanupCategoryKind> value() const { return value_; }
    void set(std::optional<CleanupCategoryKind> value)
    {
        if (value == value_)
            return;
        value_ = value;
        Q_EMIT changed();
    }
    // A row that the pointer left: cleared only while it still holds that row's kind.
    void leave(CleanupCategoryKind row) { set(HoveredCategory::afterLeaving(value_, row)); }

Q_SIGNALS:
    void changed();

private:
    std::optional<CleanupCategoryKind> value_;
};
