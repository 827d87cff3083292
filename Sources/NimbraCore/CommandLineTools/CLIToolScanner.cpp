#include "NimbraCore/CommandLineTools/CLIToolScanner.h"

#include "NimbraCore/CommandLineTools/CLIToolFiles.h"
#include "NimbraCore/CommandLineTools/CLIToolListParsers.h"
#include "NimbraCore/CommandLineTools/CLIToolProtectionRules.h"
#include "NimbraCore/Infrastructure/Sizing/ApfsSizeCalculator.h"
#include "NimbraCore/Platform/Processes/LoginShellPathResolver.h"
#include "NimbraCore/Infrastructure/Safety/SafetyBlocklistRules.h"
#include "NimbraCore/Platform/Places/UserAccount.h"
#include "NimbraCore/Platform/Files/Folders/FolderNames.h"

#include <QFuture>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <future>
#include <unistd.h>

namespace {

void sortByName(std::vector<CLIToolRecord>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const CLIToolRecord& a, const CLIToolRecord& b) {
        return CLIToolListParsers::plainTextLess(a.name, b.name);
    });
}

// Within equal names, the managers' raw values in plain text order: brew, bun, npm, pnpm.
void sortByNameThenManager(std::vector<CLIToolRecord>& records)
{
    std::stable_sort(records.begin(), records.end(), [](const CLIToolRecord& a, const CLIToolRecord& b) {
        if (a.name != b.name)
            return CLIToolListParsers::plainTextLess(a.name, b.name);
        return CLIToolListParsers::plainTextLess(rawValue(a.manager), rawValue(b.manager));
    });
}

bool containsResolved(const std::vector<FileURL>& found, const FileURL& candidate)
{
    const FileURL target = CLIToolFiles::resolvedOrSelf(candidate);
    return std::any_of(found.begin(), found.end(),
                       [&target](const FileURL& url) { return CLIToolFiles::resolvedOrSelf(url) == target; });
}

} // namespace

CLIToolScanner::CLIToolScanner(CLIToolLocations locations, CLIToolRunner runner, ExecutableResolver resolveExecutables,
                               LoginPathSource loginPath, LoginShellSource loginShell, UnchangeableCheck isUnchangeable)
    : locations_(std::move(locations)), runner_(std::move(runner)), resolveExecutables_(std::move(resolveExecutables)),
      loginPath_(std::move(loginPath)), loginShell_(std::move(loginShell)), isUnchangeable_(std::move(isUnchangeable))
{
}

CLIToolScanResult CLIToolScanner::scanAll(std::stop_token stop) const
{
    std::vector<std::future<CLIToolScanResult>> running;
    for (const CLIToolManager manager : CLIToolManagers::allCases)
        running.push_back(std::async(std::launch::async, [this, manager, stop] { return scan(manager, true, stop); }));
    CLIToolScanResult all;
    for (auto& future : running) {
        CLIToolScanResult one = future.get();
        all.records.insert(all.records.end(), one.records.begin(), one.records.end());
        all.warnings += one.warnings;
        all.listingSucceeded = all.listingSucceeded && one.listingSucceeded;
    }
    sortByNameThenManager(all.records);
    return all;
}

CLIToolScanResult CLIToolScanner::scan(CLIToolManager manager, bool measuresSizes, std::stop_token stop) const
{
    const std::vector<FileURL> executables = resolveExecutables_(manager);
    if (executables.empty())
        return CLIToolScanResult::empty();
    const Output output = listing(manager, executables, stop);
    CLIToolScanResult result{measured(output.drafts, measuresSizes, stop), output.warnings, output.listingSucceeded};
    sortByName(result.records);
    return result;
}

CLIToolScanner::Output CLIToolScanner::listing(CLIToolManager manager, const std::vector<FileURL>& executables,
                                               std::stop_token stop) const
{
    switch (manager) {
    case CLIToolManager::brew:
        return scanBrew(executables.front(), stop);
    case CLIToolManager::npm:
        return scanNpm(executables, stop);
    case CLIToolManager::pnpm:
    case CLIToolManager::bun:
        break;
    }
    std::vector<FileURL> folders;
    if (manager == CLIToolManager::bun) {
        folders.push_back(locations_.bunGlobalFolder);
    } else {
        const FileURL global = locations_.pnpmHome.appending(QStringLiteral("global"));
        for (const std::string& name : CLIToolFiles::entryNames(global))
            folders.push_back(global.appendingNative(name));
    }
    Output output = CLIToolManifestScanner::scan(manager, executables.front(), folders);
    lockUnchangeableGlobalFolders(output.drafts, folders);
    return output;
}

