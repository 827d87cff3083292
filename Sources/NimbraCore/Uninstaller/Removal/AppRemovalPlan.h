#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Platform/Desktop/Launchers/LauncherTargets.h"
#include "NimbraCore/Uninstaller/Removal/PlannedPackage.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class PlatformLocations;
struct InstalledAppRecord;

// What uninstalling an application installed by hand leaves of its own parts, and what the parts
// that go take. A part (its image or folder, a file its linked launcher leads to) that a launcher of
// another application runs stays for that one, and its bytes are not counted. Launchers that run
// one image are one application already (AppRecordBuilder::groupedByOwner): what keeps a part is a
// launcher made after the listing, or one of another application that runs a file inside its folder.
//
// Decided once, when the application is inspected (SystemComponentScanner::inspectBundle): the
// detail and the confirmation show that decision, and the removal (AppUninstallExecutor) carries it
// out, so that the user is told what happens. The removal keeps, besides, a part that a launcher
// made since then runs; it never takes a part the plan keeps.
//
// For an application of a Debian package the plan is what apt's simulation said its removal takes
// (PackageRemovalPlanner): the packages that go with its own, which the removal asks for by name
// and the administrator helper removes only while apt would take no other. Flatpaks and snaps have
// no plan: their package manager takes them whole.
struct AppRemovalPlan {
    std::vector<FileURL> kept;     // the application's own files that stay, in its order
    // The parts that go: its other files and its desktop entry; for a Debian package its own
    // package as the application's figure counts it.
    std::int64_t removedBytes = 0;
    // A Debian package's application: the other packages apt removes with it, in apt's order.
    std::vector<PlannedPackage> packages;
    // Why apt could not tell what goes with it (its simulation failed, or would install another
    // package); empty when it told. The removal then asks for the application's package alone.
    QString packagesProblem;
    // The packages of the base system apt's remove would take along (as apt names them): then the
    // application cannot be uninstalled, as the administrator helper never removes such a package;
    // nothing goes with it (packages stays empty) and packagesProblem says why.
    QStringList baseSystemTaken;
    // A package the run would hand to apt without the launcher of an application named for it
    // (one apt takes along, the package holding the program), and why it may be an application
    // all the same (PackageApplicationCheck): the administrator helper refuses such a run.
    struct UnnamedApplication {
        QString name; // as apt names it
        PackageApplicationCheck::Refusal why = PackageApplicationCheck::Refusal::untold;
        friend bool operator==(const UnnamedApplication&, const UnnamedApplication&) = default;
    };
    // Those apt's remove would take along: then, as with baseSystemTaken, the application cannot
    // be uninstalled, nothing goes with it (packages stays empty) and packagesProblem says why.
    std::vector<UnnamedApplication> applicationsTaken;
    // Packages only the application needs (InstalledAppRecord::exclusivePackages) that may be
    // applications (PackageApplicationCheck::unnamedRefusal): they stay, offered to no one (the
    // leftovers show them locked), and the figures leave them out.
    std::vector<UnnamedApplication> exclusiveStaying;

    // Where packages hold the program the application's launchers start (InstalledAppRecord::
    // programPackages), apt was asked twice: packagesWithProgram is what goes with them (those
    // packages marked PlannedPackage::program), packagesKeepingProgram what goes without them.
    // packages is the one of the two the user chose: with the program unless keepsProgram. Both
    // are empty when no such package goes.
    std::vector<PlannedPackage> packagesWithProgram;
    std::vector<PlannedPackage> packagesKeepingProgram;
    bool keepsProgram = false;
    // A package holding the program that stays all the same, and why: the installed packages
    // that need it (apt would remove them with it, and they are not the application's alone), or
    // apt's problem with removing it.
    struct StayingProgram {
        QString name; // as apt names it
        FileURL program;
        QStringList neededBy; // as apt names them
        QString problem;
        // The package, or one apt would take with it, may be an application of its own.
        std::optional<UnnamedApplication> application{};
        friend bool operator==(const StayingProgram&, const StayingProgram&) = default;
    };
    std::vector<StayingProgram> programStays;
    // Other applications of the list a program of which the application's own package holds, and
    // nothing else left provides: they lose it with the application (the packages that go with it
    // name theirs, PlannedPackage::applications).
    std::vector<ExclusivePackage::Application> ownPackageApplications;

