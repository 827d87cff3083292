/*
 * Fills an Engines value with fixed applications, leftovers, orphaned groups and command-line
 * packages, which a ScreenFixture then holds as const and serves to the store through its fake
 * services. A test may change the returned value, but has to do so before it hands it to the
 * fixture. The fakes answer the same leftovers and inspection whichever application is selected,
 * so the Code Editor's data appears under the others too. The screen tests write the sizes,
 * positions and counts out again, so a change here moves figures such as "Frees 613 MB" or
 * "Command Line, 5" there.
 */
#pragma once

#include "NimbraAppTests/Views/Uninstaller/UninstallerScreenFixture.h"

#include "NimbraCore/Infrastructure/Ownership/LeftoverMatchingRules.h"

#include <QDir>

// A believable machine for the screen's pictures and checks: a few applications (one a system
// application, one running, one with leftovers that need the administrator), orphaned data of
// removed applications, and packages of every manager (one locked and linked).
namespace UninstallerTest {

// The five fixed applications come first in the vector whatever extraApps is, so tests may reach
// them by index: apps[0] the editor, apps[2] the player, apps[4] the chat. Zero or a negative
// extraApps adds none.
inline Engines sampleEngines(int extraApps = 0)
{
    Engines e;
    InstalledAppRecord editor = datedApp(QStringLiteral("Code Editor"), 412 * MB, QStringLiteral("1.92.2"));
    editor.owner = {AppInstallOwner::Kind::debianPackage, QStringLiteral("code-editor"), true, {}, QStringLiteral("Debian bookworm/main")};
    editor.otherLaunchers = {{QStringLiteral("code-editor-url-handler"), QStringLiteral("Code Editor - URL Handler"),
                              FileURL::fromPath(QStringLiteral("/usr/share/applications/code-editor-url-handler.desktop")),
                              QStringLiteral("code-editor"), std::nullopt, {}}};
    editor.programs = {QStringLiteral("code-editor"), QStringLiteral("code-editor-tunnel")};
    InstalledAppRecord files = datedApp(QStringLiteral("Files"), 9 * MB, QStringLiteral("43.5"));
    files.isProtected = true;
    InstalledAppRecord player = datedApp(QStringLiteral("Media Player"), 88 * MB, QStringLiteral("3.0.18"));
    player.executableName = QStringLiteral("mediaplayer");
    // Made with app() and not datedApp(), so no version or date is set here; with 0 bytes it comes
    // last in a list sorted by size.
    InstalledAppRecord notes = app(QStringLiteral("Notes"), 0, QDir::homePath() + QStringLiteral("/.local/share/applications"));
    notes.owner = {AppInstallOwner::Kind::userInstall, {}, false, {}, std::nullopt};
    InstalledAppRecord chat = datedApp(QStringLiteral("Team Chat"), 230 * MB, QStringLiteral("24.1"));
    chat.owner = {AppInstallOwner::Kind::flatpak, QStringLiteral("org.example.TeamChat"), false, {}, QStringLiteral("flathub")};
    e.apps = {editor, files, player, notes, chat};
    // Names are padded to three digits and sizes grow with the index: 0 gives Tool 000 with 1 MB,
    // 299 gives Tool 299 with 300 MB. That is still below the editor's 412 MB, so the editor stays
    // first.
    for (int index = 0; index < extraApps; ++index)
        e.apps.push_back(datedApp(QStringLiteral("Tool %1").arg(index, 3, 10, QLatin1Char('0')), (index + 1) * MB));

    RunningAppProcessInfo running;
    // The snapshot repeats the player's id and name so that it counts as running. A change to
    // either has to come before e.apps is filled, since that list holds copies.
    running.bundleID = player.id;
    running.sanitizedName = player.displayName;
    e.running.apps = {running};

    const QString home = QDir::homePath();
    // By leftoverIn's rule the four items that are safe and unlocked start ticked: 58, 131 and 12
    // MB and the 4000 bytes.
    e.leftovers.items = {
        leftoverIn(AppComponentCategory::appSupport, home + QStringLiteral("/.local/share/code-editor"), 58 * MB),
        leftoverIn(AppComponentCategory::caches, home + QStringLiteral("/.cache/code-editor"), 131 * MB),
        leftoverIn(AppComponentCategory::userConfig, home + QStringLiteral("/.code-editor"), 2 * MB, false, false, SafetyLevel::caution),
        leftoverIn(AppComponentCategory::launchServices, QStringLiteral("/etc/xdg/autostart/code-editor.desktop"), 4000, true),
        leftoverIn(AppComponentCategory::systemFiles, QStringLiteral("/opt/code-editor-helper"), 12 * MB, true),
        leftoverIn(AppComponentCategory::preferences, home + QStringLiteral("/.config/shared-fonts"), 300000, false, true),
    };
    // Index 2 is the .code-editor folder; an item put before it in the list above would shift the
    // mark to another one.
    e.leftovers.items[2].matchKind = LeftoverMatchKind::exactAppName;
    e.leftovers.items[2].note = QString::fromLatin1(LeftoverMatchingRules::nameOnlyNote);
    // A package's own file in a folder of /etc others share: both badges and a long note.
    AppLeftoverItem defaults = leftoverIn(AppComponentCategory::systemFiles, QStringLiteral("/etc/X11/app-defaults/CodeEditor-color"),
                                          12000, true, false, SafetyLevel::caution);
    defaults.matchKind = LeftoverMatchKind::pkgReceipt;
    defaults.pkgReceiptID = QStringLiteral("code-editor");
    defaults.note = QStringLiteral("Settings the package code-editor installed. Purging the package removes them, with administrator approval.");
    e.leftovers.items.push_back(defaults);
    e.leftovers.warnings = {QStringLiteral("Cannot read /opt/private: Permission denied")};
    e.inspection.loginItems = {QStringLiteral("code-editor-sync.desktop")};
    e.inspection.pkgReceiptIDs = {QStringLiteral("code-editor"), QStringLiteral("code-editor-common")};

    AppLeftoverItem cache = leftover(home + QStringLiteral("/.cache/old-paint"), 45 * MB);
    cache.matchKind = LeftoverMatchKind::orphanedBundleID;
    AppLeftoverItem config = leftover(home + QStringLiteral("/.config/old-paint"), 120000);
    config.matchKind = LeftoverMatchKind::orphanedBundleID;
    AppLeftoverItem sandbox = leftover(home + QStringLiteral("/.var/app/org.example.Game"), 1200 * MB);
    sandbox.matchKind = LeftoverMatchKind::containerMetadata;
    e.orphans.groups = {OrphanedAppGroup{QStringLiteral("old-paint"), QStringLiteral("Old Paint"), {cache, config}},
                        OrphanedAppGroup{QStringLiteral("org.example.game"), QStringLiteral("Game"), {sandbox}}};
    e.orphans.warnings = {QStringLiteral("Cannot read ~/.var/app/locked: Permission denied")};

    CLIToolRecord corepack = tool(CLIToolManager::npm, QStringLiteral("corepack"), 3 * MB,
                                  QStringLiteral("Ships with Node.js; remove it with Node."), true);
    // Tests count on this order on screen: ffmpeg in row 0, corepack in row 1.
    e.tools.records = {tool(CLIToolManager::brew, QStringLiteral("ffmpeg"), 52 * MB), corepack,
                       tool(CLIToolManager::pnpm, QStringLiteral("http-server"), 1 * MB),
                       tool(CLIToolManager::bun, QStringLiteral("prettier"), 8 * MB),
                       tool(CLIToolManager::npm, QStringLiteral("typescript"), 23 * MB)};
    e.tools.warnings = {QStringLiteral("bun: the global manifest could not be read")};
    e.toolLeftovers = {leftover(home + QStringLiteral("/.config/ffmpeg"), 20000),
                       leftover(home + QStringLiteral("/.cache/ffmpeg"), 7 * MB)};
    for (auto& item : e.toolLeftovers)
        item.matchKind = LeftoverMatchKind::cliToolName;
    return e;
}

} // namespace UninstallerTest
