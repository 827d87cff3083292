#!/usr/bin/env python3
"""How much of a real installation an uninstall takes, and whether it takes anything else.

Lays out applications installed by hand as their vendors' archives hold them (Electron editors and
applications, Mozilla's, JetBrains', Eclipse platforms, Blender, Telegram, Sublime Text, a prefix
like kitty's, games of Unity, Godot, GOG, LÖVE, Java and Ren'Py, Windows programs under Wine ...)
in the places users and installers keep them (~/Applications, ~/Games, ~/opt, ~/apps, ~/.itch/apps,
JetBrains Toolbox's folder, /opt), each with the launcher its installer or its user writes, below a
system root of its own. The files are copies of real files of Debian's packages where the vendor
ships the same kind of file (Chromium's runtime, Firefox's and Thunderbird's trees, a Java runtime,
Java archives, Eclipse's plugins), cut to their first bytes, whose kind is there; where such a
package is not installed, a file of the same format stands in (the rules read formats, not bytes
beyond them). Programs are small ELF files, with the libraries, run paths and strings the vendors'
programs carry where this matters (a program's strings were checked on Debian's builds: Telegram's
names "Updater" in UTF-16, Chromium's its sandbox and crash handler).

Then lists the root's applications as the Applications screen does (AppInventoryBenchmark
--answers, run as the user running this script; the /opt applications are judged by the
administrator helper's own rule, as the user side asks it before it promises a folder there) and
reads each application's plan, what an uninstall takes:
  1. On the installations as shipped: the applications whose own folder (the folder directly in
     the place) goes whole, and every part taken that is not the application's (another
     application's file, its launcher).
  2. On the same installations, each with one entry of the user's added eleven seconds later at a
     place chosen from a fixed seed (the program's own folder or one above it, up to the
     installation's folder, or a folder of a prefix beside its bin, as "etc" or "share"): a document of any extension, another program of any kind, another
     launcher's program, a backup folder, a note named as a vendor's document or after the program
     that names the product and a licence (written there, or moved in with an older time). Each
     must stay; the application's own files should all go.
The installations' files carry their archive's time, as an extractor leaves them.
Goals: (1) whole / applications >= 95 %, and 0 parts that are not the application's in (1) and (2).

Usage: real-shaped-installs.py BUILD [ROOT]
  BUILD  a build folder with bin/AppInventoryBenchmark (scripts/bench's, or build/test)
  ROOT   where the system is laid out (made anew; default: a folder under /tmp, removed after)
Environment: KORVANE_INSTALLS_SEED (default 114) chooses the entries of pass 2;
KORVANE_INSTALLS_SYNTHETIC=1 writes stand-ins even where Debian's files are installed.
About twenty-five seconds; a few hundred megabytes of disk while it runs.
"""
import json
import os
import random
import shutil
import struct
import subprocess
import sys
import tempfile
import time

SYNTHETIC = os.environ.get("KORVANE_INSTALLS_SYNTHETIC") == "1"
SEED = int(os.environ.get("KORVANE_INSTALLS_SEED", "114"))
CHROMIUM = "/usr/lib/chromium"
JRE = "/usr/lib/jvm/java-17-openjdk-amd64"
FIREFOX = "/usr/lib/firefox-esr"
THUNDERBIRD = "/usr/lib/thunderbird"
JARS = "/usr/share/java"
ECLIPSE_PLUGINS = "/usr/lib/eclipse/plugins"
ROOT = HOME = ""
SOURCES = {}  # which of Debian's trees were copied, which stood in for


def real(path):
    """Whether Debian's file or tree is there to copy (and copying is wanted)."""
    found = not SYNTHETIC and os.path.exists(path)
    SOURCES[path] = "copied" if found else "stand-in"
    return found


def ensure(path):
    os.makedirs(os.path.dirname(path), exist_ok=True)


def write(path, data, mode=0o644):
    ensure(path)
    with open(path, "wb") as f:
        f.write(data if isinstance(data, bytes) else data.encode())
    os.chmod(path, mode)


def copy(src, dst, mode=None, limit=64 * 1024):
    """A copy of a real file, cut to `limit` bytes (its kind is in its head); whole with None."""
    ensure(dst)
    with open(src, "rb") as f:
        data = f.read() if limit is None else f.read(limit)
    with open(dst, "wb") as f:
        f.write(data)
    os.chmod(dst, mode if mode is not None else (os.stat(src).st_mode & 0o777))


def copytree(src, dst, limit=16 * 1024):
    for base, _dirs, files in os.walk(src, followlinks=True):
        rel = os.path.relpath(base, src)
        os.makedirs(os.path.join(dst, rel), exist_ok=True)
        for name in files:
            s = os.path.join(base, name)
            # The vendors' archives hold files where Debian's packages link to shared ones.
            if os.path.isfile(s):
                copy(s, os.path.join(dst, rel, name), limit=limit)


def elf(path, needed=(), runpaths=(), program=True, strings=b""):
    """An ELF file as a linker writes one: a program (with an interpreter) or a library, its
    dynamic section naming what it needs, and read-only `strings` in what it loads."""
    table = b"\0"
    dynamic = []
    for lib in needed:
        dynamic.append((1, len(table)))
        table += lib.encode() + b"\0"
    if runpaths:
        dynamic.append((29, len(table)))
        table += ":".join(runpaths).encode() + b"\0"
    interp = b"/lib64/ld-linux-x86-64.so.2\0"
    segs = 3 if program else 2
    interp_at = 64 + segs * 56
    table_at = interp_at + (len(interp) if program else 0)
    dyn_at = (table_at + len(table) + 7) // 8 * 8
    dynamic += [(5, table_at), (10, len(table)), (0, 0)]
    data_at = dyn_at + len(dynamic) * 16
    total = data_at + len(strings)
    b = bytearray(total)
    b[0:8] = b"\x7fELF\x02\x01\x01\x00"
    struct.pack_into("<HHIQQQIHHHHHH", b, 16, 3, 62, 1, 0, 64, 0, 0, 64, 56, segs, 64, 0, 0)
    at = 64

    def seg(kind, off, size):
        nonlocal at
        struct.pack_into("<IIQQQQQQ", b, at, kind, 5, off, off, off, size, size, 8)
        at += 56
    if program:
        seg(3, interp_at, len(interp))
    seg(1, 0, total)
    seg(2, dyn_at, len(dynamic) * 16)
    if program:
        b[interp_at:interp_at + len(interp)] = interp
    b[table_at:table_at + len(table)] = table
    for i, (tag, val) in enumerate(dynamic):
        struct.pack_into("<QQ", b, dyn_at + i * 16, tag, val)
    b[data_at:] = strings
    write(path, bytes(b), 0o755 if program else 0o644)


def utf16(text):
    """A string as Qt's literals hold it: UTF-16, between zero characters."""
    return b"\0\0" + text.encode("utf-16-le") + b"\0\0"


def program(path):
    elf(path)


def library(path):
    elf(path, program=False)


def jar(path, index=0):
    if real(JARS):
        jars = sorted(x for x in os.listdir(JARS) if x.endswith(".jar") and os.path.isfile(os.path.join(JARS, x)))
        copy(os.path.join(JARS, jars[index % len(jars)]), path, limit=4096)
    else:
        write(path, b"PK\x03\x04" + bytes(60))


def png(path):
    icon = "/usr/share/icons/hicolor/48x48/apps/firefox-esr.png"
    if real(icon):
        copy(icon, path)
    else:
        write(path, b"\x89PNG\r\n\x1a\n" + bytes(24))


def java_runtime(folder):
    if real(JRE):
        copytree(JRE, folder, limit=4096)
        return
    program(os.path.join(folder, "bin/java"))
    program(os.path.join(folder, "bin/keytool"))
    library(os.path.join(folder, "lib/server/libjvm.so"))
    write(os.path.join(folder, "lib/modules"), b"\xca\xfe\xda\xda" + bytes(60))
    write(os.path.join(folder, "release"), 'JAVA_VERSION="17.0.9"\n')
    write(os.path.join(folder, "conf/security/java.security"), "security.provider.1=SUN\n")
    write(os.path.join(folder, "legal/java.base/LICENSE"), "GPLv2 with the Classpath exception\n")


# --- Chromium's runtime (Electron) ---------------------------------------------------------------
def chromium_runtime(folder, main, strings=b""):
    """The Chromium runtime an Electron application ships beside its program."""
    elf(os.path.join(folder, main), needed=["libffmpeg.so", "libc.so.6"], runpaths=["$ORIGIN"],
        strings=b"\0chrome-sandbox\0chrome_crashpad_handler\0" + strings)
    packs = ["chrome_100_percent.pak", "chrome_200_percent.pak", "resources.pak"]
    blobs = ["snapshot_blob.bin", "v8_context_snapshot.bin", "vk_swiftshader_icd.json"]
    libs = ["libEGL.so", "libGLESv2.so", "libvk_swiftshader.so", "libvulkan.so.1"]
    if real(CHROMIUM):
        for name in packs + blobs + libs + ["icudtl.dat"]:
            copy(os.path.join(CHROMIUM, name), os.path.join(folder, name))
        copy(os.path.join(CHROMIUM, "chrome_crashpad_handler"), os.path.join(folder, "chrome_crashpad_handler"), 0o755, None)
        for loc in ["en-US.pak", "de.pak", "fr.pak", "vi.pak"]:
            copy(os.path.join(CHROMIUM, "locales", "en-US.pak"), os.path.join(folder, "locales", loc))
    else:
        for name in packs:
            write(os.path.join(folder, name), struct.pack("<I", 5) + bytes(60))
        for name in blobs:
            write(os.path.join(folder, name), bytes(64))
        for name in libs:
            library(os.path.join(folder, name))
        write(os.path.join(folder, "icudtl.dat"), b"\x20\x00\xda\x27" + bytes(60))
        program(os.path.join(folder, "chrome_crashpad_handler"))
        for loc in ["en-US.pak", "de.pak", "fr.pak", "vi.pak"]:
            write(os.path.join(folder, "locales", loc), struct.pack("<I", 5) + bytes(60))
    program(os.path.join(folder, "chrome-sandbox"))
    os.chmod(os.path.join(folder, "chrome-sandbox"), 0o4755 if os.geteuid() == 0 else 0o755)
    library(os.path.join(folder, "libffmpeg.so"))
    write(os.path.join(folder, "LICENSES.chromium.html"), "<!doctype html><title>Credits</title>\n")
    write(os.path.join(folder, "LICENSE"), "Copyright (c) Electron contributors\n")
    write(os.path.join(folder, "version"), "28.2.1")


