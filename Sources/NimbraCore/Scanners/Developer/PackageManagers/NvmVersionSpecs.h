#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// The rules by which an installed nvm Node.js version may be offered and removed. They read nvm's
// folders afresh at every call and keep nothing; any thread.
//
// Layout below the home folder: ~/.nvm is the nvm root, ~/.nvm/versions/node holds one folder per
// version ("v20.11.1"), ~/.nvm/alias holds alias files ("default", "lts/*", "lts/<name>").
namespace NvmVersionSpecs {
struct Semver {
    std::int64_t major = 0;
    std::int64_t minor = 0;
    std::int64_t patch = 0;

    friend auto operator<=>(const Semver&, const Semver&) = default;
};

[[nodiscard]] FileURL nvmRoot(const FileURL& home);
[[nodiscard]] FileURL versionsFolder(const FileURL& home);

// Names of the real folders (a link is never one) in the versions folder that begin with a
// lower-case "v" and not with ".", in version order; empty when the folder cannot be read.
[[nodiscard]] QStringList visibleVersionNames(const FileURL& versionsFolder);
// "v1.2.3", "V1.2.3" or "1.2.3" (trimmed): exactly three non-empty, non-negative decimal numbers.
[[nodiscard]] std::optional<Semver> parseSemver(const QString& text);
// Version order: parsable versions by number, after every text that is not a version; texts that
// are not versions among themselves case-insensitively, digit runs by their value.
[[nodiscard]] bool compareSemver(const QString& a, const QString& b);
// The text of the "default" alias after following at most maxDepth alias files (LTS lines
// included); none only when the default alias file cannot be read or is empty. Never follows a
// text holding ".." or a "/" other than the "lts/" forms.
[[nodiscard]] std::optional<QString> resolveDefaultAlias(const FileURL& nvmRoot, int maxDepth);
// All installed names when fewer than two are installed; otherwise those holding a running
// executable plus exactly one more: the default alias's version, or the newest when the alias
// matches no installed name.
[[nodiscard]] QSet<QString> protectedVersionNames(const QStringList& installed, const FileURL& nvmRoot,
                                                  const QSet<QString>& runningExecutablePaths);
// Whether the URL names, exactly, an installed version folder directly in the versions folder that
// is not protected. Paths with a "." or ".." component never do.
[[nodiscard]] bool isRemovableNodeVersion(const FileURL& url, const FileURL& homeDirectory,
                                          const QSet<QString>& runningExecutablePaths);
} // namespace NvmVersionSpecs
