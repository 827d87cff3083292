#pragma once

#include "NimbraCore/Models/Files/FileURL.h"
#include "NimbraCore/Platform/Processes/RunningApplication.h"

#include <QByteArray>

#include <optional>
#include <vector>

#include <sys/types.h>
#include <unistd.h>

// The running applications of one user, read from a proc tree (the real "/proc", or a fixture
// tree with <pid>/exe links and <pid>/stat files). Processes of other users and processes whose
// executable cannot be read (kernel threads) are left out; the order is the tree's listing order.
// The environment of a process is read only where its program or script lies outside the system's
// program and library folders, for the AppImage it may run from. Safe to call from any thread; every call reads afresh.
class RunningApplicationList {
public:
    static std::vector<RunningApplication> read(const FileURL& procRoot = FileURL::fromPath(QStringLiteral("/proc")),
                                                uid_t uid = ::getuid());

    // The innermost folder named "*.app" on the way to the executable, if any.
    static std::optional<FileURL> enclosingBundle(const FileURL& executable);

    // True when a process of the user that has not exited runs this executable (links in its path
    // resolved).
    static bool isExecutableRunning(const FileURL& executable);

    // The value of a variable in the process's environment (<pid>/environ, 1 MiB at most); none
    // when it has no such variable or its environment cannot be read (another user's process).
    static std::optional<QByteArray> environmentValue(pid_t pid, QByteArrayView name,
                                                      const FileURL& procRoot = FileURL::fromPath(QStringLiteral("/proc")));

    // What a bundle's Info.plist (XML or binary) says: CFBundleIdentifier, and CFBundleDisplayName
    // else CFBundleName, each trimmed and present only when not empty. A string holding a NUL
    // character names nothing; a text that is no property list gives neither.
    struct InfoPlistStrings {
        std::optional<QString> identifier;
        std::optional<QString> name;
    };
    static InfoPlistStrings parseInfoPlist(const QByteArray& bytes);
};
