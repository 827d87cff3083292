#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Packages/PackageListReader.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QSet>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

// One package of dpkg's status file, with the fields the uninstaller reads.
struct DpkgPackage {
    QString name;
    QString architecture;
    QString multiArch;
    QString version;
    QString state;    // the last word of Status: "installed", "config-files", "half-installed" ...
    QString priority; // lower-cased
    QString source;   // the source package it was built from, without version; empty when it is its own name or
                      // the record's value is not of Debian's form
    bool essential = false;
    bool isProtected = false; // "Protected: yes" (or the older "Important: yes"): apt never removes it unasked
    std::vector<std::string> conffiles; // absolute paths as recorded, obsolete ones left out
    // Relations as recorded, on one line: "libc6 (>= 2.34), libfoo1 | libbar".
    QString depends;
    QString preDepends;
    QString recommends;
    QString suggests;
    QString provides;
    QString synopsis; // the first line of Description: what the package is, in a few words
    std::int64_t installedKiB = 0; // Installed-Size

    [[nodiscard]] bool isInstalled() const { return state == QLatin1String("installed"); }
    // The package's files are on the system, configured or not: any state but not-installed and
    // config-files.
    [[nodiscard]] bool isUnpacked() const;
    // What the system needs to start, to be administered or to be a Unix system at all: essential,
    // protected, or of priority required or important. The administrator helper never hands apt
    // such a package, so no uninstall plans one (apt itself guards only the essential and
    // protected ones).
    [[nodiscard]] bool isBaseSystem() const;
    // The source package's name: Source's name when it is of Debian's form, else the package's own name.
    [[nodiscard]] QString sourceName() const { return source.isEmpty() ? name : source; }
    // The name dpkg gives the package's files in info/: "<name>:<architecture>" for a package
    // installable for several architectures at once (Multi-Arch: same), "<name>" otherwise.
    [[nodiscard]] QString listName() const;
    // dpkg's form of a package name ("g++", "libc6", "lib.x_y"): ASCII letters, digits, "+", "-", "."
    // and "_", beginning with a letter or digit.
    [[nodiscard]] static bool isPackageName(QStringView name);
    // Debian's form of a source package name ("vim", "gtk+3.0"): lower-case letters, digits, "+",
    // "-" and ".", beginning with a letter or digit, at least two characters.
    [[nodiscard]] static bool isSourceName(QStringView name);
    // dpkg's form of an architecture name ("amd64", "all", "musl-linux-arm64"): lower-case letters,
    // digits and "-", beginning with a letter or digit, at most 32 characters.
    [[nodiscard]] static bool isArchitectureName(QStringView architecture);

    friend bool operator==(const DpkgPackage&, const DpkgPackage&) = default;
};

// dpkg's database below a system root, read as files: the status file and the file lists of
// info/. Nothing is cached; any thread. Paths inside the database are absolute from the root of
// the installed system ("/usr/bin/x"), as raw bytes.
class DpkgDatabase {
public:
    explicit DpkgDatabase(FileURL systemRoot);

    // Every package of the status file, in file order. A stanza without a valid Package or Status
    // field is left out and adds "Skipped a dpkg status record: <reason>". None when the status file
    // cannot be read (the reason in error).
    [[nodiscard]] std::optional<std::vector<DpkgPackage>> readStatus(QStringList& warnings, int* error = nullptr) const;
    [[nodiscard]] static std::vector<DpkgPackage> parseStatus(const QByteArray& text, QStringList& warnings);
    // Which of the named packages are installed (Status ends "installed", for any architecture),
    // told without parsing the other stanzas: for a caller that asks after a few names only. None
    // when the status file cannot be read (the reason in error).
    [[nodiscard]] std::optional<QSet<QString>> installedAmong(const QSet<QString>& names, int* error = nullptr) const;
    [[nodiscard]] static QSet<QString> installedAmong(QByteArrayView statusText, const QSet<QString>& names);

