#pragma once

#include "NimbraCore/Platform/Processes/ProcessRunner.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <chrono>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <vector>

// The PATH of the user's login shell, completed with the usual tool folders, and the lookup of
// trusted developer tools along it. The shell is asked once per resolver, the first time any
// operation needs the PATH; every caller, concurrent or later, gets that same text. All operations
// block (the first one for up to the probe's time limit plus the runner's stop grace) and may be
// called from any thread. The probe runs on a thread of its own, so a caller that gives up waiting
// does not change the result.
class LoginShellPathResolver {
public:
    struct Dependencies {
        // The user's login shell; none leaves the PATH made of the fallback folders.
        std::function<std::optional<FileURL>()> loginShell;
        QString homeDirectory;
        ProcessRunFunction run;
        std::chrono::duration<double> probeTimeout{5.0};

        [[nodiscard]] static Dependencies live();
    };

    static constexpr const char* startMarker = "__PATH_START__";
    static constexpr const char* endMarker = "__PATH_END__";

    // The resolver of the whole program, made on first use and never destroyed.
    static LoginShellPathResolver& shared();

    explicit LoginShellPathResolver(Dependencies dependencies);
    ~LoginShellPathResolver(); // waits for a probe still running
    LoginShellPathResolver(const LoginShellPathResolver&) = delete;
    LoginShellPathResolver& operator=(const LoginShellPathResolver&) = delete;

    // Absolute folders joined by ":", no empty entry, no duplicate. Never fails.
    [[nodiscard]] QString resolvedPathString();
    // The first trusted executable of that name along the PATH, as found (links not resolved).
    [[nodiscard]] std::optional<FileURL> resolveCLI(const QString& name);
    // Every trusted executable of that name along the PATH, in PATH order, one per file after links
    // are resolved (the first URL that reaches it).
    [[nodiscard]] std::vector<FileURL> resolveAllCLIs(const QString& name);

    // A regular, executable file writable only by its owner, owned by this user or root, whose
    // folder, and the folder of the file that links resolve to, are owned by this user or root and
    // not writable by others. False for a relative URL and whenever anything cannot be examined.
    [[nodiscard]] static bool isTrustedExecutable(const FileURL& url);

    // The folders between the first start marker and the first end marker after it, split at ":",
    // empty pieces dropped; none when a marker is missing.
    [[nodiscard]] static std::optional<QStringList> extractPath(const QString& shellOutput);
    // The nvm node bin folders, newest version first, then the fixed tool folders.
    [[nodiscard]] static QStringList fallbackDirectories(const QString& home, const QStringList& nodeVersionNames);
    // "~/" expanded to home; empty, relative and repeated entries dropped; first occurrence kept.
    [[nodiscard]] static QStringList merge(const QStringList& entries, const QString& home);

private:
    [[nodiscard]] QString bootstrap() const;
    [[nodiscard]] QStringList shellDirectories() const;
    [[nodiscard]] std::vector<FileURL> candidates(const QString& name);

    Dependencies dependencies_;
    std::mutex mutex_;
    // Declared last: destroyed first, so the probe's thread ends while the rest is still alive.
    std::optional<std::shared_future<QString>> pending_;
};
