#include "NimbraApp/Views/Overview/ShareOfTotal.h"

#include <algorithm>
#include <cmath>

int shareOfTotal(std::int64_t part, std::int64_t total) noexcept
{
    if (total < 1)
        return 0;
    const double share = std::round(static_cast<double>(part) / static_cast<double>(total) * 100.0);
    // Parts are never larger than their totals in practice; the clamp only keeps the cast defined.
    return static_cast<int>(std::clamp(share, -1e9, 1e9));
}
