#pragma once

#include "NimbraCore/CommandLineTools/CLIToolRecord.h"

// A listed package before the size of its install folder is known; the scanner turns it into a
// CLIToolRecord once it has measured (or decided not to measure) that folder.
struct CLIToolDraft {
    CLIToolManager manager = CLIToolManager::brew;
    QString name;
    QString version;
    QStringList binaries;
    FileURL installRoot;
    FileURL managerExecutable;
    QString prefixKey;
    bool isLinked = false;
    QStringList dependents;
    std::optional<QString> lockReason;
    // False when installRoot is not the package's own installed folder (the global folder of a name
    // that failed validation, the local folder a linked package points at): nothing is measured.
    bool measuresSize = true;
    FileURL managerPrefix;

    [[nodiscard]] CLIToolRecord record(std::int64_t allocatedBytes) const
    {
        CLIToolRecord made(manager, name, version, binaries, installRoot, managerExecutable, prefixKey, allocatedBytes,
                           isLinked, dependents, lockReason);
        made.managerPrefix = managerPrefix;
        return made;
    }

    friend bool operator==(const CLIToolDraft&, const CLIToolDraft&) = default;
};
