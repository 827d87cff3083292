#pragma once

#include <QHashFunctions>
#include <QString>

class AppLanguage;

// The container runtime whose disk image a finding names. The profile is meaningful only for
// colima; the factories leave it empty for the other runtimes so that equality stays by case.
// dockerEngine is the daemon that runs natively on this machine (no virtual disk image): its data
// is reached only through its "default" context.
class ContainerRuntimeKind {
public:
    enum class Case { dockerDesktop, colima, dockerEngine };

    static ContainerRuntimeKind dockerDesktop() { return ContainerRuntimeKind(Case::dockerDesktop, {}); }
    static ContainerRuntimeKind colima(const QString& profile) { return ContainerRuntimeKind(Case::colima, profile); }
    static ContainerRuntimeKind dockerEngine() { return ContainerRuntimeKind(Case::dockerEngine, {}); }

    [[nodiscard]] Case kind() const noexcept { return case_; }
    [[nodiscard]] const QString& profile() const noexcept { return profile_; }

    // The Docker context of the runtime: "desktop-linux", "colima" or "colima-" + profile,
    // "default" for the native engine.
    [[nodiscard]] QString contextName() const;
    [[nodiscard]] QString displayName() const;
    [[nodiscard]] QString displayName(AppLanguage language) const;
    [[nodiscard]] QString runtimeTitle() const;

    friend bool operator==(const ContainerRuntimeKind&, const ContainerRuntimeKind&) = default;

private:
    ContainerRuntimeKind(Case c, QString profile) : case_(c), profile_(std::move(profile)) {}
    // Only the exact text "default" names Colima's default profile.
    [[nodiscard]] bool isDefaultColima() const { return profile_ == QLatin1String("default"); }

    Case case_;
    QString profile_;
};

inline size_t qHash(const ContainerRuntimeKind& kind, size_t seed = 0) noexcept
{
    return qHashMulti(seed, int(kind.kind()), kind.profile());
}
