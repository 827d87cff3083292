#pragma once

class QBoxLayout;
class QHBoxLayout;
class QVBoxLayout;
class QWidget;

// Box layouts without margins, the way every screen stacks its parts. GUI thread only.
namespace StackLayout {

QHBoxLayout* row(QWidget* host, int spacing);
QVBoxLayout* column(QWidget* host, int spacing);
// A box layout that is not installed on a widget yet (for nesting).
QHBoxLayout* row(int spacing);
QVBoxLayout* column(int spacing);
// A gap that keeps at least `minimum` points and takes any extra room.
void addFlexibleSpace(QBoxLayout* layout, int minimum);

} // namespace StackLayout
