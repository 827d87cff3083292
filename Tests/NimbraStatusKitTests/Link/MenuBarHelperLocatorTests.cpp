/*
 * Checks the path lookup between the main program and its menu bar helper in both directions. From
 * main to helper the result follows from the shape of the path, so the first test creates no
 * files. From helper to main there are several candidates that must exist, so the second test
 * builds a small tree and records what the last-resort lookup was asked.
 */
#include "NimbraStatusKit/Link/MenuBarHelperLocator.h"

#include "TestSupport/FixtureHome.h"

#include <gtest/gtest.h>

namespace {

TEST(MenuBarHelperLocatorTests, HelperLiesInsideABundleOrBesideTheMainExecutable)
{
    const FileURL bundle = FileURL::fromPath("/Applications/Korvane.app");
    EXPECT_EQ(MenuBarHelperLocator::helperAppURL(bundle, std::nullopt),
              FileURL::fromPath("/Applications/Korvane.app/Contents/Library/LoginItems/KorvaneMenuBar.app"));
    EXPECT_EQ(MenuBarHelperLocator::helperExecutablePath(bundle),
              "/Applications/Korvane.app/Contents/Library/LoginItems/KorvaneMenuBar.app/Contents/MacOS/KorvaneMenuBar");

    // The last component has no .app ending, so the helper is a sibling of the main executable.
    // Without that executable there is nothing to be a sibling of, and the result is empty.
    const FileURL build = FileURL::fromPath("/home/u/korvane/build/bin");
    const FileURL main = build.appending("Korvane");
    EXPECT_EQ(MenuBarHelperLocator::helperAppURL(build, main), build.appending("KorvaneMenuBar"));
    EXPECT_EQ(MenuBarHelperLocator::helperExecutableURL(build, main), build.appending("KorvaneMenuBar"));
    EXPECT_FALSE(MenuBarHelperLocator::helperAppURL(build, std::nullopt));
}

TEST(MenuBarHelperLocatorTests, MainProgramIsFoundByBundleThenSiblingThenLookup)
{
    FixtureHome home;
    home.folder("Korvane.app/Contents/Library/LoginItems/KorvaneMenuBar.app/Contents/MacOS");
    home.file("bin/Korvane");
    const auto exists = &MenuBarHelperLocator::liveFileExists;
    QString askedFor;
    // Gives an answer for whatever it is asked, so /usr/bin/Korvane comes out below just when
    // bundle and sibling have both failed.
    const auto lookup = [&askedFor](const QString& id) {
        askedFor = id;
        return std::optional<FileURL>(FileURL::fromPath("/usr/bin/Korvane"));
    };

    // Four steps up, over LoginItems, Library and Contents, lead to Korvane.app, which the fixture
    // created.
    const FileURL helperBundle = home.url("Korvane.app/Contents/Library/LoginItems/KorvaneMenuBar.app");
    EXPECT_EQ(MenuBarHelperLocator::mainAppURL(helperBundle, std::nullopt, "com.korvane.app", lookup, exists),
              home.url("Korvane.app"));

    // A bundle-shaped helper whose fourth ancestor is no existing bundle falls through to the sibling.
    const FileURL strayBundle = home.url("x/Contents/Library/LoginItems/KorvaneMenuBar.app");
    EXPECT_EQ(MenuBarHelperLocator::mainAppURL(strayBundle, home.url("bin/KorvaneMenuBar"), "com.korvane.app", lookup, exists),
              home.url("bin/Korvane"));
    EXPECT_EQ(MenuBarHelperLocator::mainAppURL(strayBundle, home.url("empty/KorvaneMenuBar"), "com.korvane.app", lookup, exists),
              FileURL::fromPath("/usr/bin/Korvane"));
    EXPECT_EQ(askedFor, "com.korvane.app");
}

} // namespace
