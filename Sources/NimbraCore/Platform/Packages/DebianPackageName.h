#pragma once

#include <string_view>

// What dpkg accepts as a package's name, checked before a name read from a tool's output or a
// manifest goes on a command line. Pure; any thread.
namespace DebianPackageName {

// A Debian package name ("libfoo2", "foo+bar", "foo:amd64"): lower-case letters, digits and
// "+.-", beginning with a letter or digit, at least two characters, an optional architecture.
[[nodiscard]] bool isValid(std::string_view name);

} // namespace DebianPackageName
