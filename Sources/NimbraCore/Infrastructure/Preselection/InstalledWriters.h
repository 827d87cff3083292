#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <bitset>
#include <cstddef>

// The programs whose caches Korvane knows by the caches' own format (TextWriters, a few layouts of
// KnownStores), and whether this machine has them installed: a file formed as such a program writes
// it is vouched for only while the program is installed, by the package manager's own records
// (dpkg's status, or npm's folder of global packages for a tool npm installs); a program the
// records do not show vouches for nothing, whatever its files look like. Any thread.
namespace InstalledWriters {

enum class Writer : unsigned char {
    go,
    preCommit,
    zsh,
    matplotlib,
    dmenu,
    rofi,
    midnightCommander,
    nodeGyp,
    neovim,
    openbox,
    pip,
    fontconfig,
    ccache,
    composer,
    rubocop,
};
inline constexpr std::size_t writerCount = 15;
using Set = std::bitset<writerCount>;

[[nodiscard]] inline bool has(const Set& set, Writer writer)
{
    return set.test(std::size_t(writer));
}
// Every writer: what a test or a caller that vouches for all of them gives.
[[nodiscard]] Set all();

// The global packages npm keeps below systemRoot that the table asks after, by name.
[[nodiscard]] QSet<QString> npmPackages(const FileURL& systemRoot);
// The writers among the packages dpkg says are installed and those of npm's global folder
// (`npmInstalled`, by name). Pure.
[[nodiscard]] Set among(const QSet<QString>& debianPackages, const QSet<QString>& npmInstalled);
// Every Debian package the table asks after.
[[nodiscard]] QSet<QString> debianPackageNames();

// Who makes the writer's files again, as a note names it ("the compiler Go").
[[nodiscard]] const char* program(Writer writer);
// Every writer's name, for the translation tables.
[[nodiscard]] QStringList programs();

} // namespace InstalledWriters
