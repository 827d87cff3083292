/*
 * Finds out which of the built-in catalogue's writers have their programs on this machine, by
 * testing the disk for the names the catalogue lists. The lookups for npm packages, commands and
 * files each walk the catalogue and return the names they found, spelled as the catalogue spells
 * them. The matching step compares those names, and the Debian packages its caller passes in, with
 * the same entries and turns them into a set of entry indices. That spelling is what joins the two
 * halves: a name altered on the way would match no entry.
 */
#include "NimbraCore/Infrastructure/Preselection/InstalledWriters.h"

#include "NimbraCore/Infrastructure/Preselection/WriterCatalogue.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <unordered_set>
#include <vector>

namespace {

// Uses stat, not lstat, so a link counts as what it leads to and a dangling one as absent. For
// `executable`, one execute bit of owner, group or others is enough; whether this process may run
// the file is not asked.
bool isRegularFile(const std::string& path, bool executable)
{
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (!executable || (st.st_mode & 0111) != 0);
}

} // namespace

void InstalledWriters::Set::set(std::size_t entry, bool installed)
{
    // Grows even when `installed` is false, so the length says nothing about what is installed;
    // has() answers false past the end.
    if (entry >= bits_.size())
        bits_.resize(entry + 1, false);
    bits_[entry] = installed;
}

bool InstalledWriters::Set::none() const
{
    return std::none_of(bits_.begin(), bits_.end(), [](bool bit) { return bit; });
}

// Compares up to the longer length through has(), because sets that mean the same may differ in
// length: {true} equals {true, false}.
bool InstalledWriters::operator==(const Set& left, const Set& right)
{
    for (std::size_t i = 0; i < std::max(left.bits_.size(), right.bits_.size()); ++i) {
        if (left.has(i) != right.has(i))
            return false;
    }
    return true;
}

InstalledWriters::Set InstalledWriters::all()
{
    Set installed;
    for (std::size_t i = 0; i < WriterCatalogue::Catalogue::builtIn().entries().size(); ++i)
        installed.set(i);
    return installed;
}

InstalledWriters::Set InstalledWriters::withIds(std::initializer_list<std::string_view> ids)
{
    Set installed;
    for (const std::string_view id : ids) {
        if (const std::optional<std::size_t> entry = WriterCatalogue::Catalogue::builtIn().indexOf(id))
            installed.set(*entry);
    }
    return installed;
}

QSet<QString> InstalledWriters::npmPackages(const FileURL& systemRoot)
{
    QSet<QString> found;
    for (const WriterCatalogue::Entry& entry : WriterCatalogue::Catalogue::builtIn().entries()) {
        for (const std::string& package : entry.npmPackages) {
            for (const char* folder : {"usr/lib/node_modules", "usr/local/lib/node_modules"}) {
                // The manifest is what counts: a package folder left without its package.json is
                // not found. A package in both folders is inserted once.
                const FileURL manifest = systemRoot.appendingNative(folder).appendingNative(package).appendingNative("package.json");
                if (isRegularFile(manifest.native(), false))
                    found.insert(QString::fromStdString(package));
            }
        }
    }
    return found;
}

