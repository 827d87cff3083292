#pragma once

#include "NimbraCore/CommandLineTools/CLIToolDraft.h"

#include <QStringList>

#include <vector>

// Lists the global packages of pnpm and Bun without running them: each global folder's
// package.json declares the packages, and each package's own manifest below node_modules gives its
// version and commands. Stateless; any thread; reads files only.
namespace CLIToolManifestScanner {

// The packages of one listing. The package scanner builds the same value for Homebrew and npm.
struct Output {
    std::vector<CLIToolDraft> drafts;
    QStringList warnings;
    bool listingSucceeded = true; // false once a listing was found but could not be read

    friend bool operator==(const Output&, const Output&) = default;
};

// One draft per declared dependency, folder by folder and within a folder by name, whether or not
// the package's folder exists: the declaration is what counts as installed. A folder without a
// readable package.json is passed over silently; one that does not parse adds a warning and clears
// listingSucceeded. A name that fails validation is never made into a path: its draft points at
// the global folder, is locked and is not measured.
[[nodiscard]] Output scan(CLIToolManager manager, const FileURL& executable,
                          const std::vector<FileURL>& globalDirectories);

} // namespace CLIToolManifestScanner
