#pragma once

#include "NimbraCore/Models/Applications/ExclusivePackage.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QUuid>

#include <cstdint>
#include <optional>
#include <vector>

// A Debian package that goes with an application's own package in its package manager's one run,
// as apt's simulation named it before the user approved the uninstall (AppRemovalPlan::packages).
// A plain value.
struct PlannedPackage {
    QUuid id;               // its outcome's candidate id
    QString name;           // as apt names it ("libfoo1", "foo:i386")
    std::int64_t bytes = 0; // its Installed-Size in dpkg's status
    // The application's launcher that this package installs: it is asked for by name so that the
    // launcher goes (an application whose own package holds none of its launchers, such as a
    // metapackage, goes through the packages that do). None for a package apt takes along because
    // it needs what goes.
    std::optional<FileURL> launcher;
    FileURL place; // its list of files in dpkg's database
    // The program of the application's launchers that this package holds (/usr/bin/vlc of vlc-bin,
    // beside the metapackage vlc that installs the launcher): it is asked for by name so that the
    // program goes too (InstalledAppRecord::programPackages). None for every other package.
    std::optional<FileURL> program{};
    // Other applications of the list that go because this package goes: it is their own package
    // or installs their launcher (ExclusivePackage::Application::isItsPackage), or it holds a
    // program of theirs that nothing else left provides (vim-gtk3, GVim's program). Empty for most.
    std::vector<ExclusivePackage::Application> applications{};
    // For a package apt takes along that installs the launcher of another application of the list
    // (neovim-qt's nvim-qt.desktop, taken with Neovim): that launcher, which the administrator
    // helper's line names, as it takes a package of launchers only for an application the plan
    // names as going too (one of `applications`). None for every other package.
    std::optional<FileURL> otherLauncher{};

    friend bool operator==(const PlannedPackage&, const PlannedPackage&) = default;
};
