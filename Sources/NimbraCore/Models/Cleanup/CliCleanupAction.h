#pragma once

#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QDateTime>
#include <QSharedData>
#include <QSharedDataPointer>
#include <QString>
#include <QStringList>

#include <optional>

// The command-line action a finding carries instead of a plain removal. Only the payload fields of
// the case are set; the factories leave the others at their defaults so equality is by case and payload.
class CliCleanupAction {
public:
    enum class Case {
        none,
        cargoClean,
        simctlUnavailable,
        simctlRuntime,
        simctlEraseDevice,
        pnpmStorePrune,
        brewCleanup,
        pruneAgedEntries,
        dockerSafePrune,
        containerRuntimePrune,
    };

    CliCleanupAction() = default;
    static CliCleanupAction none() { return {}; }
    static CliCleanupAction cargoClean(FileURL manifestURL, FileURL validatedTarget);
    static CliCleanupAction simctlUnavailable(QStringList deviceIdentifiers);
    static CliCleanupAction simctlRuntime(QString identifier);
    static CliCleanupAction simctlEraseDevice(QString udid);
    static CliCleanupAction pnpmStorePrune() { return CliCleanupAction(Case::pnpmStorePrune); }
    static CliCleanupAction brewCleanup() { return CliCleanupAction(Case::brewCleanup); }
    static CliCleanupAction pruneAgedEntries(int olderThanDays, QDateTime cutoff);
    static CliCleanupAction dockerSafePrune() { return CliCleanupAction(Case::dockerSafePrune); }
    static CliCleanupAction containerRuntimePrune(ContainerRuntimeKind runtime);

    [[nodiscard]] Case kind() const noexcept { return payload().kind; }
    [[nodiscard]] const FileURL& manifestURL() const noexcept { return payload().manifestURL; }
    [[nodiscard]] const FileURL& validatedTarget() const noexcept { return payload().validatedTarget; }
    [[nodiscard]] const QStringList& deviceIdentifiers() const noexcept { return payload().identifiers; }
    // The runtime identifier of simctlRuntime or the udid of simctlEraseDevice.
    [[nodiscard]] const QString& identifier() const noexcept { return payload().identifier; }
    [[nodiscard]] int olderThanDays() const noexcept { return payload().olderThanDays; }
    [[nodiscard]] const QDateTime& cutoff() const noexcept { return payload().cutoff; }
    [[nodiscard]] const std::optional<ContainerRuntimeKind>& runtime() const noexcept { return payload().runtime; }

    [[nodiscard]] bool isSimulatorRuntime() const noexcept { return kind() == Case::simctlRuntime; }
    [[nodiscard]] bool isSimctlAction() const noexcept;
    [[nodiscard]] bool isContainerPrune() const noexcept;

    friend bool operator==(const CliCleanupAction& a, const CliCleanupAction& b) noexcept
    {
        return a.payload() == b.payload();
    }
    friend size_t qHash(const CliCleanupAction& action, size_t seed) noexcept;

private:
    // The case and its fields, held apart and shared by copies: nearly every finding carries none,
    // and a scan may hold a hundred thousand findings.
    struct Payload : QSharedData {
        Case kind = Case::none;
        FileURL manifestURL;
        FileURL validatedTarget;
        QStringList identifiers;
        QString identifier;
        int olderThanDays = 0;
        QDateTime cutoff;
        std::optional<ContainerRuntimeKind> runtime;

        friend bool operator==(const Payload& a, const Payload& b) noexcept
        {
            return a.kind == b.kind && a.manifestURL == b.manifestURL && a.validatedTarget == b.validatedTarget
                && a.identifiers == b.identifiers && a.identifier == b.identifier
                && a.olderThanDays == b.olderThanDays && a.cutoff == b.cutoff && a.runtime == b.runtime;
        }
    };

    explicit CliCleanupAction(Case c);
    // The case and its fields; those of none where there is no payload.
    [[nodiscard]] const Payload& payload() const noexcept;
    [[nodiscard]] static CliCleanupAction withPayload(Case c, Payload payload);

    QSharedDataPointer<Payload> payload_; // null for none
};
