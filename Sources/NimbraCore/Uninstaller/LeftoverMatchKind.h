#pragma once

#include <QString>

#include <optional>

// Why a leftover was attributed to its owner.
enum class LeftoverMatchKind {
    bundleID,          // named by the owner's identifier, or the identifier with a further dotted part
    groupContainer,    // an application-group container the owner declares or is named after
    vendorSubdir,      // a product folder inside a known vendor folder
    containerMetadata, // a sandbox container whose metadata names the owner
    exactAppName,      // named exactly like the application (needs review)
    orphanedBundleID,  // belongs to an application that is no longer installed
    pkgReceipt,        // installed by one of the owner's package receipts
    knownAppRule,      // from the known-application rules
    homebrewCask,      // the owner's Homebrew cask folder
    cliToolName,       // a configuration or cache folder named after a command-line package
};

// The raw value: the case name.
[[nodiscard]] QString rawValue(LeftoverMatchKind kind);
// Exact, case-sensitive match of a raw value; none for any other text.
[[nodiscard]] std::optional<LeftoverMatchKind> leftoverMatchKindFromRawValue(const QString& raw);
