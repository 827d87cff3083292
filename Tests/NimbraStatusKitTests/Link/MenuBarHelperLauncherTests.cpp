/*
 * Runs the launcher against a fake environment instead of a real bus, process list and disk. Each
 * test builds its own FakeDesktop, passes its four lambdas into syncHelper or terminateHelper, and
 * then compares what they recorded. The lambdas hold a pointer to the fake, so it must stay alive
 * and in place until the launcher call is done.
 */
#include "NimbraStatusKit/Link/MenuBarHelperLauncher.h"

#include "NimbraStatusKit/Link/MenuBarSync.h"

#include <gtest/gtest.h>

namespace {

// Records what the launcher does; answers from the fields.
struct FakeDesktop {
    QStringList posted;
    QStringList runningIDs;
    bool helperFileExists = true;
    std::vector<FileURL> started;

    MenuBarHelperLauncher::Environment environment()
    {
        return {
            [this](const QString& name) { posted.append(name); },
            [this](const QString& id) { return runningIDs.contains(id); },
            [this](const FileURL&) { return helperFileExists; },
            [this](const FileURL& exe) { started.push_back(exe); },
        };
    }
};

// A plain folder rather than an .app bundle, so the helper is expected beside the main executable.
// mainExecutable is built from this constant and has to stay below it, because globals of one file
// are initialised in order of definition.
const FileURL buildFolder = FileURL::fromPath("/opt/korvane/bin");
const FileURL mainExecutable = buildFolder.appending("Korvane");

void sync(FakeDesktop& desktop, bool visible, int& completions)
{
    MenuBarHelperLauncher::syncHelper(visible, buildFolder, mainExecutable, "com.korvane.app",
                                      [&completions] { ++completions; }, desktop.environment());
}

TEST(MenuBarHelperLauncherTests, StartsTheHelperOnlyWhenNeededAndAlwaysNotifiesFirst)
{
    struct Case {
        const char* name;
        bool visible;
        bool helperRunningByID;
        bool helperFileExists;
        bool expectStart;
    };
    // Only the name on this session's bus counts: a helper process of another session does not.
    const Case cases[] = {
        {"nothing to show", false, false, true, false},
        {"helper owns its name", true, true, true, false},
        {"helper missing on disk", true, false, false, false},
        {"start", true, false, true, true},
    };
    for (const Case& c : cases) {
        FakeDesktop desktop;
        if (c.helperRunningByID)
            desktop.runningIDs << "com.korvane.app.menubar";
        desktop.helperFileExists = c.helperFileExists;
        int completions = 0;
        sync(desktop, c.visible, completions);
        // The whole list is compared, so a missing or a repeated post fails. The rows where no
        // helper starts expect the same single post and the same single completion.
        EXPECT_EQ(desktop.posted, QStringList{MenuBarSync::settingsChangedNotification}) << c.name;
        EXPECT_EQ(completions, 1) << c.name;
        EXPECT_EQ(desktop.started.size(), c.expectStart ? 1u : 0u) << c.name;
        if (c.expectStart) {
            EXPECT_EQ(desktop.started.front(), buildFolder.appending("KorvaneMenuBar"));
        }
    }
}

TEST(MenuBarHelperLauncherTests, TerminatePostsOnlyTheTerminateNotification)
{
    FakeDesktop desktop;
    MenuBarHelperLauncher::terminateHelper(desktop.environment());
    EXPECT_EQ(desktop.posted, QStringList{MenuBarSync::terminateHelperNotification});
    EXPECT_TRUE(desktop.started.empty());
}

} // namespace
