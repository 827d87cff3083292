#pragma once

#include "NimbraCore/CommandLineTools/CLIToolLocations.h"
#include "NimbraCore/CommandLineTools/CLIToolRecord.h"
#include "NimbraCore/Models/Applications/AppLeftoverItem.h"

#include <stop_token>
#include <vector>

// The configuration, cache and data folders named after a command-line package, offered for
// removal together with it. Stateless; blocks while it measures; any thread.
namespace CLIToolLeftoverMatcher {

// The short name the folders are named after: the part after the scope of a scoped name.
[[nodiscard]] QString candidateName(const QString& packageName);

// What exists of home/.<short name> (a real folder) and <root>/<short name> (anything but a link)
// for every leftover root, in that order, each passing the leftover safety rule and measured. No
// items for a name shorter than 3 characters, a name that fails validation, or a scoped package
// that installs no command of its short name. Every item is caution and unselected; all of them
// are shared-locked, with a note, when another listed package has the same short name (any letter
// case, any manager or prefix) or when the listing was incomplete. Stopping cuts measurements short.
[[nodiscard]] std::vector<AppLeftoverItem> leftovers(const CLIToolRecord& record,
                                                     const std::vector<CLIToolRecord>& allRecords,
                                                     const CLIToolLocations& locations, bool listingComplete,
                                                     std::stop_token stop = {});

} // namespace CLIToolLeftoverMatcher
