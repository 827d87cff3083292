/*
 * Pins the text that id() returns for the different requests a CleanupSheetMode can carry. Each
 * mode is built through a factory function and its id is compared with an expected string or with
 * the id of a second mode. A prefix tells the kind of request and the rest comes from its payload,
 * so equal payloads give equal ids while different kinds stay apart.
 */
#include "NimbraApp/Views/CleanupSheetMode.h"

#include <gtest/gtest.h>

namespace {

// The path is the only field that varies between records, and the expected ids below show that it
// is what tells one app from another.
InstalledAppRecord appWithKey(const QString& key)
{
    return InstalledAppRecord(QStringLiteral("app"), QStringLiteral("App"), QStringLiteral("App"), FileURL::fromPath(key),
                              {}, 1, std::nullopt, std::nullopt, {}, false);
}

} // namespace

TEST(CleanupSheetMode, IdsTellRequestsApart)
{
    const QUuid first = QUuid::createUuid();
    const AppLeftoverItem item(first, {}, QStringLiteral("x"), QStringLiteral("~/.cache"), 1, LeftoverMatchKind::bundleID,
                               std::nullopt, SafetyLevel::safe, true, false, false, std::nullopt, std::nullopt);
    const CLIToolRecord tool(CLIToolManager::brew, QStringLiteral("wget"), QStringLiteral("1.24.5"), {}, {}, {},
                             QStringLiteral("/opt/homebrew"), 0, false, {}, std::nullopt);

    EXPECT_EQ(CleanupSheetMode::cleanup(CleanupCategoryKind::appLogs).id(), "cleanup-appLogs");
    EXPECT_EQ(CleanupSheetMode::cleanup(std::nullopt).id(), "cleanup-all");
    EXPECT_EQ(CleanupSheetMode::uninstall(appWithKey("/applications/a.app")).id(), "uninstall-/applications/a.app");
    EXPECT_EQ(CleanupSheetMode::uninstall(appWithKey("/applications/a.app")).id(),
              CleanupSheetMode::uninstall(appWithKey("/applications/a.app")).id());
    EXPECT_EQ(CleanupSheetMode::batchUninstall({appWithKey("/a.app"), appWithKey("/b.app")}).id(), "batch-/a.app|/b.app");
    EXPECT_EQ(CleanupSheetMode::batchUninstall({}).id(), "batch-");
    EXPECT_EQ(CleanupSheetMode::orphanedLeftovers({}).id(), "orphaned-0-0");
    // The count comes first, then the first item's UUID without braces; the same item listed twice
    // still counts as two.
    EXPECT_EQ(CleanupSheetMode::orphanedLeftovers({item, item}).id(),
              "orphaned-2-" + first.toString(QUuid::WithoutBraces));
    // The leftovers take no part in a package request's identity.
    EXPECT_EQ(CleanupSheetMode::cliToolUninstall(tool, {item}).id(), "cli-tool-brew|/opt/homebrew|wget");
    EXPECT_EQ(CLIToolRecord::makeID(CLIToolManager::brew, QStringLiteral("/opt/homebrew"), QStringLiteral("wget")),
              "brew|/opt/homebrew|wget");
}
