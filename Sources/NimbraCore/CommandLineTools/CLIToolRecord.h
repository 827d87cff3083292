#pragma once

#include "NimbraCore/CommandLineTools/CLIToolManager.h"
#include "NimbraCore/Models/Files/FileURL.h"

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>

// One package installed globally through one package manager, as the scanner lists it and the tool
// screens, the cleanup sheet and the uninstaller carry it. A plain value. id is always
// makeID(manager, prefixKey, name), set by the constructor: the same package under another install
// prefix is another record, and a record keeps its id whatever its version, size or lock.
struct CLIToolRecord {
    QString id;
    CLIToolManager manager = CLIToolManager::brew;
    QString name;              // a formula name, or a package name that may carry an "@scope/"
    QString version;           // the installed version as the listing gives it
    QStringList binaries;      // the commands the package installs
    FileURL installRoot;       // the folder whose size allocatedBytes measures
    FileURL managerExecutable; // the package manager it was listed through; the removal runs it
    QString prefixKey;         // canonical key of the install prefix or global folder it was found under
    std::int64_t allocatedBytes = 0; // 0 when not measured
    // brew: the formula has a linked keg; npm: installed from a local folder; pnpm and Bun: its
    // global dependency is a "link:" or "file:" reference.
    bool isLinked = false;
    QStringList dependents;            // installed packages that need it, sorted; Homebrew only
    std::optional<QString> lockReason; // present: never removed, and this is why
    // npm: the prefix the package was listed under, given to its removal so that it goes from
    // that prefix and no other; empty for the other managers.
    FileURL managerPrefix;

    CLIToolRecord() = default;
    CLIToolRecord(CLIToolManager manager, QString name, QString version, QStringList binaries, FileURL installRoot,
                  FileURL managerExecutable, QString prefixKey, std::int64_t allocatedBytes, bool isLinked,
                  QStringList dependents, std::optional<QString> lockReason);

    // Presence, not content: an empty reason locks too.
    [[nodiscard]] bool isLocked() const noexcept { return lockReason.has_value(); }

    // The manager's raw value, "|", the prefix key, "|", the name; nothing is escaped.
    [[nodiscard]] static QString makeID(CLIToolManager manager, const QString& prefixKey, const QString& name)
    {
        return rawValue(manager) + QLatin1Char('|') + prefixKey + QLatin1Char('|') + name;
    }

    friend bool operator==(const CLIToolRecord&, const CLIToolRecord&) = default;
};

// Over every field, so records that differ anywhere land apart.
size_t qHash(const CLIToolRecord& record, size_t seed = 0) noexcept;