    // The paths the package installed, as its list file records them; none when the list cannot be
    // read (the reason in error).
    [[nodiscard]] std::optional<std::vector<std::string>> fileList(const DpkgPackage& package, int* error = nullptr) const;
    // The paths of a list file's text (its lines that begin with "/").
    [[nodiscard]] static std::vector<std::string> parseFileList(const QByteArray& text);
    [[nodiscard]] FileURL listFile(const QString& listName) const;
    // Which package lists each path that begins with one of the prefixes: the package's listName
    // by path. A list that cannot be read adds "Cannot read <path>: <reason>".
    [[nodiscard]] std::unordered_map<std::string, QString> ownersBelow(const std::vector<std::string>& prefixes,
                                                                       QStringList& warnings) const;
    // Every package that lists each path beginning with the prefix (folders included: several
    // packages list a folder they share), by path, the listNames in the order of info/. A list
    // that cannot be read adds "Cannot read <path>: <reason>".
    [[nodiscard]] std::unordered_map<std::string, QStringList> listersBelow(const std::string& prefix,
                                                                            QStringList& warnings) const;
    // The path of a file of the installed system below this database's system root.
    [[nodiscard]] FileURL installedPath(const std::string& path) const;
    // The space the listed regular files take on disk, a file with several links counted once;
    // folders and links count nothing. Each file is examined relative to its folder, opened once
    // for the files listed one after another in it; a path the next one lies in is a folder and is
    // not examined.
    [[nodiscard]] std::int64_t allocatedBytes(const std::vector<std::string>& paths) const;

    // Calls visit(listName, line) for every line of every readable list file, in the order of info/,
    // the line without its "\n" (and an empty one after the last), valid during the call only; a
    // line longer than any path (256 KiB) comes cut (PackageListReader). A list that cannot be read
    // adds "Cannot read <path>: <reason>", after the lines it gave when it failed partway.
    void forEachListedPath(QStringList& warnings, const std::function<void(const QString&, QByteArrayView)>& visit) const;

    // What a pass over every list is told, list by list: the runs of whole lines of its text as
    // they are read (the last line of a list without a final "\n" ends its last run), then each of
    // those lines as forEachListedPath gives them, then whether the list was read to its end. A run
    // marked last holds the rest of the list and stays valid until end() returns (most lists come
    // in one such run).
    class ListVisitor {
    public:
        virtual ~ListVisitor() = default;
        virtual void run(const QString& listName, QByteArrayView run, bool last) { (void)listName, (void)run, (void)last; }
        virtual void line(const QString& listName, QByteArrayView line) = 0;
        virtual void end(const QString& listName, bool read) { (void)listName, (void)read; }
    };
    void forEachList(QStringList& warnings, ListVisitor& visitor) const;
    // The same over some of the lists, by their file names in info/ ("vim.list").
    void forEachList(const std::vector<std::string>& listFileNames, QStringList& warnings, ListVisitor& visitor) const;
    // The same through `reader` (made with listSizeLimit), whose buffer a thread that reads the
    // lists in pieces keeps from one piece to the next rather than touching a new one for each.
    void forEachList(const std::vector<std::string>& listFileNames, QStringList& warnings, ListVisitor& visitor,
                     PackageListReader& reader) const;
    // The largest list read.
    static constexpr qint64 listSizeLimit = qint64(64) << 20;
    // The file names of every list of info/, in text order; none when info/ cannot be read (with
    // "Cannot read <path>: <reason>").
    [[nodiscard]] std::optional<std::vector<std::string>> listFileNames(QStringList& warnings) const;
    // The same of every file of info/ (lists, maintainer scripts, sums...).
    [[nodiscard]] std::optional<std::vector<std::string>> infoFileNames(QStringList& warnings) const;

private:
    // The stanzas of a piece of the status that no stanza crosses.
    [[nodiscard]] static std::vector<DpkgPackage> parseStatusStanzas(QByteArrayView text, QStringList& warnings);

    FileURL systemRoot_;
    FileURL infoFolder_;
};
