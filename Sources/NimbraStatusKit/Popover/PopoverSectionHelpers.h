#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <optional>

class QLabel;
class QLayout;
class QWidget;

// Small views the popover's sections are built from. Each returns a new parentless widget that
// the caller places. GUI thread only.
namespace PopoverSectionHelpers {

// A filled circle of the given diameter.
[[nodiscard]] QWidget* makeDot(int size, const QColor& colour);
// A title on the left and, when given, a value on the right; no width of its own.
[[nodiscard]] QWidget* makeSectionHeader(const QString& title, const std::optional<QString>& value);
// A one-line label.
[[nodiscard]] QLabel* makeLabel(const QString& text, const QFont& font, const QColor& colour);
// A wrapping note in the small font.
[[nodiscard]] QLabel* makeNote(const QString& text, const QColor& colour);

// Deletes every view and nested layout the layout holds.
void removeArrangedViews(QLayout* layout);

} // namespace PopoverSectionHelpers
