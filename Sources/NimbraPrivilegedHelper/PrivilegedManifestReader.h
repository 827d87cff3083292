#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>

#include <cstdint>
#include <string>
#include <variant>

// The root side's reading of a run's manifest. The user's own processes can change the folder
// while the approval dialog is up, so the manifest is accepted only as written: reached from "/"
// without following a link, in a "nimbra-priv-<UUID>" folder of mode 0700 and a "manifest.tsv" of
// mode 0600 with one link, both belonging to the user, and with exactly the SHA-256 the user side
// passed on the command line (which no other process can change). Callable from any thread.
namespace PrivilegedManifestReader {

// The manifest's bytes, or why it is refused.
[[nodiscard]] std::variant<std::string, QString> read(const FileURL& manifest, std::uint32_t userID,
                                                      const std::string& sha256);

} // namespace PrivilegedManifestReader