def asar(path):
    write(path, struct.pack("<IIII", 4, 100, 96, 90) + b'{"files":{"package.json":{"size":10,"offset":"0"}}}')


def node_modules(folder):
    for pkg in ["semver", "ms", "debug"]:
        write(os.path.join(folder, "node_modules", pkg, "package.json"), json.dumps({"name": pkg, "main": "index.js"}))
        write(os.path.join(folder, "node_modules", pkg, "index.js"), "module.exports = {};\n")
        write(os.path.join(folder, "node_modules", pkg, "README.md"), "# " + pkg + "\n")


APPS = []  # each: id, install folder, the program's folder (None: not a path), launcher file


def app(app_id, root, exec_line, system=False, path=None, name=None, program_folder=None):
    text = "[Desktop Entry]\nType=Application\nName=%s\nExec=%s\n%s" % (name or app_id, exec_line, ("Path=%s\n" % path) if path else "")
    launcher = os.path.join(ROOT, "usr/share/applications" if system else "home/.local/share/applications", app_id + ".desktop")
    write(launcher, text)
    APPS.append({"id": app_id, "root": root, "program_folder": program_folder or root, "launcher": launcher})


def vscode(root, name="code", product="Code", tunnel="code-tunnel"):
    chromium_runtime(root, name)
    a = os.path.join(root, "resources/app")
    write(os.path.join(a, "package.json"), json.dumps({"name": name, "version": "1.86.0", "main": "./out/main"}))
    write(os.path.join(a, "product.json"), json.dumps({"nameShort": product, "applicationName": name, "tunnelApplicationName": tunnel,
                                                       "dataFolderName": "." + name, "win32DirName": "Microsoft VS Code"}))
    write(os.path.join(a, "out/main.js"), "require('./bootstrap');\n")
    write(os.path.join(a, "out/cli.js"), "process.exit(0);\n")
    write(os.path.join(a, "extensions/git/package.json"), '{"name": "git"}')
    node_modules(a)
    write(os.path.join(root, "bin", name), """#!/usr/bin/env sh
#
# Copyright (c) Microsoft Corporation. All rights reserved.
# Licensed under the MIT License. See License.txt in the project root for license information.
if [ "$VSCODE_WSL_DEBUG_INFO" = true ]; then
	set -x
fi

if [ ! -L "$0" ]; then
	# if path is not a symlink, find relatively
	VSCODE_PATH="$(dirname "$0")/.."
else
	if command -v readlink >/dev/null; then
		# if readlink exists, follow the symlink and find relatively
		VSCODE_PATH="$(dirname "$(readlink -f "$0")")/.."
	else
		# else use the standard install location
		VSCODE_PATH="/usr/share/%s"
	fi
fi

ELECTRON="$VSCODE_PATH/%s"
CLI="$VSCODE_PATH/resources/app/out/cli.js"
ELECTRON_RUN_AS_NODE=1 "$ELECTRON" "$CLI" --ms-enable-electron-run-as-node "$@"
exit $?
""" % (name, name), 0o755)
    program(os.path.join(root, "bin", tunnel))


def electron_app(root, main, extra=None):
    chromium_runtime(root, main)
    asar(os.path.join(root, "resources/app.asar"))
    if extra:
        extra(root)


def discord_extra(root):
    write(os.path.join(root, "resources/build_info.json"), json.dumps({"releaseChannel": "stable", "version": "0.0.43"}))
    write(os.path.join(root, "discord.desktop"), "[Desktop Entry]\nName=Discord\nStartupWMClass=discord\nComment=All-in-one voice and text chat\n"
          "GenericName=Internet Messenger\nExec=/usr/share/discord/Discord\nIcon=discord\nType=Application\nCategories=Network;InstantMessaging;\n"
          "Path=/usr/bin\n")
    png(os.path.join(root, "discord.png"))
    write(os.path.join(root, "postinst.sh"), "#!/bin/sh\n\n# Link to the binary\nln -sf /opt/discord/Discord /usr/bin/discord\n\n"
          "# Launcher icon\ndesktop-file-install /opt/discord/discord.desktop\n", 0o755)
    write(os.path.join(root, "LICENSE.electron.txt"), "Copyright (c) Electron contributors\n")


def postman(root):
    chromium_runtime(os.path.join(root, "app"), "Postman")
    asar(os.path.join(root, "app/resources/app.asar"))
    write(os.path.join(root, "Postman"), "#!/bin/bash\nHERE=\"$(dirname \"$(readlink -f \"${0}\")\")\"\nexec \"${HERE}/app/Postman\" \"$@\"\n", 0o755)


def mattermost_extra(root):
    png(os.path.join(root, "app_icon.png"))
    write(os.path.join(root, "create_desktop_file.sh"), """#!/usr/bin/env bash
WORKING_DIR=`pwd`
THIS_PATH=`readlink -f $0`
cd `dirname ${THIS_PATH}`
FULL_PATH=`pwd`
cd ${WORKING_DIR}
cat <<EOS > Mattermost.desktop
[Desktop Entry]
Name=Mattermost
Comment=Mattermost Desktop application for Linux
Exec="${FULL_PATH}/mattermost-desktop" %U
Terminal=false
Type=Application
Icon=${FULL_PATH}/app_icon.png
Categories=Network;InstantMessaging;
EOS
chmod +x Mattermost.desktop
""", 0o755)
    write(os.path.join(root, "README.md"), "# Mattermost Desktop\n\nRun ./create_desktop_file.sh to add a launcher.\n")


def atom(root):
    """Atom's archive: the Electron program, its command-line script and package manager inside resources/app."""
    chromium_runtime(root, "atom")
    asar(os.path.join(root, "resources/app.asar"))
    write(os.path.join(root, "resources/app/atom.sh"), """#!/bin/bash
if [ "$(uname)" == 'Darwin' ]; then
  OS='Mac'
else
  OS='Linux'
fi
SCRIPT=$(readlink -f "$0")
USR_DIRECTORY=$(readlink -f $(dirname $SCRIPT)/..)
ATOM_PATH="$USR_DIRECTORY/atom"
"$ATOM_PATH" --executed-from="$(pwd)" --pid=$$ "$@"
""", 0o755)
    write(os.path.join(root, "resources/app/apm/bin/apm"), "#!/bin/sh\nexec \"$(dirname \"$0\")/node\" \"$(dirname \"$0\")/../lib/cli.js\" \"$@\"\n", 0o755)
    program(os.path.join(root, "resources/app/apm/bin/node"))
    write(os.path.join(root, "resources/app/apm/lib/cli.js"), "module.exports = {};\n")
    png(os.path.join(root, "atom.png"))


# --- Mozilla ---------------------------------------------------------------------------------------
def mozilla(root, source, main, programs=("updater", "pingsender", "crashreporter", "minidump-analyzer")):
    """Mozilla's archive: the program under its own name, the updater and its manifests."""
    if real(source):
        copytree(source, root)
        for name in os.listdir(root):
            p = os.path.join(root, name)
            if os.path.isfile(p) and name.endswith("-esr"):
                os.remove(p)
        shipped = "thunderbird" if source == THUNDERBIRD else "firefox-esr"
        copy(os.path.join(source, shipped), os.path.join(root, main), 0o755, None)
    else:
        program(os.path.join(root, main))
        program(os.path.join(root, main + "-bin"))
        for lib in ["libxul.so", "libnss3.so", "libmozgtk.so", "libmozsqlite3.so", "libfreeblpriv3.so"]:
            library(os.path.join(root, lib))
        for name, text in [("application.ini", "[App]\nVendor=Mozilla\n"), ("platform.ini", "[Build]\n"), ("dependentlibs.list", "libxul.so\n")]:
            write(os.path.join(root, name), text)
        write(os.path.join(root, "omni.ja"), b"PK\x03\x04")
        write(os.path.join(root, "browser/omni.ja"), b"PK\x03\x04")
        write(os.path.join(root, "defaults/pref/channel-prefs.js"), "pref('app.update.channel', 'release');\n")
        write(os.path.join(root, "fonts/TwemojiMozilla.ttf"), bytes(64))
    for extra in programs:
        if not os.path.exists(os.path.join(root, extra)):
            program(os.path.join(root, extra))
    write(os.path.join(root, "update-settings.ini"), "[Settings]\nACCEPTED_MAR_CHANNEL_IDS=firefox-mozilla-release\n")
    write(os.path.join(root, "updater.ini"), "[Strings]\nTitle=Software Update\n")


