#pragma once

#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"
#include "NimbraCore/Platform/Packages/DpkgDatabase.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraPrivilegedHelper/PrivilegedHelperCommands.h"
#include "NimbraPrivilegedHelper/PrivilegedLauncherCheck.h"
#include "NimbraPrivilegedHelper/PrivilegedLauncherProgram.h"
#include "NimbraPrivilegedHelper/PrivilegedPackageRecords.h"
#include "NimbraPrivilegedHelper/PrivilegedProgramFolderCheck.h"
#include "NimbraPrivilegedHelper/PrivilegedRemovalHelper.h"
#include "NimbraPrivilegedHelper/PrivilegedTargetRemover.h"

#include <QString>

#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <set>
#include <string>
#include <variant>
#include <vector>

// One manifest carried out as root, for one user, after the manifest itself was accepted: the
// working part of PrivilegedRemovalHelper, which describes the order. Used once, by one thread.
//
// Packages only the application needs go in the one run of its package manager that removes the
// application, and only after the helper found again that each is still only the application's:
// a Debian package must be marked automatically installed in apt's own record and be among what
// apt's autoremove takes once the application goes but not among what it takes already now, and a
// simulation of the run must remove exactly the application and them and install nothing; a snap
// must be a base or content snap no other snap needs.
// When any of that no longer holds, nothing of the application is removed and every line says why.
//
// Debian packages the user approved to go with the application (REMOVE_WITH, REMOVE_PROGRAM) go in
// that same run: those that install the application's launchers, each checked as the application's
// own launcher line is and each a launcher the user side makes part of the application (the
// application's package is the one that installs it, or one built from the same source named
// after the program it runs or its id: LauncherApplicationPackage), those that hold the program its
// launchers start, and those apt removes along with them. A package that installs the launcher of
// an application the menu shows goes only on a line naming such a launcher; where that launcher is
// another application's (apt takes it along), it is never asked for by name, and goes only where
// every application whose launcher it installs is the application or one whose launcher a line of
// the plan names. A package holding the program goes only while the program is one a launcher of
// the application starts, as the helper finds it itself (PrivilegedLauncherProgram) from the
// launcher the line names and those the application's package and its launchers' packages
// install, leaving out a launcher whose program only runs a file of those packages or is handed a
// program no package holds or a file others can change, and never past a link no package records
// (Debian's alternatives, the administrator's links: the system chose that program, not the
// application); while dpkg records the program as the package's; and while the package installs no
// launcher of its own (it would be another application's). A simulation of removing the
// application's package and the packages of its launchers and its program must take every
// approved package and no other, and install nothing; otherwise nothing is removed and every line
// says why. The application's own line may name a launcher that a package of the base system
// installs where that launcher stands for the application (vim-common's vim.desktop of vim): the
// application's package goes, and that package and its launcher stay.
//
// Every package name of the manifest is first matched to dpkg's record, its architecture qualifier
// read as dpkg and apt read it ("app:amd64" of a package for every architecture is that package),
// and then named by the helper as dpkg names it, so that every rule, apt and dpkg see the one
// package. Before anything is done, a manifest is refused whole where a package line
// (REMOVE_PACKAGE, REMOVE_WITH, REMOVE_PROGRAM, REMOVE_DEPENDENCY) names a package that is not
// installed (or a name that fits more than one), or a PURGE line one dpkg has no record of: the
// plan was made for another system than the one it would run on, and a name apt reads otherwise
// than the rules would let a package through unchecked. So is one whose package or PURGE lines
// name a package of the base system, that approves a package that may be an application without
// naming its launcher ("none", or a package only the application needs: it ships a launcher of an
// application at any depth of a folder of launchers, or a maintainer script of it names such a
// folder and may write one; PackageApplicationCheck, the rule the user side asks too), one of another
// application's launcher that apt's remove does not take along or that installs the launcher of an
// application the plan does not name, a program's package that is not as above, or packages to go
// with more than one application's package: a plan the user side writes never names one, and apt
// would take most of them without a word.
//
// The application's package lines go first, and what is left of the application (REMOVE, REMOVE_PART)
// only once they went: a refused or failed package line keeps the application installed, and its
// leftovers with it, each line saying what was refused and why.
//
// dpkg's records are read once (PrivilegedPackageRecords) and again only once a package manager
// may have changed them: after waiting for dpkg's lock and after each run of the helper's own.
class PrivilegedHelperBatch {
public:
    static constexpr const char* alsoRemovesMessage = "Removing it would also remove: ";
    static constexpr const char* alsoInstallsMessage = "Removing it would also install: ";
    // A run with approved packages that apt would now take more than those.
    static constexpr const char* unapprovedMessage = "Nothing was removed: the package manager would now also remove packages that were not approved: ";
    // An approved package that removing the application would no longer take.
    static constexpr const char* notTakenMessage = "Nothing was removed: removing the app no longer takes: ";
    static constexpr const char* notOwnerMessage = "The package does not own this application's launcher.";
    static constexpr const char* notProgramHolderMessage = "The package does not hold the program of this application's launcher.";
    static constexpr const char* notStartedMessage = "None of the application's launchers starts this program.";
    static constexpr const char* anotherApplicationsMessage =
        "The program is another application's: its package installs launchers of its own.";
    static constexpr const char* unknownLaunchersMessage = "Cannot tell whether the package installs launchers of its own.";
    // A package approved for the launcher it installs, where that launcher is another application's
    // that removing the application does not take along.
    static constexpr const char* otherApplicationsLauncherMessage =
        "Its launcher belongs to another application, not to the one being uninstalled.";
    // A package approved without a launcher that installs one.
    static constexpr const char* launcherNotNamedMessage =
        "It installs the launcher of an application, so it goes only on a line that names that launcher.";
    // A package of another application's launcher that also installs one of an application the plan does not name.
    static constexpr const char* unnamedApplicationMessage =
        "It installs the launcher of an application that the plan does not name as going too.";
    static constexpr const char* unknownApplicationMessage = "Cannot tell which application its launcher belongs to.";
    static constexpr const char* baseSystemMessage =
        "It belongs to the base system (essential, required, important or protected), which is never removed.";
    static constexpr const char* unknownBaseSystemMessage = "Cannot tell whether it belongs to the base system: dpkg's status could not be read.";
    static constexpr const char* unreadableStatusMessage = "Cannot tell which package it is: dpkg's status could not be read.";
    static constexpr const char* notInstalledMessage = "No installed package has this name.";
    static constexpr const char* unknownPackageMessage = "dpkg has no record of a package of this name.";
    static constexpr const char* ambiguousMessage = "The name fits more than one installed package.";
    // A package approved without a launcher, or for a program or another application's launcher,
    // whose maintainer scripts may write a launcher of an application of their own.
    static constexpr const char* scriptLauncherMessage =
        "Its maintainer scripts may write the launcher of an application that the plan does not name.";
    static constexpr const char* severalApplicationsMessage = "The plan names packages to go with more than one application.";