void CLIToolScanner::lockWhereUnchangeable(CLIToolDraft& draft, const std::vector<FileURL>& changedFolders) const
{
    if (draft.lockReason || !isUnchangeable_)
        return;
    if (std::any_of(changedFolders.begin(), changedFolders.end(), isUnchangeable_))
        draft.lockReason = QString::fromLatin1(CLIToolProtectionRules::unchangeableFolderReason);
}

// pnpm and Bun rewrite the global folder's manifest and its node_modules.
void CLIToolScanner::lockUnchangeableGlobalFolders(std::vector<CLIToolDraft>& drafts,
                                                   const std::vector<FileURL>& folders) const
{
    for (const FileURL& folder : folders) {
        const QString key = SafetyBlocklistRules::canonicalPathKey(folder);
        for (CLIToolDraft& draft : drafts) {
            if (draft.prefixKey == key)
                lockWhereUnchangeable(draft, {folder, folder.appending(QStringLiteral("node_modules"))});
        }
    }
}

std::vector<CLIToolRecord> CLIToolScanner::measured(const std::vector<CLIToolDraft>& drafts, bool measuring,
                                                    std::stop_token stop)
{
    std::vector<CLIToolRecord> records;
    records.reserve(drafts.size());
    for (size_t start = 0; start < drafts.size(); start += measuringBatch) {
        const size_t end = std::min(drafts.size(), start + measuringBatch);
        std::vector<std::optional<QFuture<std::int64_t>>> sizes;
        for (size_t i = start; i < end; ++i) {
            const bool measures = measuring && drafts[i].measuresSize && !stop.stop_requested();
            sizes.push_back(measures ? std::optional(ApfsSizeCalculator::measureAllocatedBytesAsync(drafts[i].installRoot))
                                     : std::nullopt);
        }
        for (size_t i = start; i < end; ++i) {
            auto& size = sizes[i - start];
            records.push_back(drafts[i].record(size ? size->result() : 0));
        }
    }
    return records;
}

std::optional<QString> CLIToolScanner::listingOutput(const CLIToolInvocation& invocation, const QString& label,
                                                     Output& into, bool acceptsFailureExit, std::stop_token stop) const
{
    ProcessOutput output;
    try {
        output = runner_(invocation, stop);
    } catch (const std::exception& error) {
        into.warnings << label + QStringLiteral(" listing failed: ") + QString::fromUtf8(error.what());
        into.listingSucceeded = false;
        return std::nullopt;
    }
    if (output.exitCode == 0 || (acceptsFailureExit && !output.stdoutText.isEmpty()))
        return output.stdoutText;
    into.warnings << label + QStringLiteral(" listing failed (exit ") + QString::number(output.exitCode)
            + QLatin1Char(')');
    into.listingSucceeded = false;
    return std::nullopt;
}

QStringList CLIToolScanner::binaryNames(const FileURL& folder)
{
    QStringList names;
    for (const std::string& name : CLIToolFiles::entryNames(folder)) {
        if (!name.starts_with('.'))
            names << FolderNames::decoded(name);
    }
    return names;
}

CLIToolScanner::ExecutableResolver CLIToolScanner::liveExecutables(const CLIToolLocations& locations,
                                                                   LoginShellPathResolver* resolver)
{
    return [prefixes = locations.homebrewPrefixes, resolver](CLIToolManager manager) {
        LoginShellPathResolver& path = resolver ? *resolver : LoginShellPathResolver::shared();
        std::vector<FileURL> found = path.resolveAllCLIs(rawValue(manager));
        if (manager != CLIToolManager::brew)
            return found;
        for (const FileURL& prefix : prefixes) {
            const FileURL brew = prefix.appending(QStringLiteral("bin/brew"));
            if (LoginShellPathResolver::isTrustedExecutable(brew) && !containsResolved(found, brew))
                found.push_back(brew);
        }
        return found;
    };
}

CLIToolScanner::LoginPathSource CLIToolScanner::liveLoginPath()
{
    return [] { return LoginShellPathResolver::shared().resolvedPathString(); };
}

CLIToolScanner::UnchangeableCheck CLIToolScanner::liveUnchangeableCheck()
{
    return [](const FileURL& folder) {
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) == 0)
            return false;
        return errno == EACCES || errno == EPERM || errno == EROFS;
    };
}

CLIToolScanner::LoginShellSource CLIToolScanner::liveLoginShell()
{
    return []() -> std::optional<QString> {
        const auto shell = UserAccount::loginShell();
        if (!shell || shell->lastComponent().isEmpty())
            return std::nullopt;
        return shell->lastComponent();
    };
}
