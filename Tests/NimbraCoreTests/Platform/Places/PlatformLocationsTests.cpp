/*
 * Checks how per-user and system folders are worked out from a home folder, the XDG variables and
 * the user-dirs.dirs file. Most tests hand BasePlaceRule::places a home and a hand-made
 * environment, then compare the resulting paths, usually with their order. Where only path text
 * matters the home is the made-up /home/ana; where file contents or links matter, a FixtureHome is
 * filled on disk first and places is called afterwards. The checks of log names, installer types
 * and vendor programs call static functions and need neither.
 */
#include "NimbraCore/Platform/Places/PlatformLocations.h"

#include "NimbraCore/Infrastructure/Safety/BasePlaceRule.h"
#include "TestSupport/FixtureHome.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include <unistd.h>

namespace {

using UserFolder = PlatformLocations::UserFolder;

// Starts from an empty environment rather than the one of the running process, so a test sees just
// the variables it names. A name given twice would keep its last value, because insert replaces.
QProcessEnvironment environment(std::initializer_list<std::pair<const char*, QString>> entries)
{
    QProcessEnvironment env;
    for (const auto& [name, value] : entries)
        env.insert(QString::fromLatin1(name), value);
    return env;
}

// Keeps the order of the input, so comparing two of these lists checks the order of the folders as
// well as their presence.
std::vector<QString> paths(const std::vector<FileURL>& urls)
{
    std::vector<QString> out;
    for (const FileURL& url : urls)
        out.push_back(url.path());
    return out;
}

TEST(PlatformLocationsTests, DefaultsFollowTheBaseDirectoryRules)
{
    // An empty environment stands for a session that sets no XDG variable, so the four bases take
    // their default places under the home.
    const PlatformLocations places = BasePlaceRule::places(FileURL::fromPath("/home/ana"), QProcessEnvironment());
    EXPECT_EQ(places.cacheHome().path(), "/home/ana/.cache");
    EXPECT_EQ(places.configHome().path(), "/home/ana/.config");
    EXPECT_EQ(places.dataHome().path(), "/home/ana/.local/share");
    EXPECT_EQ(places.stateHome().path(), "/home/ana/.local/state");
    EXPECT_EQ(places.cache("pip").path(), "/home/ana/.cache/pip");
    // Application data may lie in either base, so both are returned, data before config.
    EXPECT_EQ(paths(places.applicationSupport("Foo")),
              (std::vector<QString>{"/home/ana/.local/share/Foo", "/home/ana/.config/Foo"}));
    EXPECT_EQ(places.preferences().path(), "/home/ana/.config");
    EXPECT_EQ(paths(places.containerFolders()), (std::vector<QString>{"/home/ana/.var/app", "/home/ana/snap"}));
    EXPECT_EQ(paths(places.userLaunchAgentFolders()),
              (std::vector<QString>{"/home/ana/.config/autostart", "/home/ana/.config/systemd/user"}));
    // Static and called without a home or an environment, unlike the per-user folders above, which
    // hang on the config base.
    EXPECT_EQ(paths(PlatformLocations::systemLaunchAgentFolders()),
              (std::vector<QString>{"/etc/xdg/autostart", "/etc/systemd/system"}));
    EXPECT_EQ(places.pnpmStore().path(), "/home/ana/.local/share/pnpm/store");
    EXPECT_EQ(places.homebrewCache().path(), "/home/ana/.cache/Homebrew");
    EXPECT_EQ(places.trashFolder().path(), "/home/ana/.local/share/Trash");
    // The cache base is not among the folders searched for logs. The order is state, config, data,
    // and it stays so when the bases are moved.
    EXPECT_EQ(paths(places.logBaseFolders()),
              (std::vector<QString>{"/home/ana/.local/state", "/home/ana/.config", "/home/ana/.local/share"}));
    // The order is that of the folder kinds, not the alphabet. Public and Templates are left out
    // here, though ownFolders counts them as the user's.
    EXPECT_EQ(paths(places.personalFolders()),
              (std::vector<QString>{"/home/ana/Downloads", "/home/ana/Desktop", "/home/ana/Documents",
                                    "/home/ana/Videos", "/home/ana/Music", "/home/ana/Pictures"}));
}

TEST(PlatformLocationsTests, OnlyAbsoluteVariablesWithoutDotPartsAreHonoured)
{
    struct Case {
        QString value;
        QString cacheHome;
    };
    // A value that is refused counts as unset and gives the default. Relative values, a literal
    // tilde, empty text and dot parts are refused, and so are the home itself and the folders
    // above it: /home/ana, /home and / all end as /home/ana/.cache. A trailing slash is dropped
    // before use, so /srv/cache/ana/ becomes /srv/cache/ana. /home/anabel/.cache is taken as
    // given, since that folder only shares its first letters with the home.
    const Case cases[] = {
        {"/srv/cache/ana", "/srv/cache/ana"},
        {"/srv/cache/ana/", "/srv/cache/ana"},
        {"cache", "/home/ana/.cache"},
        {"~/cache", "/home/ana/.cache"},
        {"", "/home/ana/.cache"},
        {"/srv/../etc", "/home/ana/.cache"},
        {"/srv/./cache", "/home/ana/.cache"},
        {"/home/ana", "/home/ana/.cache"},
        {"/home/ana/", "/home/ana/.cache"},
        {"/", "/home/ana/.cache"},
        {"/home", "/home/ana/.cache"},
        {"/home/anabel/.cache", "/home/anabel/.cache"},
    };
    for (const Case& c : cases) {
        const PlatformLocations places = BasePlaceRule::places(FileURL::fromPath("/home/ana"), environment({{"XDG_CACHE_HOME", c.value}}));
        // The value is printed on failure because the rows share this one line.
        EXPECT_EQ(places.cacheHome().path(), c.cacheHome) << c.value.toStdString();
    }
    // Moves three bases at once to show that places derived from a base move with it. A folder
    // still built from the home would show up as a /home/ana path below.
    const PlatformLocations moved = BasePlaceRule::places(FileURL::fromPath("/home/ana"),
                                  environment({{"XDG_CONFIG_HOME", "/cfg"}, {"XDG_DATA_HOME", "/data"},
                                               {"XDG_STATE_HOME", "/state"}}));
    EXPECT_EQ(moved.trashFolder().path(), "/data/Trash");
    EXPECT_EQ(moved.pnpmHome().path(), "/data/pnpm");
    EXPECT_EQ(paths(moved.userLaunchAgentFolders()), (std::vector<QString>{"/cfg/autostart", "/cfg/systemd/user"}));
    // Same state, config, data order as with the defaults.
    EXPECT_EQ(paths(moved.logBaseFolders()), (std::vector<QString>{"/state", "/cfg", "/data"}));
}

TEST(PlatformLocationsTests, UserFoldersComeFromUserDirsInTheConfigFolder)
{
    FixtureHome home;
    // Each line tries one form of entry: a comment, a plain value, blanks around the name and the
    // equals sign, the bare home, a path outside the home, escaped quotes and a value without
    // quotes. The c after the second accented letter is written as \x63 because a hex escape takes
    // in as many hex digits as follow, and a plain c would be read as part of \xa9.
    home.fileWithContents("config/user-dirs.dirs",
                          "# written by xdg-user-dirs-update\n"
                          "XDG_DESKTOP_DIR=\"$HOME/Bureau\"\n"
                          "  XDG_DOWNLOAD_DIR = \"$HOME/T\xc3\xa9l\xc3\xa9\x63hargements\"\n"
                          "XDG_DOCUMENTS_DIR=\"$HOME\"\n"
                          "XDG_MUSIC_DIR=\"/mnt/media/Music\"\n"
                          "XDG_PICTURES_DIR=\"$HOME/My \\\"Photos\\\"\"\n"
                          "XDG_VIDEOS_DIR=$HOME/Films\n");
    // A decoy in the default config folder. XDG_CONFIG_HOME points to the other folder, so reading
    // this file would turn the desktop into Wrong instead of Bureau.
    home.fileWithContents(".config/user-dirs.dirs", "XDG_DESKTOP_DIR=\"$HOME/Wrong\"\n");
    const PlatformLocations places = BasePlaceRule::places(home.url(), environment({{"XDG_CONFIG_HOME", home.url("config").path()}}));

    EXPECT_EQ(places.userFolder(UserFolder::desktop), home.url("Bureau"));
    // The file holds UTF-8 bytes, so the name must come back as the same accented text.
    EXPECT_EQ(places.userFolder(UserFolder::downloads), home.url(QString::fromUtf8("Téléchargements")));
    EXPECT_EQ(places.userFolder(UserFolder::documents), std::nullopt) << "set to the home folder: switched off";
    EXPECT_EQ(places.userFolder(UserFolder::music), std::nullopt) << "outside the home folder";
    // The backslashes belong to the file's quoting and are gone from the folder name.
    EXPECT_EQ(places.userFolder(UserFolder::pictures), home.url("My \"Photos\""));
    EXPECT_EQ(places.userFolder(UserFolder::videos), home.url("Videos")) << "an unquoted value keeps the English name";
    // Follows the order of the folder kinds, not that of the lines in the file. Documents and
    // music drop out because userFolder gives nothing for them.
    EXPECT_EQ(places.personalFolders(),
              (std::vector<FileURL>{home.url(QString::fromUtf8("Téléchargements")), home.url("Bureau"),
                                    home.url("Videos"), home.url("My \"Photos\"")}));
    // The user's own folders: all the file names, wherever they lie, and the defaults of the rest.
    std::vector<FileURL> own = {home.url("Bureau"), home.url(QString::fromUtf8("Téléchargements")),
                                FileURL::fromPath("/mnt/media/Music"), home.url("My \"Photos\""),
                                home.url("Videos"), home.url("Public"), home.url("Templates")};
    // ownFolders returns its list sorted by native path. The expected list is sorted here instead
    // of by hand because the place of /mnt/media/Music among the others depends on where the
    // fixture lies.
    std::sort(own.begin(), own.end(), [](const FileURL& a, const FileURL& b) { return a.native() < b.native(); });
    // Music is present although it lies outside the home, where userFolder gives nothing.
    // Documents has no entry: being set to the home switches it off, and the default name does not
    // come back in its place.
    EXPECT_EQ(places.ownFolders(), own);
}

TEST(PlatformLocationsTests, UserFoldersSharingOnePathCountOnceAndBadValuesAreIgnored)
{
    FixtureHome home;
    // Music and videos name the same folder, the pictures path climbs out through a dot part, and
    // the desktop path is relative.
    home.fileWithContents(".config/user-dirs.dirs", "XDG_MUSIC_DIR=\"$HOME/Media\"\n"
                                                     "XDG_VIDEOS_DIR=\"$HOME/Media\"\n"
                                                     "XDG_PICTURES_DIR=\"$HOME/../other/Pictures\"\n"
                                                     "XDG_DESKTOP_DIR=\"Desktop\"\n");
    const PlatformLocations places = BasePlaceRule::places(home.url(), QProcessEnvironment());
    // A bad value falls back to the default name. This differs from a value equal to the home,
    // which switches the folder off.
    EXPECT_EQ(places.userFolder(UserFolder::pictures), home.url("Pictures"));
    EXPECT_EQ(places.userFolder(UserFolder::desktop), home.url("Desktop"));
    // Media appears once, in the slot of videos, which comes before music in the order of kinds.
    EXPECT_EQ(places.personalFolders(),
              (std::vector<FileURL>{home.url("Downloads"), home.url("Desktop"), home.url("Documents"),
                                    home.url("Media"), home.url("Pictures")}));
}

TEST(PlatformLocationsTests, SharedFoldersHoldTheBasesUserFoldersAndServiceFolders)
{
    // Moves the data base alone, so the list must mix places under /data with defaults under the
    // home.
    const PlatformLocations places = BasePlaceRule::places(FileURL::fromPath("/home/ana"), environment({{"XDG_DATA_HOME", "/data"}}));
    const auto shared = paths(places.sharedFolders());
    // Looks for members one by one, so further entries and the order are left open.
    // /home/ana/.local is expected even though the data base has moved away, and the state base
    // still lies beneath it.
    for (const char* expected : {"/home/ana/.cache", "/home/ana/.config", "/data", "/home/ana/.local/state",
                                 "/home/ana/.local", "/data/Trash", "/data/Trash/files", "/data/applications",
                                 "/home/ana/.config/autostart", "/home/ana/.config/systemd/user", "/home/ana/.var/app",
                                 "/home/ana/snap", "/home/ana/Downloads", "/home/ana/Videos"})
        EXPECT_NE(std::find(shared.begin(), shared.end(), QString(expected)), shared.end()) << expected;
    // The home itself must stay out of the list, although it contains most of these folders.
    EXPECT_EQ(std::find(shared.begin(), shared.end(), QString("/home/ana")), shared.end());
}

TEST(PlatformLocationsTests, LogNames)
{
    // The name must contain .log in any letter case, after which a rotation number, gz or old may
    // follow as parts of their own: app.log.12.gz is app, .log, .12 and .gz.
    for (const char* name : {"app.log", "Xorg.0.LOG", "app.log.1", "app.log.12.gz", "app.log.gz", "Xorg.0.log.old"})
        EXPECT_TRUE(PlatformLocations::isLogFileName(QString::fromLatin1(name))) << name;
    // Names starting with a dot are refused even when they end in .log. The endings old, gz and a
    // number count just after .log, so settings.old, backup.gz and app.1 fail, and app.log1 fails
    // because its number has no dot before it.
    for (const char* name : {".log", ".hidden.log", "log", "catalog", "settings.old", "app.log1", "app.1", "backup.gz",
                             "config.json", "x.logs", "changelog.txt"})
        EXPECT_FALSE(PlatformLocations::isLogFileName(QString::fromLatin1(name))) << name;
    // The whole name is compared without regard to case, so logging does not match through its
    // first three letters.
    EXPECT_TRUE(PlatformLocations::isLogFolderName(u"Logs"));
    EXPECT_TRUE(PlatformLocations::isLogFolderName(u"log"));
    EXPECT_FALSE(PlatformLocations::isLogFolderName(u"logging"));
}

TEST(PlatformLocationsTests, InstallerTypesAndVendorPrograms)
{
    // Extensions are stored in lower case and without the dot, so a caller has to bring a file's
    // extension into that form before asking.
    for (const char* extension : {"dmg", "pkg", "mpkg", "deb", "rpm", "snap", "flatpak", "flatpakref", "appimage"})
        EXPECT_TRUE(PlatformLocations::installerExtensions().contains(QString::fromLatin1(extension))) << extension;
    EXPECT_FALSE(PlatformLocations::installerExtensions().contains("zip"));
    // Looks up the programs that share a vendor's folder by the name of that folder. An unknown
    // name gives an empty list, not an error.
    EXPECT_TRUE(PlatformLocations::programsUsingFolder("mozilla").contains("firefox-esr"));
    EXPECT_TRUE(PlatformLocations::programsUsingFolder("google-chrome").contains("chrome"));
    EXPECT_TRUE(PlatformLocations::programsUsingFolder("unknown").isEmpty());
}

} // namespace

