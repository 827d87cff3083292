#include "NimbraCore/Scanners/ProjectArtifactCleaner.h"

#include "NimbraCore/Infrastructure/GuardedRemoval.h"
#include "NimbraCore/Infrastructure/LoginShellPathResolver.h"
#include "NimbraCore/Infrastructure/ProcessRunnerError.h"
#include "NimbraCore/Infrastructure/RunningProcessInspector.h"
#include "NimbraCore/Infrastructure/SafetyBlocklistRules.h"
#include "NimbraCore/Infrastructure/SafetyPolicyGuard.h"
#include "NimbraCore/Models/CancellationError.h"
#include "NimbraCore/Models/SafetyViolationError.h"
#include "NimbraCore/Platform/BoundedFileReader.h"
#include "NimbraCore/Scanners/CleanerSupport.h"

#include <QRegularExpression>

#include <sys/stat.h>

#include <algorithm>
#include <exception>

namespace {

constexpr qint64 largestRustupSettings = 1 << 20;

QString mismatchMessage()
{
    return QStringLiteral("Cargo manifest and target do not match, or the manifest is a symlink.");
}

bool piecesHaveDot(const std::vector<std::string>& pieces)
{
    return std::any_of(pieces.begin(), pieces.end(), [](const std::string& piece) { return piece == "." || piece == ".."; });
}

bool isRegularFileItself(const FileURL& url)
{
    struct stat st {};
    return ::lstat(url.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

CleanupItemOutcome outcomeOf(const CleanupCandidate& item, OutcomeStatus status, std::optional<QString> message)
{
    return CleanupItemOutcome::make(item.id, item.displayName, item.url, item.allocatedBytes, status, std::move(message));
}

} // namespace

ProjectArtifactCleaner::ProjectArtifactCleaner(FileURL homeDirectory, TrashFunction trash, CargoResolver cargoResolver,
                                               RunningPaths runningPaths, ProcessRunFunction run,
                                               ToolchainReader defaultToolchain)
    : home_(std::move(homeDirectory)), trash_(std::move(trash)),
      cargoResolver_(cargoResolver ? std::move(cargoResolver)
                                   : CargoResolver([] { return LoginShellPathResolver::shared().resolveCLI(QStringLiteral("cargo")); })),
      runningPaths_(runningPaths ? std::move(runningPaths)
                                 : RunningPaths([] { return RunningProcessInspector::captureExecutablePaths(); })),
      run_(run ? std::move(run) : ProcessRunner::live()),
      defaultToolchain_(defaultToolchain ? std::move(defaultToolchain) : ToolchainReader([home = home_] {
          return userDefaultToolchain(home, ProcessRunner::currentEnvironment());
      }))
{
}

std::vector<CleanupItemOutcome> ProjectArtifactCleaner::clean(const std::vector<CleanupCandidate>& items,
                                                              bool permanentlyDelete,
                                                              const std::vector<FileURL>& allowedRoots, std::stop_token stop)
{
    const std::lock_guard lock(operationMutex_);
    const DeletionOperationContext context = DeletionOperationContext::projectArtifact(allowedRoots);
    std::vector<CleanupItemOutcome> outcomes;
    for (const CleanupCandidate& item : items) {
        if (stop.stop_requested())
            break;
        const CliCleanupAction& action = item.cliAction;
        if (permanentlyDelete && action.kind() == CliCleanupAction::Case::cargoClean)
            outcomes.push_back(cargoClean(item, action.manifestURL(), action.validatedTarget(), context, stop));
        else
            outcomes.push_back(removeValidated(item, context, permanentlyDelete));
    }
    return outcomes;
}

CleanupItemOutcome ProjectArtifactCleaner::cargoClean(const CleanupCandidate& item, const FileURL& manifest,
                                                      const FileURL& target, const DeletionOperationContext& context,
                                                      const std::stop_token& stop)
{
    if (!actionDescribesItem(manifest, target, item.url))
        return CleanerSupport::skipped(item, mismatchMessage());
    if (auto refusal = refusalOfTarget(item, target, context))
        return std::move(*refusal);
    const std::optional<FileURL> cargo = cargoResolver_();
    const std::optional<std::string> toolchain = cargo ? defaultToolchain_() : std::nullopt;
    if (!cargo || !toolchain)
        return removeValidated(item, context, true);
    // cargo may have taken a while to find: a process started meanwhile must still be noticed.
    if (auto refusal = refusalOfTarget(item, target, context))
        return std::move(*refusal);
    return runCargo(item, *cargo, manifest, target, *toolchain, stop);
}

// The target checked by the safety policy with a fresh process set: none when cargo may go ahead.
// A target that is gone is reported as such, never handed to cargo as a success.
std::optional<CleanupItemOutcome> ProjectArtifactCleaner::refusalOfTarget(const CleanupCandidate& item,
                                                                          const FileURL& target,
                                                                          const DeletionOperationContext& context) const
{
    try {
        const SafetyPolicyGuard guard(context, home_, CleanerSupport::systemRoot(), runningPaths_());
        const std::optional<ValidatedLocation> location = guard.resolve(target);
        if (!location)
            throw SafetyViolationError::outsideAllowedRoots(target);
        if (!location->leafExists())
            return CleanerSupport::skipped(item, QStringLiteral("Already removed."));
    } catch (const SafetyViolationError& refusal) {
        return CleanerSupport::skipped(item, refusal.errorDescription());
    } catch (const std::exception& error) {
        return outcomeOf(item, OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
    return std::nullopt;
}

CleanupItemOutcome ProjectArtifactCleaner::runCargo(const CleanupCandidate& item, const FileURL& cargo,
                                                    const FileURL& manifest, const FileURL& target,
                                                    const std::string& toolchain, const std::stop_token& stop) const
{
    ProcessRunOptions options;
    options.executableURL = cargo;
    options.arguments = cargoCleanArguments(manifest, target);
    options.currentDirectoryURL = manifest.deletingLastComponent();
    options.environment = cargoPinnedEnvironment(target);
    options.environment->insert_or_assign("RUSTUP_TOOLCHAIN", toolchain);
    options.injectLoginPath = true;
    options.timeout = cargoTimeout;
    options.removingEnvironmentKeys = strippedEnvironmentKeys();
    try {
        const ProcessOutput output = run_(options, stop);
        if (output.exitCode == 0)
            return outcomeOf(item, OutcomeStatus::succeeded, QStringLiteral("cargo clean"));
        return outcomeOf(item, OutcomeStatus::failed, output.stderrText);
    } catch (const CancellationError&) {
        return CleanerSupport::cancelledTool(item, QStringLiteral("cargo clean"), OutcomeStatus::failed);
    } catch (const ProcessRunnerError& error) {
        return outcomeOf(item, OutcomeStatus::failed, error.errorDescription());
    } catch (const std::exception& error) {
        return outcomeOf(item, OutcomeStatus::failed, QString::fromUtf8(error.what()));
    }
}

CleanupItemOutcome ProjectArtifactCleaner::removeValidated(const CleanupCandidate& item,
                                                           const DeletionOperationContext& context, bool permanently) const
{
    return GuardedRemoval::remove(item, context, home_, CleanerSupport::systemRoot(), runningPaths_(), permanently, trash_, false);
}

bool ProjectArtifactCleaner::actionDescribesItem(const FileURL& manifest, const FileURL& target, const FileURL& itemURL)
{
    const QString targetKey = SafetyBlocklistRules::canonicalPathKey(target);
    if (targetKey != SafetyBlocklistRules::canonicalPathKey(itemURL)
        || targetKey != SafetyBlocklistRules::canonicalPathKey(manifest.deletingLastComponent()) + QStringLiteral("/target")
        || manifest.lastComponentNative() != "Cargo.toml")
        return false;
    std::vector<std::string> manifestPieces = SafetyBlocklistRules::pathPieces(manifest);
    const std::vector<std::string> targetPieces = SafetyBlocklistRules::pathPieces(target);
    if (piecesHaveDot(manifestPieces) || piecesHaveDot(targetPieces) || targetPieces != SafetyBlocklistRules::pathPieces(itemURL))
        return false;
    manifestPieces.back() = "target";
    return manifestPieces == targetPieces && isRegularFileItself(manifest);
}

std::vector<std::string> ProjectArtifactCleaner::cargoCleanArguments(const FileURL& manifest, const FileURL& target)
{
    return {"clean", "--manifest-path", manifest.native(), "--target-dir", target.native()};
}

ProcessEnvironment ProjectArtifactCleaner::cargoPinnedEnvironment(const FileURL& target)
{
    return {{"CARGO_BUILD_TARGET_DIR", target.native()}, {"CARGO_BUILD_BUILD_DIR", target.native()}};
}

const std::vector<std::string>& ProjectArtifactCleaner::strippedEnvironmentKeys()
{
    static const std::vector<std::string> keys{"CARGO_TARGET_DIR"};
    return keys;
}

std::optional<std::string> ProjectArtifactCleaner::userDefaultToolchain(const FileURL& home,
                                                                        const ProcessEnvironment& environment)
{
    const auto rustupHome = environment.find("RUSTUP_HOME");
    const FileURL folder = rustupHome != environment.end() && !rustupHome->second.empty() && rustupHome->second.front() == '/'
        ? FileURL::fromNative(rustupHome->second)
        : home.appendingNative(".rustup");
    const auto settings = BoundedFileReader::read(folder.appendingNative("settings.toml"), largestRustupSettings);
    return settings ? parseDefaultToolchain(*settings) : std::nullopt;
}

// Only the top-level key is read: the tables that follow ([overrides] and the like) end the search.
std::optional<std::string> ProjectArtifactCleaner::parseDefaultToolchain(const QByteArray& settings)
{
    static const QRegularExpression key(
        QStringLiteral("^default_toolchain\\s*=\\s*([\"'])([A-Za-z0-9._+][A-Za-z0-9._+-]{0,199})\\1\\s*(#.*)?$"));
    for (const QByteArray& raw : settings.split('\n')) {
        const QString line = QString::fromUtf8(raw).trimmed();
        if (line.startsWith(QLatin1Char('[')))
            break;
        if (const QRegularExpressionMatch match = key.match(line); match.hasMatch())
            return match.captured(2).toStdString();
    }
    return std::nullopt;
}
