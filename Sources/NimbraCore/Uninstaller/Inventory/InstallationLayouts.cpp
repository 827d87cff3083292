/*
 * Recognises runtimes, engines and products in an open folder and answers with the names of the
 * entries that belong to them. The caller passes the folder's descriptor and its sorted entry
 * names; a check looks for its markers first, often the leading bytes of a file, and gives an
 * empty list when they are missing. The product checks share one signature, so productEntries runs
 * them from a table and then drops what the folder does not hold. The remaining functions are
 * fixed name lists and text tests for documents. Constant lists are the only state kept between
 * calls.
 */
#include "NimbraCore/Uninstaller/Inventory/InstallationLayouts.h"

#include "NimbraCore/Platform/Files/Folders/FolderNames.h"
#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ElfFile.h"
#include "NimbraCore/Platform/Files/Reading/PositionedRead.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// The binary search needs `names` in ascending order, as FolderNames::listSorted leaves them; with
// an unsorted list, entries that exist could be reported as absent.
bool isListed(const std::vector<std::string>& names, const std::string& name)
{
    return std::binary_search(names.begin(), names.end(), name);
}

// The first bytes of a regular file of the folder; empty when it cannot be read.
std::string headOfEntry(int folderFd, const std::string& name, std::size_t size)
{
    const OwnedDescriptor fd = RegularFile::openAt(folderFd, name.c_str());
    std::string head(size, '\0');
    if (!fd)
        return {};
    // A file shorter than `size` gives a shorter string, not one padded with zeros, so callers
    // that index into the head test its length first.
    head.resize(PositionedRead::upTo(fd.get(), head.data(), size, 0));
    return head;
}

// ICU's data file: a header size, then its two magic bytes.
bool isIcuData(int folderFd, const std::string& name)
{
    // Bytes 0 and 1 hold the header size and are not compared. The casts matter where char is
    // signed: 0xda would otherwise be read as a negative number and never match.
    const std::string head = headOfEntry(folderFd, name, 4);
    return head.size() == 4 && static_cast<unsigned char>(head[2]) == 0xda && static_cast<unsigned char>(head[3]) == 0x27;
}

// A Chromium resource pack: its version, 4 or 5, as a little-endian number.
bool isResourcePack(int folderFd, const std::string& name)
{
    // The four bytes 04 00 00 00 or 05 00 00 00 pass. The length test comes first, so an empty or
    // truncated file is refused before its bytes are indexed.
    const std::string head = headOfEntry(folderFd, name, 4);
    return head.size() == 4 && (head[0] == 4 || head[0] == 5) && head[1] == 0 && head[2] == 0 && head[3] == 0;
}