TEST(PlatformLocationsTests, ApplicationFoldersFollowTheDataHomeAndTheSystemRootUserFirst)
{
    const PlatformLocations places = BasePlaceRule::places(FileURL::fromPath("/home/ana"), environment({{"XDG_DATA_HOME", "/data"}}));
    std::vector<QString> folders;
    // The argument is a root put in front of the system folders. User folders are left without it,
    // so /data/applications stays as it is while /usr/share/applications becomes
    // /root/usr/share/applications.
    for (const auto& folder : places.applicationFolders(FileURL::fromPath("/root")))
        folders.push_back(folder.url.path());
    EXPECT_EQ(folders, (std::vector<QString>{"/data/applications", "/data/flatpak/exports/share/applications",
                                             "/root/var/lib/flatpak/exports/share/applications",
                                             "/root/usr/local/share/applications", "/root/usr/share/applications",
                                             "/root/var/lib/snapd/desktop/applications"}));
    // With / as the root, the system entry is plain /opt without a doubled slash. Toolbox follows
    // the moved data base, while .local/opt stays under the home.
    EXPECT_EQ(paths(places.applicationInstallFolders(FileURL::fromPath("/"))),
              (std::vector<QString>{"/home/ana/Applications", "/home/ana/.local/opt", "/home/ana/Games", "/home/ana/GOG Games",
                                    "/home/ana/opt", "/home/ana/apps", "/home/ana/Programs", "/home/ana/.itch/apps",
                                    "/data/JetBrains/Toolbox/apps", "/opt"}));
}

