#pragma once

#include <functional>
#include <string>
#include <vector>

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
//  - A prefix laid out around the program's "bin": "lib", "share", a bundled runtime ("jbr") ...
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

} // namespace InstallationLayouts
