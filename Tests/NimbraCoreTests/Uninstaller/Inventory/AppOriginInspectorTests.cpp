/*
 * Asks one inspector where packages come from while dpkg's status grows and is then deleted. The
 * answers are drawn from apt's downloaded lists, matched by package name and version, so the files
 * written first stay unchanged throughout.
 */
#include "NimbraCore/Uninstaller/Inventory/AppOriginInspector.h"

#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

InstalledAppRecord packageApp(const QString& package, const QString& version)
{
    InstalledAppRecord app = UninstallerFixture::app(package, package, UninstallerFixture::package(package));
    app.version = version;
    return app;
}

TEST(AppOriginInspector, ThePackagesDpkgRecordsAreLookedUpAgainAfterItChanges)
{
    UninstallerFixture system;
    system.fixture.fileWithContents("root/var/lib/apt/lists/deb.example.org_debian_dists_bookworm_InRelease",
                                    "Origin: Debian\nCodename: bookworm\n");
    // The expected "Debian bookworm/main" takes Origin and Codename from the InRelease file, and
    // "main" can only come from this file's name.
    system.fixture.fileWithContents("root/var/lib/apt/lists/deb.example.org_debian_dists_bookworm_main_binary-amd64_Packages",
                                    "Package: editor\nVersion: 1.0-1\n\nPackage: viewer\nVersion: 1.0-1\n\n"
                                    "Package: tool\nVersion: 3\n");
    system.addPackage({QStringLiteral("editor")});
    // Built before viewer is installed and kept to the end: a new inspector for each question
    // would not show that a changed status is noticed.
    const AppOriginInspector inspector(system.locations(), system.root);

    EXPECT_EQ(inspector.origin(packageApp("editor", "1.0-1")), "Debian bookworm/main");
    // The lists say plain "editor", so the architecture suffix must not spoil the match.
    EXPECT_EQ(inspector.origin(packageApp("editor:amd64", "1.0-1")), "Debian bookworm/main");
    EXPECT_EQ(inspector.origin(packageApp("editor", "0.9")), std::nullopt) << "a version installed from a file";

    system.addPackage({QStringLiteral("viewer")});
    EXPECT_EQ(inspector.origin(packageApp("viewer", "1.0-1")), "Debian bookworm/main") << "installed since the first question";

    // tool is in the lists but was never added to the status, so its answer depends on this
    // removal.
    ASSERT_EQ(std::remove(system.fixture.native("root/var/lib/dpkg/status").c_str()), 0);
    EXPECT_EQ(inspector.origin(packageApp("tool", "3")), "Debian bookworm/main") << "without a status, every package counts";
}

} // namespace