namespace {

// The folders a command is looked for in: the user's own ~/.local/bin, then those of the search
// path and the system's usual ones, the system's below systemRoot and the home's as they are; each
// once, and only those that are folders, so that each command asks each place that can hold it once.
std::vector<std::string> searchedCommandFolders(const QProcessEnvironment& environment, const FileURL& home,
                                                const FileURL& systemRoot)
{
    QStringList named = environment.value(QStringLiteral("PATH")).split(u':', Qt::SkipEmptyParts);
    named << QStringLiteral("/usr/local/bin") << QStringLiteral("/usr/bin") << QStringLiteral("/bin");
    std::vector<std::string> folders{home.appendingNative(".local/bin").native()};
    for (const QString& folder : std::as_const(named)) {
        if (!folder.startsWith(u'/'))
            continue; // relative to wherever a shell stands: no place of its own
        const std::string native = folder.toStdString();
        // With home /home/u and systemRoot /mnt, /home/u/bin stays as it is and /usr/bin becomes
        // /mnt/usr/bin. The "/" added to the home keeps /home/u2 from passing as part of it;
        // substr(1) drops the leading slash to make the path relative to the root.
        folders.push_back(native.starts_with(home.native() + "/")
                              ? FileURL::fromNative(native).native()
                              : systemRoot.appendingNative(native.substr(1)).native());
    }
    std::unordered_set<std::string> seen;
    std::vector<std::string> unique;
    for (std::string& folder : folders) {
        struct stat st {};
        // The insert comes first, so a folder named twice is examined once. `seen` keeps its own
        // copy, which leaves the string free to be moved; search order is preserved.
        if (seen.insert(folder).second && ::stat(folder.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
            unique.push_back(std::move(folder));
    }
    return unique;
}

} // namespace

QSet<QString> InstalledWriters::commandsOnPath(const QProcessEnvironment& environment, const FileURL& home,
                                               const FileURL& systemRoot)
{
    const std::vector<std::string> folders = searchedCommandFolders(environment, home, systemRoot);
    QSet<QString> found;
    for (const WriterCatalogue::Entry& entry : WriterCatalogue::Catalogue::builtIn().entries()) {
        for (const std::string& command : entry.commands) {
            if (std::any_of(folders.begin(), folders.end(),
                            [&](const std::string& folder) { return isRegularFile(folder + '/' + command, true); }))
                found.insert(QString::fromStdString(command));
        }
    }
    return found;
}

QSet<QString> InstalledWriters::filesPresent(const FileURL& home, const FileURL& systemRoot,
                                             const QProcessEnvironment& environment, const QHash<QString, QString>& variables)
{
    // A folder named absolutely: the home's as it is, any other below systemRoot, as the system's are.
    const auto folderOf = [&](const std::string& folder) {
        // Needs an absolute path, since substr(1) cuts the first character unseen; the caller
        // checks for the leading slash.
        return folder == home.native() || folder.starts_with(home.native() + "/") ? FileURL::fromNative(folder)
                                                                                    : systemRoot.appendingNative(folder.substr(1));
    };
    QSet<QString> found;
    for (const WriterCatalogue::Entry& entry : WriterCatalogue::Catalogue::builtIn().entries()) {
        for (const std::string& file : entry.files) {
            const std::size_t slash = file.find('/');
            // "$ZSH/oh-my-zsh.sh" has its slash at 4, giving the name "ZSH" (three characters from
            // 1) and "oh-my-zsh.sh" below; "~/" has it at 1. A path that begins with a slash loses
            // just that slash.
            const std::string below = file.substr(slash + 1);
            std::vector<FileURL> folders;
            if (file.starts_with("~/")) {
                folders.push_back(home);
            } else if (file.starts_with('$')) {
                const QString name = QString::fromStdString(file.substr(1, slash - 1));
                // Both values are tried, so a file below either counts. An unset variable gives an
                // empty string, which fails the test for a leading slash.
                for (const QString& value : {environment.value(name), variables.value(name)}) {
                    if (value.startsWith(u'/'))
                        folders.push_back(folderOf(value.toStdString()));
                }
            } else {
                folders.push_back(systemRoot);
            }
            if (std::any_of(folders.begin(), folders.end(),
                            [&](const FileURL& folder) { return isRegularFile(folder.appendingNative(below).native(), false); }))
                found.insert(QString::fromStdString(file));
        }
    }
    return found;
}

// One match of any kind is enough. An entry that lists no names at all comes out as not installed,
// since any_of over an empty list is false.
InstalledWriters::Set InstalledWriters::among(const QSet<QString>& debianPackages, const QSet<QString>& npmInstalled,
                                              const QSet<QString>& commands, const QSet<QString>& files)
{
    const auto anyIn = [](const std::vector<std::string>& names, const QSet<QString>& installed) {
        return std::any_of(names.begin(), names.end(),
                           [&](const std::string& name) { return installed.contains(QString::fromStdString(name)); });
    };
    Set installed;
    const std::vector<WriterCatalogue::Entry>& entries = WriterCatalogue::Catalogue::builtIn().entries();
    for (std::size_t i = 0; i < entries.size(); ++i) {
        const WriterCatalogue::Entry& entry = entries[i];
        // Called for unmatched entries too, so the index `i` stays that of the catalogue and the
        // set ends as long as the catalogue.
        installed.set(i, anyIn(entry.debianPackages, debianPackages) || anyIn(entry.npmPackages, npmInstalled)
                             || anyIn(entry.commands, commands) || anyIn(entry.files, files));
    }
    return installed;
}

QSet<QString> InstalledWriters::debianPackageNames()
{
    QSet<QString> names;
    for (const WriterCatalogue::Entry& entry : WriterCatalogue::Catalogue::builtIn().entries()) {
        for (const std::string& package : entry.debianPackages)
            names.insert(QString::fromStdString(package));
    }
    // A package that several entries list appears once.
    return names;
}
