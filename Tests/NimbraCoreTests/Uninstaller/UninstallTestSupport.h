#pragma once

#include "NimbraCore/Infrastructure/Processes/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Uninstaller/Inventory/InstalledAppScanner.h"
#include "NimbraCore/Uninstaller/Removal/AppUninstallExecutor.h"
#include "NimbraCoreTests/Infrastructure/Safety/SafetyTestSupport.h"
#include "NimbraCoreTests/Uninstaller/UninstallerFixture.h"
#include "TestSupport/PolicyAcceptedFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// An executor over a fixture system whose tools, Trash and administrator batch the test plays:
// the Trash takes an item out of the tree and keeps its path, the batch keeps its plan and answers
// with `answer` (by default every removal "Removed (Admin)").
class UninstallTest : public ::testing::Test {
public:
    void SetUp() override
    {
        if (PolicyAcceptedFolder::liesInSystemFolder(system.fixture.path()))
            GTEST_SKIP() << "the test program lies in a system folder";
        for (const char* place : {"root/etc", "root/etc/systemd/system", "root/opt", "root/usr/local/share/applications"})
            system.fixture.folder(place);
    }

    AppUninstallExecutor executor()
    {
        TrashFunction fakeTrash = [this](const FileURL& url) {
            trashed.push_back(url);
            std::filesystem::remove_all(url.native());
        };
        return AppUninstallExecutor({system.locations(), system.root, trash ? trash : std::move(fakeTrash),
                                     [this](const FileURL& unit) { bootedOut.push_back(unit); },
                                     [this](const RunningAppsSnapshot& snapshot) {
                                         // As the live capture: the process table of every user merged in.
                                         RunningAppsSnapshot merged = RunningProcessInspector::merged(
                                             snapshot, [this] { return processTable; }, ::getuid());
                                         merged.executablePaths.unite(extraExecutables);
                                         return merged;
                                     },
                                     [this](const PrivilegedUninstallPlan& plan) {
                                         plans.push_back(plan);
                                         return answer(plan);
                                     },
                                     [this](const ProcessRunOptions& options, std::stop_token) {
                                         tools.push_back(options);
                                         return toolOutput;
                                     },
                                     [this](const QString& package) { return configItems[package]; },
                                     [this] { return openFiles; }});
    }

    // Every removal of the plan succeeds; a package takes its launchers with it, as its package
    // manager does.
    static std::vector<CleanupItemOutcome> allRemoved(const PrivilegedUninstallPlan& plan)
    {
        if (plan.bundlePackage && plan.removeBundleURL)
            std::filesystem::remove(plan.removeBundleURL->native());
        const auto removals = PrivilegedUninstallRunner::removals(plan);
        QString answer;
        for (std::size_t i = 0; i < removals.size(); ++i)
            answer += QStringLiteral("OK\t%1\tremoved\n").arg(i);
        return PrivilegedUninstallRunner::parseOutcomes(answer, removals);
    }

    static AppLeftoverItem leftover(const FileURL& url, std::int64_t bytes = 100, bool admin = false)
    {
        AppLeftoverItem item;
        item.id = QUuid::createUuid();
        item.url = url;
        item.displayName = url.lastComponent();
        item.allocatedBytes = bytes;
        item.requiresAdmin = admin;
        return item;
    }

    static AppLeftoverItem configItem(const FileURL& url, const QString& package)
    {
        AppLeftoverItem item = leftover(url, 10, true);
        item.matchKind = LeftoverMatchKind::pkgReceipt;
        item.pkgReceiptID = package;
        return item;
    }

    // The applications a scan of the fixture system finds, by id.
    std::map<QString, InstalledAppRecord> scanned()
    {
        std::map<QString, InstalledAppRecord> records;
        for (InstalledAppRecord& record : InstalledAppScanner(system.locations(), system.root, {}, QStringLiteral("C")).scan().records)
            records.emplace(record.id, std::move(record));
        return records;
    }

    [[nodiscard]] static bool present(const FileURL& url) { return FixtureHome::exists(url); }

    [[nodiscard]] bool exists(const QString& relative) const
    {
        struct stat st {};
        return ::lstat(system.fixture.native(relative).c_str(), &st) == 0;
    }

    // The safety rules follow the XDG variables; the fixture home uses the default folders.
    DefaultXdgFolders xdg;
    UninstallerFixture system{FixtureHome::Placement::besideExecutable};

    std::vector<FileURL> trashed;
    TrashFunction trash; // when set, the Trash the executor uses instead of the one that keeps paths
    std::vector<FileURL> bootedOut;
    QSet<QString> extraExecutables;
    // The process table the capture reads, owners included.
    std::vector<RunningProcessEntry> processTable;
    std::vector<PrivilegedUninstallPlan> plans;
    PrivilegedUninstallRunner::Executor answer = &allRemoved;
    std::vector<ProcessRunOptions> tools;
    ProcessOutput toolOutput;
    std::map<QString, std::vector<FileURL>> configItems;
    std::vector<FileURL> openFiles;
};
