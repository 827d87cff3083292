#include "NimbraCore/Models/Cleanup/CliCleanupAction.h"

CliCleanupAction CliCleanupAction::cargoClean(FileURL manifestURL, FileURL validatedTarget)
{
    CliCleanupAction action(Case::cargoClean);
    action.manifestURL_ = std::move(manifestURL);
    action.validatedTarget_ = std::move(validatedTarget);
    return action;
}

CliCleanupAction CliCleanupAction::simctlUnavailable(QStringList deviceIdentifiers)
{
    CliCleanupAction action(Case::simctlUnavailable);
    action.identifiers_ = std::move(deviceIdentifiers);
    return action;
}

CliCleanupAction CliCleanupAction::simctlRuntime(QString identifier)
{
    CliCleanupAction action(Case::simctlRuntime);
    action.identifier_ = std::move(identifier);
    return action;
}

CliCleanupAction CliCleanupAction::simctlEraseDevice(QString udid)
{
    CliCleanupAction action(Case::simctlEraseDevice);
    action.identifier_ = std::move(udid);
    return action;
}

CliCleanupAction CliCleanupAction::pruneAgedEntries(int olderThanDays, QDateTime cutoff)
{
    CliCleanupAction action(Case::pruneAgedEntries);
    action.olderThanDays_ = olderThanDays;
    action.cutoff_ = std::move(cutoff);
    return action;
}

CliCleanupAction CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind runtime)
{
    CliCleanupAction action(Case::containerRuntimePrune);
    action.runtime_ = std::move(runtime);
    return action;
}

bool CliCleanupAction::isSimctlAction() const noexcept
{
    return case_ == Case::simctlUnavailable || case_ == Case::simctlRuntime || case_ == Case::simctlEraseDevice;
}

bool CliCleanupAction::isContainerPrune() const noexcept
{
    return case_ == Case::containerRuntimePrune || case_ == Case::dockerSafePrune;
}

size_t qHash(const CliCleanupAction& action, size_t seed) noexcept
{
    seed = qHashMulti(seed, int(action.case_), action.manifestURL_, action.validatedTarget_);
    seed = qHashMulti(seed, action.identifiers_.size(), action.identifiers_, action.identifier_);
    seed = qHashMulti(seed, action.olderThanDays_, action.cutoff_);
    return action.runtime_ ? qHash(*action.runtime_, seed) : seed;
}
