#pragma once

#include "NimbraCore/CommandLineTools/CLIToolManager.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Whether a listed package may be removed and, when not, the one reason the user sees. Names are
// validated here before any of them becomes part of a path or a command line. Stateless; any thread.
//
// Lock reasons, the first that applies: "Unsupported package name"; "Core runtime" (except a
// Homebrew runtime that a newer linked runtime of its family has replaced); Homebrew only, "Your
// login shell"; "Required by " and the sorted dependents; Homebrew only, "Pinned in Homebrew". The
// package scanner adds the last one, unchangeableFolderReason, which depends on the file system.
namespace CLIToolProtectionRules {

// A package whose manager would have to change a folder this user may not change (one that an
// administrator installed into the system prefix): its removal could only fail.
inline constexpr const char* unchangeableFolderReason = "Installed in a folder your account cannot change";

// One installed Homebrew formula that isCoreRuntime accepts.
struct BrewRuntime {
    QString name;
    QString installedVersion; // a dotted version, optionally "_" and a revision
    bool isLinked = false;
    // "python3" or "node" in the prefix's bin folder resolves into this formula's own keg.
    bool ownsPrimaryBinary = false;

    friend bool operator==(const BrewRuntime&, const BrewRuntime&) = default;
};

inline constexpr int maximumNameLength = 214;

// Not empty, at most 214 characters, not beginning with "-", no "..", and a plain name (an ASCII
// letter or digit, then ASCII letters, digits, ".", "_", "+", "@" or "-") optionally behind a scope
// ("@", an ASCII letter or digit, then letters, digits, ".", "_" or "-", then "/"). Letters of
// either case pass.
[[nodiscard]] bool isValidPackageName(const QString& name);
// Runtimes and package managers: node, git, npm, pnpm, yarn, bun, python and the like, in any
// letter case, and the versioned node@, python@ and openssl@ formulae.
[[nodiscard]] bool isCoreRuntime(const QString& name);
// loginShell: the file name of the user's login shell, when known.
[[nodiscard]] std::optional<QString> lockReason(const QString& name, CLIToolManager manager,
                                                const QStringList& dependents, bool pinned,
                                                const QStringList& binaries,
                                                const std::optional<QString>& loginShell,
                                                const std::vector<BrewRuntime>& brewRuntimes);
// An unlinked versioned python@ or node@ runtime that does not own the primary command, when another
// runtime of its family that is linked or owns that command has a greater installed version.
[[nodiscard]] bool isSupersededRuntime(const BrewRuntime& runtime, const std::vector<BrewRuntime>& among);

} // namespace CLIToolProtectionRules
