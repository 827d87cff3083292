#pragma once

#include "NimbraCore/Models/Text/AppLanguage.h"
#include "NimbraCore/Models/Cleanup/CleanupCandidate.h"

#include <QString>

#include <array>
#include <optional>
#include <vector>

// The order of a category's candidate table. Not saved: every category screen starts at `largest`.
enum class CandidateSort { largest, oldest, newest, name };

namespace CandidateSorts {

// Declaration order, which is also the order of the sort menu.
inline constexpr std::array<CandidateSort, 4> allCases = {CandidateSort::largest, CandidateSort::oldest,
                                                          CandidateSort::newest, CandidateSort::name};

// The case name, which is also the id.
[[nodiscard]] QString rawValue(CandidateSort order);
// Exactly the four raw values; nothing for any other text.
[[nodiscard]] std::optional<CandidateSort> fromRawValue(const QString& raw);

[[nodiscard]] QString shortTitle(CandidateSort order, AppLanguage language);
[[nodiscard]] QString menuTitle(CandidateSort order, AppLanguage language);

// The candidates in the order, by a stable sort: candidates the order cannot tell apart keep their
// input order. `name` compares the names the rows show in the language like a file manager
// (case-insensitive, digit runs by value): Vietnamese ones in the Vietnamese collation, English
// ones in the system locale's. Only `name` depends on the language. Pure; any thread.
[[nodiscard]] std::vector<CleanupCandidate> sort(CandidateSort order, std::vector<CleanupCandidate> candidates,
                                                 AppLanguage language);
// The same order as positions into `candidates`, for callers that keep their own copies.
[[nodiscard]] std::vector<std::size_t> sortedPositions(CandidateSort order, const std::vector<const CleanupCandidate*>& candidates,
                                                       AppLanguage language);

} // namespace CandidateSorts
