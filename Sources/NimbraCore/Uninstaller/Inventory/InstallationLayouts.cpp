#include "NimbraCore/Uninstaller/Inventory/InstallationLayouts.h"

#include "NimbraCore/Platform/Files/Folders/OwnedDescriptor.h"
#include "NimbraCore/Platform/Files/Programs/ElfFile.h"
#include "NimbraCore/Platform/Files/Reading/RegularFile.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <set>
#include <sys/stat.h>
#include <unistd.h>

namespace {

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
    std::size_t filled = 0;
    while (filled < size) {
        const ssize_t n = ::pread(fd.get(), head.data() + filled, size - filled, off_t(filled));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        filled += std::size_t(n);
    }
    head.resize(filled);
    return head;
}

// ICU's data file: a header size, then its two magic bytes.
bool isIcuData(int folderFd, const std::string& name)
{
    const std::string head = headOfEntry(folderFd, name, 4);
    return head.size() == 4 && static_cast<unsigned char>(head[2]) == 0xda && static_cast<unsigned char>(head[3]) == 0x27;
}

// A Chromium resource pack: its version, 4 or 5, as a little-endian number.
bool isResourcePack(int folderFd, const std::string& name)
{
    const std::string head = headOfEntry(folderFd, name, 4);
    return head.size() == 4 && (head[0] == 4 || head[0] == 5) && head[1] == 0 && head[2] == 0 && head[3] == 0;
}

bool isFolderAt(int folderFd, const std::string& name)
{
    struct stat st {};
    return ::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode);
}

// The program's name without what its builds add to it ("Game.x86_64", "game.x86_32", "app.bin").
std::string programStem(const std::string& program)
{
    const std::size_t dot = program.rfind('.');
    return dot == std::string::npos || dot == 0 ? program : program.substr(0, dot);
}

} // namespace

namespace InstallationLayouts {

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
    return mozilla;
}

bool isProductBinEntry(Manifest manifest, const std::string& name)
{
    if (manifest != Manifest::jetbrainsProduct)
        return false;
    static const std::set<std::string> names{"fsnotifier", "fsnotifier64", "restarter", "repair", "remote-dev-server",
                                             "brokenPlugins.db", "icons.db", "log.xml", "appletviewer.policy", "idea.properties",
                                             "printenv.py", "libdbm64.so", "libdbm.so", "jetbrains_client64.vmoptions"};
    return names.count(name) > 0 || (name.size() > 10 && name.ends_with(".vmoptions"));
}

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
    if (!isListed(names, "icudtl.dat") || !isIcuData(folderFd, "icudtl.dat"))
        return {};
    std::vector<std::string> packs;
    for (const std::string& name : names) {
        if (name.size() > 4 && name.ends_with(".pak") && isResourcePack(folderFd, name))
            packs.push_back(name);
    }
    if (packs.empty())
        return {};
    static const std::vector<std::string> runtime{
        "chrome-sandbox", "chrome_crashpad_handler", "crashpad_handler", "chrome_sandbox", "icudtl.dat", "snapshot_blob.bin",
        "v8_context_snapshot.bin", "natives_blob.bin", "libEGL.so", "libGLESv2.so", "libffmpeg.so", "libvk_swiftshader.so",
        "libvulkan.so.1", "vk_swiftshader_icd.json", "libcef.so", "libnode.so", "libnw.so", "swiftshader", "locales",
        "resources", "LICENSE", "LICENSES.chromium.html", "LICENSE.electron.txt", "version", "chromedriver"};
    std::vector<std::string> own = std::move(packs);
    for (const std::string& name : runtime) {
        if (isListed(names, name))
            own.push_back(name);
    }
    return own;
}

std::vector<std::string> engineEntries(int folderFd, const std::vector<std::string>& names, const std::string& program)
{
    std::vector<std::string> own;
    const std::string stem = programStem(program);
    // Unity's player: the program loads UnityPlayer.so and reads "<program>_Data".
    const std::string data = stem + "_Data";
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
        for (const std::string& name : {stem + ".py", std::string("renpy"), std::string("game"), std::string("lib"),
                                        std::string("log.txt"), std::string("traceback.txt"), std::string("errors.txt")}) {
            if (isListed(names, name))
                own.push_back(name);
        }
    }
    // .NET's host reads an assembly's settings and dependencies by its name ("App.runtimeconfig.json",
    // "App.deps.json"); an application host ("App") runs the assembly of its name ("App.dll").
    const std::string assembly = program.ends_with(".dll") ? stem : program;
    if (program.ends_with(".dll") || (isListed(names, assembly + ".dll") && headOfEntry(folderFd, assembly + ".dll", 2) == "MZ")) {
        for (const std::string& name : {assembly + ".dll", assembly + ".runtimeconfig.json", assembly + ".deps.json", assembly + ".pdb"}) {
            if (name != program && isListed(names, name))
                own.push_back(name);
        }
    }
    return own;
}

} // namespace InstallationLayouts
