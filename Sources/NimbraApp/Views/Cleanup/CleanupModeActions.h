#pragma once

#include "NimbraApp/Views/CleanupSheetMode.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <vector>

class CleanerStore;

// What the cleanup sheet asks of the store for each mode: the candidates concerned, whether the
// store would start the run now, and the call that starts it. GUI thread only.
// Every mode but the cleanup runs what the store holds selected now (the selected application and
// its leftovers, the batch, the ticked orphaned items, the selected package with its ticked
// leftovers); the mode's records only describe it.
namespace CleanupModeActions {

// The selected candidates a cleanup mode cleans, in the store's order; empty for other modes.
[[nodiscard]] std::vector<CleanupCandidate> items(const CleanerStore& store, const CleanupSheetMode& mode);
[[nodiscard]] bool isReady(const CleanerStore& store, const CleanupSheetMode& mode);
// Asks the store to start the mode's run. The store refuses when it is not ready and then changes
// nothing; when it starts a run it sets isCleaning before returning.
void start(CleanerStore& store, const CleanupSheetMode& mode);
// The selected leftovers of a single uninstall that need administrator approval; 0 in other modes.
[[nodiscard]] int adminLeftoverCount(const CleanerStore& store, const CleanupSheetMode& mode);
// False when nothing of the run can go to the Trash: a single uninstall of a package (which its
// package manager removes) or of an application installed by hand outside the home (which the
// administrator deletes) without user leftovers ticked. True otherwise.
[[nodiscard]] bool mayMoveToTrash(const CleanerStore& store, const CleanupSheetMode& mode);

} // namespace CleanupModeActions
