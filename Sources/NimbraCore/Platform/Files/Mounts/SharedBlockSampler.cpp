/*
 * Estimates how many bytes of a walked folder are shared with other files. Each file met takes a
 * number that decides whether the reader is asked about it; its size then joins either the asked
 * or the unasked total. Once the walk is over, the shared fraction of the first total is applied
 * to the second.
 */
#include "NimbraCore/Platform/Files/Mounts/SharedBlockSampler.h"

#include <algorithm>
#include <bit>
#include <utility>

SharedBlockSampler::SharedBlockSampler(SharedExtents::Reader reader) : reader_(std::move(reader)) {}

bool SharedBlockSampler::asks(std::uint64_t index) noexcept
{
    if (index < wholeFiles)
        return true;
    // File 5000 gives 5000 / 64 = 78, rounded down to 64, and as 5000 % 64 is 8 it is not asked
    // about.
    const std::uint64_t stride = std::max(shortestStride, std::bit_floor(index / 64));
    return index % stride == 0;
}

void SharedBlockSampler::meet(int dir, const char* name, std::int64_t bytes)
{
    if (bytes <= 0)
        return;
    const std::uint64_t index = met_.fetch_add(1, std::memory_order_relaxed);
    if (asks(index)) {
        // A file whose extents cannot be read counts as one not asked about.
        if (const std::optional<std::int64_t> shared = reader_(dir, name)) {
            askedBytes_.fetch_add(bytes, std::memory_order_relaxed);
            sharedBytes_.fetch_add(std::clamp<std::int64_t>(*shared, 0, bytes), std::memory_order_relaxed);
            return;
        }
    }
    otherBytes_.fetch_add(bytes, std::memory_order_relaxed);
}

SharedBlockSampler::Figure SharedBlockSampler::figure() const
{
    const std::int64_t asked = askedBytes_.load(std::memory_order_relaxed);
    const std::int64_t shared = sharedBytes_.load(std::memory_order_relaxed);
    const std::int64_t others = otherBytes_.load(std::memory_order_relaxed);
    // With shared above 0, asked is too, so the division below is sound: asked 100, shared 25 and
    // others 300 give 25 + 75 = 100.
    if (shared == 0 || others == 0)
        return {shared, false};
    // The others share as the files asked about do, by the blocks they occupy.
    const auto estimate = std::int64_t(double(others) * (double(shared) / double(asked)));
    return {shared + std::clamp<std::int64_t>(estimate, 0, others), true};
}
