#pragma once

#include "NimbraCore/Models/Cleanup/ContainerRuntimeKind.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QDateTime>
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

    [[nodiscard]] Case kind() const noexcept { return case_; }
    [[nodiscard]] const FileURL& manifestURL() const noexcept { return manifestURL_; }
    [[nodiscard]] const FileURL& validatedTarget() const noexcept { return validatedTarget_; }
    [[nodiscard]] const QStringList& deviceIdentifiers() const noexcept { return identifiers_; }
    // The runtime identifier of simctlRuntime or the udid of simctlEraseDevice.
    [[nodiscard]] const QString& identifier() const noexcept { return identifier_; }
    [[nodiscard]] int olderThanDays() const noexcept { return olderThanDays_; }
    [[nodiscard]] const QDateTime& cutoff() const noexcept { return cutoff_; }
    [[nodiscard]] const std::optional<ContainerRuntimeKind>& runtime() const noexcept { return runtime_; }

    [[nodiscard]] bool isSimulatorRuntime() const noexcept { return case_ == Case::simctlRuntime; }
    [[nodiscard]] bool isSimctlAction() const noexcept;
    [[nodiscard]] bool isContainerPrune() const noexcept;

    friend bool operator==(const CliCleanupAction&, const CliCleanupAction&) = default;
    friend size_t qHash(const CliCleanupAction& action, size_t seed) noexcept;

private:
    explicit CliCleanupAction(Case c) : case_(c) {}

    Case case_ = Case::none;
    FileURL manifestURL_;
    FileURL validatedTarget_;
    QStringList identifiers_;
    QString identifier_;
    int olderThanDays_ = 0;
    QDateTime cutoff_;
    std::optional<ContainerRuntimeKind> runtime_;
};