    // cancelRequested: whether the user cancelled the run (PrivilegedRemovalHelper); unset, never.
    PrivilegedHelperBatch(const PrivilegedRemovalHelper::Environment& environment, std::uint32_t userID,
                          std::string userName, std::ostream& out, std::function<bool()> cancelRequested = {});

    void run(const PrivilegedUninstallManifest& manifest);

private:
    using Line = PrivilegedUninstallManifest::Line;
    using ToolResult = std::variant<ProcessOutput, QString>;

    struct Deferred {
        int index = 0;
        std::string path;
        std::vector<std::string> owners;
    };
    struct Dependency {
        int index = 0;
        std::string name;
    };
    // A package approved to go with the application (REMOVE_WITH, REMOVE_PROGRAM).
    struct Alongside {
        int index = 0;
        std::string name;
        // The launcher it installs (PrivilegedUninstallManifest::noLauncher when it installs none
        // of them), or the program it holds.
        std::string launcher;
        bool holdsProgram = false;
    };

    // Matches each package name to dpkg's record and names it as dpkg does (see the class
    // comment); why the manifest is refused whole, naming the package, or none.
    [[nodiscard]] std::optional<std::string> namesRefusal(PrivilegedUninstallManifest& manifest);
    void collect(const PrivilegedUninstallManifest& manifest);
    // Why the removals of the application's other files (REMOVE, REMOVE_PART) may not go once its
    // package line was answered: that line was refused or failed, so the application stays. None
    // when its package went or was gone already.
    [[nodiscard]] std::optional<std::string> stayingApplication(const Line& line) const;
    // Why a part of the application (REMOVE_PART) would not go, naming it; none when every part
    // would (or is gone already).
    [[nodiscard]] std::optional<std::string> partsRefusal(const PrivilegedUninstallManifest& manifest) const;
    // Why a package the manifest names for apt's run is never to go (see the class comment),
    // naming it; none when each may.
    [[nodiscard]] std::optional<std::string> packagesRefusal(const PrivilegedUninstallManifest& manifest) const;
    [[nodiscard]] std::optional<std::string> baseSystemRefusal(const PrivilegedUninstallManifest& manifest) const;
    // Why a package approved to go with the application of a REMOVE_PACKAGE line may not go for
    // the launchers it installs (launcherLineRefusal, unnamedLauncherRefusal), naming it; none when
    // each may, and for a package gone already or one that does not install the launcher its line
    // names (its application's lines answer for it).
    [[nodiscard]] std::optional<std::string> launchersRefusal(const PrivilegedUninstallManifest& manifest) const;
    // The package whose application a launcher the lister installs (a system path) is, as the user
    // side makes an application of launchers (LauncherApplicationPackage), read from dpkg's status
    // and the launcher as root keeps it; none when that cannot be told.
    [[nodiscard]] std::optional<DpkgPackage> launcherApplication(const std::string& lister, const std::string& launcher) const;
    // Why a package approved for the launcher its line names may not go with the application (the
    // package the REMOVE_PACKAGE line names): where that launcher is the application's, never;
    // where it is another application's (`another` is then set, and the package goes only as apt
    // takes it along), unless every launcher of an application that the package installs is of
    // the application or of one whose launcher a line of the plan names, which the plan then
    // uninstalls too. Also why when it cannot be told.
    [[nodiscard]] std::optional<std::string> launcherLineRefusal(const std::string& application, const Alongside& package,
                                                                 bool& another) const;
    // The applications whose launchers the lines approving packages of alongside_ name.
    [[nodiscard]] const std::vector<DpkgPackage>& namedApplications() const;
    // Why the packages of other applications' launchers (`others`) may not go with the packages
    // asked for: apt's remove of those would not take each along (otherApplicationsLauncherMessage),
    // or apt could not tell; naming the package.
    [[nodiscard]] std::optional<std::string> notTakenAlongRefusal(const std::vector<std::string>& asked,
                                                                  const std::vector<std::string>& others) const;
    // Why a package approved without a launcher (PrivilegedUninstallManifest::noLauncher), or
    // one only the application needs, may not go: it installs a launcher of an application, its
    // maintainer scripts may write one, or that cannot be told (PackageApplicationCheck).
    [[nodiscard]] std::optional<std::string> unnamedLauncherRefusal(const std::string& package) const;
    // What of the package may be an application (PackageApplicationCheck), its launchers read as
    // root keeps them; nothing read when dpkg knows no single such package.
    [[nodiscard]] PackageApplicationCheck::Evidence evidenceOf(const std::string& package) const;
    // The helper's words for why a package may not go.
    [[nodiscard]] static const char* refusalMessage(PackageApplicationCheck::Refusal refusal);
    // Whether a package is approved for the launcher it installs.
    [[nodiscard]] static bool approvesLauncherPackage(const std::vector<Alongside>& alongside);
    // dpkg's installed record of the package as the helper names it; none when it is not installed.
    [[nodiscard]] const DpkgPackage* installedRecord(const std::string& package) const;
    void removeTarget(const Line& line);
    // Why a target directly in the packages' launcher folder is no application's launcher; none
    // for any other target and for one that is missing (the remover answers it).
    [[nodiscard]] std::optional<std::string> systemLauncherRefusal(const std::string& path) const;
    void removeDebianPackage(const Line& line);
    void removeSnap(const Line& line);
    [[nodiscard]] std::optional<std::string> launcherRefusal(const std::string& package, const std::string& launcher) const;
    // launcherRefusal of the application's own line, which also passes a launcher that a package of
    // the base system installs where that launcher comes out as the application's (launcherApplication):
    // vim-common's vim.desktop names vim, which goes while vim-common and its launcher stay.
    [[nodiscard]] std::optional<std::string> applicationLauncherRefusal(const std::string& package, const std::string& launcher) const;
    // Why the package is not asked for as the holder of the program for the application of the
    // line: the path is not below the system root, no launcher of the application starts it, dpkg
    // does not record it as the package's, or the package installs launchers of its own.
    [[nodiscard]] std::optional<std::string> programRefusal(const Line& line, const std::string& package,
                                                            const std::string& program) const;
    // The programs the application's launchers start: each path of PrivilegedLauncherProgram::
    // Found::chain up to the first one no package records (isRecordedByAPackage), but for a
    // launcher whose program runs a file of the application's own packages (an engine, a runner)
    // or is handed a program no package holds (which is then the application's program), or one
    // handed anything it cannot tell of.
    [[nodiscard]] const std::set<std::string>& startedPrograms(const Line& line) const;
    [[nodiscard]] bool startsAnotherProgram(const PrivilegedLauncherProgram::Found& found,
                                            const std::vector<std::string>& ownPackages) const;
    // Whether dpkg records the path (as the system names it) as a package's: a program's chain is
    // followed past it only then.
    [[nodiscard]] bool isRecordedByAPackage(const std::string& systemPath) const;
    // The launchers dpkg records for the package in the packages' launcher folders, as the system
    // names them; none when dpkg cannot tell.
    [[nodiscard]] std::optional<std::vector<std::string>> launchersListedBy(const std::string& package) const;
    // Why the package does not pass for the one dpkg records the path (as the system names it)
    // under: dpkg cannot tell, or names other owners (notListedMessage).
    [[nodiscard]] std::optional<std::string> listingRefusal(const std::string& package, const std::string& systemPath,
                                                            const char* notListedMessage) const;
    // The package's name as dpkg names owners; none when dpkg knows no single such package.
    [[nodiscard]] std::optional<std::string> ownerNameOf(const std::string& package) const;
    // Whether the package's files are no longer on the system (removed, or unknown to dpkg).
    [[nodiscard]] bool isGone(const std::string& package) const;
    // The application's line and the lines of the packages only it needs, all in one run.
    void removeDebianWithDependencies(const Line& line, const std::vector<Dependency>& dependencies);
    void removeSnapWithDependencies(const Line& line, const std::vector<Dependency>& dependencies);
    void refuseWith(const Line& line, const std::vector<Dependency>& dependencies, const std::string& reason);
    // The application's line with the packages approved to go with it and those only it needs, in
    // one run (see the class comment).
    void removeDebianAlongside(const Line& line, const std::vector<Alongside>& alongside,
                               const std::vector<Dependency>& dependencies);
    // Why the application's launcher line does not name a launcher of the package or of a package
    // approved to go with it that names the same launcher.
    [[nodiscard]] std::optional<std::string> alongsideLauncherRefusal(const Line& line, const std::vector<Alongside>& alongside) const;
    // Why the approved packages can no longer go as approved: a launcher that is not theirs, one
    // apt no longer takes, one more apt would take, one it would install. The packages still to
    // remove (those not in gone) come back in wanted, the application's first.
    [[nodiscard]] std::optional<std::string> alongsideRefusal(const Line& line, const std::vector<Alongside>& alongside,
                                                              const std::vector<Dependency>& dependencies,
                                                              const std::string& native, const std::set<std::string>& gone,
                                                              std::vector<std::string>& wanted) const;
    void refuseAlongside(const Line& line, const std::vector<Alongside>& alongside, const std::vector<Dependency>& dependencies,
                         const std::string& reason);
    // The lines of one manager's packages only the application needs.
    [[nodiscard]] std::vector<Dependency> dependenciesOf(const std::string& manager) const;
    // What a simulated apt run would do; none with the reason set when apt could not tell.
    [[nodiscard]] std::optional<PrivilegedHelperCommands::Simulation> simulate(const ProcessRunOptions& options,
                                                                                std::string& problem) const;
    // Why the packages are no longer only the application's, or why that cannot be told.
    [[nodiscard]] std::optional<std::string> notOnlyItsOwnRefusal(const std::vector<std::string>& packages,
                                                                  const std::vector<Dependency>& dependencies,
                                                                  const std::string& native) const;
    // Why a Debian package only the application needs may not go (unnamedLauncherRefusal), naming
    // it; none when each may, and for one gone already.
    [[nodiscard]] std::optional<std::string> dependenciesRefusal(const std::vector<Dependency>& dependencies) const;
    // Why one run removing exactly these packages cannot be made.
    [[nodiscard]] std::optional<std::string> exactRunRefusal(const std::vector<std::string>& wanted,
                                                             const std::string& native) const;
    void answerUnansweredDependencies();
    void stopUnitOf(const std::string& path);
    void reloadUnits();
    // Configuration items that are no longer the entries the search found are answered as changed
    // before any purge: a purge would take them, so none runs.
    void refuseChangedPurgedFiles();
    void purgePackages();
    [[nodiscard]] bool isBoundPurge(const std::string& package) const;
    // Whether every configuration file dpkg records below the folder, of any package, is the
    // package's, and there is one at least.
    [[nodiscard]] bool isOwnConfigFolder(const std::string& package, const std::string& folder) const;
    // Why a path cannot be a configuration item of a package: one is written plainly, strictly below
    // /etc, and is no folder many packages share, no file or folder of the base system, nothing hidden.
    [[nodiscard]] std::optional<std::string> configItemRefusal(const std::string& path) const;
    void reportDeferred();
    void reportPurgedFiles();
    // Whether something is at a path of /etc below the system root; false for any other path.
    [[nodiscard]] bool isConfigItemPresent(const std::string& path) const;

