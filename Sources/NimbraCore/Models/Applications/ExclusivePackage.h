#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <vector>

// A package that only one application needs: removing the application leaves it unneeded, and its
// package manager may remove it in the same run. A plain value.
struct ExclusivePackage {
    // Another application of the inventory that goes with the package.
    struct Application {
        QString pathKey;     // InstalledAppRecord::pathKey
        QString displayName;
        // The package is the application's own (it is the application's package or installs its
        // launcher); otherwise the application needs it and nothing else left does.
        bool isItsPackage = false;

        friend bool operator==(const Application&, const Application&) = default;
    };

    // As the application's package manager names it: a Debian package as apt does ("libvlc5",
    // "libfoo1:i386"), a Flatpak runtime by its ref ("org.gnome.Platform/x86_64/46"), a snap by its
    // name ("core22").
    QString name;
    std::int64_t bytes = 0; // what it takes on disk (a Debian package: its Installed-Size)
    // Where it lies: the list of a Debian package's files in dpkg's database, the runtime's folder,
    // the snap's mount folder.
    FileURL place;
    // Other applications of the inventory that would go with it: apt takes them too once the
    // application is gone (LibreOffice Math's package, installed for LibreOffice Writer). Empty when
    // only the application needs it. Such a package is not counted in the application's figures.
    std::vector<Application> applications;

    ExclusivePackage() = default;
    ExclusivePackage(QString name, std::int64_t bytes, FileURL place, std::vector<Application> applications = {})
        : name(std::move(name)), bytes(bytes), place(std::move(place)), applications(std::move(applications))
    {
    }

    // Answers of a removal with the application: the packages changed since they were listed (the
    // names follow), so nothing of the application was removed; or the application was not removed,
    // so neither were they.
    static constexpr const char* notOnlyItsOwnMessage = "Nothing was removed: no longer needed only by this app: ";
    static constexpr const char* onlyWithItsApplicationMessage = "Removed only together with its application.";

    friend bool operator==(const ExclusivePackage&, const ExclusivePackage&) = default;
};
