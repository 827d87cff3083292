#pragma once

// The processors this process may run on (its affinity set), at least 1.
[[nodiscard]] unsigned activeProcessorCount() noexcept;
