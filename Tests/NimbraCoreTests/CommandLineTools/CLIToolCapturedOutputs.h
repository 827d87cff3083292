#pragma once

#include <QByteArray>

// Listings as the package managers print them, trimmed to the members the engine reads plus a few
// it must pass over.
namespace CapturedOutputs {

// brew info --json=v2 --installed on a machine with jq, its library, two python runtimes (the
// newer one linked), zsh, a pinned wget with two installed versions, and a cask that needs openssl.
inline const QByteArray brewInstalled = R"json({
  "formulae": [
    {
      "name": "jq", "full_name": "jq", "tap": "homebrew/core", "aliases": [], "versions": {"stable": "1.7.1"},
      "installed": [
        {"version": "1.7.1", "used_options": [], "built_as_bottle": true, "poured_from_bottle": true,
         "time": 1717000000,
         "runtime_dependencies": [
           {"full_name": "oniguruma", "version": "6.9.9", "revision": 0, "pkg_version": "6.9.9", "declared_directly": true}
         ],
         "installed_as_dependency": false, "installed_on_request": true}
      ],
      "linked_keg": "1.7.1", "pinned": false, "outdated": false, "deprecated": false
    },
    {
      "name": "oniguruma", "full_name": "oniguruma", "tap": "homebrew/core",
      "installed": [
        {"version": "6.9.9", "runtime_dependencies": [], "installed_as_dependency": true, "installed_on_request": false}
      ],
      "linked_keg": "6.9.9", "pinned": false
    },
    {
      "name": "openssl@3", "full_name": "openssl@3", "tap": "homebrew/core",
      "installed": [
        {"version": "3.3.1", "runtime_dependencies": [{"full_name": "ca-certificates", "version": "2024.7.2"}],
         "installed_as_dependency": true, "installed_on_request": false}
      ],
      "linked_keg": "3.3.1", "pinned": false
    },
    {
      "name": "python@3.11", "full_name": "python@3.11", "tap": "homebrew/core",
      "installed": [
        {"version": "3.11.9_1", "runtime_dependencies": [{"full_name": "openssl@3", "version": "3.3.1"}],
         "installed_as_dependency": false, "installed_on_request": true}
      ],
      "linked_keg": null, "pinned": false
    },
    {
      "name": "python@3.12", "full_name": "python@3.12", "tap": "homebrew/core",
      "installed": [
        {"version": "3.12.4_1", "runtime_dependencies": [{"full_name": "openssl@3", "version": "3.3.1"}],
         "installed_as_dependency": false, "installed_on_request": true}
      ],
      "linked_keg": "3.12.4_1", "pinned": false
    },
    {
      "name": "wget", "full_name": "wget", "tap": "homebrew/core",
      "installed": [
        {"version": "1.21.4", "runtime_dependencies": [], "installed_on_request": true},
        {"version": "1.24.5", "runtime_dependencies": [{"full_name": "openssl@3", "version": "3.3.1"}],
         "installed_on_request": true}
      ],
      "linked_keg": "1.24.5", "pinned": true
    },
    {
      "name": "zsh", "full_name": "zsh", "tap": "homebrew/core",
      "installed": [{"version": "5.9", "runtime_dependencies": [], "installed_on_request": true}],
      "linked_keg": "5.9", "pinned": false
    }
  ],
  "casks": [
    {"token": "tunnel-client", "full_token": "tunnel-client", "name": ["Tunnel Client"],
     "depends_on": {"formula": ["openssl@3"], "macos": {">=": ["12"]}}, "installed": "2.1.0"}
  ]
})json";

// npm ls -g --depth=0 --json of a Node installation with npm itself, corepack, a scoped package,
// a package installed from a local folder, and an entry npm could not read.
inline const QByteArray npmGlobals = R"json({
  "name": "lib",
  "dependencies": {
    "typescript": {"version": "5.6.3", "overridden": false},
    "npm": {"version": "10.8.2", "overridden": false},
    "corepack": {"version": "0.29.4", "overridden": false},
    "@angular/cli": {"version": "18.2.12", "overridden": false},
    "my-tool": {"version": "0.1.0", "resolved": "file:../../../../home/u/src/my-tool", "overridden": false},
    "broken-pkg": {"missing": true, "problems": ["missing: broken-pkg@1.0.0, required by lib"]}
  }
})json";

// npm ls -g --depth=0 --json of a prefix with nothing installed.
inline const QByteArray npmNothing = R"json({"name": "lib"})json";

} // namespace CapturedOutputs
