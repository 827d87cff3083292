#include "NimbraCore/CommandLineTools/CLIToolRecord.h"

#include <QHashFunctions>

CLIToolRecord::CLIToolRecord(CLIToolManager manager, QString name, QString version, QStringList binaries,
                             FileURL installRoot, FileURL managerExecutable, QString prefixKey,
                             std::int64_t allocatedBytes, bool isLinked, QStringList dependents,
                             std::optional<QString> lockReason)
    : id(makeID(manager, prefixKey, name)), manager(manager), name(std::move(name)), version(std::move(version)),
      binaries(std::move(binaries)), installRoot(std::move(installRoot)),
      managerExecutable(std::move(managerExecutable)), prefixKey(std::move(prefixKey)),
      allocatedBytes(allocatedBytes), isLinked(isLinked), dependents(std::move(dependents)),
      lockReason(std::move(lockReason))
{
}

size_t qHash(const CLIToolRecord& record, size_t seed) noexcept
{
    seed = qHashMulti(seed, record.id, rawValue(record.manager), record.name, record.version, record.binaries,
                      record.installRoot, record.managerExecutable, record.prefixKey, record.allocatedBytes,
                      record.isLinked, record.dependents, record.managerPrefix);
    // A presence marker first, so an absent reason never hashes like an empty one.
    return record.lockReason ? qHashMulti(seed, 1, *record.lockReason) : qHashMulti(seed, 0);
}
