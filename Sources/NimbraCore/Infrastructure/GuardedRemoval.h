#pragma once

#include "NimbraCore/Models/CleanupCandidate.h"
#include "NimbraCore/Models/CleanupItemOutcome.h"
#include "NimbraCore/Models/DeletionOperationContext.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/ScanFunctionTypes.h"

#include <QSet>
#include <QString>

#include <functional>

// Validation and removal in one call: the path is resolved by SafetyPolicyGuard, then removed
// permanently through the validated parent descriptor, or validated a second time and moved to the
// Trash. Blocking; callable from any thread.
//
// When the Trash function is systemTrash() (or any FreedesktopTrash), the move is made with renameat
// from the parent descriptor of the second validation, so a parent swapped for a link after the
// validation is never followed; any other Trash function (test fakes) receives the URL.
namespace GuardedRemoval {

enum class RemovalResult { removed, alreadyGone };

// Throws SafetyViolationError (a refusal, or outsideAllowedRoots when the guard gives no location),
// FdTreeRemover::Failure, or the Trash function's error. afterValidation, when given, runs once
// right after the first validation succeeded, also when the leaf is missing.
RemovalResult perform(const FileURL& target, const DeletionOperationContext& context, const FileURL& homeDirectory,
                      const FileURL& systemRoot, const QSet<QString>& runningExecutablePaths, bool permanently,
                      const TrashFunction& trash, bool repairPermissions,
                      const std::function<void()>& afterValidation = {});

// perform() on the candidate's url, turned into an outcome: succeeded with the candidate's bytes;
// skipped "Already removed.", with the refusal's text, or with the text that names a mounted folder
// left alone (FdTreeRemover::keptMountText: the rest of the item may be gone); failed with the
// error's text. Never throws.
CleanupItemOutcome remove(const CleanupCandidate& candidate, const DeletionOperationContext& context,
                          const FileURL& homeDirectory, const FileURL& systemRoot,
                          const QSet<QString>& runningExecutablePaths, bool permanently, const TrashFunction& trash,
                          bool repairPermissions, const std::function<void()>& afterValidation = {});

// How an error thrown by perform() counts in an outcome: skipped for a refusal and for a mounted
// folder left alone (by the remover or the Trash), failed for anything else.
OutcomeStatus statusOf(const std::exception& error);

// The user's freedesktop Trash, as the running system provides it.
const TrashFunction& systemTrash();

} // namespace GuardedRemoval