TEST(PlatformLocationsTests, ApplicationFoldersAreThoseOfTheDataDirectoriesEachOnceWithTheExportsAlwaysAmongThem)
{
    using Source = PlatformLocations::ApplicationSource;
    using Folders = std::vector<std::pair<QString, Source>>;
    // As Flatpak's and snapd's setups of the session list them, or left out.
    const Folders usual = {{"/home/ana/.local/share/applications", Source::user},
                           {"/home/ana/.local/share/flatpak/exports/share/applications", Source::userFlatpak},
                           {"/root/var/lib/flatpak/exports/share/applications", Source::systemFlatpak},
                           {"/root/usr/local/share/applications", Source::localSystem},
                           {"/root/usr/share/applications", Source::system},
                           {"/root/var/lib/snapd/desktop/applications", Source::snap}};
    // The first two rows give the same folders: one lists the usual directories, the other has
    // nothing but ignored entries and so gets the defaults. In the third, /usr/share// and
    // /usr/share become one entry, the home's own share folder is already first, and /usr/../etc
    // drops out. The user folders and both Flatpak exports lead, the listed directories follow in
    // their order, and the unlisted /usr/local/share and snapd folders come last.
    const struct {
        const char* dataDirs;
        Folders folders;
    } cases[] = {
        {"/home/ana/.local/share/flatpak/exports/share:/var/lib/flatpak/exports/share/:/usr/local/share:/usr/share:"
         "/var/lib/snapd/desktop",
         usual},
        {"relative:./x", usual},
        // Relative entries and entries with dot pieces are ignored; a folder of the home is the user's.
        {"share:/usr/share/gnome:/usr/share//:/usr/../etc:/usr/share:/home/ana/.nix-profile/share:/home/ana/.local/share",
         {{"/home/ana/.local/share/applications", Source::user},
          {"/home/ana/.local/share/flatpak/exports/share/applications", Source::userFlatpak},
          {"/root/var/lib/flatpak/exports/share/applications", Source::systemFlatpak},
          {"/root/usr/share/gnome/applications", Source::system},
          {"/root/usr/share/applications", Source::system},
          {"/home/ana/.nix-profile/share/applications", Source::user},
          {"/root/usr/local/share/applications", Source::localSystem},
          {"/root/var/lib/snapd/desktop/applications", Source::snap}}},
    };
    for (const auto& row : cases) {
        // XDG_DATA_HOME stays unset, so the user's entries come from the default .local/share.
        const PlatformLocations places = BasePlaceRule::places(FileURL::fromPath("/home/ana"), environment({{"XDG_DATA_DIRS", row.dataDirs}}));
        Folders folders;
        // The source is compared along with the path, since a folder found in the right place
        // could still be filed under the wrong kind.
        for (const auto& folder : places.applicationFolders(FileURL::fromPath("/root")))
            folders.emplace_back(folder.url.path(), folder.source);
        EXPECT_EQ(folders, row.folders) << row.dataDirs;
    }
}

