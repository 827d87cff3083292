#pragma once

#include "TestSupport/ElfSample.h"
#include "TestSupport/FixtureHome.h"

#include <QString>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

// Installations laid out as their vendors ship them, small: the entries of each archive by name and
// kind (ELF programs and libraries, start scripts, packs, manifests), their contents only as long
// as their kind needs, each file with its archive's time (archiveTime) as an extractor leaves it. Each makes its files below `root` (a path below the fixture) and says which
// file its launcher runs, every file it made, and the folders of it where nothing of its own files
// names every entry whole (where a file of the user's dropped in can be told from its own).
namespace InstallationSamples {

// When the vendors built their archives (2024-03-01): what an extractor gives the files it writes.
inline constexpr time_t archiveTime = 1709251200;

// Gives the file or folder the archive's time, as an extractor does.
inline void archived(const FileURL& url)
{
    const struct timespec times[2] = {{archiveTime, 0}, {archiveTime, 0}};
    ::utimensat(AT_FDCWD, url.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

struct Sample {
    QString name;
    QString program;           // below the root: what its launcher runs
    QStringList files;         // below the root: every file of it
    QStringList checkedFolders; // below the root ("" the root): folders looked at entry by entry
};

class Maker {
public:
    Maker(FixtureHome& fixture, QString root, Sample& sample) : fixture_(fixture), root_(std::move(root)), sample_(sample) {}
    // Its files arrive together at the end, as an extractor's do, however long the making took.
    ~Maker()
    {
        for (const QString& relative : sample_.files)
            archived(fixture_.url(root_ + '/' + relative));
    }
    Maker(const Maker&) = delete;
    Maker& operator=(const Maker&) = delete;

    void file(const QString& relative, const std::string& contents, mode_t mode = 0644)
    {
        const FileURL url = fixture_.fileWithContents(root_ + '/' + relative, contents, mode);
        archived(url);
        sample_.files << relative;
    }
    void program(const QString& relative, const std::vector<std::string>& needed = {}, const std::vector<std::string>& runPaths = {})
    {
        file(relative, elfBytes(true, needed, runPaths), 0755);
    }
    void library(const QString& relative, const std::vector<std::string>& needed = {}) { file(relative, elfBytes(false, needed), 0755); }
    void script(const QString& relative, const std::string& text) { file(relative, text, 0755); }
    void data(const QString& relative, std::size_t size = 64) { file(relative, std::string(size, 'd')); }

    // Chromium's runtime, told by its files' own formats.
    void chromium(const QString& folder)
    {
        const QString at = folder.isEmpty() ? QString() : folder + '/';
        file(at + "icudtl.dat", std::string("\x20\x00\xda\x27", 4) + std::string(60, 'i'));
        for (const char* pack : {"resources.pak", "chrome_100_percent.pak", "chrome_200_percent.pak", "locales/en-US.pak", "locales/de.pak"})
            file(at + pack, std::string("\x05\x00\x00\x00", 4) + std::string(60, 'p'));
        program(at + "chrome-sandbox");
        program(at + "chrome_crashpad_handler");
        for (const char* library : {"libEGL.so", "libGLESv2.so", "libvk_swiftshader.so", "libvulkan.so.1"})
            this->library(at + library);
        file(at + "vk_swiftshader_icd.json", R"({"ICD": {"library_path": "./libvk_swiftshader.so"}})");
        data(at + "snapshot_blob.bin");
        data(at + "v8_context_snapshot.bin");
        file(at + "LICENSES.chromium.html", "<html>licences</html>");
    }

private:
    FixtureHome& fixture_;
    QString root_;
    Sample& sample_;
};

// An editor built on Electron, as its Linux archive holds it: the runtime, the program it renames,
// the application's code in resources/app, a start script and a tunnel command in bin.
inline Sample electronEditor(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("electron editor"), QStringLiteral("bin/code"), {}, {QString(), QStringLiteral("bin")}};
    Maker make(fixture, root, sample);
    make.program("code", {"libffmpeg.so"});
    make.library("libffmpeg.so");
    make.chromium(QString());
    make.file("resources/app/package.json", R"({"name": "code", "main": "./out/main.js"})");
    make.file("resources/app/product.json", R"({"applicationName": "code", "tunnelApplicationName": "code-tunnel"})");
    make.file("resources/app/out/main.js", "require('./cli');\n");
    make.file("resources/app/out/cli.js", "process.exit(0);\n");
    make.file("resources/app/node_modules/x/index.js", "module.exports = 1;\n");
    make.script("bin/code", "#!/usr/bin/env sh\nif [ ! -L \"$0\" ]; then\n\tVSCODE_PATH=\"$(dirname \"$0\")/..\"\nelse\n"
                            "\tVSCODE_PATH=\"$(dirname \"$(readlink -f \"$0\")\")/..\"\nfi\nELECTRON=\"$VSCODE_PATH/code\"\n"
                            "CLI=\"$VSCODE_PATH/resources/app/out/cli.js\"\n"
                            "ELECTRON_RUN_AS_NODE=1 \"$ELECTRON\" \"$CLI\" --ms-enable-electron-run-as-node \"$@\"\nexit $?\n");
    make.program("bin/code-tunnel");
    return sample;
}

// An Electron application whose archive keeps the runtime in "app" and a start script above it.
inline Sample electronApp(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("electron app"), QStringLiteral("app/Postman"), {}, {QString(), QStringLiteral("app")}};
    Maker make(fixture, root, sample);
    make.program("app/Postman", {"libffmpeg.so"});
    make.library("app/libffmpeg.so");
    make.chromium(QStringLiteral("app"));
    make.file("app/resources/app.asar", std::string("\x04\x00\x00\x00", 4) + "asar");
    make.script("Postman", "#!/bin/bash\nHERE=\"$(dirname \"$(readlink -f \"${0}\")\")\"\nexec \"${HERE}/app/Postman\" \"$@\"\n");
    return sample;
}

// A Mozilla application: its update manifest lists every file and folder it ships.
inline Sample mozilla(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("mozilla"), QStringLiteral("firefox"), {}, {QString(), QStringLiteral("browser"), QStringLiteral("defaults/pref")}};
    Maker make(fixture, root, sample);
    const QStringList programs{"firefox", "firefox-bin", "crashreporter", "glxtest", "minidump-analyzer", "pingsender",
                               "plugin-container", "updater", "vaapitest"};
    for (const QString& name : programs)
        make.program(name, name == "firefox-bin" ? std::vector<std::string>{"libxul.so"} : std::vector<std::string>{});
    for (const char* name : {"libxul.so", "libnss3.so", "libmozgtk.so", "liblgpllibs.so"})
        make.library(name);
    for (const char* name : {"application.ini", "platform.ini", "dependentlibs.list", "omni.ja", "browser/omni.ja",
                             "browser/chrome/icons/default/default128.png", "browser/features/formautofill@mozilla.org.xpi",
                             "defaults/pref/channel-prefs.js", "update-settings.ini", "updater.ini", "removed-files"})
        make.data(name);
    QString manifest;
    for (const QString& name : sample.files)
        manifest += "remove \"" + name + "\"\n";
    manifest += "remove \"precomplete\"\n";
    for (const char* folder : {"browser/chrome/icons/default/", "browser/chrome/icons/", "browser/chrome/", "browser/features/", "browser/",
                               "defaults/pref/", "defaults/"})
        manifest += QStringLiteral("rmdir \"%1\"\n").arg(QLatin1String(folder));
    make.file("precomplete", manifest.toStdString());
    return sample;
}