// The status is that of the entry itself, so a symbolic link to a folder does not count as one,
// and neither does a missing entry.
bool isFolderAt(int folderFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The program's name without what its builds add to it ("Game.x86_64", "game.x86_32", "app.bin").
std::string programStem(const std::string& program)
{
    // Only the last suffix goes: "Game.x86_64" gives "Game" and "a.b.c" gives "a.b". A name whose
    // only dot comes first, such as ".app", stays whole, since cutting it would leave an empty
    // stem.
    const std::size_t dot = program.rfind('.');
    return dot == std::string::npos || dot == 0 ? program : program.substr(0, dot);
}

// The folder at the path from the open folder, every part a folder and no link; closed where none.
OwnedDescriptor folderAt(int folderFd, const std::string& relative)
{
    // The walk starts on a duplicate because OwnedDescriptor closes what it holds, while
    // `folderFd` remains the caller's. An empty path therefore yields a second descriptor of the
    // same folder.
    OwnedDescriptor at(::dup(folderFd));
    std::size_t start = 0;
    // "4.1/scripts/startup" is opened as "4.1", then "scripts" inside it, then "startup". The
    // first part that fails leaves `at` closed, which ends the loop.
    while (at && start < relative.size()) {
        const std::size_t slash = relative.find('/', start);
        const std::string part = relative.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        // An open that refuses links does so for the last part of its path alone, so each part
        // gets its own call. The new folder is opened through the old descriptor before the
        // assignment releases the old one.
        at = OwnedDescriptor(::openat(at.get(), part.c_str(), noFollowFolderFlags));
        start = slash == std::string::npos ? relative.size() : slash + 1;
    }
    return at;
}

// The first bytes of the regular file at the path from the open folder, where `trusted` lets it
// speak (none: every file may); empty where there is none.
std::string headAt(int folderFd, const std::string& relative, std::size_t size, const InstallationLayouts::Trusted& trusted)
{
    const std::size_t slash = relative.rfind('/');
    const OwnedDescriptor folder = slash == std::string::npos ? OwnedDescriptor(::dup(folderFd)) : folderAt(folderFd, relative.substr(0, slash));
    const std::string name = slash == std::string::npos ? relative : relative.substr(slash + 1);
    struct stat st {};
    // A missing folder is carried on as a closed descriptor, so a missing folder, a missing file
    // and a refused file all end in the same empty string, which matches no marker.
    const OwnedDescriptor fd = folder ? RegularFile::openAt(folder.get(), name.c_str(), st) : OwnedDescriptor();
    if (!fd || (trusted && !trusted(st)))
        return {};
    return headOfEntry(folder.get(), name, size);
}

// The names come back sorted. After a failed listing whatever was gathered is cleared, so callers
// see an empty folder, not part of one.
std::vector<std::string> namesAt(int folderFd, const std::string& relative)
{
    std::vector<std::string> names;
    const OwnedDescriptor folder = folderAt(folderFd, relative);
    if (!folder || FolderNames::listSorted(folder.get(), names) != 0)
        names.clear();
    return names;
}

// A version's folder as Blender names it ("4.1", "3.6").
bool isVersionName(const std::string& name)
{
    // The split is at the first dot and both sides need at least one digit. "4.1" passes as "4"
    // and "1"; "4." fails on its empty right side, and "4.1.2" fails because "1.2" holds a dot.
    const std::size_t dot = name.find('.');
    const auto digits = [&](std::size_t from, std::size_t to) {
        return to > from && std::all_of(name.begin() + long(from), name.begin() + long(to), [](unsigned char c) { return std::isdigit(c); });
    };
    return dot != std::string::npos && digits(0, dot) && digits(dot + 1, name.size());
}

// One product proven by its marker files: the entries it keeps beside its program, or none.
using ProductLayout = std::vector<std::string> (*)(int, const std::vector<std::string>&, const std::function<bool(const std::string&)>&,
                                                   const InstallationLayouts::Trusted&);

// Several version folders may lie side by side, and each one that holds "scripts/startup" is
// taken. The name alone is not enough: a folder "4.1" without those subfolders is left out.
std::vector<std::string> blender(int folderFd, const std::vector<std::string>& names, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& /*trusted: its marker is a folder*/)
{
    if (!isOwn("blender"))
        return {};
    std::vector<std::string> own;
    for (const std::string& name : names) {
        if (isVersionName(name) && folderAt(folderFd, name + "/scripts/startup"))
            own.push_back(name);
    }
    if (own.empty())
        return {};
    // These are added without looking whether they exist; productEntries removes the absent ones.
    // They must come after the test for a version folder, or they would make `own` non-empty
    // without any marker.
    for (const char* name : {"blender-thumbnailer", "blender-softwaregl", "blender-launcher", "lib", "license", "copyright.txt", "readme.html"})
        own.emplace_back(name);
    return own;
}

std::vector<std::string> ghidra(int folderFd, const std::vector<std::string>&, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& trusted)
{
    // The cheap ownership test runs first, so no file is read where the program is not the
    // application's. The marker has to lie within the first 4096 bytes, written exactly so,
    // without spaces around the equals sign.
    if (!isOwn("ghidraRun") || headAt(folderFd, "Ghidra/application.properties", 4096, trusted).find("application.name=Ghidra") == std::string::npos)
        return {};
    return {"Ghidra", "Extensions", "server", "support", "docs", "licenses", "LICENSE", "bom.json", "GPL"};
}

std::vector<std::string> arduino(int folderFd, const std::vector<std::string>&, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& trusted)
{
    // Sixteen bytes are more than the eight-character prefix needs. An unreadable or refused file
    // gives an empty head, which cannot start with it.
    if (!isOwn("arduino") || !headAt(folderFd, "revisions.txt", 16, trusted).starts_with("ARDUINO "))
        return {};
    return {"revisions.txt", "examples",      "hardware",     "libraries", "reference",   "tools",   "tools-builder",
            "arduino-builder", "install.sh", "uninstall.sh", "arduino-linux-setup.sh", "lib", "java"};
}

// Either program opens this layout, and the list below serves both. At least one package must also
// begin with a zip's local file header, so a folder merely called "Packages" proves nothing.
std::vector<std::string> sublime(int folderFd, const std::vector<std::string>& names, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& trusted)
{
    if (!isOwn("sublime_text") && !isOwn("sublime_merge"))
        return {};
    const std::vector<std::string> packages = namesAt(folderFd, "Packages");
    const bool packed = std::any_of(packages.begin(), packages.end(), [&](const std::string& name) {
        return name.ends_with(".sublime-package") && headAt(folderFd, "Packages/" + name, 4, trusted) == "PK\x03\x04";
    });
    if (!packed)
        return {};
    std::vector<std::string> own{"Packages", "Lib", "Icon", "changelog.txt", "crash_reporter", "sublime_text.desktop", "sublime_merge.desktop"};
    for (const std::string& name : names) {
        // These libraries and hosts carry a version in their names, so they are found by prefix
        // among the folder's real entries, not listed in full.
        if (name.starts_with("plugin_host-") || name.starts_with("libcrypto.so.") || name.starts_with("libssl.so.") || name == "libsqlite3.so")
            own.push_back(name);
    }
    return own;
}

std::vector<std::string> kitty(int folderFd, const std::vector<std::string>&, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& trusted)
{
    const OwnedDescriptor package = folderAt(folderFd, "lib/kitty/kitty");
    // The literal is split after "\x7f" because a hexadecimal escape takes every hex digit that
    // follows, and the "E" of "ELF" is one. The head is read through headAt so that `trusted` has
    // its say before the library test.
    if (!isOwn("bin/kitty") || !package || headAt(folderFd, "lib/kitty/kitty/fast_data_types.so", 4, trusted) != "\x7f" "ELF"
        || !ElfFile::isSharedLibraryAt(package.get(), "fast_data_types.so"))
        return {};
    return {"bin/kitten"};
}

std::vector<std::string> factorio(int folderFd, const std::vector<std::string>&, const std::function<bool(const std::string&)>& isOwn,
                                 const InstallationLayouts::Trusted& trusted)
{
    // One byte of each "info.json" is enough here: a non-empty head shows that the file exists,
    // can be read, is accepted by `trusted` and is not empty. What it says is not examined.
    if (!isOwn("bin/x64/factorio") || headAt(folderFd, "config-path.cfg", 4096, trusted).find("__PATH__executable__") == std::string::npos
        || headAt(folderFd, "data/base/info.json", 1, trusted).empty() || headAt(folderFd, "data/core/info.json", 1, trusted).empty())
        return {};
    return {"config-path.cfg", "data", "doc-html"};
}

} // namespace