    // Waits while another package manager holds dpkg's lock, telling the user side who holds it;
    // why no package manager may start now (the user cancelled, or the lock stayed held), or none.
    [[nodiscard]] std::optional<std::string> packageManagerRefusal();
    // Whether the user cancelled the run: no package manager starts any more.
    [[nodiscard]] bool isCancelled() const;
    // The message of an apt run that failed: what apt said, or when it could not get dpkg's lock,
    // who held it.
    [[nodiscard]] static std::optional<std::string> aptFailure(const ToolResult& result);

    void report(const char* status, int index, std::string_view detail);
    [[nodiscard]] ToolResult runTool(const ProcessRunOptions& options) const;
    // runTool of a package manager's run that changes packages: dpkg's records are read again after it.
    [[nodiscard]] ToolResult runPackageManager(const ProcessRunOptions& options);
    // Drops dpkg's records and what the batch told from them (the launchers' applications, the
    // programs the launchers start): another package manager may have changed them.
    void forgetRecords();
    // The message of a tool that could not start or ended with a status other than 0.
    [[nodiscard]] static std::optional<std::string> toolFailure(const ToolResult& result, const char* tool);
    [[nodiscard]] std::variant<std::vector<std::string>, QString> ownersOf(const std::string& systemPath) const;
    [[nodiscard]] bool ownedOnlyBy(const std::vector<std::string>& owners, const std::set<std::string>& packages) const;