// A JetBrains IDE: its product manifest names its launcher, runtime and options.
inline Sample jetbrains(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("jetbrains"), QStringLiteral("bin/idea.sh"), {}, {QString(), QStringLiteral("bin")}};
    Maker make(fixture, root, sample);
    make.script("bin/idea.sh", "#!/bin/sh\nIDE_BIN_HOME=$(dirname \"$(realpath \"$0\")\")\nIDE_HOME=$(dirname \"${IDE_BIN_HOME}\")\n"
                               "if [ -z \"$JRE\" ] && [ -d \"$IDE_HOME/jbr\" ]; then\n  JRE=\"$IDE_HOME/jbr\"\nfi\n"
                               "CLASS_PATH=\"$IDE_HOME/lib/app.jar\"\nexec \"$JRE/bin/java\" -classpath \"$CLASS_PATH\" com.intellij.idea.Main \"$@\"\n");
    for (const char* name : {"format.sh", "inspect.sh", "ltedit.sh"})
        make.script(QStringLiteral("bin/") + name, "#!/bin/sh\nexec \"$(dirname \"$0\")/idea.sh\" format \"$@\"\n");
    make.program("bin/fsnotifier");
    make.program("bin/restarter");
    make.program("bin/idea"); // the native launcher of the start script's name, and its icons
    make.data("bin/idea.png");
    for (const char* name : {"bin/idea64.vmoptions", "bin/jetbrains_client64.vmoptions", "bin/idea.svg", "bin/icons.db",
                             "bin/brokenPlugins.db", "build.txt", "Install-Linux-tar.txt", "LICENSE.txt", "NOTICE.txt",
                             "license/third-party-libraries.json", "lib/app.jar", "lib/util.jar", "lib/jna/amd64/libjnidispatch.so",
                             "plugins/git/lib/git.jar", "modules/module-descriptors.jar", "jbr/release", "jbr/lib/modules"})
        make.data(name);
    make.program("jbr/bin/java");
    make.file("product-info.json",
              R"({"name": "IntelliJ IDEA", "buildNumber": "232.8660.185", "productCode": "IC", "svgIconPath": "bin/idea.svg",
                  "launch": [{"os": "Linux", "launcherPath": "bin/idea.sh", "javaExecutablePath": "jbr/bin/java",
                              "vmOptionsFilePath": "bin/idea64.vmoptions",
                              "additionalJvmArguments": ["-Djna.boot.library.path=$IDE_HOME/lib/jna/amd64"]}],
                  "layout": [{"name": "Git4Idea", "kind": "plugin", "classPath": ["plugins/git/lib/git.jar"]}]})");
    return sample;
}

