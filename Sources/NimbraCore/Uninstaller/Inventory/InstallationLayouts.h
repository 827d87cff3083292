#pragma once

#include <functional>
#include <string>
#include <vector>

#include <sys/stat.h>

// The layouts that show one product in a folder, kept as data: what a runtime or a vendor's
// installer writes beside its program, each told by files of its own format, never by a name alone.
// What a layout misses keeps its folder (InstallationEvidence takes nothing it does not name).
//  - A Chromium runtime (Electron, CEF, NW.js): ICU's data file ("icudtl.dat", ICU's header) and a
//    resource pack ("*.pak", version 4 or 5) beside a program of the application: the runtime's
//    own helpers (chrome-sandbox, its crash handler), libraries, snapshots, packs, locales, its
//    licence files and the application's "resources".
//  - A product whose manifest names the program (InstallationEvidence reads the manifests): a
//    Mozilla application's update manifest ("precomplete") with the updater's own files, a JetBrains
//    IDE's "product-info.json" with the folders and notes its archive holds, an Eclipse launcher's
//    "<program>.ini" with the folders of its platform, a GOG game's start script beside its
//    "gameinfo" and the installer's shell library ("support/gog_com.shlib") with the game's
//    folders, documents and uninstaller.
//  - An engine's data named after the program: Unity's "<program>_Data" beside UnityPlayer.so,
//    Godot's "<program>.pck" ("GDPC"), .NET's "<assembly>.runtimeconfig.json" and ".deps.json"
//    (and the assembly an application host of its name runs), a visual novel engine's launch
//    script ("<game>.sh") with its "<game>.py", engine, game and library folders.
//  - A prefix laid out around the program's "bin": "etc", "lib", "share", a bundled runtime ("jbr")
//    ..., whose files InstallationEvidence takes by what arrived with the installation.
//  - A product whose own marker files prove it around a program of the application's
//    (productEntries): Blender's "<version>/scripts/startup", Ghidra's "Ghidra/application.properties"
//    naming it beside "ghidraRun", the Arduino IDE's "revisions.txt", Sublime Text's packages
//    ("Packages/*.sublime-package", zips), kitty's Python extension beside its "bin", Factorio's
//    "config-path.cfg" with its data's "info.json" files.
// Only reads; any thread.
namespace InstallationLayouts {

// A manifest a product writes, as InstallationEvidence reads it.
enum class Manifest { mozillaUpdate, jetbrainsProduct, equinoxLauncher, gogGame };

// The entries a product writes beside its manifest (files and folders, by name).
[[nodiscard]] const std::vector<std::string>& beside(Manifest manifest);

// Whether a product's archive holds the entry `name` in its "bin" (a JetBrains IDE's file watcher,
// restarter, settings, helpers and icons).
[[nodiscard]] bool isProductBinEntry(Manifest manifest, const std::string& name);

// The folder names of a prefix's layout that lie beside its "bin".
[[nodiscard]] bool isPrefixFolderName(const std::string& name);

// What a Chromium runtime in the open folder `folderFd` (its entries `names`, sorted) holds of its
// own, by name; empty where the folder shows no such runtime.
[[nodiscard]] std::vector<std::string> chromiumEntries(int folderFd, const std::vector<std::string>& names);

// What an engine keeps beside its program `program` (a name in the folder) in the open folder:
// Unity's data folder and player library, Godot's pack, .NET's settings of an assembly; empty
// where there is none.
[[nodiscard]] std::vector<std::string> engineEntries(int folderFd, const std::vector<std::string>& names, const std::string& program);

// Which files may speak for an installation (the root side: what root alone can change); none: every one.
using Trusted = std::function<bool(const struct stat&)>;

// What a product whose marker files the open folder `folderFd` holds keeps there of its own, as
// paths from the folder ("4.1", "bin/kitten"); `isOwn` says whether a path from the folder is
// already the application's (the product's program must be), and only marker files `trusted`
// accepts speak. Empty where no marker shows one.
[[nodiscard]] std::vector<std::string> productEntries(int folderFd, const std::vector<std::string>& names,
                                                      const std::function<bool(const std::string&)>& isOwn, const Trusted& trusted);

// Whether the name is one a vendor gives the documents it ships beside its program ("README.md",
// "LICENSE", "copyright.txt", "ChangeLog", "NOTICE", "THIRD-PARTY-NOTICES.txt"), by its first word.
[[nodiscard]] bool isVendorDocumentName(const std::string& name);

// The name in lower case (ASCII letters).
[[nodiscard]] std::string lowered(std::string text);

// The first word of four letters or more of a name, lower-cased: the product it names ("ghidra" of
// "ghidra_11.0_PUBLIC", "mattermost" of "mattermost-desktop", "notepad" of "notepad++.exe").
[[nodiscard]] std::string productWord(const std::string& name);

// Whether a vendor's document, by its first bytes, names one of the products (words as
// productWord gives them) or reads as a licence.
[[nodiscard]] bool speaksForProduct(const std::string& head, const std::vector<std::string>& products);

// Whether the folder's name is one a vendor keeps its licence texts in ("license", "licenses", "legal").
[[nodiscard]] bool isLicenceFolderName(const std::string& name);

} // namespace InstallationLayouts