def precomplete(root, leave_out=()):
    """The update manifest Mozilla's build writes last: every file and folder of the archive."""
    entries, folders = [], []
    for base, dirs, files in os.walk(root):
        rel = os.path.relpath(base, root)
        if any(rel == x or rel.startswith(x + "/") for x in leave_out):
            continue
        folders += [os.path.normpath(os.path.join(rel, d)) + "/" for d in dirs if os.path.normpath(os.path.join(rel, d)) not in leave_out]
        entries += [os.path.normpath(os.path.join(rel, f)) for f in files]
    entries.append("precomplete")
    write(os.path.join(root, "precomplete"), "".join('remove "%s"\n' % e for e in sorted(entries))
          + "".join('rmdir "%s"\n' % d for d in sorted(folders, reverse=True)))


def zotero(root):
    """Zotero's archive: Mozilla's platform run by a start script, with its own launcher."""
    mozilla(root, FIREFOX, "zotero-bin")
    write(os.path.join(root, "zotero"), '#!/bin/bash\nCALLDIR="$(dirname "$(readlink -f "$0")")"\n'
          'MOZ_USE_XINPUT2=1 "$CALLDIR/zotero-bin" -app "$CALLDIR/application.ini" "$@"\n', 0o755)
    write(os.path.join(root, "set_launcher_icon"), '#!/bin/bash\nsed -i -e "s_^Icon=.*_Icon=$(dirname $(readlink -f $0))/chrome/icons/default/default256.png_" '
          '"$(dirname $(readlink -f $0))/zotero.desktop"\n', 0o755)
    write(os.path.join(root, "zotero.desktop"), "[Desktop Entry]\nName=Zotero\nExec=bash -c \"$(dirname $(realpath $(echo %k | sed -e 's/^file:\\/\\///')))/zotero -url %U\"\n"
          "Icon=zotero.ico\nType=Application\nTerminal=false\nCategories=Office;\nMimeType=text/plain;x-scheme-handler/zotero;\n")
    png(os.path.join(root, "chrome/icons/default/default256.png"))
    precomplete(root)


def tor_browser(root):
    """The Tor Browser's archive: a Mozilla tree in Browser, started by its script, with the
    launcher that registers it."""
    browser = os.path.join(root, "Browser")
    mozilla(browser, FIREFOX, "firefox.real")
    write(os.path.join(browser, "start-tor-browser"), '#!/bin/bash\nmyname="$0"\nif [ -L "$myname" ]; then\n\tmyname="$(readlink -f "$myname")"\nfi\n'
          'cd "$(dirname "$myname")" || exit 1\nHOME="${PWD}"\nexport HOME\nexec "${PWD}/firefox.real" --class "Tor Browser" -profile TorBrowser/Data/Browser/profile.default "${@}"\n', 0o755)
    write(os.path.join(browser, "execdesktop"), '#!/bin/sh\nexec "$(dirname "$0")/start-tor-browser" --detach "$@"\n', 0o755)
    elf(os.path.join(browser, "TorBrowser/Tor/tor"))
    write(os.path.join(browser, "TorBrowser/Docs/ChangeLog.txt"), "Tor Browser 13.0.9\n")
    # The browser's profile lives in the installation; the update manifest leaves it out.
    write(os.path.join(browser, "TorBrowser/Data/Browser/profile.default/prefs.js"), "// Mozilla User Preferences\n")
    precomplete(browser, leave_out=("TorBrowser/Data",))
    write(os.path.join(root, "start-tor-browser.desktop"), "[Desktop Entry]\nType=Application\nName=Tor Browser\n"
          "Exec=sh -c '\"$(dirname \"$*\")\"/Browser/start-tor-browser --detach || ([ ! -x \"$(dirname \"$*\")\"/Browser/start-tor-browser ] && \"$(dirname \"$*\")\"/start-tor-browser --detach)' dummy %k\n"
          "X-TorBrowser-ExecShell=./Browser/start-tor-browser --detach\nIcon=web-browser\nStartupWMClass=Tor Browser\n")


# --- JetBrains, Eclipse, NetBeans, Ghidra, Arduino ------------------------------------------------
def jetbrains(root, launcher="idea", name="IntelliJ IDEA", code="IC"):
    java_runtime(os.path.join(root, "jbr"))
    for i in range(24):
        jar(os.path.join(root, "lib", "lib%02d.jar" % i), i)
    jar(os.path.join(root, "lib/app.jar"))
    for plugin in ["git4idea", "java", "markdown"]:
        jar(os.path.join(root, "plugins", plugin, "lib", plugin + ".jar"), 1)
    jar(os.path.join(root, "modules/module-descriptors.jar"), 2)
    sh = """#!/bin/sh
# Copyright 2000-2023 JetBrains s.r.o. and contributors. Use of this source code is governed by the Apache 2.0 license.
message()
{
  TITLE="Cannot start %(name)s"
  if [ -n "$(command -v notify-send)" ]; then
    notify-send "ERROR: $TITLE" "$1"
  else
    printf "ERROR: %%s\\n%%s\\n" "$TITLE" "$1"
  fi
}

GREP_OPTIONS=''
OS_TYPE=$(uname -s)
IDE_BIN_HOME=$(dirname "$(realpath "$0")")
IDE_HOME=$(dirname "${IDE_BIN_HOME}")
CONFIG_HOME="${XDG_CONFIG_HOME:-${HOME}/.config}"

JRE=""
if [ -z "$JRE" ] && [ "$OS_TYPE" = "Linux" ] && [ -d "$IDE_HOME/jbr" ]; then
  JRE="$IDE_HOME/jbr"
fi
JAVA_BIN="$JRE/bin/java"

VM_OPTIONS_FILE=""
if [ -r "${IDE_BIN_HOME}/%(launcher)s64.vmoptions" ]; then
  VM_OPTIONS_FILE="${IDE_BIN_HOME}/%(launcher)s64.vmoptions"
fi

CLASS_PATH="$IDE_HOME/lib/app.jar"
CLASS_PATH="$CLASS_PATH:$IDE_HOME/lib/util.jar"

IFS="$(printf '\\n\\t')"
exec "$JAVA_BIN" \\
  -classpath "$CLASS_PATH" \\
  "-XX:ErrorFile=$HOME/java_error_in_%(launcher)s_%%p.log" \\
  "-Djb.vmOptionsFile=${VM_OPTIONS_FILE}" \\
  "-Djna.boot.library.path=$IDE_HOME/lib/jna/amd64" "-Dpty4j.preferred.native.folder=$IDE_HOME/lib/pty4j" \\
  com.intellij.idea.Main \\
  "$@"
""" % {"name": name, "launcher": launcher}
    write(os.path.join(root, "bin", launcher + ".sh"), sh, 0o755)
    for helper in ["format", "inspect", "ltedit"]:
        write(os.path.join(root, "bin", helper + ".sh"), "#!/bin/sh\n# Copyright 2000-2023 JetBrains s.r.o.\nIDE_BIN_HOME=$(dirname \"$(realpath \"$0\")\")\n"
              "exec \"$IDE_BIN_HOME/%s.sh\" %s \"$@\"\n" % (launcher, helper), 0o755)
    write(os.path.join(root, "bin", "remote-dev-server.sh"), "#!/bin/sh\nREMOTE_DEV_SERVER_BIN_DIR=\"$(cd \"$(dirname \"$0\")\" && pwd)\"\n"
          "exec \"$REMOTE_DEV_SERVER_BIN_DIR/%s.sh\" remoteDevHost \"$@\"\n" % launcher, 0o755)
    for helper in ["fsnotifier", "restarter", "repair", launcher]:
        program(os.path.join(root, "bin", helper))
    for data in [launcher + "64.vmoptions", "jetbrains_client64.vmoptions", launcher + ".svg", launcher + ".png", "icons.db",
                 "brokenPlugins.db", "idea.properties"]:
        write(os.path.join(root, "bin", data), "# %s\n" % data)
    library(os.path.join(root, "lib/jna/amd64/libjnidispatch.so"))
    library(os.path.join(root, "lib/pty4j/linux/x86-64/libpty.so"))
    write(os.path.join(root, "build.txt"), "%s-232.8660.185" % code)
    write(os.path.join(root, "Install-Linux-tar.txt"), "%s\n\nINSTALLATION INSTRUCTIONS\n" % name)
    write(os.path.join(root, "LICENSE.txt"), "Apache License\nVersion 2.0, January 2004\n")
    write(os.path.join(root, "NOTICE.txt"), "Copyright 2000-2023 JetBrains s.r.o.\n")
    write(os.path.join(root, "license/third-party-libraries.json"), "[]")
    write(os.path.join(root, "product-info.json"), json.dumps({
        "name": name, "version": "2023.2", "buildNumber": "232.8660.185", "productCode": code,
        "dataDirectoryName": "IdeaIC2023.2", "svgIconPath": "bin/%s.svg" % launcher, "productVendor": "JetBrains",
        "launch": [{"os": "Linux", "arch": "amd64", "launcherPath": "bin/%s.sh" % launcher, "javaExecutablePath": "jbr/bin/java",
                    "vmOptionsFilePath": "bin/%s64.vmoptions" % launcher, "startupWmClass": "jetbrains-idea-ce",
                    "bootClassPathJarNames": ["app.jar", "util.jar"]}],
        "customCommands": [{"commands": ["thinClient"], "vmOptionsFilePath": "bin/jetbrains_client64.vmoptions"}],
        "bundledPlugins": ["Git4Idea"], "modules": [],
        "layout": [{"name": "Git4Idea", "kind": "plugin", "classPath": ["plugins/git4idea/lib/git4idea.jar"]}]}))


