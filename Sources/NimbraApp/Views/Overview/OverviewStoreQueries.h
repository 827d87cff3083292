#pragma once

class CleanerStore;

// Questions the overview asks of the store that combine several of its members.
namespace OverviewStoreQueries {

// Whether a cleanup of every category could start now: no scan or cleanup runs and something is
// selected.
[[nodiscard]] bool canExecuteCleanup(const CleanerStore& store);

} // namespace OverviewStoreQueries