// An Eclipse platform: its launcher's ini names the platform's launcher archive.
inline Sample eclipse(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("eclipse"), QStringLiteral("eclipse"), {}, {QString()}};
    Maker make(fixture, root, sample);
    make.program("eclipse");
    make.file("eclipse.ini", "-startup\nplugins/org.eclipse.equinox.launcher_1.6.400.jar\n--launcher.library\n"
                             "plugins/org.eclipse.equinox.launcher.gtk.linux.x86_64_1.2.700\n-vmargs\n-Xmx2048m\n");
    for (const char* name : {"plugins/org.eclipse.equinox.launcher_1.6.400.jar",
                             "plugins/org.eclipse.equinox.launcher.gtk.linux.x86_64_1.2.700/eclipse_11801.so",
                             "plugins/org.eclipse.jdt.core_3.35.0.jar", "features/org.eclipse.jdt_3.19/feature.xml",
                             "configuration/config.ini", "p2/org.eclipse.equinox.p2.engine/.settings/x.prefs", "artifacts.xml",
                             ".eclipseproduct", "icon.xpm", "notice.html", "readme/readme_eclipse.html"})
        make.data(name);
    return sample;
}

// A program with its vendor's launcher, icon and libraries in a run path, started by a script beside it.
inline Sample vendorLauncher(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("vendor launcher"), QStringLiteral("blender"), {}, {QString(), QStringLiteral("4.1"), QStringLiteral("license"), QStringLiteral("lib")}};
    Maker make(fixture, root, sample);
    make.program("blender", {"libboost.so.1"}, {"$ORIGIN/lib"});
    make.library("lib/libboost.so.1");
    make.data("lib/python3.11/os.py");
    make.script("blender-softwaregl", "#!/bin/sh\nBF_DIST_BIN=$(dirname \"$0\")\nexec \"$BF_DIST_BIN/blender\" \"$@\"\n");
    make.file("blender.desktop", "[Desktop Entry]\nType=Application\nName=Blender\nExec=blender %f\nIcon=blender\nTryExec=blender\n");
    make.data("blender.svg");
    // Its data of the version, its documents and a helper nothing names.
    make.file("4.1/scripts/startup/bl_ui/__init__.py", "import bpy\n");
    make.file("4.1/datafiles/colormanagement/config.ocio", "ocio_profile_version: 2\n");
    make.program("blender-thumbnailer");
    make.file("copyright.txt", "Copyright (C) 2001-2024 Blender Authors\n");
    make.file("readme.html", "<html><title>Blender 4.1</title></html>\n");
    make.file("license/GPL-3.0.txt", "GNU GENERAL PUBLIC LICENSE\nVersion 3, 29 June 2007\n");
    return sample;
}

