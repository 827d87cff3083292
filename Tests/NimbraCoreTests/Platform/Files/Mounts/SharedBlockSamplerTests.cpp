#include "NimbraCore/Platform/Files/Mounts/SharedBlockSampler.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

// A walk asks about every one of its first files and then about a sample that thins out as it goes
// on, and takes the share of the files it asked about as that of the others; files whose extents cannot be read count
// as not asked about. The figure never exceeds what the files occupy.
TEST(SharedBlockSampler, AsksTheFirstFilesThenASampleAndEstimatesTheRest)
{
    constexpr std::int64_t block = 8192;
    const std::uint64_t many = 200000;
    const struct {
        const char* name;
        std::uint64_t files;
        std::optional<std::int64_t> shared; // what the reader answers of each file
        SharedBlockSampler::Figure figure;
    } rows[] = {
        {"few files, all shared", 10, block, {10 * block, false}},
        {"few files, half shared", 10, block / 2, {5 * block, false}},
        {"few files, an answer beyond the file", 10, 3 * block, {10 * block, false}},
        {"many files, all shared", many, block, {std::int64_t(many) * block, true}},
        {"many files, a quarter shared", many, block / 4, {std::int64_t(many) * block / 4, true}},
        {"many files, none shared", many, 0, {0, false}},
        {"unreadable extents", 10, std::nullopt, {0, false}},
    };
    for (const auto& row : rows) {
        int asked = 0;
        SharedBlockSampler sampler([&](int, const char*) {
            ++asked;
            return row.shared;
        });
        for (std::uint64_t k = 0; k < row.files; ++k)
            sampler.meet(-1, "file", block);
        EXPECT_EQ(sampler.figure(), row.figure) << row.name;
        if (row.files == many)
            EXPECT_LT(asked, 1000) << row.name;
    }
}
