/*
 * Turns pairs of CPU id and type letter into a list of kinds placed by the rank of their ids; the
 * live list is a local static, so the first caller waits for the sysfs read and later ones share
 * the result.
 */
#include "NimbraStatusKit/Readers/CoreKindReader.h"

#include "NimbraCore/Platform/Processes/CpuCoreKinds.h"

#include <algorithm>

const std::vector<CoreKind>& CoreKindReader::kinds()
{
    static const std::vector<CoreKind> live = read(FileURL::fromPath(QStringLiteral("/sys")));
    return live;
}

std::vector<CoreKind> CoreKindReader::read(const FileURL& sysRoot)
{
    return order(CpuCoreKinds::read(sysRoot));
}

std::vector<CoreKind> CoreKindReader::order(std::vector<std::pair<std::int64_t, QString>> pairs)
{
    std::stable_sort(pairs.begin(), pairs.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<CoreKind> kinds;
    // One unknown letter drops the whole list: skipping a single CPU would shift the kinds of
    // those after it.
    for (const auto& [id, type] : pairs) {
        if (type == QLatin1String("P"))
            kinds.push_back(CoreKind::performance);
        else if (type == QLatin1String("E"))
            kinds.push_back(CoreKind::efficiency);
        else
            return {};
    }
    return kinds;
}