// A base folder may be a link (~/.cache on another disk, ~/.config in a dotfiles folder): it stands
// for the folder the link leads to, unless the safety policy refuses that folder for it; then it
// stays as named, with a warning saying why.
TEST(PlatformLocationsTests, ABaseFolderReachedThroughALinkIsTheFolderItLeadsToUnlessThePolicyRefusesIt)
{
    FixtureHome fixture(FixtureHome::Placement::besideExecutable);
    // In a system folder the policy would refuse the targets that this test expects to be
    // accepted, and rows would fail for a reason that has nothing to do with them.
    if (PolicyAcceptedFolder::liesInSystemFolder(fixture.path()))
        GTEST_SKIP() << "the fixture lies in a system folder";
    // The home is a subfolder of the fixture, so the fixture's own path serves as a folder above
    // the home, and disk, media and foreign lie outside it.
    const FileURL home = fixture.folder("home");
    const FileURL disk = fixture.folder("disk/cache");
    fixture.file("disk/not-a-folder");
    fixture.folder("home/Documents/cache");
    fixture.folder("home/.ssh/cache");
    fixture.folder("home/Applications/cache");
    // The user's own folders: defaults, one renamed and one kept on another disk.
    fixture.fileWithContents("home/.config/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Dokumente\"\n"
                                                            "XDG_MUSIC_DIR=\"" + fixture.native("media/Music") + "\"\n");
    for (const char* folder : {"home/Videos", "home/Dokumente/cache", "home/Public", "home/Templates/cache", "media/Music"})
        fixture.folder(folder);
    fixture.folder("home/.config");
    fixture.folder("home/.local/share");
    const FileURL dotfiles = fixture.folder("home/dotfiles/config");
    const FileURL foreign = fixture.folder("foreign/cache");
    // Changing the owner is tried just when running as root. Otherwise the folder stays the test
    // user's own, and its row below expects it to be accepted.
    const bool canGiveAway = ::geteuid() == 0 && ::chown(foreign.c_str(), 65534, 65534) == 0;
    const FileURL named = home.appending(".cache");
    // Fills %1 alone. QString::arg replaces the lowest marker left, so %2 remains for the target
    // that each row puts in.
    const QString ending = QStringLiteral("Skipped %1: it leads to %2").arg(named.path());

    // The rows go from one accepted target through the reasons for refusal: protected by the
    // safety rules, overlapping another base, not a folder, missing, and owned by someone else.
    // home/.local is no base itself but holds the data and state bases, so containing one counts
    // as overlap too. The missing target gets a Cannot read text that names the link, not the
    // target.
    const struct {
        std::string target;
        std::optional<QString> warning; // none: accepted
    } rows[] = {
        {disk.native(), {}},
        {"/", ending.arg("/") + ", which the safety rules protect."},
        {"/usr/share", ending.arg("/usr/share") + ", which the safety rules protect."},
        {home.native(), ending.arg(home.path()) + ", which the safety rules protect."},
        {fixture.path().toStdString(), ending.arg(fixture.path()) + ", which the safety rules protect."},
        {fixture.native("home/Documents/cache"), ending.arg(fixture.url("home/Documents/cache").path()) + ", which the safety rules protect."},
        {fixture.native("home/.ssh/cache"), ending.arg(fixture.url("home/.ssh/cache").path()) + ", which the safety rules protect."},
        {fixture.native("home/Applications/cache"), ending.arg(fixture.url("home/Applications/cache").path()) + ", which the safety rules protect."},
        {fixture.native("home/Videos"), ending.arg(fixture.url("home/Videos").path()) + ", which the safety rules protect."},
        {fixture.native("home/Dokumente/cache"), ending.arg(fixture.url("home/Dokumente/cache").path()) + ", which the safety rules protect."},
        {fixture.native("home/Public"), ending.arg(fixture.url("home/Public").path()) + ", which the safety rules protect."},
        {fixture.native("home/Templates/cache"), ending.arg(fixture.url("home/Templates/cache").path()) + ", which the safety rules protect."},
        {fixture.native("media/Music"), ending.arg(fixture.url("media/Music").path()) + ", which the safety rules protect."},
        {fixture.native("home/.config"), ending.arg(fixture.url("home/.config").path()) + ", which overlaps another place Korvane looks in."},
        {fixture.native("home/.local"), ending.arg(fixture.url("home/.local").path()) + ", which overlaps another place Korvane looks in."},
        {fixture.native("disk/not-a-folder"), ending.arg(fixture.url("disk/not-a-folder").path()) + ", which is not a folder."},
        {fixture.native("disk/unmounted"), QStringLiteral("Cannot read %1: No such file or directory").arg(named.path())},
        {foreign.native(), canGiveAway ? std::optional(ending.arg(foreign.path()) + ", which belongs to another user.") : std::nullopt},
    };
    for (const auto& row : rows) {
        // Removes the link itself and leaves the folder it leads to. On the first pass there is
        // nothing to remove, which is not an error.
        std::filesystem::remove(named.native());
        fixture.symlink("home/.cache", row.target);
        // Built anew for each row, after the link is in place, so that it sees the current target.
        const PlatformLocations places = BasePlaceRule::places(home, QProcessEnvironment());
        EXPECT_EQ(places.refusal(places.cacheHome()), row.warning) << row.target;
        // An accepted link is replaced by its target, while a refused one keeps the path under the
        // home, so cacheHome still gives a usable name.
        EXPECT_EQ(places.cacheHome(), row.warning ? named : FileURL::fromNative(row.target)) << row.target;
        EXPECT_EQ(places.configHome(), home.appending(".config")) << "the other places stay as they are";
    }

    // Nothing else is judged: a link inside the home to a folder of the user's own, and paths
    // spelled through it.
    std::filesystem::remove(named.native());
    fixture.symlink("home/.cache", disk.native());
    // .config is a real folder up to here, and has to go before a link can take its name. Its
    // user-dirs.dirs goes with it, so the user folders are back at their defaults.
    std::filesystem::remove_all(fixture.native("home/.config"));
    fixture.symlink("home/.config", dotfiles.native());
    const PlatformLocations places = BasePlaceRule::places(home, QProcessEnvironment());
    EXPECT_EQ(places.configHome(), dotfiles);
    EXPECT_FALSE(places.refusal(places.configHome()));
    // The config entry is given as the link's target, and the other two keep their spelling. The
    // state folder is listed although this test does not create it.
    EXPECT_EQ(paths(places.logBaseFolders()),
              (std::vector<QString>{home.appending(".local/state").path(), dotfiles.path(), home.appending(".local/share").path()}));
    // Swaps the part of the path that is the link for its target and keeps the rest:
    // .cache/huggingface/hub becomes disk/cache/huggingface/hub, though no such subfolder was
    // made. The next check shows that .cachex is left alone, because whole path parts are compared
    // and not leading text.
    EXPECT_EQ(places.reachedPath(home.appending(".cache/huggingface/hub")), disk.appending("huggingface/hub"));
    EXPECT_EQ(places.reachedPath(home.appending(".cachex/y")), home.appending(".cachex/y"));
    EXPECT_EQ(places.reachedPath(home.appending(".config")), dotfiles);
}