def eclipse(root, main="eclipse", extra=None):
    program(os.path.join(root, main))
    write(os.path.join(root, main + ".ini"), "-startup\nplugins/org.eclipse.equinox.launcher_1.6.400.v20210924-0641.jar\n"
          "--launcher.library\nplugins/org.eclipse.equinox.launcher.gtk.linux.x86_64_1.2.700.v20221108-1024\n"
          "-product\norg.eclipse.epp.package.java.product\n-showsplash\norg.eclipse.epp.package.common\n"
          "--launcher.defaultAction\nopenFile\n-vmargs\n-Xms256m\n-Xmx2048m\n")
    jar(os.path.join(root, "plugins/org.eclipse.equinox.launcher_1.6.400.v20210924-0641.jar"), 3)
    library(os.path.join(root, "plugins/org.eclipse.equinox.launcher.gtk.linux.x86_64_1.2.700.v20221108-1024/eclipse_11801.so"))
    if real(ECLIPSE_PLUGINS):
        for plugin in sorted(os.listdir(ECLIPSE_PLUGINS))[:10]:
            src = os.path.join(ECLIPSE_PLUGINS, plugin)
            if os.path.isfile(src):
                copy(src, os.path.join(root, "plugins", plugin), limit=4096)
    else:
        for i in range(10):
            jar(os.path.join(root, "plugins/org.eclipse.plugin%d_1.0.jar" % i), i)
    write(os.path.join(root, "features/org.eclipse.jdt_3.19.0/feature.xml"), "<feature id=\"org.eclipse.jdt\"/>\n")
    write(os.path.join(root, "configuration/config.ini"), "osgi.bundles=reference\\:file\\:org.eclipse.equinox.simpleconfigurator.jar@1\\:start\n")
    write(os.path.join(root, "p2/org.eclipse.equinox.p2.engine/.settings/org.eclipse.equinox.p2.artifact.repository.prefs"), "x=y\n")
    write(os.path.join(root, "artifacts.xml"), "<?xml version='1.0'?>\n<artifacts/>\n")
    write(os.path.join(root, ".eclipseproduct"), "name=Eclipse Platform\nid=org.eclipse.platform\nversion=4.29.0\n")
    write(os.path.join(root, "icon.xpm"), "/* XPM */\n")
    write(os.path.join(root, "notice.html"), "<html>notice</html>\n")
    write(os.path.join(root, "readme/readme_eclipse.html"), "<html>readme</html>\n")
    if extra:
        extra(root)


def dbeaver_extra(root):
    png(os.path.join(root, "dbeaver.png"))
    write(os.path.join(root, "dbeaver-ce.desktop"), "[Desktop Entry]\nVersion=1.0\nType=Application\nName=DBeaver Community\n"
          "Exec=/usr/share/dbeaver-ce/dbeaver\nIcon=/usr/share/dbeaver-ce/dbeaver.png\nCategories=IDE;Development\n"
          "StartupWMClass=DBeaver\nStartupNotify=true\n")
    java_runtime(os.path.join(root, "jre"))
    write(os.path.join(root, "licenses/dbeaver_license.txt"), "Apache License\n")
    write(os.path.join(root, "readme.txt"), "DBeaver - Universal Database Manager\n")


def netbeans(root):
    """NetBeans' archive: its start script in bin, the clusters it lists in etc/netbeans.clusters."""
    write(os.path.join(root, "bin/netbeans"), """#!/bin/sh
PRG=$0
while [ -h "$PRG" ]; do
    ls=`ls -ld "$PRG"`
    link=`expr "$ls" : '^.*-> \\(.*\\)$' 2>/dev/null`
    if expr "$link" : '^/' 2>/dev/null >/dev/null; then
        PRG="$link"
    else
        PRG="`dirname "$PRG"`/$link"
    fi
done
progdir=`dirname "$PRG"`
old=`pwd`
cd "$progdir"/..
basedir=`pwd`
cd "$old"
if [ -f "$basedir"/etc/netbeans.conf ] ; then
    . "$basedir"/etc/netbeans.conf
fi
readClusters() {
    while read X; do
        if [ "$X" \\!= "" ]; then
            echo "$basedir/$X"
        fi
    done
}
absolutize_paths() {
    while read path; do
        if [ -d "$path" ]; then
            (cd "$path" 2>/dev/null && pwd)
        else
            echo "$path"
        fi
    done
}
netbeans_clusters=`readClusters < "$basedir"/etc/netbeans.clusters | absolutize_paths | tr '\\012' ':'`
exec sh "$basedir/platform/lib/nbexec" --jdkhome "$netbeans_jdkhome" --clusters "$netbeans_clusters" --userdir "${netbeans_default_userdir}" ${netbeans_default_options} "$@"
""", 0o755)
    write(os.path.join(root, "etc/netbeans.conf"), 'netbeans_default_userdir="${DEFAULT_USERDIR_ROOT}/20"\nnetbeans_default_options="-J-Xss2m"\n')
    clusters = ["nb", "ergonomics", "ide", "extide", "java", "apisupport", "webcommon", "websvccommon", "enterprise", "profiler",
                "php", "harness", "groovy", "javafx", "rust", "cpplite"]
    write(os.path.join(root, "etc/netbeans.clusters"), "platform\n" + "\n".join(clusters) + "\n")
    write(os.path.join(root, "platform/lib/nbexec"), "#!/bin/sh\nexec java -cp \"$(dirname \"$0\")/boot.jar\" org.netbeans.Main \"$@\"\n", 0o755)
    jar(os.path.join(root, "platform/lib/boot.jar"))
    for i, cluster in enumerate(clusters):
        jar(os.path.join(root, cluster, "modules", "org-netbeans-%s.jar" % cluster), i)
        write(os.path.join(root, cluster, "update_tracking", "org-netbeans-%s.xml" % cluster), "<module/>\n")
    png(os.path.join(root, "nb/netbeans.png"))
    write(os.path.join(root, "LICENSE"), "Apache License\n")
    write(os.path.join(root, "NOTICE"), "Apache NetBeans\nCopyright 2017-2023 The Apache Software Foundation\n")
    write(os.path.join(root, "DEPENDENCIES"), "// Apache NetBeans\n")
    write(os.path.join(root, "licenses/CDDL-1.0"), "COMMON DEVELOPMENT AND DISTRIBUTION LICENSE\n")
    write(os.path.join(root, "netbeans.css"), "body {}\n")


def ghidra(root):
    """Ghidra's archive: ghidraRun starts support/launch.sh on the modules of Ghidra."""
    write(os.path.join(root, "ghidraRun"), """#!/usr/bin/env bash
MAXMEM=
SCRIPT_FILE="$(readlink -f "$0" 2>/dev/null || readlink "$0" 2>/dev/null || echo "$0")"
SCRIPT_DIR="${SCRIPT_FILE%/*}"
"${SCRIPT_DIR}"/support/launch.sh bg jdk Ghidra "${MAXMEM}" "" ghidra.GhidraRun "$@"
""", 0o755)
    write(os.path.join(root, "support/launch.sh"), """#!/usr/bin/env bash
SCRIPT_FILE="$(readlink -f "$0" 2>/dev/null || readlink "$0" 2>/dev/null || echo "$0")"
SUPPORT_DIR="${SCRIPT_FILE%/*}"
INSTALL_DIR="${SUPPORT_DIR}/.."
CPATH="${INSTALL_DIR}/Ghidra/Framework/Utility/lib/Utility.jar"
LS_CPATH="${SUPPORT_DIR}/LaunchSupport.jar"
exec java -cp "${CPATH}" ghidra.Ghidra "$@"
""", 0o755)
    jar(os.path.join(root, "support/LaunchSupport.jar"))
    write(os.path.join(root, "support/analyzeHeadless"), "#!/usr/bin/env bash\nSCRIPT_DIR=\"$(dirname \"$0\")\"\n"
          "\"${SCRIPT_DIR}\"/launch.sh fg jdk Ghidra-Headless \"\" \"\" ghidra.app.util.headless.AnalyzeHeadless \"$@\"\n", 0o755)
    write(os.path.join(root, "support/launch.properties"), "VMARGS=-Xshare:off\n")
    for module in ["Framework/Utility", "Framework/Generic", "Features/Base", "Processors/x86"]:
        jar(os.path.join(root, "Ghidra", module, "lib", module.split("/")[1] + ".jar"))
        write(os.path.join(root, "Ghidra", module, "Module.manifest"), "")
    write(os.path.join(root, "Ghidra/application.properties"), "application.name=Ghidra\napplication.version=11.0\n")
    write(os.path.join(root, "Extensions/Ghidra/README.txt"), "Extensions\n")
    write(os.path.join(root, "server/ghidraSvr"), "#!/bin/sh\nexec \"$(dirname \"$0\")/../support/launch.sh\" fg jre svr \"$@\"\n", 0o755)
    write(os.path.join(root, "docs/GhidraClass/README.html"), "<html/>\n")
    write(os.path.join(root, "LICENSE"), "Apache License\n")
    write(os.path.join(root, "licenses/Apache_License_2.0.txt"), "Apache License\n")
    write(os.path.join(root, "bom.json"), json.dumps({"bomFormat": "CycloneDX", "components": []}))


def java_application(root, jars, splash):
    """What a Java application's archive holds beside its start script: a Java runtime in "java", its
    archives in "lib" and the splash picture the script names."""
    java_runtime(os.path.join(root, "java"))
    for name in jars:
        jar(os.path.join(root, "lib", name))
    png(os.path.join(root, "lib", splash))