// A game exported by an engine: Unity's player and data, beside the program of its name.
inline Sample engineGame(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("engine game"), QStringLiteral("Game.x86_64"), {}, {QString()}};
    Maker make(fixture, root, sample);
    make.program("Game.x86_64", {"UnityPlayer.so"});
    make.library("UnityPlayer.so");
    make.data("Game_Data/globalgamemanagers");
    make.data("Game_Data/Managed/Assembly-CSharp.dll");
    make.program("Game_Data/MonoBleedingEdge/x86_64/mono");
    return sample;
}

// A program laid out as a prefix: its bin beside lib and share.
inline Sample prefix(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("prefix"), QStringLiteral("bin/kitty"), {}, {QString(), QStringLiteral("bin"), QStringLiteral("lib"), QStringLiteral("share")}};
    Maker make(fixture, root, sample);
    make.program("bin/kitty", {"libkitty.so"}, {"$ORIGIN/../lib"});
    make.library("lib/libkitty.so");
    make.data("lib/kitty/fonts.py");
    make.data("share/icons/hicolor/256x256/apps/kitty.png");
    make.file("share/applications/kitty.desktop", "[Desktop Entry]\nType=Application\nName=kitty\nExec=kitty\nIcon=kitty\n");
    // Its Python extension, beside which its second program is its own.
    make.library("lib/kitty/kitty/fast_data_types.so");
    make.program("bin/kitten");
    return sample;
}

// An application whose archive holds its vendor's documents and licence texts, a picture named
// after its program and a settings file its program opens by name.
inline Sample vendorDocuments(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("vendor documents"), QStringLiteral("mattermost-desktop"), {}, {QString(), QStringLiteral("licenses")}};
    Maker make(fixture, root, sample);
    make.file("mattermost-desktop", elfBytes(true, {}, {}, std::string("\0mattermost.cfg\0", 16)), 0755);
    make.file("mattermost.cfg", "update=false\n");
    make.file("mattermost-desktop.png", "\x89PNG\r\n\x1a\n");
    make.file("README.md", "# Mattermost Desktop\n\nRun ./create_desktop_file.sh to add a launcher.\n");
    make.file("LICENSE.txt", "Apache License\nVersion 2.0, January 2004\n");
    make.file("licenses/third_party.txt", "Permission is hereby granted, free of charge\n");
    return sample;
}

// An IDE whose start script reads the list of its folders ("clusters") from its settings.
inline Sample listedFolders(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("listed folders"), QStringLiteral("bin/netbeans"), {}, {QString(), QStringLiteral("bin"), QStringLiteral("ide"), QStringLiteral("etc")}};
    Maker make(fixture, root, sample);
    make.script("bin/netbeans", "#!/bin/sh\nprogdir=`dirname \"$0\"`\ncd \"$progdir\"/..\nbasedir=`pwd`\n"
                                ". \"$basedir\"/etc/netbeans.conf\n"
                                "clusters=`cat \"$basedir\"/etc/netbeans.clusters | tr '\\012' ':'`\n"
                                "exec sh \"$basedir/platform/lib/nbexec\" --clusters \"$clusters\" \"$@\"\n");
    make.file("etc/netbeans.conf", "netbeans_default_options=\"-J-Xss2m\"\n");
    make.file("etc/netbeans.clusters", "platform\nide\njava\n");
    make.script("platform/lib/nbexec", "#!/bin/sh\nexec java -cp \"$(dirname \"$0\")/boot.jar\" org.netbeans.Main \"$@\"\n");
    make.data("platform/lib/boot.jar");
    make.data("ide/modules/org-netbeans-ide.jar");
    make.data("java/modules/org-netbeans-java.jar");
    make.file("netbeans.css", "body {}\n");
    make.file("NOTICE", "Apache NetBeans\nCopyright 2017-2023 The Apache Software Foundation\n");
    return sample;
}

