#pragma once

#include "NimbraCore/Models/Files/FileURL.h"

#include <QHash>
#include <QProcessEnvironment>
#include <QSet>
#include <QString>

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <vector>

// Which writers of the catalogue (WriterCatalogue) this machine has installed: a file formed as a
// program writes it is vouched for only while the program is installed, as the package manager's
// own records say (dpkg's status, npm's folder of global packages) or as a command on the search
// path shows; a program they do not show vouches for nothing, whatever its files look like. A
// writer any copy of whose program writes its files (a web engine) needs none. Any thread.
namespace InstalledWriters {

// Writers by their index in the built-in catalogue.
class Set {
public:
    [[nodiscard]] bool has(std::size_t entry) const { return entry < bits_.size() && bits_[entry]; }
    void set(std::size_t entry, bool installed = true);
    [[nodiscard]] bool none() const;
    friend bool operator==(const Set& left, const Set& right);

private:
    std::vector<bool> bits_;
};

// Every writer: what a test or a caller that vouches for all of them gives.
[[nodiscard]] Set all();
// The writers of those ids; an id the catalogue lacks is passed over (a test names what it needs).
[[nodiscard]] Set withIds(std::initializer_list<std::string_view> ids);

// The global packages npm keeps below systemRoot that the catalogue asks after, by name.
[[nodiscard]] QSet<QString> npmPackages(const FileURL& systemRoot);
// The commands the catalogue asks after that lie on the search path: the environment's PATH, the
// home's ~/.local/bin and the system's own folders, below systemRoot.
[[nodiscard]] QSet<QString> commandsOnPath(const QProcessEnvironment& environment, const FileURL& home,
                                           const FileURL& systemRoot);
// The files the catalogue asks after that are regular files, as the catalogue writes them
// ("~/.oh-my-zsh/oh-my-zsh.sh", "$ZSH/oh-my-zsh.sh"): below the home, below the value a variable
// is given (an absolute path, in the environment or, where it gives none, in `variables`: what
// the startup files give, HistorySettings), or the system's below systemRoot.
[[nodiscard]] QSet<QString> filesPresent(const FileURL& home, const FileURL& systemRoot, const QProcessEnvironment& environment,
                                         const QHash<QString, QString>& variables = {});
// The writers among the packages dpkg says are installed, those of npm's global folder, the
// commands found and the files present (`npmInstalled`, `commands`, `files`: as the catalogue
// names them). Pure.
[[nodiscard]] Set among(const QSet<QString>& debianPackages, const QSet<QString>& npmInstalled,
                        const QSet<QString>& commands = {}, const QSet<QString>& files = {});
// Every Debian package the catalogue asks after.
[[nodiscard]] QSet<QString> debianPackageNames();

} // namespace InstalledWriters