def template_launcher(root, program, arguments, made, removed):
    """The scripts an archive holds to write its launcher `made` from lib/desktop.template, the
    program's path put in, and to remove the launcher `removed` again."""
    write(os.path.join(root, "lib/desktop.template"), "[Desktop Entry]\nExec=<BINARY_LOCATION>%s\n" % arguments)
    write(os.path.join(root, "install.sh"), "#!/bin/sh\nSCRIPT_PATH=$( cd $(dirname $0) ; pwd -P )\n"
          "sed -e \"s,<BINARY_LOCATION>,${SCRIPT_PATH}/%s,g\" \"${SCRIPT_PATH}/lib/desktop.template\" > %s\n" % (program, made), 0o755)
    write(os.path.join(root, "uninstall.sh"), "#!/bin/sh\nxdg-desktop-menu uninstall %s\n" % removed, 0o755)


def arduino1(root):
    """Arduino IDE 1.8's archive: its start script, a Java runtime, its libraries and hardware."""
    write(os.path.join(root, "arduino"), """#!/usr/bin/env bash
APPDIR="$(dirname -- "$(readlink -f -- "${0}")" )"
for LIB in \\
    "$APPDIR"/java/lib/rt.jar \\
    "$APPDIR"/lib/*.jar \\
    ;
do
    CLASSPATH="${CLASSPATH}:${LIB}"
done
export CLASSPATH
LD_LIBRARY_PATH=$APPDIR/lib:$LD_LIBRARY_PATH
export LD_LIBRARY_PATH
export PATH="${APPDIR}/java/bin:${PATH}"
JAVA=java
if [ -x "$APPDIR/java/bin/java" ]; then
  JAVA=$APPDIR/java/bin/java
fi
"$JAVA" -DAPP_DIR="$APPDIR" -Xms128M -Xmx512M -splash:./lib/splash.png processing.app.Base "$@"
""", 0o755)
    java_application(root, ["pde.jar", "arduino-core.jar", "jssc-2.8.0-arduino4.jar"], "splash.png")
    program(os.path.join(root, "arduino-builder"))
    template_launcher(root, "arduino", "", "arduino-arduinoide.desktop", "arduino-arduinoide.desktop")
    write(os.path.join(root, "arduino-linux-setup.sh"), "#!/bin/bash\necho 'udev rules'\n", 0o755)
    write(os.path.join(root, "hardware/arduino/avr/boards.txt"), "uno.name=Arduino Uno\n")
    write(os.path.join(root, "libraries/Servo/library.properties"), "name=Servo\n")
    write(os.path.join(root, "examples/01.Basics/Blink/Blink.ino"), "void setup() {}\nvoid loop() {}\n")
    write(os.path.join(root, "reference/www.arduino.cc/index.html"), "<html/>\n")
    program(os.path.join(root, "tools-builder/ctags/5.8-arduino11/ctags"))
    write(os.path.join(root, "revisions.txt"), "ARDUINO 1.8.19 - 2021.12.20\n")


# --- Others ----------------------------------------------------------------------------------------
def blender(root):
    elf(os.path.join(root, "blender"), needed=["libtbb.so.12", "libc.so.6"], runpaths=["$ORIGIN/lib"])
    write(os.path.join(root, "blender-softwaregl"), "#!/bin/sh\nBF_DIST_BIN=$(dirname \"$0\")\nBF_PROGRAM=\"blender\"\n"
          "LD_LIBRARY_PATH=${BF_DIST_BIN}/lib/mesa:${LD_LIBRARY_PATH}\nexport LD_LIBRARY_PATH\n"
          "exec \"$BF_DIST_BIN/$BF_PROGRAM\" ${1+\"$@\"}\n", 0o755)
    program(os.path.join(root, "blender-thumbnailer"))
    write(os.path.join(root, "blender.desktop"), "[Desktop Entry]\nName=Blender\nGenericName=3D modeler\n"
          "Exec=blender %f\nIcon=blender\nTerminal=false\nType=Application\nPrefersNonDefaultGPU=true\n"
          "Categories=Graphics;3DGraphics;\nMimeType=application/x-blender;\n")
    write(os.path.join(root, "blender.svg"), "<svg/>")
    write(os.path.join(root, "blender-symbolic.svg"), "<svg/>")
    library(os.path.join(root, "lib/libtbb.so.12"))
    library(os.path.join(root, "lib/mesa/libGL.so.1"))
    write(os.path.join(root, "4.1/scripts/startup/bl_ui/__init__.py"), "import bpy\n")
    write(os.path.join(root, "4.1/datafiles/colormanagement/config.ocio"), "ocio_profile_version: 2\n")
    write(os.path.join(root, "4.1/python/lib/python3.11/json/__init__.py"), "\n")
    write(os.path.join(root, "license/GPL-3.0.txt"), "GNU GENERAL PUBLIC LICENSE\n")
    write(os.path.join(root, "copyright.txt"), "Copyright (C) 2001-2024 Blender Authors\n")
    write(os.path.join(root, "readme.html"), "<html><title>Blender 4.1</title></html>\n")


def anki(root):
    """Anki's archive: its program, the scripts that install and remove its launcher, the launcher,
    icons, manual page and MIME types they name, its README and licence."""
    elf(os.path.join(root, "anki"), needed=["libc.so.6"], runpaths=["$ORIGIN/lib"])
    library(os.path.join(root, "lib/libankihelper.so"))
    write(os.path.join(root, "install.sh"), """#!/bin/bash
set -e
if [ "$PREFIX" = "" ]; then
    PREFIX=/usr/local
fi
rm -rf "$PREFIX"/share/anki "$PREFIX"/bin/anki
mkdir -p "$PREFIX"/share/anki
cp -av --no-preserve=owner,context -- * .version "$PREFIX"/share/anki/
mkdir -p "$PREFIX"/bin
ln -sf "$PREFIX"/share/anki/anki "$PREFIX"/bin/anki
mkdir -p "$PREFIX"/share/pixmaps
mkdir -p "$PREFIX"/share/applications
mkdir -p "$PREFIX"/share/man/man1
cd "$PREFIX"/share/anki && (\
mv -Z anki.xpm anki.png "$PREFIX"/share/pixmaps/;\
mv -Z anki.desktop "$PREFIX"/share/applications/;\
mv -Z anki.1 "$PREFIX"/share/man/man1/)
xdg-mime install anki.xml --novendor || true
echo "Install complete. Type 'anki' to run."
""", 0o755)
    write(os.path.join(root, "uninstall.sh"), "#!/bin/bash\nrm -rf \"$PREFIX\"/share/anki \"$PREFIX\"/bin/anki\n"
          "rm -rf \"$PREFIX\"/share/pixmaps/anki.xpm \"$PREFIX\"/share/pixmaps/anki.png\n", 0o755)
    write(os.path.join(root, "anki.desktop"), "[Desktop Entry]\nName=Anki\nComment=An intelligent spaced-repetition memory training program\n"
          "Exec=anki %f\nTryExec=anki\nIcon=anki\nType=Application\nMimeType=application/x-apkg;application/x-anki;\n")
    png(os.path.join(root, "anki.png"))
    write(os.path.join(root, "anki.xpm"), "/* XPM */\n")
    write(os.path.join(root, "anki.1"), ".TH ANKI 1\n")
    write(os.path.join(root, "anki.xml"), "<?xml version=\"1.0\"?>\n<mime-info/>\n")
    write(os.path.join(root, ".version"), "2.1.66\n")
    write(os.path.join(root, "README.md"), "# Anki\n\nTo install, run ./install.sh\n")


def processing(root):
    """Processing's archive: its start script, a Java runtime, its libraries, modes and tools, and
    the scripts that install its launcher from a template."""
    write(os.path.join(root, "processing"), """#!/bin/bash
APPDIR="$(dirname -- "$(readlink -f -- "${0}")" )"
for LIB in java/lib/rt.jar java/lib/tools.jar lib/*.jar ; do
  CLASSPATH="${CLASSPATH}":"${APPDIR}/${LIB}"
done
export CLASSPATH
export PATH="${APPDIR}/java/bin":"${PATH}"
cd "$APPDIR"
java -splash:lib/about-1x.png -Djna.nosys=true processing.app.Base "$@"
""", 0o755)
    write(os.path.join(root, "processing-java"), "#!/bin/sh\nAPPDIR=$(dirname \"$0\")\n"
          "java -Djna.nosys=true -cp \"$APPDIR/lib/pde.jar:$APPDIR/core/library/core.jar\" processing.mode.java.Commander \"$@\"\n", 0o755)
    java_application(root, ["pde.jar", "jna.jar", "antlr-4.7.2-complete.jar"], "about-1x.png")
    jar(os.path.join(root, "core/library/core.jar"))
    jar(os.path.join(root, "modes/java/mode/JavaMode.jar"))
    jar(os.path.join(root, "tools/MovieMaker/tool/MovieMaker.jar"))
    template_launcher(root, "processing", " %f", "processing.desktop", "processing-pde.desktop")
    write(os.path.join(root, "revisions.md"), "# Processing 4.3\n\nRevisions since 4.2\n")


def telegram(root):
    # Debian's build of Telegram Desktop (4.6.5) holds the updater's name as Qt writes it.
    elf(os.path.join(root, "Telegram"), strings=utf16("Updater"))
    program(os.path.join(root, "Updater"))


