#pragma once

#include <QString>

#include <optional>

// Why a leftover was attributed to its owner. The raw value is the case name.
enum class LeftoverMatchKind {
    bundleID,          // named after the application's identifier, or the identifier extended by a part
    groupContainer,    // a shared group container the application declares (none on this system)
    vendorSubdir,      // a product folder inside a vendor folder of the vendor table
    containerMetadata, // the application's sandbox folder (~/.var/app/<Flatpak id>, ~/snap/<snap>)
    exactAppName,      // named exactly like the application (needs review)
    orphanedBundleID,  // belongs to an application of which no installed copy is found, and nothing records its removal
    pkgReceipt,        // recorded as installed by the application's package
    knownAppRule,      // a place the known-application rules name
    homebrewCask,      // the application's Homebrew cask folder (none on this system)
    cliToolName,       // a folder named after a command-line package
    exclusivePackage,  // a package that only the application needs
    launcherIcon,      // the icon of the application's own launcher, in the user's icon folders
    removedPackage,    // belongs to a package that dpkg's records or the package history show removed
    uninstalledApp,    // named after an application installed by hand that Korvane uninstalled (UninstalledAppLog)
};

[[nodiscard]] QString rawValue(LeftoverMatchKind kind);
// Exact, case-sensitive match of a raw value; no value for any other text.
[[nodiscard]] std::optional<LeftoverMatchKind> leftoverMatchKindFromRawValue(const QString& raw);
