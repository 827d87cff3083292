#pragma once

class QEvent;
class QWidget;

// How screens built before they were placed in their window come to read their design environment.
// GUI thread only.
namespace EnvironmentRefresh {

// True for the design environment's change event (language or accessibility settings), and for
// the polish a widget gets before it is first shown: a widget made before it was placed in its
// window sees its environment only then.
[[nodiscard]] bool environmentMayHaveChanged(const QEvent* event);

// Lets `root` and every widget below it read their environment again (sends them the design
// environment's change event).
void refreshFromEnvironment(QWidget* root);

} // namespace EnvironmentRefresh
