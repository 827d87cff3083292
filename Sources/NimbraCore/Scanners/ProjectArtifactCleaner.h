#pragma once

#include "NimbraCore/Infrastructure/ProcessRunner.h"
#include "NimbraCore/Models/CleanupCandidate.h"
#include "NimbraCore/Models/CleanupItemOutcome.h"
#include "NimbraCore/Models/DeletionOperationContext.h"
#include "NimbraCore/Models/FileURL.h"
#include "NimbraCore/Models/ScanFunctionTypes.h"

#include <QSet>
#include <QString>

#include <chrono>
#include <functional>
#include <mutex>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

// Removes project build artifacts (the candidates of ProjectArtifactScanner, and worktree build
// output) under the projectArtifact context with the allowed roots of the call. Every path is
// validated again, with a fresh set of running executables, right before anything is done to it.
// A Rust "target" whose candidate carries the cargo clean action is handed to `cargo clean` when
// the user deletes permanently; with the Trash chosen it goes to the Trash like any other artifact.
// The project chooses no program: cargo runs with RUSTUP_TOOLCHAIN set to the user's default
// toolchain, so a toolchain file in the project (rust-toolchain.toml, which may name any folder as
// a toolchain) is never read. Without cargo, or without a default toolchain to name, the target is
// removed permanently through the safety policy instead.
//
// An engine object: clean() runs one call at a time (a private lock), blocks the calling thread
// for as long as cargo runs (up to two minutes per item) and is meant for worker threads. It keeps
// nothing between calls.
class ProjectArtifactCleaner {
public:
    // The cargo executable to run, or none when there is none. Called from the cleaning thread.
    using CargoResolver = std::function<std::optional<FileURL>()>;
    // The executable paths of every running process, read afresh at each call.
    using RunningPaths = std::function<QSet<QString>()>;
    // The user's default toolchain, or none when there is none to name. Called from the cleaning
    // thread before each cargo run.
    using ToolchainReader = std::function<std::optional<std::string>()>;

    static constexpr std::chrono::seconds cargoTimeout{120};

    // Empty collaborators stand for the live ones: cargo along the login shell's PATH, the system's
    // process table, ProcessRunner and userDefaultToolchain of the home folder and this program's
    // environment.
    ProjectArtifactCleaner(FileURL homeDirectory, TrashFunction trash, CargoResolver cargoResolver = {},
                           RunningPaths runningPaths = {}, ProcessRunFunction run = {},
                           ToolchainReader defaultToolchain = {});

    // One outcome per item, in item order. Once stop is requested no further item is started (the
    // outcomes so far are returned); a cargo run under way is stopped and its item fails. Never throws.
    [[nodiscard]] std::vector<CleanupItemOutcome> clean(const std::vector<CleanupCandidate>& items, bool permanentlyDelete,
                                                        const std::vector<FileURL>& allowedRoots, std::stop_token stop = {});

    // "clean", "--manifest-path", the manifest, "--target-dir", the target (exact path bytes).
    [[nodiscard]] static std::vector<std::string> cargoCleanArguments(const FileURL& manifest, const FileURL& target);
    // CARGO_BUILD_TARGET_DIR and CARGO_BUILD_BUILD_DIR, both the target folder.
    [[nodiscard]] static ProcessEnvironment cargoPinnedEnvironment(const FileURL& target);
    // Removed from the environment cargo inherits: CARGO_TARGET_DIR.
    [[nodiscard]] static const std::vector<std::string>& strippedEnvironmentKeys();
    // rustup's default toolchain, from settings.toml in $RUSTUP_HOME (when it is an absolute path)
    // or ~/.rustup; none when there is no such file or it names none.
    [[nodiscard]] static std::optional<std::string> userDefaultToolchain(const FileURL& home,
                                                                         const ProcessEnvironment& environment);
    // The default_toolchain of rustup's settings text: a plain name (letters, digits, ".", "_",
    // "+", "-"; not beginning with "-"), else none.
    [[nodiscard]] static std::optional<std::string> parseDefaultToolchain(const QByteArray& settings);
    // Whether a cargo clean action describes the item: the target is the item's folder, named
    // "target" beside a manifest named exactly "Cargo.toml" that is a regular file itself (not a
    // link). Compared by canonical key and by exact spelling; a "." or ".." piece never matches.
    [[nodiscard]] static bool actionDescribesItem(const FileURL& manifest, const FileURL& target, const FileURL& itemURL);

private:
    [[nodiscard]] CleanupItemOutcome cargoClean(const CleanupCandidate& item, const FileURL& manifest,
                                                const FileURL& target, const DeletionOperationContext& context,
                                                const std::stop_token& stop);
    [[nodiscard]] CleanupItemOutcome removeValidated(const CleanupCandidate& item, const DeletionOperationContext& context,
                                                     bool permanently) const;
    [[nodiscard]] std::optional<CleanupItemOutcome> refusalOfTarget(const CleanupCandidate& item, const FileURL& target,
                                                                    const DeletionOperationContext& context) const;
    [[nodiscard]] CleanupItemOutcome runCargo(const CleanupCandidate& item, const FileURL& cargo, const FileURL& manifest,
                                              const FileURL& target, const std::string& toolchain,
                                              const std::stop_token& stop) const;

    FileURL home_;
    TrashFunction trash_;
    CargoResolver cargoResolver_;
    RunningPaths runningPaths_;
    ProcessRunFunction run_;
    ToolchainReader defaultToolchain_;
    std::mutex operationMutex_;
};