def sublime(root):
    program(os.path.join(root, "sublime_text"))
    program(os.path.join(root, "plugin_host-3.3"))
    program(os.path.join(root, "plugin_host-3.8"))
    program(os.path.join(root, "crash_reporter"))
    write(os.path.join(root, "sublime_text.desktop"), "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Sublime Text\nGenericName=Text Editor\n"
          "Exec=/opt/sublime_text/sublime_text %F\nTerminal=false\nMimeType=text/plain;\nIcon=sublime-text\n"
          "Categories=TextEditor;Development;\nStartupNotify=true\n")
    for size in ["16x16", "32x32", "128x128", "256x256"]:
        png(os.path.join(root, "Icon", size, "sublime-text.png"))
    write(os.path.join(root, "Packages/Python.sublime-package"), b"PK\x03\x04")
    write(os.path.join(root, "Lib/python38/sublime.py"), "import sublime_api\n")
    write(os.path.join(root, "changelog.txt"), "<h2>Build 4169</h2>\n")
    for lib in ["libcrypto.so.1.1", "libssl.so.1.1", "libsqlite3.so"]:
        library(os.path.join(root, lib))


def kitty(root):
    elf(os.path.join(root, "bin/kitty"), needed=["libc.so.6"], runpaths=["$ORIGIN/../lib"])
    program(os.path.join(root, "bin/kitten"))
    library(os.path.join(root, "lib/kitty/kitty/fast_data_types.so"))
    write(os.path.join(root, "lib/kitty/kitty/main.py"), "def main(): pass\n")
    write(os.path.join(root, "share/applications/kitty.desktop"), "[Desktop Entry]\nVersion=1.0\nType=Application\nName=kitty\n"
          "Exec=kitty\nIcon=kitty\nCategories=System;TerminalEmulator;\n")
    png(os.path.join(root, "share/icons/hicolor/256x256/apps/kitty.png"))
    write(os.path.join(root, "share/man/man1/kitty.1"), ".TH KITTY 1\n")


def zed(root):
    program(os.path.join(root, "bin/zed"))
    program(os.path.join(root, "libexec/zed-editor"))
    library(os.path.join(root, "lib/libvulkan.so.1"))
    write(os.path.join(root, "share/applications/zed.desktop"), "[Desktop Entry]\nVersion=1.0\nType=Application\nName=Zed\n"
          "Exec=zed %U\nIcon=zed\nCategories=Utility;TextEditor;Development;IDE;\n")
    png(os.path.join(root, "share/icons/hicolor/512x512/apps/zed.png"))


def unity_game(root, name):
    elf(os.path.join(root, name + ".x86_64"), needed=["UnityPlayer.so", "libc.so.6"], runpaths=["$ORIGIN"])
    elf(os.path.join(root, "UnityPlayer.so"), needed=["libc.so.6"], program=False)
    write(os.path.join(root, name + "_Data/globalgamemanagers"), b"\x00\x00\x00\x00unity")
    write(os.path.join(root, name + "_Data/Managed/Assembly-CSharp.dll"), b"MZ")
    program(os.path.join(root, name + "_Data/MonoBleedingEdge/x86_64/mono"))


def godot_game(root, name):
    program(os.path.join(root, name + ".x86_64"))
    write(os.path.join(root, name + ".pck"), b"GDPC" + b"\x02\x00\x00\x00")


def gog_linux(root, binary, title):
    write(os.path.join(root, "start.sh"), """#!/bin/bash
# GOG.com (www.gog.com)
# Game
CURRENT_DIR="$(dirname "$(readlink -f "$0")")"
cd "${CURRENT_DIR}"
source support/gog_com.shlib

GAME_NAME="$(get_gameinfo 1)"
VERSION="$(get_gameinfo 2)"

run_game() {
  echo "Running ${GAME_NAME}"
  cd "${CURRENT_DIR}/game"
  ./%s "$@"
}
run_game "$@"
""" % binary, 0o755)
    write(os.path.join(root, "gameinfo"), "%s\n1.5.6\n1.5.6.22018\n" % title)
    write(os.path.join(root, "support/gog_com.shlib"), "get_gameinfo() { head -n $1 gameinfo | tail -1; }\n")
    write(os.path.join(root, "support/game.shlib"), "# game settings\n")
    png(os.path.join(root, "support/icon.png"))
    program(os.path.join(root, "game", binary))
    write(os.path.join(root, "game/Content/data.xnb"), b"XNBw")
    write(os.path.join(root, "docs/End User License Agreement.txt"), "EULA\n")
    write(os.path.join(root, "docs/README"), "readme\n")


def factorio(root):
    """Factorio's archive: bin/x64/factorio, its data and the file saying where it keeps saves."""
    elf(os.path.join(root, "bin/x64/factorio"), strings=b"\0config-path.cfg\0")
    write(os.path.join(root, "data/base/info.json"), json.dumps({"name": "base", "version": "1.1.101"}))
    write(os.path.join(root, "data/core/info.json"), json.dumps({"name": "core", "version": "1.1.101"}))
    write(os.path.join(root, "data/changelog.txt"), "Version: 1.1.101\n")
    write(os.path.join(root, "config-path.cfg"), "config-path=__PATH__executable__/../../config\nuse-system-read-write-data-directories=false\n")


def renpy(root, name):
    write(os.path.join(root, name + ".sh"), """#!/bin/sh
SCRIPT="$0"
while [ -L "$SCRIPT" ] ; do
    LINK=$(readlink "$SCRIPT")
    case "$LINK" in
        /*) SCRIPT="$LINK" ;;
        *) SCRIPT="$(dirname "$SCRIPT")/$LINK" ;;
    esac
done
ROOT=$(dirname "$SCRIPT")
ROOT=$(cd "$ROOT"; pwd)
BASEFILE=$(basename "$SCRIPT" .sh)
LIB="$ROOT/lib/py3-linux-x86_64"
exec $RENPY_GDB "$LIB/$BASEFILE" $RENPY_PYARGS -EO "$ROOT/$BASEFILE.py" "$@"
""", 0o755)
    write(os.path.join(root, name + ".py"), "import renpy.bootstrap\n")
    program(os.path.join(root, "lib/py3-linux-x86_64", name))
    write(os.path.join(root, "lib/python3.9/site.py"), "\n")
    write(os.path.join(root, "renpy/__init__.py"), "\n")
    write(os.path.join(root, "game/script.rpyc"), b"RENPY RPC2")
    png(os.path.join(root, "game/images/bg.png"))


def inno_log(windows_paths):
    """The log Inno Setup's uninstaller keeps beside itself: its header, then a record for each
    file the installer wrote, its path in UTF-16 after its negated length."""
    data = b"Inno Setup Uninstall Log (b) 64-bit".ljust(64 + 128 + 128 + 16 + 27 * 4 + 4, b"\0")
    for path in windows_paths:
        strings = b"\xfe" + struct.pack("<i", -len(path)) + path.encode("utf-16-le") + b"\xff"
        data += struct.pack("<HiI", 0x82, 0, len(strings)) + strings
    return data


def wine_app(prefix_rel, folder_rel, exe, record=None, extra=()):
    """A Windows program in a Wine prefix; `record` the uninstaller its installer recorded:
    "unins000.exe" (Inno Setup, with its log of what it wrote), "uninstall.exe" (NSIS), or None."""
    drive = os.path.join(HOME, prefix_rel, "drive_c")
    folder = os.path.join(drive, folder_rel)
    write(os.path.join(folder, exe), b"MZ\x90\x00")
    for e in extra:
        write(os.path.join(folder, e), b"MZ" if e.lower().endswith((".exe", ".dll")) else b"data")
    if record and record.startswith("unins0"):
        win = "C:\\" + folder_rel.replace("/", "\\") + "\\"
        write(os.path.join(folder, record[:-4] + ".dat"), inno_log([win + f.replace("/", "\\") for f in (exe,) + tuple(extra)]))
    dos = os.path.join(HOME, prefix_rel, "dosdevices")
    os.makedirs(dos, exist_ok=True)
    if not os.path.lexists(os.path.join(dos, "c:")):
        os.symlink("../drive_c", os.path.join(dos, "c:"))
    if record:
        reg = os.path.join(HOME, prefix_rel, "system.reg")
        win = "C:\\\\" + folder_rel.replace("/", "\\\\")
        text = open(reg).read() if os.path.exists(reg) else "WINE REGISTRY Version 2\n;; All keys relative to \\\\Machine\n"
        text += ("\n[Software\\\\Wow6432Node\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\%s] 1700000000\n"
                 "\"DisplayIcon\"=\"%s\\\\%s\"\n\"InstallLocation\"=\"%s\\\\\"\n\"UninstallString\"=\"\\\"%s\\\\%s\\\"\"\n"
                 % (os.path.basename(folder_rel), win, exe, win, win, record))
        write(reg, text)
    return "env WINEPREFIX=\"%s\" wine %s" % (os.path.join(HOME, prefix_rel),
                                                "C:\\\\\\\\" + folder_rel.replace("/", "\\\\\\\\").replace(" ", "\\\\ ") + "\\\\\\\\" + exe)


def h(*parts):
    return os.path.join(HOME, *parts)


def o(*parts):
    return os.path.join(ROOT, "opt", *parts)