    const PrivilegedRemovalHelper::Environment& environment_;
    std::uint32_t userID_;
    std::string userName_;
    std::ostream& out_;
    std::function<bool()> cancelRequested_;
    PrivilegedTargetRemover remover_;
    PrivilegedLauncherCheck launchers_;
    PrivilegedLauncherProgram programs_;
    PrivilegedProgramFolderCheck programFolders_;
    PrivilegedPackageRecords records_;
    // What the batch told from dpkg's records and the launchers, kept until forgetRecords().
    mutable std::optional<std::vector<DpkgPackage>> namedApplications_;
    mutable std::map<std::pair<std::string, std::string>, std::optional<DpkgPackage>> launcherApplications_;
    mutable std::map<int, std::set<std::string>> startedPrograms_; // by the index of the application's line

    std::set<std::string> systemStops_; // unit files to stop before they are removed
    std::set<std::string> userStops_;
    std::vector<std::string> purges_;
    std::set<std::string> purgeNames_; // without architecture
    std::set<std::string> purged_;
    std::optional<std::string> purgeRefusal_; // why no purge started (a cancel, a busy package manager)
    std::set<std::string> removedPackages_; // as the helper names them (namesRefusal)
    std::set<std::string> unresolved_;      // the package names that fit no record dpkg keeps, as written
    std::vector<std::string> namedItems_;    // the paths of the removal and configuration-item lines
    std::vector<Deferred> deferred_;
    std::vector<std::pair<std::string, Dependency>> dependencies_; // by manager ("deb", "snap")
    std::vector<Alongside> alongside_;                             // Debian packages only
    std::set<int> answered_;
    std::map<int, std::pair<std::string, std::string>> answers_; // the status and detail of each answer
    struct PurgedFile {
        int index = 0;
        std::string path;
        bool presentAtStart = false;
        std::optional<ItemIdentity> identity;
    };
    std::vector<PurgedFile> purgedFiles_;
    bool allWentThrough_ = true;
    bool reloadSystem_ = false;
    bool reloadUser_ = false;
};
