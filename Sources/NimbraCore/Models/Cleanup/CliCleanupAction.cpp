#include "NimbraCore/Models/Cleanup/CliCleanupAction.h"

#include <utility>

CliCleanupAction::CliCleanupAction(Case c)
{
    if (c != Case::none) {
        payload_ = new Payload;
        payload_->kind = c;
    }
}

CliCleanupAction CliCleanupAction::withPayload(Case c, Payload payload)
{
    payload.kind = c;
    CliCleanupAction action;
    action.payload_ = new Payload(std::move(payload));
    return action;
}

const CliCleanupAction::Payload& CliCleanupAction::payload() const noexcept
{
    static const Payload empty;
    return payload_ ? *payload_ : empty;
}

CliCleanupAction CliCleanupAction::cargoClean(FileURL manifestURL, FileURL validatedTarget)
{
    Payload payload;
    payload.manifestURL = std::move(manifestURL);
    payload.validatedTarget = std::move(validatedTarget);
    return withPayload(Case::cargoClean, std::move(payload));
}

CliCleanupAction CliCleanupAction::simctlUnavailable(QStringList deviceIdentifiers)
{
    Payload payload;
    payload.identifiers = std::move(deviceIdentifiers);
    return withPayload(Case::simctlUnavailable, std::move(payload));
}

CliCleanupAction CliCleanupAction::simctlRuntime(QString identifier)
{
    Payload payload;
    payload.identifier = std::move(identifier);
    return withPayload(Case::simctlRuntime, std::move(payload));
}

CliCleanupAction CliCleanupAction::simctlEraseDevice(QString udid)
{
    Payload payload;
    payload.identifier = std::move(udid);
    return withPayload(Case::simctlEraseDevice, std::move(payload));
}

CliCleanupAction CliCleanupAction::pruneAgedEntries(int olderThanDays, QDateTime cutoff)
{
    Payload payload;
    payload.olderThanDays = olderThanDays;
    payload.cutoff = std::move(cutoff);
    return withPayload(Case::pruneAgedEntries, std::move(payload));
}

CliCleanupAction CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind runtime)
{
    Payload payload;
    payload.runtime = runtime;
    return withPayload(Case::containerRuntimePrune, std::move(payload));
}

bool CliCleanupAction::isSimctlAction() const noexcept
{
    const Case c = kind();
    return c == Case::simctlUnavailable || c == Case::simctlRuntime || c == Case::simctlEraseDevice;
}

bool CliCleanupAction::isContainerPrune() const noexcept
{
    const Case c = kind();
    return c == Case::containerRuntimePrune || c == Case::dockerSafePrune;
}

size_t qHash(const CliCleanupAction& action, size_t seed) noexcept
{
    const CliCleanupAction::Payload& payload = action.payload();
    seed = qHashMulti(seed, int(payload.kind), payload.manifestURL, payload.validatedTarget);
    seed = qHashMulti(seed, payload.identifiers.size(), payload.identifiers, payload.identifier);
    seed = qHashMulti(seed, payload.olderThanDays, payload.cutoff);
    return payload.runtime ? qHash(*payload.runtime, seed) : seed;
}
