/*
 * Builds the on-disk traces of installed software below one temporary tree, so that inventory code
 * can read them as it would a real system. Packages turn into a file list plus a stanza in a
 * status text held in memory, which is written out whole after an addition. Flatpaks and snaps
 * have no such shared state: their folders, links and launchers are created directly by the call
 * that describes them. Desktop entry texts are composed separately, and a test that wants its own
 * launcher inside a package writes it before adding the package.
 */
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "NimbraCore/Infrastructure/Ownership/InstalledOwnerTable.h"

#include <QProcessEnvironment>

#include <sys/stat.h>

// The two folders are created through the fixture, so it has to stay declared ahead of them in the
// class.
UninstallerFixture::UninstallerFixture(FixtureHome::Placement placement)
    : fixture(placement), root(fixture.folder("root")), home(fixture.folder("home"))
{
}

InstalledAppRecord UninstallerFixture::app(const QString& id, const QString& name, AppInstallOwner owner,
                                           const QString& executable, FileURL entry)
{
    // This is a path on the real system, not below the fixture's root, and no file is made for it:
    // id "viewer" gives /usr/share/applications/viewer.desktop.
    if (entry.isEmpty())
        entry = FileURL::fromPath("/usr/share/applications/" + id + ".desktop");
    return InstalledAppRecord(id, name, name, entry, {}, 0, std::nullopt, std::nullopt, {}, false, std::move(owner),
                              executable);
}

PlatformLocations UninstallerFixture::locations() const
{
    // The environment is read at the call, so a test sets its XDG variables before asking for the
    // locations.
    return BasePlaceRule::places(home, environment);
}

std::string UninstallerFixture::entry(const QString& name, const QString& exec, const std::string& extra)
{
    // Nothing is added after the extra lines, so they bring their own line ends, as in
    // "NoDisplay=true\n".
    return "[Desktop Entry]\nType=Application\nName=" + name.toStdString() + "\nExec=" + exec.toStdString() + "\n"
        + extra;
}

FileURL UninstallerFixture::systemEntry(const QString& fileName, const std::string& text, const QString& folder)
{
    return fixture.fileWithContents("root/" + folder + "/" + fileName, text);
}

FileURL UninstallerFixture::userEntry(const QString& fileName, const std::string& text)
{
    return fixture.fileWithContents("home/.local/share/applications/" + fileName, text);
}

void UninstallerFixture::addPackage(const Package& package)
{
    std::string list;
    for (const QString& folder : package.folders) {
        // Package paths start with a slash, which also separates them from "root": "/etc/X11"
        // becomes "root/etc/X11".
        fixture.folder("root" + folder);
        list += folder.toStdString() + "\n";
    }
    for (const auto& [path, size] : package.files) {
        struct stat st {};
        // lstat looks at the path itself, so a symbolic link the test placed counts as present
        // even when its target is absent.
        if (::lstat(fixture.native("root" + path).c_str(), &st) != 0) {
            // A desktop entry the test made stays as it is; a file of the search path's folders is
            // a program, as packages install them.
            const FileURL made = fixture.file("root" + path, size);
            if (!InstalledOwnerTable::commandName(path.toStdString()).empty())
                ::chmod(made.c_str(), 0755);
        }
        list += path.toStdString() + "\n";
    }
    std::string conffiles;
    for (const QString& path : package.conffiles) {
        // Conffiles skip the presence check above and go into both the file list and the stanza. A
        // path also given in files would be listed twice.
        fixture.file("root" + path, 10);
        list += path.toStdString() + "\n";
        // The leading blank makes this a continuation line of the Conffiles field; without it the
        // path would read as a new field.
        conffiles += " " + path.toStdString() + " 0123456789abcdef0123456789abcdef\n";
    }
    // dpkg adds the architecture to the list name of co-installable packages: libfoo1 gives
    // "libfoo1:amd64.list".
    const QString listName = package.multiArchSame ? package.name + ":" + package.architecture : package.name;
    fixture.fileWithContents("root/var/lib/dpkg/info/" + listName + ".list", list);
    std::string stanza = "Package: " + package.name.toStdString() + "\nStatus: install ok " + package.state.toStdString()
        + "\nPriority: " + package.priority.toStdString() + "\nArchitecture: " + package.architecture.toStdString()
        + "\nVersion: " + package.version.toStdString() + "\n";
    if (package.essential)
        stanza += "Essential: yes\n";
    if (!package.source.isEmpty())
        stanza += "Source: " + package.source.toStdString() + "\n";
    if (package.multiArchSame)
        stanza += "Multi-Arch: same\n";
    if (!conffiles.empty())
        stanza += "Conffiles:\n" + conffiles;
    // Conffiles already ends its last line, and the further fields must do so too, or Description
    // would run into them.
    addStatusText(stanza + package.fields + "Description: test package\n long description\n");
}

void UninstallerFixture::markAutoInstalled(const std::vector<QString>& packages)
{
    std::string text;
    for (const QString& package : packages)
        text += "Package: " + package.toStdString() + "\nArchitecture: amd64\nAuto-Installed: 1\n\n";
    // The text holds this call's packages alone, so name all automatic ones in a single call.
    fixture.fileWithContents("root/var/lib/apt/extended_states", text);
}

