#pragma once

// The texts a removal can end an item with, each made by the code that makes it wherever that code
// can be called on its own (the safety policy's refusals, the removers' and the Trash's failures
// for every error their system calls report, the tool runner's errors), and the engines' named
// message constants; texts the engines keep as local literals are listed as they stand. Each comes
// with the values it was made with (names and paths), which stay as they are in every language.

#include "NimbraCore/Infrastructure/Removal/FdTreeRemover.h"
#include "NimbraCore/Platform/Processes/ProcessRunnerError.h"
#include "NimbraCore/Models/Cleanup/SafetyViolationError.h"
#include "NimbraCore/Infrastructure/Removal/FreedesktopTrash.h"
#include "NimbraCore/Platform/Packages/DpkgLock.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCore/Uninstaller/PrivilegedPlan/PrivilegedUninstallManifest.h"
#include "NimbraCore/Uninstaller/Removal/PackageRemovalPlanner.h"
#include "NimbraCore/Uninstaller/Removal/PrivilegedUninstallRunner.h"
#include "NimbraCore/Infrastructure/Ownership/PackageApplicationCheck.h"

#include <QString>
#include <QStringList>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

namespace RemovalTexts {

struct Text {
    QString english;
    QStringList values; // what the text carries of the item, the system or a tool
};

// The errors the removal's system calls (open, stat, unlink, rmdir, rename, chmod, mkdir, write)
// and a tool's start can report.
inline const std::vector<int>& systemErrors()
{
    static const std::vector<int> errors = {
        EACCES, EPERM,  ENOENT, ENOTDIR, EISDIR, ENOTEMPTY, EEXIST,    ELOOP,  ENAMETOOLONG, EIO,
        EBUSY,  EROFS,  ENOSPC, EDQUOT,  ESTALE, ENOTCONN,  EXDEV,     EMFILE, ENFILE,       ENOMEM,
        EINVAL, EAGAIN, EINTR,  ENODEV,  ENXIO,  ETXTBSY,   EFAULT,    EOVERFLOW, EMLINK,    ECANCELED,
        EBADF,  EOPNOTSUPP, EFBIG, EUCLEAN,
    };
    return errors;
}

inline std::vector<Text> all()
{
    const QString name = QStringLiteral("ghi-chú.txt");
    const FileURL path = FileURL::fromPath(QStringLiteral("/home/lan/Tài-liệu/ghi-chú.txt"));
    const FileURL volume = FileURL::fromPath(QStringLiteral("/media/lan/usb"));
    const QString program = QStringLiteral("/usr/bin/code-oss");
    // Besides the item's own values, the names a text gives a product or a rule.
    const QStringList itemValues{name, path.path(), volume.path(), program, QStringLiteral("Docker Desktop"),
                                 QStringLiteral("snap"), QStringLiteral("ssh"), QStringLiteral("apt-get"), QStringLiteral("dpkg"),
                                 QStringLiteral("Korvane")};
    std::vector<Text> texts;
    const auto add = [&](const QString& text) { texts.push_back({text, itemValues}); };

    for (const int error : systemErrors()) {
        add(FdTreeRemover::Failure(name.toStdString(), error).errorDescription());
        add(FreedesktopTrash::Failure(path, error).errorDescription());
        add(ProcessRunnerError::spawnFailed(program, error).errorDescription());
        add(CleanerSupport::cannotRead(path, error));
    }
    add(FdTreeRemover::Failure::keptMount(volume.native()).errorDescription());
    // Entries that stayed below the item, named by their path in it.
    const std::string below = "cache/" + name.toStdString();
    for (const std::int64_t more : {1, 3295})
        texts.push_back({FdTreeRemover::Failure(below, EPERM, more).errorDescription(), itemValues + QStringList{"cache"}});
    add(FdTreeRemover::Failure::unseenMounts(name.toStdString()).errorDescription());
    add(FreedesktopTrash::Failure(path, ENOTSUP, FreedesktopTrash::Failure::Reason::unseenMounts).errorDescription());
    add(FdTreeRemover::Failure::changed(name.toStdString()).errorDescription());
    for (const bool partWay : {true, false})
        add(FdTreeRemover::Failure::stopped(name.toStdString(), partWay).errorDescription());
    add(FreedesktopTrash::Failure(path, EXDEV, FreedesktopTrash::Failure::Reason::noUsableTrash, volume).errorDescription());
    add(FreedesktopTrash::Failure(path, EXDEV, FreedesktopTrash::Failure::Reason::noUsableTrash).errorDescription());
    add(ProcessRunnerError::timedOut(program, 600).errorDescription());
    for (const SafetyViolationError& refusal :
         {SafetyViolationError::symlinkRejected(path), SafetyViolationError::outsideAllowedRoots(path),
          SafetyViolationError::protectedSystemPath(path), SafetyViolationError::blocklistedSegment(path, QStringLiteral("ssh")),
          SafetyViolationError::activeProcessLock(path, program), SafetyViolationError::unresolvedPath(path)}) {
        add(refusal.errorDescription());
        add(QStringLiteral("Skipped %1: %2").arg(path.path(), refusal.errorDescription()));
    }
    // A removal's own refusal, never a scan's warning.
    add(SafetyViolationError::changedSinceScan(path).errorDescription());
    add(QStringLiteral("Cancelled: ") + program + QStringLiteral(" was stopped before it finished."));

    using Executor = AppUninstallExecutor;
    for (const char* message :
         {Executor::notAttemptedMessage, Executor::sharedMessage, Executor::dockerDesktopMessage, Executor::alreadyGoneMessage,
          Executor::alreadyRemovedMessage, Executor::orphanPlaceMessage, Executor::orphanInUseMessage,
          Executor::needsAdministratorMessage, Executor::uninstalledMessage, Executor::partialPurgeMessage,
          PrivilegedUninstallRunner::refusedManifestMessage, PrivilegedUninstallRunner::cancelledMessage,
          PrivilegedUninstallRunner::cannotAskMessage, PrivilegedUninstallRunner::cannotAskForPackageMessage,
          PrivilegedUninstallRunner::incompleteMessage, PrivilegedUninstallRunner::trashNotPossibleMessage})
        add(QString::fromUtf8(message));
    add(QString::fromUtf8(ExclusivePackage::onlyWithItsApplicationMessage));
    // A package removal that met another package manager holding dpkg's lock.
    add(QString::fromUtf8(DpkgLock::cancelledMessage));
    for (const DpkgLock::Holder& holder : {DpkgLock::Holder{}, DpkgLock::Holder{0, "apt-get"}, DpkgLock::Holder{4242, ""},
                                           DpkgLock::Holder{4242, "unattended-upgr"}})
        texts.push_back({QString::fromStdString(DpkgLock::busyMessageFor(holder)),
                         itemValues + QStringList{QStringLiteral("4242"), QStringLiteral("unattended-upgr")}});
    add(QString::fromUtf8(ExclusivePackage::notOnlyItsOwnMessage) + name + QStringLiteral(", ") + program + QLatin1Char('.'));
    add(program + QString::fromUtf8(Executor::protectedSuffix));
    add(program + QString::fromUtf8(Executor::runningSuffix));

    // Local literals of the store, the engines and the administrator helper.
    for (const char* message : {
             "The cleaner stopped with an unknown error.",
             "The removal stopped with an unknown error.",
             "Cancelled before it started; nothing was removed.",
             "Apps are removed from the Uninstaller screen.",
             "Not in a place that administrator removal may change.",
             "A folder on its path is a symbolic link.",
             "A folder on its path can be changed by other users.",
             "Could not be examined when it was chosen.",
             "Not an item that administrator removal may change.",
             "The package does not own this application's launcher.",
             "The package does not hold the program of this application's launcher.",
             "None of the application's launchers starts this program.",
             "The program is another application's: its package installs launchers of its own.",
             "Cannot tell whether the package installs launchers of its own.",
             "Its launcher belongs to another application, not to the one being uninstalled.",
             "Cannot tell which application its launcher belongs to.",
             "It belongs to the base system (essential, required, important or protected), which is never removed.",
             "Cannot tell whether it belongs to the base system: dpkg's status could not be read.",
             "Not this snap's launcher.",
             "Not an application launcher.",
             "The application's launcher is missing.",
             "Kept by the package manager.",
             "apt-get's answer could not be read.",
             "Its package was purged; what is left here was not installed by it.",
             "The user id differs from the user who asked for approval.",
             "There is no user with this id.",
             "The manifest is not valid.",
             "The manifest is not private to the user who asked for approval.",
             "The manifest is too large.",
             "The manifest is not in a run folder of its own.",
             "The manifest changed after it was written.",
         })
        add(QString::fromUtf8(message));
    for (const int error : {EACCES, ENOSPC}) {
        add(QStringLiteral("Cannot create ") + volume.path() + QStringLiteral(": ") + QString::fromUtf8(::strerrordesc_np(error)));
        add(QStringLiteral("Cannot write ") + path.path() + QStringLiteral(": ") + QString::fromUtf8(::strerrordesc_np(error)));
        add(QStringLiteral("Cannot read the manifest: ") + QString::fromUtf8(::strerrordesc_np(error)));
        add(QString::fromUtf8(::strerrordesc_np(error))); // the helper's own word for one item
    }
    const QString toolWords = QStringLiteral("dpkg-query: exit-status 2");
    texts.push_back({QStringLiteral("Cannot tell whether a package owns it: ") + toolWords, {toolWords}});
    add(QStringLiteral("Owned by the package ") + program + QStringLiteral(": only its package manager removes it."));
    add(QStringLiteral("Removing it would also remove: ") + program + QLatin1Char('.'));
    add(QStringLiteral("Removing it would also install: ") + program + QLatin1Char('.'));
    add(QStringLiteral("Removing it would also remove packages of the base system, which are never removed: ") + program + QLatin1Char('.'));
    add(QStringLiteral("Nothing was removed: the package manager would now also remove packages that were not approved: ") + program + QLatin1Char('.'));
    add(QStringLiteral("Nothing was removed: removing the app no longer takes: ") + program + QLatin1Char('.'));
    // The refusal of a part an application installed by hand goes only with, naming it.
    add(QString::fromUtf8(PrivilegedUninstallManifest::partsRefusedPrefix) + volume.path() + QStringLiteral(": Owned by the package ")
        + program + QStringLiteral(": only its package manager removes it."));
    add(QString::fromUtf8(PrivilegedUninstallManifest::partsRefusedPrefix) + volume.path() + QStringLiteral(": ")
        + SafetyViolationError::changedSinceScan(path).errorDescription());
    // The refusal of a whole plan for a package the administrator helper never lets go, naming it.
    const QString package = QStringLiteral("vlc-bin");
    for (const char* reason : {"None of the application's launchers starts this program.",
                               "It belongs to the base system (essential, required, important or protected), which is never removed.",
                               "Its launcher belongs to another application, not to the one being uninstalled.",
                               "It installs the launcher of an application, so it goes only on a line that names that launcher.",
                               "It installs the launcher of an application that the plan does not name as going too.",
                               "Its maintainer scripts may write the launcher of an application that the plan does not name.",
                               "Cannot tell which package it is: dpkg's status could not be read.",
                               "No installed package has this name.",
                               "dpkg has no record of a package of this name.",
                               "The name fits more than one installed package.",
                               "The plan names packages to go with more than one application."})
        texts.push_back({QString::fromUtf8(PrivilegedUninstallManifest::packageRefusedPrefix) + package + QStringLiteral(": ")
                             + QString::fromUtf8(reason),
                         itemValues + QStringList{package}});
    // The package of an application's run that no longer goes as approved, naming it.
    const QString launcherPackage = QStringLiteral("libreoffice-writer");
    for (const char* reason : {"Its launcher belongs to another application, not to the one being uninstalled.",
                               "The package does not own this application's launcher."})
        texts.push_back({launcherPackage + QStringLiteral(": ") + QString::fromUtf8(reason), itemValues + QStringList{launcherPackage}});
    // What is left of an application whose package line the helper refused stays with it, saying why.
    texts.push_back({QString::fromUtf8(PrivilegedUninstallManifest::partsRefusedPrefix) + launcherPackage
                         + QStringLiteral(": The package does not own this application's launcher."),
                     itemValues + QStringList{launcherPackage}});
    add(QString::fromUtf8(PrivilegedUninstallManifest::notAttemptedMessage));
    // A package only the application needs that may be an application of its own stays, saying why.
    for (const auto refusal : {PackageApplicationCheck::Refusal::showsLauncher, PackageApplicationCheck::Refusal::scriptsLauncher,
                               PackageApplicationCheck::Refusal::untold})
        add(PackageApplicationCheck::stayingNote(refusal));
    add(QString::fromUtf8(PackageRemovalPlanner::applicationsTakenMessage) + program + QLatin1Char('.'));
    add(QStringLiteral("Its package went, but another package still installs its launcher: the app stays installed."));
    add(QStringLiteral("The package manager could not be asked what goes with it."));
    add(QStringLiteral("The administrator helper is missing: ") + program);
    add(QStringLiteral("The administrator helper can be changed without administrator rights, so it is not run: ") + program);
    return texts;
}

} // namespace RemovalTexts
