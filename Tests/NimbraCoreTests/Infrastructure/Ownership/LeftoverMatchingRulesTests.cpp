/*
 * Checks which leftover names in a user's folders the matching rules assign to an application, and
 * whether a claim needs review or carries a note. Most tests build application records with the
 * uninstaller fixture and go through expectClassified, which asks classify about one name in one
 * folder. The answer depends on two separate inputs: the application being asked about, and the
 * list of applications that may dispute the name. The last test calls the helpers for names and
 * suffixes directly.
 */
#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

namespace {

using namespace LeftoverMatchingRules;
using Folder = LeftoverFolder;
using Kind = LeftoverMatchKind;

// Default subject of expectClassified. Its identifier, display name, package and program all
// contain the same word, so a bare "scribble" can match it in several ways.
const InstalledAppRecord scribbleApp =
    UninstallerFixture::app("org.example.Scribble", "Scribble", UninstallerFixture::package("scribble"), "scribble");

// A default-constructed value expects no verdict at all, and review and note are then not
// compared. {Kind::bundleID} alone expects a claim with no review and no note.
struct Expected {
    std::optional<Kind> kind;
    bool review = false;
    std::optional<QString> note = std::nullopt;
};

// The subject is passed last and falls back to scribbleApp, whatever the list holds. A failed
// ASSERT leaves only this helper, so the caller's remaining cases still run.
void expectClassified(const char* name, Folder folder, const std::vector<InstalledAppRecord>& all, const Expected& expected,
                      const InstalledAppRecord& app = scribbleApp)
{
    const auto verdict = classify(QString::fromUtf8(name), folder, app, all);
    // Both sides must agree on presence before either optional is dereferenced below. The early
    // return then covers the case where both are empty.
    ASSERT_EQ(verdict.has_value(), expected.kind.has_value()) << name << " in " << rawValue(folder).toStdString();
    if (!verdict)
        return;
    EXPECT_EQ(verdict->kind, *expected.kind) << name;
    EXPECT_EQ(verdict->requiresReview, expected.review) << name;
    EXPECT_EQ(verdict->note, expected.note) << name;
    // None of the names claimed in these tests may come back locked as shared.
    EXPECT_FALSE(verdict->isSharedLocked) << name;
}

// Identifiers match regardless of case, and what follows them decides. "helper", "service" and
// "Sync" count as the application's own parts, "pro" is claimed only as an extension to review,
// and "beta" or the undotted "scribblex" is refused.
TEST(LeftoverMatchingRules, IdentifiersNamesAndSandboxesOfOneApplication)
{
    // With no other application in the list, each refusal below comes from the name and folder,
    // not from a rival.
    const std::vector<InstalledAppRecord> alone = {scribbleApp};
    // Expected for "org.example.scribble.pro" while no application with that longer identifier is
    // listed. The next test lists one and the claim disappears.
    const QString extends = QString::fromLatin1(extendsIdentifierNote);
    // "scribble.desktop" in autostart is not the identifier's own file, so it is a match by name
    // that needs review. "org.example.Scribble.desktop" in the same folder is taken without one.
    const QString byName = QString::fromLatin1(nameOnlyNote);
    // A bare "scribble" gets this note in data, config and state. In the cache folder the same
    // name is claimed with neither note nor review.
    const QString program = QString::fromLatin1(programFolderNote);
    const QString settings = QString::fromLatin1(settingsFolderNote);
    struct Row {
        const char* name;
        Folder folder;
        Expected expected;
    };
    // Whatever claims a folder of the data, settings or state folders, it holds settings or data:
    // only a cache is taken without review.
    const Row rows[] = {
        {"org.example.Scribble", Folder::config, {Kind::bundleID, true, settings}},
        {"org.example.scribble.service", Folder::userServices, {Kind::bundleID}},
        {"org.example.scribble.helper", Folder::data, {Kind::bundleID, true, settings}},
        {"org.example.scribble.helperTool", Folder::cache, {Kind::bundleID}},
        {"org.example.scribble.Sync.conf", Folder::config, {Kind::bundleID, true, settings}},
        {"org.example.scribble.pro", Folder::data, {Kind::bundleID, true, extends}},
        {"org.example.scribble.beta", Folder::data, {}},
        {"org.example.scribblex", Folder::data, {}},
        {"org.example.Scribble.0A1B2C3D-4E5F-4A6B-8C7D-9E0F1A2B3C4D.log", Folder::state, {Kind::bundleID, true, settings}},
        {"org.example.Scribble.desktop", Folder::autostart, {Kind::bundleID}},
        {"org.example.Scribble.desktop", Folder::launchers, {Kind::bundleID}},
        {"Scribble", Folder::data, {Kind::bundleID, true, program}},
        {"scribble", Folder::config, {Kind::bundleID, true, program}},
        {"scribble", Folder::state, {Kind::bundleID, true, program}},
        {"scribble", Folder::cache, {Kind::bundleID}},
        {"scribble-extra", Folder::config, {}},
        {"scribble.desktop", Folder::autostart, {Kind::exactAppName, true, byName}},
        {"scribble", Folder::flatpakApps, {}},
        {"org.example.Scribble", Folder::flatpakApps, {}},
        {"org.freedesktop.scribble", Folder::config, {}},
        {"dconf", Folder::config, {}},
    };
    for (const Row& row : rows)
        expectClassified(row.name, row.folder, alone, row.expected);
}

TEST(LeftoverMatchingRules, OtherApplicationsShortAndGenericNamesClaimNothing)
{
    // This identifier extends Scribble's by one part, so the more specific owner has to win.
    const InstalledAppRecord pro = UninstallerFixture::app("org.example.Scribble.pro", "Scribble Pro");
    // Has a different identifier but the same display name, which is enough to dispute a folder
    // called "scribble".
    const InstalledAppRecord twin = UninstallerFixture::app("org.other.Scribble", "Scribble");
    expectClassified("org.example.scribble.pro.conf", Folder::config, {scribbleApp, pro}, {});
    // Asked on behalf of the longer identifier, the name is an exact match, so it carries the
    // settings note and not the one about extending an identifier.
    expectClassified("org.example.scribble.pro", Folder::config, {scribbleApp, pro}, {Kind::bundleID, true, QString::fromLatin1(settingsFolderNote)}, pro);
    expectClassified("scribble", Folder::config, {scribbleApp, twin}, {});

    const InstalledAppRecord mail = UninstallerFixture::app("org.example.Mail", "Mail", {}, "mailer");
    expectClassified("mail", Folder::data, {mail}, {});
    // Program and package are both "notepad-gtk", so a folder called "Notepad" matches the display
    // name alone. That weaker match needs review even in the cache folder.
    const InstalledAppRecord notepad =
        UninstallerFixture::app("org.example.Notepad", "Notepad", UninstallerFixture::package("notepad-gtk"), "notepad-gtk");
    expectClassified("Notepad", Folder::cache, {notepad}, {Kind::exactAppName, true, QString::fromLatin1(nameOnlyNote)}, notepad);
    const InstalledAppRecord settings = UninstallerFixture::app("org.example.Settings", "Settings");
    expectClassified("settings", Folder::config, {settings}, {});
    // An identifier of only two parts still claims the name equal to it, but not
    // "example.tool.extra".
    const InstalledAppRecord twoParts = UninstallerFixture::app("example.tool", "Example");
    expectClassified("example.tool", Folder::data, {twoParts}, {Kind::bundleID, true, QString::fromLatin1(settingsFolderNote)}, twoParts);
    expectClassified("example.tool.extra", Folder::data, {twoParts}, {}, twoParts);
    // The org.freedesktop prefix does not bar an application whose full identifier starts with it.
    // Scribble, by contrast, gets nothing from "org.freedesktop.scribble" in the first test.
    const InstalledAppRecord freedesktop = UninstallerFixture::app("org.freedesktop.Piper", "Piper");
    expectClassified("org.freedesktop.piper", Folder::config, {freedesktop}, {Kind::bundleID, true, QString::fromLatin1(settingsFolderNote)}, freedesktop);
}

// Linux programs name their folders exactly after themselves (~/.config/mpv, ~/.local/state/mpv):
// the desktop-file id, the program and the package claim such a name whatever its length, while
// nothing else answers to it.
TEST(LeftoverMatchingRules, ProgramsClaimTheFoldersNamedExactlyAfterThem)
{
    using Owner = AppInstallOwner;
    const InstalledAppRecord mpv = UninstallerFixture::app("mpv", "mpv Media Player", UninstallerFixture::package("mpv"), "mpv");
    const InstalledAppRecord xterm =
        UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"), "xterm");
    const InstalledAppRecord uxterm =
        UninstallerFixture::app("debian-uxterm", "UXTerm", UninstallerFixture::package("xterm"), "uxterm");
    // The entry starts through pkexec, a general tool for running programs as another user, so
    // that name says nothing about the owner. The package name "cleaner" makes the claim instead.
    const InstalledAppRecord asRoot =
        UninstallerFixture::app("cleaner-root", "Cleaner (as root)", UninstallerFixture::package("cleaner"), "pkexec");
    const InstalledAppRecord wrapper =
        UninstallerFixture::app("mpv-launcher", "Launcher", UninstallerFixture::package("mpv-launcher"), "mpv");
    const InstalledAppRecord sandboxed =
        UninstallerFixture::app("io.mpv.Mpv", "mpv", {Owner::Kind::flatpak, "io.mpv.Mpv", false, {}, {}}, "mpv");
    // The package name equals the folder name asked about below, which shows that an exact match
    // does not win a shared folder.
    const InstalledAppRecord fonts =
        UninstallerFixture::app("fc-viewer", "Font Viewer", UninstallerFixture::package("fontconfig"), "fc-viewer");
    const QString program = QString::fromLatin1(programFolderNote);

    expectClassified("mpv", Folder::config, {mpv}, {Kind::bundleID, true, program}, mpv);
    expectClassified("MPV", Folder::state, {mpv}, {Kind::bundleID, true, program}, mpv);
    expectClassified("mpv", Folder::cache, {mpv}, {Kind::bundleID}, mpv);
    // The .conf ending is dropped before comparing, leaving "mpv". "mpvx" on the next line fails
    // because a mere common beginning is not a match.
    expectClassified("mpv.conf", Folder::config, {mpv}, {Kind::bundleID, true, program}, mpv);
    expectClassified("mpvx", Folder::config, {mpv}, {}, mpv);
    // The package's other entry is the same application; another package running a program of
    // that name is not.
    expectClassified("xterm", Folder::config, {xterm, uxterm}, {Kind::bundleID, true, program}, uxterm);
    // Alone in the list, mpv claims this folder. The wrapper's program of the same name is enough
    // to withdraw the claim.
    expectClassified("mpv", Folder::config, {mpv, wrapper}, {}, mpv);
    expectClassified("pkexec", Folder::config, {asRoot}, {}, asRoot);
    expectClassified("cleaner", Folder::config, {asRoot}, {Kind::bundleID, true, program}, asRoot);
    // A Flatpak keeps its folders in its sandbox; the desktop's shared folders are nobody's.
    expectClassified("mpv", Folder::config, {sandboxed}, {}, sandboxed);
    expectClassified("fontconfig", Folder::cache, {fonts}, {}, fonts);
}

// One package's launchers are one application: each launcher's id, program and names claim what
// the main entry's would. The package's other commands are no identity of their own.
TEST(LeftoverMatchingRules, EveryLauncherOfTheApplicationClaimsItsNames)
{
    InstalledAppRecord xterm = UninstallerFixture::app("debian-xterm", "XTerm", UninstallerFixture::package("xterm"), "xterm");
    // Here the second launcher is part of the same record, whereas the previous test keeps it as a
    // separate record of the same package.
    xterm.otherLaunchers = {{"debian-uxterm", "UXTerm", FileURL::fromPath("/usr/share/applications/debian-uxterm.desktop"),
                             "uxterm", QStringLiteral("UXTerm"), {}}};
    // Of these commands, "lxterm" and "resize" belong to no launcher and so claim nothing below,
    // while "uxterm" is claimed through its launcher.
    xterm.programs = {"koi8rxterm", "lxterm", "resize", "uxterm", "xterm"};
    InstalledAppRecord mousepad =
        UninstallerFixture::app("org.xfce.mousepad", "Mousepad", UninstallerFixture::package("mousepad"), "mousepad");
    mousepad.otherLaunchers = {{"org.xfce.mousepad-settings", "Text Editor Settings",
                                FileURL::fromPath("/usr/share/applications/org.xfce.mousepad-settings.desktop"), "mousepad",
                                std::nullopt, {}}};
    InstalledAppRecord cleaner =
        UninstallerFixture::app("org.example.Cleaner", "Cleaner", UninstallerFixture::package("cleaner"), "cleaner");
    cleaner.otherLaunchers = {{"cleaner-root", "Cleaner (as root)", FileURL::fromPath("/usr/share/applications/cleaner-root.desktop"),
                               "pkexec", std::nullopt, {}}};
    const QString program = QString::fromLatin1(programFolderNote);

    expectClassified("debian-uxterm.desktop", Folder::launchers, {xterm}, {Kind::bundleID}, xterm);
    expectClassified("debian-uxterm.desktop", Folder::autostart, {xterm}, {Kind::bundleID}, xterm);
    expectClassified("uxterm", Folder::config, {xterm}, {Kind::bundleID, true, program}, xterm);
    expectClassified("UXTerm", Folder::cache, {xterm}, {Kind::bundleID}, xterm);
    expectClassified("debian-uxterm", Folder::data, {xterm}, {Kind::bundleID, true, program}, xterm);
    expectClassified("lxterm", Folder::config, {xterm}, {}, xterm);
    expectClassified("resize", Folder::config, {xterm}, {}, xterm);
    expectClassified("org.xfce.mousepad-settings", Folder::config, {mousepad}, {Kind::bundleID, true, QString::fromLatin1(settingsFolderNote)}, mousepad);
    expectClassified("org.xfce.mousepad-settings.desktop", Folder::autostart, {mousepad}, {Kind::bundleID}, mousepad);
    expectClassified("pkexec", Folder::config, {cleaner}, {}, cleaner);
    // The launcher's identifier still claims its desktop file, although its program, pkexec,
    // claims no folder.
    expectClassified("cleaner-root.desktop", Folder::launchers, {cleaner}, {Kind::bundleID}, cleaner);

    // Another application answering to a launcher's name, by a launcher or by a command of its
    // package, blocks it; one whose launcher has a longer identifier claims what extends it.
    const InstalledAppRecord otherLauncher =
        UninstallerFixture::app("uxterm-tools", "UXTerm Tools", UninstallerFixture::package("uxterm-tools"), "uxterm");
    expectClassified("uxterm", Folder::config, {xterm, otherLauncher}, {}, xterm);
    InstalledAppRecord otherCommand =
        UninstallerFixture::app("org.example.Shell", "Shell", UninstallerFixture::package("shell"), "shell");
    // A command without a launcher earns its own application no folder, yet it is enough to block
    // another application's claim to that name.
    otherCommand.programs = {"shell", "uxterm"};
    expectClassified("uxterm", Folder::config, {xterm, otherCommand}, {}, xterm);
    InstalledAppRecord suite = UninstallerFixture::app("org.example.Suite", "Suite", UninstallerFixture::package("suite"), "suite");
    InstalledAppRecord draw =
        UninstallerFixture::app("org.example.Paint", "Paint", UninstallerFixture::package("suite-draw"), "paint");
    // The main identifier is unrelated to Suite's. Only this second launcher extends it, so the
    // refusal for suite shows that rivals' other launchers are consulted too.
    draw.otherLaunchers = {{"org.example.Suite.Draw", "Draw", FileURL::fromPath("/usr/share/applications/draw.desktop"),
                            "draw", std::nullopt, {}}};
    expectClassified("org.example.suite.draw.conf", Folder::config, {suite, draw}, {}, suite);
    // Same name and same list as the line above; only the subject changes, and with it the owner.
    expectClassified("org.example.suite.draw.conf", Folder::config, {suite, draw}, {Kind::bundleID, true, QString::fromLatin1(settingsFolderNote)}, draw);
}

TEST(LeftoverMatchingRules, SandboxFoldersBelongToTheirOwnerKindOnly)
{
    const InstalledAppRecord paint = UninstallerFixture::app(
        "org.example.Paint", "Paint", {AppInstallOwner::Kind::flatpak, "org.example.Paint", false, {}, {}});
    const InstalledAppRecord notes =
        UninstallerFixture::app("notes_notes", "Notes", {AppInstallOwner::Kind::snap, "notes", true, {}, {}}, "notes");
    // Shares its identifier with the Flatpak above but is installed as a package, so the Flatpak
    // sandbox of that name is not its own.
    const InstalledAppRecord packaged = UninstallerFixture::app("org.example.Paint", "Paint", UninstallerFixture::package("paint"));
    // A sandbox holds all the application's data.
    const Expected sandbox{Kind::containerMetadata, true, QString::fromLatin1(settingsFolderNote)};
    expectClassified("org.example.Paint", Folder::flatpakApps, {paint}, sandbox, paint);
    expectClassified("org.example.Paint", Folder::flatpakApps, {packaged}, {}, packaged);
    expectClassified("org.example.Paint", Folder::snaps, {paint}, {}, paint);
    expectClassified("notes", Folder::snaps, {notes}, sandbox, notes);
    expectClassified("notes_notes.desktop", Folder::autostart, {notes}, {Kind::bundleID}, notes);
    // The snap's desktop identifier claims its autostart file but not a folder in config.
    expectClassified("notes_notes", Folder::config, {notes}, {}, notes);
}

TEST(LeftoverMatchingRules, NamesAndSuffixes)
{
    // Endings are removed repeatedly, not just once: "X.conf.log" loses .log, then .conf, and is
    // lowercased to "x".
    EXPECT_EQ(normalizedName("X.conf.log"), "x");
    EXPECT_EQ(normalizedName("a.B.3f2504e0-4f89-11d3-9a0c-0305e82c3301.desktop"), "a.b");
    // Removing the ending would leave an empty name, so the name stays whole.
    EXPECT_EQ(normalizedName(".desktop"), ".desktop");
    EXPECT_TRUE(isUUID("3F2504E0-4F89-11D3-9A0C-0305E82C3301"));
    EXPECT_FALSE(isUUID("{3f2504e0-4f89-11d3-9a0c-0305e82c3301}"));
    EXPECT_EQ(suffixKind("org.example.app.updater", "org.example.App"), SuffixKind::ownedByApp);
    EXPECT_EQ(suffixKind("org.example.app", "org.example.App"), SuffixKind::ownedByApp);
    // A known last part does not make up for an unknown one before it: "nightly.helper" is refused
    // although "helper" alone is accepted.
    EXPECT_EQ(suffixKind("org.example.app.nightly.helper", "org.example.App"), SuffixKind::notOwned);
}

} // namespace
