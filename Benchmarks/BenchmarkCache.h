#pragma once

#include "BenchmarkSize.h"

#include "TestSupport/PolicyAcceptedFolder.h"

#include <QCryptographicHash>
#include <QDir>

#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>

// Where the benchmarks keep their generated trees, kept between runs: <bench build>/cache when the
// safety policy accepts that folder, else a folder of this build below the user's cache folder,
// else below /home (root's home is itself a system folder); the trees of the smallest workload
// (BenchmarkSize.h) in its subfolder "smallest". The scans and removals measured run
// through the policy, which refuses every tree below /tmp and the other system folders, so a
// checkout anywhere measures the same work. The compare-*.sh scripts ask BenchmarkCacheFolder.
namespace BenchmarkCache {

[[nodiscard]] inline std::string folder()
{
    const auto build = std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path();
    const QString buildPath = QString::fromStdString(build.string());
    // Builds in different folders, such as two checkouts, never share or remove each other's trees.
    const QString key = QString::fromLatin1(
        QCryptographicHash::hash(buildPath.toUtf8(), QCryptographicHash::Sha256).toHex().left(12));
    const auto accepted = PolicyAcceptedFolder::first({
        QDir(buildPath).filePath(QStringLiteral("cache")),
        QDir::home().filePath(QStringLiteral(".cache/korvane-bench/") + key),
        QStringLiteral("/home/.korvane-bench-%1/%2").arg(::getuid()).arg(key),
    });
    if (!accepted)
        throw std::runtime_error("no folder outside the system folders for the benchmark trees");
    return accepted->toStdString() + (BenchmarkSize::smallest() ? "/smallest" : "");
}

} // namespace BenchmarkCache