    [[nodiscard]] bool keeps(const FileURL& part) const;
    // Whether the application cannot be uninstalled: apt would take a package of the base system
    // or one that may be another application along.
    [[nodiscard]] bool cannotGo() const { return !baseSystemTaken.isEmpty() || !applicationsTaken.empty(); }
    // Whether the user may choose to keep the program (some package of packagesWithProgram holds
    // it and could stay).
    [[nodiscard]] bool offersProgram() const;
    // The packages of packagesWithProgram that hold the program.
    [[nodiscard]] std::vector<PlannedPackage> programPackages() const;
    // This plan with the program kept or removed, as the user chose; itself when it offers no choice.
    [[nodiscard]] AppRemovalPlan keepingProgram(bool keep) const;
    // Whether a program of the application stays installed: the user keeps it, or a package holding
    // it stays (programStays).
    [[nodiscard]] bool leavesProgram() const { return (keepsProgram && offersProgram()) || !programStays.empty(); }
    // Every other application of the list that goes with the run, once, in the order named: those
    // its own package takes, then those the packages that go name; with the packages (as apt names
    // them, the application's own as dpkg does) that take each.
    struct GoingApplication {
        ExclusivePackage::Application application;
        QStringList packages;
        friend bool operator==(const GoingApplication&, const GoingApplication&) = default;
    };
    [[nodiscard]] std::vector<GoingApplication> goingApplications(const QString& ownPackage) const;
    // A program an application's launcher reaches only through a link no package installs (one of
    // Debian's alternatives, a link the administrator made), and the packages providing it that
    // stay: no plan asks for them, as the system, not the application, chose that program.
    struct LinkedProgram {
        QString program;      // as the launcher reaches it ("/usr/bin/vim")
        QStringList packages; // as dpkg names their lists ("vim-gtk3")
        friend bool operator==(const LinkedProgram&, const LinkedProgram&) = default;
    };
    // The application's such programs that the run leaves installed (some provider's package stays:
    // neither the application's own, nor one of its launchers', nor one the plan takes), in its
    // order; empty for an application that is no Debian package's.
    [[nodiscard]] std::vector<LinkedProgram> linkedProgramsStaying(const InstalledAppRecord& app) const;
    // What the packages that go with it take on disk.
    [[nodiscard]] std::int64_t packageBytes() const;
    // Whether the package (as apt names it) goes with the application.
    [[nodiscard]] bool takes(const QString& package) const;
    // The application's packages that apt's autoremove would take once it is gone
    // (InstalledAppRecord::exclusivePackages) less those apt removes with it anyway: a package that
    // needs the application (its translations, recommended by it and installed for it) is both. Each
    // package then stands in one list only, and the run asks for it once.
    [[nodiscard]] std::vector<ExclusivePackage> onlyItsOwn(const std::vector<ExclusivePackage>& exclusive) const;
    // What removing the application with every package only it uses frees, as apt counts it: its
    // own package, those apt removes with it, and those of onlyItsOwn that no other application of
    // the list goes with (InstalledAppRecord::bytesWithExclusivePackages, told by apt) and that
    // do not stay as applications of their own (exclusiveStaying).
    [[nodiscard]] std::int64_t bytesWithExclusivePackages(const InstalledAppRecord& app) const;

    // What the launchers run, leaving out those named (LauncherTargets::read, or a listing's
    // LauncherTargetTable read once for all its applications).
    using LaunchersRunning = std::function<LauncherTargets(const std::vector<FileURL>& leftOut)>;
    // The application's own files that a launcher of another application runs, or runs a file
    // inside of (LauncherTargets, leaving out the application's own launchers); empty for an
    // application that was not installed by hand. Reads every launcher the menu reads.
    [[nodiscard]] static std::vector<FileURL> partsOtherLaunchersRun(const InstalledAppRecord& app,
                                                                      const PlatformLocations& locations,
                                                                      const FileURL& systemRoot);
    // The same, with what the launchers run asked of `launchers`, only for an application
    // installed by hand.
    [[nodiscard]] static std::vector<FileURL> partsOtherLaunchersRun(const InstalledAppRecord& app,
                                                                      const LaunchersRunning& launchers);

    friend bool operator==(const AppRemovalPlan&, const AppRemovalPlan&) = default;
};