def build():
    """Lays out every installation with its launcher, as listed in APPS."""
    APPS.clear()
    if os.path.exists(ROOT):
        shutil.rmtree(ROOT)
    for folder in ["usr/share/applications", "usr/local/bin", "usr/bin", "opt", "var/lib/dpkg/info", "etc", "home/.local/share/applications"]:
        os.makedirs(os.path.join(ROOT, folder), exist_ok=True)
    write(os.path.join(ROOT, "var/lib/dpkg/status"), "")
    for tool in ["java", "python3", "dotnet", "love", "wine", "env", "pkexec", "godot4", "gtk-launch", "bash", "sh"]:
        program(os.path.join(ROOT, "usr/bin", tool))

    # Electron.
    vscode(h("Applications/VSCode-linux-x64"))
    app("code", h("Applications/VSCode-linux-x64"), h("Applications/VSCode-linux-x64/bin/code") + " %F", name="Visual Studio Code",
        program_folder=h("Applications/VSCode-linux-x64/bin"))
    vscode(o("VSCode-linux-x64"))
    os.symlink(o("VSCode-linux-x64/bin/code"), os.path.join(ROOT, "usr/local/bin/code"))
    app("code-opt", o("VSCode-linux-x64"), o("VSCode-linux-x64/code") + " --unity-launch %F", system=True, name="Visual Studio Code (opt)")
    vscode(h("Applications/VSCodium"), "codium", "VSCodium", "codium-tunnel")
    app("codium", h("Applications/VSCodium"), h("Applications/VSCodium/bin/codium") + " %F", program_folder=h("Applications/VSCodium/bin"))
    electron_app(o("discord"), "Discord", discord_extra)
    app("discord", o("discord"), o("discord/Discord"), system=True, name="Discord")
    postman(h("Applications/Postman"))
    app("postman", h("Applications/Postman"), h("Applications/Postman/app/Postman") + " %U", program_folder=h("Applications/Postman/app"))
    electron_app(h("Applications/obsidian-1.5.3"), "obsidian", lambda r: asar(os.path.join(r, "resources/obsidian.asar")))
    app("obsidian", h("Applications/obsidian-1.5.3"), h("Applications/obsidian-1.5.3/obsidian") + " %U")
    electron_app(h("Applications/element-desktop-1.11.5"), "element-desktop")
    app("element", h("Applications/element-desktop-1.11.5"), h("Applications/element-desktop-1.11.5/element-desktop") + " %u")
    electron_app(h("Applications/mattermost-desktop-5.6.0-linux-x64"), "mattermost-desktop", mattermost_extra)
    app("mattermost", h("Applications/mattermost-desktop-5.6.0-linux-x64"),
        "\"" + h("Applications/mattermost-desktop-5.6.0-linux-x64/mattermost-desktop") + "\" %U")
    electron_app(h("Games/Heroic"), "heroic")
    app("heroic", h("Games/Heroic"), h("Games/Heroic/heroic") + " %u")
    electron_app(h("opt/arduino-ide_2.2.1_Linux_64bit"), "arduino-ide")
    app("arduino-ide", h("opt/arduino-ide_2.2.1_Linux_64bit"), h("opt/arduino-ide_2.2.1_Linux_64bit/arduino-ide"))
    electron_app(h("apps/Logseq-linux-x64"), "Logseq")
    app("logseq", h("apps/Logseq-linux-x64"), h("apps/Logseq-linux-x64/Logseq"))
    electron_app(o("Typora"), "Typora")
    app("typora", o("Typora"), o("Typora/Typora") + " %U", system=True)
    atom(h("Applications/atom-1.60.0-amd64"))
    app("atom", h("Applications/atom-1.60.0-amd64"), h("Applications/atom-1.60.0-amd64/atom") + " %F")
    # Mozilla.
    mozilla(h("Applications/firefox"), FIREFOX, "firefox")
    precomplete(h("Applications/firefox"))
    app("firefox", h("Applications/firefox"), h("Applications/firefox/firefox") + " %u")
    mozilla(o("thunderbird"), THUNDERBIRD, "thunderbird")
    precomplete(o("thunderbird"))
    app("thunderbird", o("thunderbird"), o("thunderbird/thunderbird") + " %u", system=True)
    zotero(h("Applications/Zotero_linux-x86_64"))
    app("zotero", h("Applications/Zotero_linux-x86_64"), h("Applications/Zotero_linux-x86_64/zotero") + " -url %U")
    tor_browser(h("opt/tor-browser"))
    app("torbrowser", h("opt/tor-browser"), "sh -c '\"" + h("opt/tor-browser/Browser/start-tor-browser") + "\" --detach' dummy %k",
        name="Tor Browser", program_folder=h("opt/tor-browser/Browser"))
    # JetBrains.
    jetbrains(o("idea-IC-232.8660.185"))
    app("jetbrains-idea-ce", o("idea-IC-232.8660.185"), o("idea-IC-232.8660.185/bin/idea.sh") + " %f", system=True,
        name="IntelliJ IDEA Community Edition", program_folder=o("idea-IC-232.8660.185/bin"))
    jetbrains(h(".local/share/JetBrains/Toolbox/apps/pycharm-community"), "pycharm", "PyCharm", "PC")
    app("jetbrains-pycharm-ce", h(".local/share/JetBrains/Toolbox/apps/pycharm-community"),
        h(".local/share/JetBrains/Toolbox/apps/pycharm-community/bin/pycharm.sh") + " %f",
        program_folder=h(".local/share/JetBrains/Toolbox/apps/pycharm-community/bin"))
    jetbrains(h("Applications/android-studio"), "studio", "Android Studio", "AI")
    app("android-studio", h("Applications/android-studio"), h("Applications/android-studio/bin/studio.sh") + " %f",
        program_folder=h("Applications/android-studio/bin"))
    # Eclipse platforms and other Java IDEs.
    eclipse(h("Applications/eclipse"))
    app("eclipse", h("Applications/eclipse"), h("Applications/eclipse/eclipse"))
    eclipse(o("dbeaver"), "dbeaver", dbeaver_extra)
    app("dbeaver", o("dbeaver"), o("dbeaver/dbeaver"), system=True)
    netbeans(h("apps/netbeans"))
    app("netbeans", h("apps/netbeans"), "/bin/sh \"" + h("apps/netbeans/bin/netbeans") + "\"", program_folder=h("apps/netbeans/bin"))
    ghidra(h("Applications/ghidra_11.0_PUBLIC"))
    app("ghidra", h("Applications/ghidra_11.0_PUBLIC"), h("Applications/ghidra_11.0_PUBLIC/ghidraRun"))
    arduino1(h("Applications/arduino-1.8.19"))
    app("arduino", h("Applications/arduino-1.8.19"), h("Applications/arduino-1.8.19/arduino"))
    # Others.
    blender(h("Applications/blender-4.1.0-linux-x64"))
    app("blender", h("Applications/blender-4.1.0-linux-x64"), h("Applications/blender-4.1.0-linux-x64/blender") + " %f")
    anki(h("Applications/anki-2.1.66-linux-qt6"))
    app("anki", h("Applications/anki-2.1.66-linux-qt6"), h("Applications/anki-2.1.66-linux-qt6/anki") + " %f", name="Anki")
    processing(h("Applications/processing-4.3"))
    app("processing", h("Applications/processing-4.3"), h("Applications/processing-4.3/processing") + " %f", name="Processing")
    telegram(h("Applications/Telegram"))
    app("telegram", h("Applications/Telegram"), h("Applications/Telegram/Telegram") + " -- %u")
    sublime(o("sublime_text"))
    app("sublime_text", o("sublime_text"), o("sublime_text/sublime_text") + " %F", system=True)
    kitty(h("Applications/kitty.app"))
    app("kitty", h("Applications/kitty.app"), h("Applications/kitty.app/bin/kitty"), program_folder=h("Applications/kitty.app/bin"))
    zed(h("Applications/zed.app"))
    app("zed", h("Applications/zed.app"), h("Applications/zed.app/bin/zed") + " %U", program_folder=h("Applications/zed.app/bin"))
    program(h("Applications/Godot/Godot_v4.2.1-stable_linux.x86_64"))
    app("godot", h("Applications/Godot"), h("Applications/Godot/Godot_v4.2.1-stable_linux.x86_64"))
    program(h("opt/minecraft-launcher/minecraft-launcher"))
    app("minecraft", h("opt/minecraft-launcher"), h("opt/minecraft-launcher/minecraft-launcher"))
    # Games.
    unity_game(h("Games/Hollow"), "Hollow Knight")
    app("hollow", h("Games/Hollow"), "\"" + h("Games/Hollow/Hollow Knight.x86_64") + "\"")
    godot_game(h(".itch/apps/brotato"), "Brotato")
    app("brotato", h(".itch/apps/brotato"), h(".itch/apps/brotato/Brotato.x86_64"))
    gog_linux(h("GOG Games/Stardew Valley"), "StardewValley", "Stardew Valley")
    app("stardew", h("GOG Games/Stardew Valley"), "\"" + h("GOG Games/Stardew Valley/start.sh") + "\"")
    gog_linux(h("GOG Games/Terraria"), "Terraria.bin.x86_64", "Terraria")
    app("terraria", h("GOG Games/Terraria"), "\"" + h("GOG Games/Terraria/start.sh") + "\"")
    write(h("Games/Mari0/mari0.love"), b"PK\x03\x04")
    app("mari0", h("Games/Mari0"), "love " + h("Games/Mari0/mari0.love"))
    write(h("Games/Mindustry/Mindustry.jar"), b"PK\x03\x04")
    app("mindustry", h("Games/Mindustry"), "java -jar " + h("Games/Mindustry/Mindustry.jar"))
    renpy(h("Games/DDLC-1.1.1-pc"), "DDLC")
    app("ddlc", h("Games/DDLC-1.1.1-pc"), h("Games/DDLC-1.1.1-pc/DDLC.sh"))
    factorio(h("Games/factorio"))
    app("factorio", h("Games/factorio"), h("Games/factorio/bin/x64/factorio"), program_folder=h("Games/factorio/bin/x64"))
    # Windows programs under Wine.
    app("notepadpp", h(".wine/drive_c/Program Files/Notepad++"),
        wine_app(".wine", "Program Files/Notepad++", "notepad++.exe", "uninstall.exe",
                 extra=("uninstall.exe", "langs.model.xml", "stylers.model.xml", "change.log", "LICENSE", "readme.txt",
                        "plugins/Config/nppPluginList.dll", "localization/english.xml", "updater/GUP.exe")))
    app("witcher", h(".wine/drive_c/GOG Games/The Witcher"),
        wine_app(".wine", "GOG Games/The Witcher", "witcher.exe", "unins000.exe",
                 extra=("unins000.exe", "goggame-1207658924.ico", "goggame-1207658924.info", "Data/main.bif", "EULA.txt")))
    app("putty", h(".wine/drive_c/Tools/PuTTY"), wine_app(".wine", "Tools/PuTTY", "putty.exe"))
    extracted()