namespace InstallationLayouts {

// The lists are function-local statics, built once, so the returned reference stays valid after
// the call. They state what may lie beside a manifest, not what does; no folder is looked at here.
const std::vector<std::string>& beside(Manifest manifest)
{
    // Mozilla's updater keeps its state beside the program; a distribution's settings lie there too.
    static const std::vector<std::string> mozilla{"precomplete", "removed-files", "updates", "active-update.xml",
                                                  "updates.xml", "update-settings.ini", "distribution"};
    // What a JetBrains IDE's archive holds beside product-info.json.
    static const std::vector<std::string> jetbrains{"bin",     "jbr",      "lib",         "plugins",     "modules",
                                                    "license", "build.txt", "LICENSE.txt", "NOTICE.txt", "Install-Linux-tar.txt",
                                                    "product-info.json"};
    // An Eclipse platform's folders beside its launcher and "<launcher>.ini".
    static const std::vector<std::string> equinox{"plugins",      "features",  "configuration", "dropins", "p2",
                                                  "readme",       "jre",       "artifacts.xml", "notice.html",
                                                  "epl-v10.html", "epl-2.0.html", ".eclipseproduct", "icon.xpm"};
    // What a GOG game's Linux installer puts beside its start script.
    static const std::vector<std::string> gog{"gameinfo", "game", "support", "docs", ".mojosetup", "start.sh"};
    switch (manifest) {
    case Manifest::gogGame: return gog;
    case Manifest::mozillaUpdate: return mozilla;
    case Manifest::jetbrainsProduct: return jetbrains;
    case Manifest::equinoxLauncher: return equinox;
    }
    // An enumerator added without a case of its own would end here and be given Mozilla's list.
    return mozilla;
}

bool isProductBinEntry(Manifest manifest, const std::string& name)
{
    if (manifest != Manifest::jetbrainsProduct)
        return false;
    static const std::set<std::string> names{"fsnotifier", "fsnotifier64", "restarter", "repair", "remote-dev-server",
                                             "brokenPlugins.db", "icons.db", "log.xml", "appletviewer.policy", "idea.properties",
                                             "printenv.py", "libdbm64.so", "libdbm.so", "jetbrains_client64.vmoptions"};
    // ".vmoptions" is ten characters long, so a longer name has a stem before it:
    // "idea64.vmoptions" passes and a bare ".vmoptions" does not.
    return names.count(name) > 0 || (name.size() > 10 && name.ends_with(".vmoptions"));
}

// The match is exact and case-sensitive: "lib" is one, "Lib" and "lib-old" are not. It judges the
// name alone, so the caller has to establish that the folder belongs to a prefix.
bool isPrefixFolderName(const std::string& name)
{
    static const std::set<std::string> names{"lib",     "lib32",   "lib64",  "libexec", "share",   "include", "etc",
                                             "jbr",     "jre",     "jdk",    "runtime", "plugins", "modules", "resources",
                                             "conf",    "legal",   "jmods",  "help",    "license", "licenses", "doc",
                                             "docs",    "man",     "data",   "sbin",    "locale",  "translations"};
    return names.count(name) > 0;
}

std::vector<std::string> chromiumEntries(int folderFd, const std::vector<std::string>& names)
{
    // The name is looked up in the list before the file is opened, so folders without ICU data
    // cost no read.
    if (!isListed(names, "icudtl.dat") || !isIcuData(folderFd, "icudtl.dat"))
        return {};
    std::vector<std::string> packs;
    for (const std::string& name : names) {
        // The header is tested for each pack, so a "*.pak" file of another format is left out even
        // when other packs prove the runtime.
        if (name.size() > 4 && name.ends_with(".pak") && isResourcePack(folderFd, name))
            packs.push_back(name);
    }
    if (packs.empty())
        return {};
    // Generic names such as "resources", "version" and "LICENSE" are acceptable only because ICU's
    // data and a pack have already been found. Nothing in this list counts as proof.
    static const std::vector<std::string> runtime{
        "chrome-sandbox", "chrome_crashpad_handler", "crashpad_handler", "chrome_sandbox", "icudtl.dat", "snapshot_blob.bin",
        "v8_context_snapshot.bin", "natives_blob.bin", "libEGL.so", "libGLESv2.so", "libffmpeg.so", "libvk_swiftshader.so",
        "libvulkan.so.1", "vk_swiftshader_icd.json", "libcef.so", "libnode.so", "libnw.so", "swiftshader", "locales",
        "resources", "LICENSE", "LICENSES.chromium.html", "LICENSE.electron.txt", "version", "chromedriver"};
    // The result is not sorted: packs come first, then the runtime's entries in list order. A
    // folder with "a.pak", "icudtl.dat" and "locales" gives them in that order. Sort it before
    // using isListed on it.
    std::vector<std::string> own = std::move(packs);
    for (const std::string& name : runtime) {
        if (isListed(names, name))
            own.push_back(name);
    }
    return own;
}

// The engine tests are independent and append to the same list, so one program may match more than
// one. Each added name has first been found in `names`, which must be sorted.
std::vector<std::string> engineEntries(int folderFd, const std::vector<std::string>& names, const std::string& program)
{
    std::vector<std::string> own;
    const std::string stem = programStem(program);
    // Unity's player: the program loads UnityPlayer.so and reads "<program>_Data".
    const std::string data = stem + "_Data";
    // For "Game.x86_64" the data folder is "Game_Data". The player must be a real shared library
    // and the data a real folder, so files that merely bear these names do not match.
    if (isListed(names, "UnityPlayer.so") && ElfFile::isSharedLibraryAt(folderFd, "UnityPlayer.so") && isListed(names, data)
        && isFolderAt(folderFd, data)) {
        for (const std::string& name : {data, std::string("UnityPlayer.so"), std::string("UnityPlayer_s.debug"),
                                        std::string("LinuxPlayer_s.debug"), stem + "_s.debug"}) {
            if (isListed(names, name))
                own.push_back(name);
        }
    }
    // Godot's export: the program reads the pack of its own name.
    const std::string pack = stem + ".pck";
    if (isListed(names, pack) && headOfEntry(folderFd, pack, 4) == "GDPC")
        own.push_back(pack);
    // Ren'Py's launch script ("<game>.sh") runs its Python ("<game>.py") on the engine beside it.
    if (program.ends_with(".sh") && isListed(names, stem + ".py") && isListed(names, "renpy") && isFolderAt(folderFd, "renpy")) {
        // Short names such as "game", "lib" and "log.txt" are taken only after the script's ".py"
        // twin and the "renpy" folder have both been found.
        for (const std::string& name : {stem + ".py", std::string("renpy"), std::string("game"), std::string("lib"),
                                        std::string("log.txt"), std::string("traceback.txt"), std::string("errors.txt")}) {
            if (isListed(names, name))
                own.push_back(name);
        }
    }
    // .NET's host reads an assembly's settings and dependencies by its name ("App.runtimeconfig.json",
    // "App.deps.json"); an application host ("App") runs the assembly of its name ("App.dll").
    const std::string assembly = program.ends_with(".dll") ? stem : program;
    // An application host keeps its full name, not the stem: "My.App" looks for "My.App.dll",
    // where the stem would give "My". That file must begin with "MZ", the mark of a Windows
    // executable image; a program that is itself a ".dll" skips this test.
    if (program.ends_with(".dll") || (isListed(names, assembly + ".dll") && headOfEntry(folderFd, assembly + ".dll", 2) == "MZ")) {
        for (const std::string& name : {assembly + ".dll", assembly + ".runtimeconfig.json", assembly + ".deps.json", assembly + ".pdb"}) {
            // The program itself is never reported as something beside it: for "App.dll" the first
            // name equals the program and is passed over.
            if (name != program && isListed(names, name))
                own.push_back(name);
        }
    }
    return own;
}

std::vector<std::string> productEntries(int folderFd, const std::vector<std::string>& names,
                                        const std::function<bool(const std::string&)>& isOwn, const Trusted& trusted)
{
    // Table order decides: the first layout that still has entries after the filter below is
    // returned, and the later ones are not tried.
    static constexpr std::array<ProductLayout, 6> layouts{&blender, &ghidra, &arduino, &sublime, &kitty, &factorio};
    for (const ProductLayout layout : layouts) {
        std::vector<std::string> own = layout(folderFd, names, isOwn, trusted);
        // Only what the folder holds.
        std::erase_if(own, [&](const std::string& path) {
            // A plain name is looked up in the sorted list. A path such as "bin/kitten" is not in
            // that list, so its folder is opened and the entry's status read without following a
            // link.
            const std::size_t slash = path.rfind('/');
            if (slash == std::string::npos)
                return !isListed(names, path);
            struct stat st {};
            const OwnedDescriptor folder = folderAt(folderFd, path.substr(0, slash));
            return !folder || ::fstatat(folder.get(), path.substr(slash + 1).c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0;
        });
        // A product whose marker is present but whose listed entries are all absent counts as no
        // match, and the search goes on.
        if (!own.empty())
            return own;
    }
    return {};
}

std::string lowered(std::string text)
{
    // The character is taken as unsigned because std::tolower is undefined for negative values,
    // which bytes above 127 would be where char is signed.
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return text;
}

// The first word of four letters or more of a name, lower-cased: the product it names ("ghidra" of
// "ghidra_11.0_PUBLIC", "mattermost" of "mattermost-desktop", "notepad" of "notepad++.exe").
std::string productWord(const std::string& name)
{
    std::string word;
    // The appended dot ends the last word inside the loop, so "kitty" is returned without a
    // separate check afterwards.
    for (const char c : name + '.') {
        if (std::isalpha(static_cast<unsigned char>(c))) {
            word += c;
            continue;
        }
        // Shorter words are dropped and the search continues: "my-game2" passes over "my" and
        // gives "game". A name such as "p7zip" has no run of four letters and gives an empty
        // string.
        if (word.size() >= 4)
            return lowered(word);
        word.clear();
    }
    return {};
}

// Whether a vendor's document, by its first bytes, names the product or reads as a licence.
bool speaksForProduct(const std::string& head, const std::vector<std::string>& products)
{
    const std::string text = lowered(head);
    for (const char* licence : {"license", "licence", "copyright", "permission is hereby granted"}) {
        if (text.find(licence) != std::string::npos)
            return true;
    }
    // An empty product has to be skipped, since searching for an empty string succeeds in any
    // text. The text is lower-cased, so the products must be too.
    return std::any_of(products.begin(), products.end(),
                       [&](const std::string& product) { return !product.empty() && text.find(product) != std::string::npos; });
}

bool isVendorDocumentName(const std::string& name)
{
    // The size must equal the number of words. A larger one would leave null pointers at the end,
    // from which a string_view cannot be made.
    static const std::array<const char*, 22> words{"readme",    "license",      "licence",      "licenses",      "copying",   "notice",
                                                   "notices",   "changelog",    "changes",      "change",        "copyright", "authors",
                                                   "credits",   "eula",         "thirdparty",   "third-party",   "third_party", "dependencies",
                                                   "history",   "release-notes", "releasenotes", "release_notes"};
    const std::string lower = lowered(name);
    return std::any_of(words.begin(), words.end(), [&](const char* word) {
        const std::string_view first(word);
        // The word must be the whole name or be followed by a separator: "README.md" passes,
        // "licensed.txt" does not, because a "d" follows "license". The length is compared first,
        // so the character after the word exists when it is read.
        return lower.starts_with(first)
            && (lower.size() == first.size() || std::string_view(".-_ ").find(lower[first.size()]) != std::string_view::npos);
    });
}

// The whole name must match, whatever its case: "Legal" passes, "licenses-old" does not.
bool isLicenceFolderName(const std::string& name)
{
    const std::string lower = lowered(name);
    return lower == "license" || lower == "licenses" || lower == "licence" || lower == "licences" || lower == "legal";
}

} // namespace InstallationLayouts
