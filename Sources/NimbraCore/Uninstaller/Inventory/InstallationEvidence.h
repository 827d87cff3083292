#pragma once

#include "NimbraCore/Uninstaller/Inventory/ExtractionTimes.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

// What an installation's own files say is part of it, read from the program outward: the entries
// of the folders from the program's own folder up to the folder directly in the place it was
// installed in (its "levels") that evidence covers, and the folders it takes whole.
//
// Evidence, each part taken only once something already the application's names it:
//  - the program, and what the application's launchers name (TryExec, what they hand the program);
//  - a start script (a shell script anywhere in the levels or two folders below them) whose lines,
//    read as its shell reads them with "$0" as itself (LauncherProgramResolver: "$(dirname "$0")",
//    "readlink -f", "cd ... && pwd"), start or hand on a file of the application's: it is the
//    application's, and so is every path it names from the installation ("$IDE_HOME/jbr",
//    "${HERE}/game", "../lib", "support/x.shlib");
//  - a launcher in the installation (a vendor's "*.desktop") whose Exec names such a program: it,
//    its TryExec and its Icon (by path, or by name as "<name>.png", ".svg", ".xpm" beside it);
//  - a manifest of the levels that names such a file by a path relative to itself: a JSON file's
//    values and keys (a JetBrains IDE's "product-info.json", a GOG game's "goggame-*.info"), a
//    Mozilla update manifest's listed files and folders ("precomplete"), an Eclipse launcher's
//    "<program>.ini"; with what its product writes beside it (InstallationLayouts::beside);
//  - a JetBrains IDE's "bin" as its archive holds it, by its start scripts' stems ("idea" of
//    "idea.sh") and its helpers' names; an Electron editor's commands in its "bin" as its
//    "resources/app/product.json" names them;
//  - the libraries a program of the application's needs (ElfFile), and the folders its run path
//    names file by file, what arrived with the installation;
//  - a program or a library beside a program or library of the application's that names it among
//    its own strings (ElfFile::namedStrings: Telegram's "Updater", kitty's "kitten", a library it
//    loads by name), once nothing else names it: never a document or a folder, whose name a
//    program's strings may hold for any other reason;
//  - a runtime's or an engine's layout around a program of the application's (InstallationLayouts),
//    in the levels and in any folder holding a file already the application's (a prefix's folders
//    beside its bin file by file, what arrived with the installation); a product whose
//    own marker files prove it (Blender's "<version>/scripts/startup" beside its program ...), its
//    data folders file by file, what arrived with the installation (a portable install's
//    settings, an add-on the user put there, stay);
//  - a list a file of the application's keeps of the installation's folders, one bare name a line
//    (the clusters a start script reads from "etc/<product>.clusters"), each folder file by file,
//    what arrived with the installation;
//  - what arrived with the installation (ExtractionTimes, from the files already its own) and its
//    own files vouch for: a vendor's document in the levels ("README.md", "LICENSE",
//    "copyright.txt" ...) or a file of a licence folder ("license/GPL-3.0.txt") whose text names
//    the product (the program's or the installation folder's first word) or reads as a licence; a
//    file named after the program ("atom.png" beside "atom"); a file whose name a program of the
//    application's holds among its strings ("config-path.cfg"); a vendor's script (its installer,
//    its uninstaller) naming a file of the application's by its bare name, with the files of its
//    folder it names so; and, where the application's
//    installer recorded its uninstaller (`installedWith`, a Windows installer under Wine keeping
//    no list of what it wrote), every file of the levels written in the installer's run.
//    A user's note, even one named so and naming the product, was written or moved in later.
// A folder named so is taken whole; a file named so is itself. A name found in no such file, a
// path leading out of the installation, and a folder on the way down (a level) are never named.
// Absolute paths a file names ("/opt/App/app") are read below `systemRoot` (a test's or a
// measurement's copy of a system) unless they already lie there.
//
// Reads each candidate file once (scripts and launchers 64 KiB at most, manifests 1 MiB), at most
// a few hundred of them, and only files `trusted` accepts (the root side: what root alone can
// change). Only reads; any thread.
class InstallationEvidence {
public:
    using Trusted = std::function<bool(const struct stat&)>;

    struct Input {
        std::string top;                 // link-free: the folder directly in the place
        std::vector<std::string> levels; // link-free: the program's own folder first, `top` last
        std::string program;             // link-free
        std::vector<std::string> named;  // link-free paths the application's launchers name
        std::vector<std::string> runWhole; // link-free folders a launcher hands a runner of folders (a game's)
        Trusted trusted;                 // none: every file may speak
        // Where absolute paths named in the installation's files lie: link-free, empty for "/".
        std::string systemRoot = {};
        // Link-free files the application's installer wrote in the run that wrote its files.
        std::vector<std::string> installedWith = {};
    };

    // What one file of the installation says of it (InstallationEvidence.cpp).
    struct Claim;

    explicit InstallationEvidence(Input input);
    ~InstallationEvidence();
    InstallationEvidence(const InstallationEvidence&) = delete;
    InstallationEvidence& operator=(const InstallationEvidence&) = delete;

    // Whether evidence names the path (link-free, below `top`) itself.
    [[nodiscard]] bool names(const std::string& path) const;
    // Whether the path is, or lies in, a folder the evidence takes whole.
    [[nodiscard]] bool vouches(const std::string& path) const;
    // Whether evidence names something strictly inside the folder.
    [[nodiscard]] bool namesInside(const std::string& folder) const;

private:
    void collect();
    void collectIn(const std::string& folder, int depth, bool level, std::size_t& looked);
    void settle();
    bool acceptClaims();
    bool accept(Claim& claim);
    bool acceptArrivedScripts();
    bool addLayouts();
    bool addLibraries();
    bool addNamedHelpers();
    bool addListedNames();
    bool addProducts();
    bool addArrivedWith();
    bool addVendorDocuments(int folderFd, const std::string& folder, bool licences);
    bool addFilesOfRun(const std::string& folder, const ExtractionTimes& run, int depth, std::size_t& looked);
    [[nodiscard]] const std::optional<ExtractionTimes>& extraction();
    [[nodiscard]] bool arrivedWith(int folderFd, const std::string& name, struct stat& st);
    void addProductCommands(const std::string& level);
    bool addProductBin(const std::string& root);
    bool addName(const std::string& path);
    bool addWhole(const std::string& folder);
    [[nodiscard]] bool isOwn(const std::string& path) const { return names(path) || vouches(path); }
    [[nodiscard]] bool isLevelOrAbove(const std::string& folder) const;

    Input input_;
    std::vector<Claim> claims_;
    std::set<std::string> own_;
    std::set<std::string> whole_;
    std::set<std::string> linked_;   // ELF files whose needs were read
    std::set<std::string> laidOut_;  // folders whose layouts were read
    std::set<std::string> searched_; // ELF files whose strings were read
    std::set<std::string> listed_;   // files read for the names they list
    std::optional<std::optional<ExtractionTimes>> extraction_;
    bool arrivalsRead_ = false;
    // Data folders judged file by file by what arrived with the installation: a product's its
    // marker files prove, those a list names, a prefix's beside its bin.
    std::set<std::string> productFolders_;
    std::set<std::string> runWalked_; // those of them walked
    std::size_t runLooked_ = 0;       // files looked at in them
    std::uint64_t searchedBytes_ = 0;
};