void UninstallerFixture::addStatusText(const std::string& stanza)
{
    // The extra line end leaves the blank line that separates stanzas, provided the given text
    // ends its own last line.
    status_ += stanza + "\n";
    writeStatus();
}

void UninstallerFixture::writeStatus()
{
    fixture.fileWithContents("root/var/lib/dpkg/status", status_);
}

FileURL UninstallerFixture::flatpak(const QString& appID, bool systemWide, const std::string& entryText,
                                    const QString& version, const QString& remote, const QString& runtime)
{
    const QString installation = systemWide ? QStringLiteral("root/var/lib/flatpak") : QStringLiteral("home/.local/share/flatpak");
    const QString app = installation + "/app/" + appID;
    const QString deploy = app + "/x86_64/stable/0123abcd";
    fixture.fileWithContents(deploy + "/export/share/applications/" + appID + ".desktop", entryText);
    // The command is the last part of the id in lower case: "org.example.Viewer" gives "viewer".
    fixture.fileWithContents(deploy + "/metadata", "[Application]\nname=" + appID.toStdString() + "\ncommand=" +
                                                       appID.section('.', -1).toLower().toStdString() + "\n"
                                                       + (runtime.isEmpty() ? "" : "runtime=" + runtime.toStdString() + "\n"));
    // The requested version comes before 1.0, so a reader that picks the last release reports a
    // different one.
    fixture.fileWithContents(deploy + "/files/share/metainfo/" + appID + ".metainfo.xml",
                             "<component><releases><release version=\"" + version.toStdString()
                                 + "\"/><release version=\"1.0\"/></releases></component>");
    fixture.file(deploy + "/files/bin/app", 8192);
    // Both names share one inode, so deleting the deployment alone leaves the 8192 bytes held by
    // the repository.
    fixture.hardLink(installation + "/repo/objects/0a/" + appID + ".file", deploy + "/files/bin/app");
    fixture.symlink(app + "/x86_64/stable/active", "0123abcd");
    // Together the links lead from current/active to x86_64/stable/0123abcd, the deployment folder
    // written above.
    fixture.symlink(app + "/current", "x86_64/stable");
    fixture.fileWithContents(installation + "/repo/refs/remotes/" + remote + "/app/" + appID + "/x86_64/stable", "0123abcd\n");
    // Three steps up from exports/share/applications reach the installation folder. Being
    // relative, the link stays inside the fixture.
    return fixture.symlink(installation + "/exports/share/applications/" + appID + ".desktop",
                           ("../../../app/" + appID + "/current/active/export/share/applications/" + appID + ".desktop")
                               .toStdString());
}

FileURL UninstallerFixture::flatpakRuntime(const QString& runtime, bool systemWide, std::int64_t bytes, const QString& usesRuntime)
{
    const QString installation = systemWide ? QStringLiteral("root/var/lib/flatpak") : QStringLiteral("home/.local/share/flatpak");
    const QString folder = installation + "/runtime/" + runtime;
    std::string metadata = "[Runtime]\nname=" + runtime.section('/', 0, 0).toStdString() + "\nruntime="
        + (usesRuntime.isEmpty() ? runtime : usesRuntime).toStdString() + "\n";
    fixture.fileWithContents(folder + "/4567cdef/metadata", metadata);
    fixture.file(folder + "/4567cdef/files/lib/libruntime.so", bytes);
    // Slashes become dashes to keep the object a single file name,
    // "org.example.Platform-x86_64-1.file"; replace works on a copy because it changes its string.
    fixture.hardLink(installation + "/repo/objects/0b/" + QString(runtime).replace(QLatin1Char('/'), QLatin1Char('-')) + ".file",
                     folder + "/4567cdef/files/lib/libruntime.so");
    fixture.symlink(folder + "/active", "4567cdef");
    return fixture.url().appending(folder);
}

void UninstallerFixture::snapWithoutLauncher(const QString& name, const std::string& yaml, std::int64_t bytes)
{
    fixture.fileWithContents("root/snap/" + name + "/7/meta/snap.yaml", "name: " + name.toStdString() + "\n" + yaml);
    fixture.symlink("root/snap/" + name + "/current", "7");
    // The size belongs to the image; the revision folder holds just snap.yaml.
    fixture.file("root/var/lib/snapd/snaps/" + name + "_7.snap", bytes);
}

FileURL UninstallerFixture::snap(const QString& name, const QString& revision, const QString& version,
                                 const std::string& entryText, const std::string& yamlExtra)
{
    // yamlExtra follows the app's block, so an unindented line such as "base: core22" becomes a
    // top-level key.
    fixture.fileWithContents("root/snap/" + name + "/" + revision + "/meta/snap.yaml",
                             "name: " + name.toStdString() + "\nversion: '" + version.toStdString() + "'\napps:\n  "
                                 + name.toStdString() + ":\n    command: bin/" + name.toStdString() + "\n" + yamlExtra);
    fixture.symlink("root/snap/" + name + "/current", revision.toStdString());
    fixture.file("root/var/lib/snapd/snaps/" + name + "_" + revision + ".snap", 16384);
    // The name appears twice because the launcher is named after snap and app, and the yaml above
    // gives the app the snap's name.
    return fixture.fileWithContents("root/var/lib/snapd/desktop/applications/" + name + "_" + name + ".desktop", entryText);
}