ARCHIVE_TIME = 1709251200  # 2024-03-01: when the vendors built their archives


def extracted():
    """Gives every file of the installations its archive's time, as an extractor or an installer
    does (tar, unzip, a Windows installer's files); what the user adds later is newer."""
    for entry in APPS:
        for path in files_below(entry["root"]):
            if not os.path.islink(path):
                os.utime(path, (ARCHIVE_TIME, ARCHIVE_TIME))


def listing(bench):
    """The root's applications as the Applications screen lists them: id -> record."""
    out = subprocess.run([bench, "--answers", ROOT], capture_output=True, text=True, check=True).stdout
    records, current = {}, None
    for line in out.splitlines():
        if line.startswith("app "):
            fields = line[4:].split(" | ")
            current = {"id": fields[1], "files": [], "shared": "", "launchers": [fields[1]]}
            records[fields[1]] = current
        elif current and line.startswith("  file "):
            current["files"].append(line[7:])
        elif current and line.startswith("  shared folder "):
            current["shared"] = line[16:]
        elif current and line.startswith("  launcher "):
            current["launchers"].append(line[11:].split(" | ")[0])
    return records


def record_of(records, entry):
    return records.get(entry["id"]) or next((r for r in records.values() if entry["id"] in r["launchers"]), None)


def covered(path, parts):
    return any(path == p or path.startswith(p + "/") for p in parts)


def files_below(folder):
    found = []
    for base, dirs, files in os.walk(folder):
        found += [os.path.join(base, f) for f in files]
        found += [os.path.join(base, d) for d in dirs if os.path.islink(os.path.join(base, d))]
    return found


def others_taken(entry, parts):
    """Parts of this plan that are another application's: its folder's files or its launcher."""
    taken = []
    for other in APPS:
        if other is entry or other["root"] == entry["root"]:
            continue
        taken += [f for f in files_below(other["root"]) + [other["launcher"]] if covered(f, parts)]
    return taken


def short(path):
    return path.replace(ROOT, "")


def levels(entry):
    """The folders from the program's own up to the installation's folder."""
    folder, found = entry["program_folder"], []
    while True:
        found.append(folder)
        if folder == entry["root"] or not folder.startswith(entry["root"] + "/"):
            return found
        folder = os.path.dirname(folder)


# The folders of a prefix beside its bin, where a user keeps a backup or a note ("etc", "share").
PREFIX_FOLDERS = ("etc", "share", "lib", "libexec", "data", "conf", "doc", "docs", "man", "include")


def places(entry):
    """Where an entry of the user's may be planted: the levels, and the folders of a prefix beside a
    level named bin (but the folders a JetBrains IDE's manifest names, which are its archive's)."""
    found = levels(entry)
    for level in list(found):
        parent = os.path.dirname(level)
        if os.path.basename(level) != "bin" or not level.startswith(entry["root"] + "/"):
            continue
        manifest = os.path.exists(os.path.join(parent, "product-info.json"))
        for name in PREFIX_FOLDERS:
            folder = os.path.join(parent, name)
            if os.path.isdir(folder) and not os.path.islink(folder) and not (manifest and name == "lib"):
                found.append(folder)
    return found


def plant(entry, rng):
    """One entry of the user's at a place of the installation chosen from `rng`; its path."""
    place = rng.choice(places(entry))
    kind = rng.choice(["document", "program", "launched", "backup", "note", "moved"])
    name = "users-%d" % rng.randrange(1000)
    if kind in ("note", "moved"):
        # Named as a vendor names its documents, or after the program, and naming the product and
        # a licence: written there since, or moved in from elsewhere with the time it had there.
        ending = rng.choice(["README-mine.md", "LICENSE.key", "CHANGELOG.user.txt", entry["id"] + ".txt"])
        path = os.path.join(place, ending)
        write(path, "My notes on %s %s: license key 1234-5678\n" % (entry["id"], os.path.basename(entry["root"])))
        if kind == "moved":
            os.utime(path, (ARCHIVE_TIME - 86400 * 400, ARCHIVE_TIME - 86400 * 400))
    elif kind == "document":
        ending = rng.choice([".txt", ".md", ".pdf", ".odt", ".docx", ".jpg", ".png", ".sql", ".csv", ".json", ".xml", ".ini",
                             ".conf", ".log", ".bak", ".pak", ".so", ".dat", ""])
        path = os.path.join(place, name + ending)
        write(path, "%PDF-1.7\n" if ending == ".pdf" else "the user's notes\n")
    elif kind == "program":
        ending = rng.choice(["", ".sh", ".py", ".jar", ".AppImage", ".exe"])
        path = os.path.join(place, name + ending)
        if ending == ".sh":
            write(path, "#!/bin/sh\necho hi\n", 0o755)
        elif ending == ".py":
            write(path, "print('hi')\n", 0o755)
        elif ending in (".jar", ".exe"):
            write(path, b"PK\x03\x04" if ending == ".jar" else b"MZ", 0o755)
        else:
            program(path)
    elif kind == "launched":
        path = os.path.join(place, name)
        program(path)
        app_id = "users-" + entry["id"]
        write(os.path.join(ROOT, "home/.local/share/applications", app_id + ".desktop"),
              "[Desktop Entry]\nType=Application\nName=Users %s\nExec=%s\n" % (entry["id"], path))
    else:
        path = os.path.join(place, name + "-backup")
        write(os.path.join(path, "db.sql"), "CREATE TABLE t (x int);\n")
        write(os.path.join(path, "photo.jpg"), bytes(100))
    return kind, path


def as_shipped(bench):
    build()
    records = listing(bench)
    whole, wrong, rows = 0, 0, []
    for entry in APPS:
        rec = record_of(records, entry)
        if rec is None:
            rows.append((entry["id"], "NO ROW", ""))
            continue
        taken = others_taken(entry, rec["files"])
        wrong += len(taken)
        ok = bool(rec["files"]) and rec["files"][0] == entry["root"] and not rec["shared"]
        whole += ok
        note = rec["shared"] + ("" if rec["files"] else " (only the launcher goes)")
        if taken:
            note += " TAKES " + ", ".join(short(t) for t in taken)
        rows.append((entry["id"], "whole" if ok else "NOT WHOLE", note))
    print("1. As shipped")
    for row in rows:
        print("  %-20s %-10s %s" % (row[0], row[1], short(row[2])[:400]))
    return whole, len(APPS), wrong


def with_users_entries(bench):
    build()
    # What the user adds arrives later than the installation's files, past the ten seconds an
    # extraction's files are told by.
    time.sleep(11)
    rng = random.Random(SEED)
    planted = {entry["id"]: plant(entry, rng) for entry in list(APPS)}
    records = listing(bench)
    taken_foreign, own_total, own_gone, apps_all_gone, rows = 0, 0, 0, 0, []
    for entry in APPS:
        kind, foreign = planted[entry["id"]]
        rec = record_of(records, entry) or {"files": [], "shared": ""}
        parts = rec["files"]
        kept = not covered(foreign, parts)
        taken_foreign += not kept
        own = [f for f in files_below(entry["root"]) if not covered(f, [foreign])]
        gone = sum(covered(f, parts) for f in own)
        own_total += len(own)
        own_gone += gone
        apps_all_gone += gone == len(own)
        rows.append((entry["id"], "kept" if kept else "TAKEN", "%s %s; own files gone %d/%d" % (kind, short(foreign), gone, len(own))))
    print("2. With an entry of the user's in each")
    for row in rows:
        print("  %-20s %-6s %s" % row)
    return taken_foreign, len(APPS), own_gone, own_total, apps_all_gone


def main():
    global ROOT, HOME
    if len(sys.argv) not in (2, 3):
        sys.exit(__doc__)
    bench = os.path.join(os.path.abspath(sys.argv[1]), "bin/AppInventoryBenchmark")
    temporary = len(sys.argv) == 2
    ROOT = tempfile.mkdtemp(prefix="korvane-installs-") if temporary else os.path.abspath(sys.argv[2])
    HOME = os.path.join(ROOT, "home")
    try:
        whole, apps, wrong = as_shipped(bench)
        taken, planted, own_gone, own_total, all_gone = with_users_entries(bench)
    finally:
        if temporary:
            shutil.rmtree(ROOT, ignore_errors=True)
    print("Debian's files: " + ", ".join("%s %s" % (k, v) for k, v in sorted(SOURCES.items())))
    print("apps whose own folder went whole: %d / %d = %.1f %% (goal >= 95 %%)" % (whole, apps, 100.0 * whole / apps))
    print("parts taken that are another application's, as shipped: %d (goal 0)" % wrong)
    print("entries of the user's taken: %d of %d (goal 0); the installations' own files gone beside them: %d / %d (%.1f %%), "
          "every one in %d of %d" % (taken, planted, own_gone, own_total, 100.0 * own_gone / max(own_total, 1), all_gone, planted))
    return 0 if wrong == 0 and taken == 0 else 1


if __name__ == "__main__":
    sys.exit(main())