// An application whose archive holds the scripts that install and remove its launcher, naming
// its files by their bare names.
inline Sample installerScripts(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("installer scripts"), QStringLiteral("anki"), {}, {QString()}};
    Maker make(fixture, root, sample);
    make.program("anki");
    make.script("install.sh", "#!/bin/bash\nmkdir -p \"$PREFIX\"/share/anki\ncp -av -- * .version \"$PREFIX\"/share/anki/\n"
                              "ln -sf \"$PREFIX\"/share/anki/anki \"$PREFIX\"/bin/anki\n"
                              "cd \"$PREFIX\"/share/anki && mv -Z anki.xpm \"$PREFIX\"/share/pixmaps/\nxdg-mime install anki.xml --novendor\n");
    make.script("uninstall.sh", "#!/bin/bash\nrm -rf \"$PREFIX\"/share/anki \"$PREFIX\"/bin/anki\n");
    make.file("anki.xml", "<mime-info/>\n");
    make.file(".version", "2.1.66\n");
    return sample;
}

// Products their own marker files prove: Ghidra's start script beside its modules' properties,
// Sublime Text's packages.
inline Sample ghidra(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("ghidra"), QStringLiteral("ghidraRun"), {}, {QString(), QStringLiteral("Ghidra"), QStringLiteral("docs")}};
    Maker make(fixture, root, sample);
    make.script("ghidraRun", "#!/usr/bin/env bash\nSCRIPT_FILE=\"$(readlink -f \"$0\")\"\nSCRIPT_DIR=\"${SCRIPT_FILE%/*}\"\n"
                             "\"${SCRIPT_DIR}\"/support/launch.sh bg jdk Ghidra \"\" ghidra.GhidraRun \"$@\"\n");
    make.script("support/launch.sh", "#!/usr/bin/env bash\nexec java -cp \"$(dirname \"$0\")/LaunchSupport.jar\" ghidra.Ghidra \"$@\"\n");
    make.data("support/LaunchSupport.jar");
    make.file("Ghidra/application.properties", "application.name=Ghidra\napplication.version=11.0\n");
    make.data("Ghidra/Framework/Utility/lib/Utility.jar");
    make.data("Extensions/Ghidra/README.txt");
    make.data("docs/GhidraClass/README.html");
    make.file("bom.json", "{}");
    return sample;
}

inline Sample sublime(FixtureHome& fixture, const QString& root)
{
    Sample sample{QStringLiteral("sublime"), QStringLiteral("sublime_text"), {}, {QString(), QStringLiteral("Packages")}};
    Maker make(fixture, root, sample);
    make.program("sublime_text");
    make.program("plugin_host-3.8");
    make.program("crash_reporter");
    make.library("libcrypto.so.1.1");
    make.file("Packages/Python.sublime-package", "PK\x03\x04");
    make.file("Lib/python38/sublime.py", "import sublime_api\n");
    make.file("changelog.txt", "<h2>Build 4169</h2>\n");
    return sample;
}

// The log Inno Setup's uninstaller keeps beside itself ("unins000.dat"): its header, then a record
// for each file the installer wrote, its Windows path in UTF-16 after its length, as Inno writes
// a string.
inline std::string innoSetupLog(const QStringList& windowsPaths)
{
    std::string bytes = "Inno Setup Uninstall Log (b) 64-bit";
    bytes.resize(64 + 128 + 128 + 4 * 4 + 27 * 4 + 4, '\0');
    const auto number = [](std::string& into, std::uint32_t value, int size) {
        for (int i = 0; i < size; ++i)
            into += char((value >> (8 * i)) & 0xff);
    };
    for (const QString& path : windowsPaths) {
        std::string data("\xfe");
        number(data, std::uint32_t(-std::int32_t(path.size())), 4);
        for (const QChar c : path)
            number(data, c.unicode(), 2);
        data += '\xff';
        number(bytes, 0x82, 2); // deletes a file
        number(bytes, 0, 4);
        number(bytes, std::uint32_t(data.size()), 4);
        bytes += data;
    }
    return bytes;
}

using Maker_t = Sample (*)(FixtureHome&, const QString&);
inline std::vector<Maker_t> all()
{
    return {&electronEditor, &electronApp, &mozilla, &jetbrains, &eclipse, &vendorLauncher, &engineGame, &prefix,
            &vendorDocuments, &listedFolders, &installerScripts, &ghidra, &sublime};
}

} // namespace InstallationSamples
