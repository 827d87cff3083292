#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Files/Identity/FileStamp.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

// dpkg's records below a system root as the administrator helper reads them for one plan: dpkg's
// status with the journal of a run that has not folded it in yet (as dpkg's own tools read it),
// and, once asked for, a package's file list and maintainer scripts and which packages list or
// divert each path. Each is read once, as files (nothing is run), and kept until dpkg's records
// change: refresh() drops them when they did, forget() always. So a plan costs a few reads of
// dpkg's records, not a tool per line. Used by one thread.
class PrivilegedPackageRecords {
public:
    enum class Match { one, none, several };
    struct Found {
        Match match = Match::none;
        const DpkgPackage* record = nullptr; // valid until the records are dropped
    };
    using Owners = std::variant<std::vector<std::string>, QString>;

    explicit PrivilegedPackageRecords(FileURL systemRoot);
    ~PrivilegedPackageRecords();
    PrivilegedPackageRecords(const PrivilegedPackageRecords&) = delete;
    PrivilegedPackageRecords& operator=(const PrivilegedPackageRecords&) = delete;

    // Drops what was read when dpkg's status, its journal or its diversions changed since (a
    // package manager ran); whether it did.
    bool refresh();
    // Drops what was read: the next question reads dpkg's records again.
    void forget();

    // dpkg's status; none when it cannot be read.
    [[nodiscard]] const std::vector<DpkgPackage>* status() const;
    // The system's own architecture as dpkg's record of itself gives it; empty when unknown.
    [[nodiscard]] QString nativeArchitecture() const;

    // The record a package name of a plan stands for, its architecture qualifier read as dpkg and
    // apt read it: "foo" and "foo:<native>" are the package of the system's own architecture or of
    // every architecture ("all"), "foo:all" the latter only, "foo:any" one of any architecture,
    // "foo:<other>" that architecture's. Only a record whose files are on the system
    // (DpkgPackage::isUnpacked) counts, or with configFilesToo also one whose configuration files
    // alone are left. several when more than one fits (a library of two architectures named
    // "libfoo:any"); none also when dpkg's status cannot be read.
    [[nodiscard]] Found find(std::string_view name, bool configFilesToo = false) const;
    // Every record of that name (without architecture), in the status's order.
    [[nodiscard]] std::vector<const DpkgPackage*> named(const QString& name) const;
    // The package's name as dpkg names owners and apt accepts it: with its architecture where the
    // name alone could stand for another record ("libc6:amd64" of a package installable for
    // several architectures at once, "xterm:i386" of another architecture), else the name alone.
    [[nodiscard]] std::string ownerName(const DpkgPackage& record) const;

    // The absolute paths of the package's file list (none listed when it has no list); none when
    // the list cannot be read.
    [[nodiscard]] const std::vector<std::string>* files(const DpkgPackage& record) const;
    // Whether a maintainer script of the package names a folder of launchers or a tool that writes
    // launchers there (PackageApplicationCheck::scriptsNameLauncherFolder); none when one cannot
    // be read.
    [[nodiscard]] std::optional<bool> scriptsNameLauncherFolder(const DpkgPackage& record) const;
    // The packages (ownerName) that list the path as the system names it, and those that divert
    // it, as dpkg's search names them: empty when none does; why they cannot be told when a list or
    // dpkg's diversions cannot be read, or only a local diversion names the path.
    [[nodiscard]] Owners owners(const std::string& systemPath) const;

private:
    struct Snapshot;
    struct OwnerIndex;
    struct Stamp {
        FileStamp status;
        FileStamp journal;
        FileStamp diversions;
        friend bool operator==(const Stamp&, const Stamp&) = default;
    };

    [[nodiscard]] Snapshot& snapshot() const;
    [[nodiscard]] Stamp stampNow() const;
    [[nodiscard]] const OwnerIndex& ownerIndex() const;

    FileURL systemRoot_;
    FileURL database_;
    mutable std::unique_ptr<Snapshot> snapshot_;
};
