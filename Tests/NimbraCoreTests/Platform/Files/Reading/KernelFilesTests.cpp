/*
 * Pins down which texts the number parsers for kernel files accept, and that anything else gives
 * no value instead of a partial or nearby one. Tables pair a text with the expected result, and
 * the parsers differ in strictness: integers and decimals may carry a line end, process ids may
 * not.
 */
#include "NimbraCore/Platform/Files/Reading/KernelFiles.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string_view>

namespace {

constexpr std::nullopt_t noNumber = std::nullopt;

} // namespace

TEST(KernelFiles, IntegersAreTakenOnlyAsTheKernelWritesThem)
{
    // Both integer parsers see every text, so a row also shows where they part:
    // 18446744073709551615 is 2^64 - 1 and fits only the unsigned one, -5 only the signed one. One
    // step further, 18446744073709551616 must give nothing rather than wrap to 0.
    const struct {
        std::string_view text;
        std::optional<std::uint64_t> asUnsigned;
        std::optional<std::int64_t> asInteger;
    } cases[] = {
        {"0", 0, 0},
        {" 42\n", 42, 42}, // a whole file, with its line end
        {"18446744073709551615", UINT64_MAX, noNumber},
        {"-9223372036854775808", noNumber, INT64_MIN},
        {"-5", noNumber, -5},
        {"+5", noNumber, noNumber},
        {"-", noNumber, noNumber},
        {"--5", noNumber, noNumber},
        {"- 5", noNumber, noNumber},
        {"5 6", noNumber, noNumber},
        {"5x", noNumber, noNumber},
        {"5.0", noNumber, noNumber},
        {"1e3", noNumber, noNumber},
        {"0x10", noNumber, noNumber},
        {"inf", noNumber, noNumber},
        {"", noNumber, noNumber},
        {"18446744073709551616", noNumber, noNumber},
        {"-9223372036854775809", noNumber, noNumber},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(KernelFiles::parseUnsigned(c.text), c.asUnsigned) << '"' << c.text << '"';
        EXPECT_EQ(KernelFiles::parseInteger(c.text), c.asInteger) << '"' << c.text << '"';
    }
}

TEST(KernelFiles, DecimalsAreDigitsAPointAndDigits)
{
    const struct {
        std::string_view text;
        std::optional<double> value;
    } cases[] = {
        {"350735.47", 350735.47}, {"0.00\n", 0.0},
        {"inf", noNumber}, {"INF", noNumber}, {"nan", noNumber}, {"infinity", noNumber},
        {"1e3", noNumber}, {"1.5e3", noNumber}, {"0x1p3", noNumber},
        {"+1.00", noNumber}, {"-1.00", noNumber},
        {"12", noNumber}, {"12.", noNumber}, {".5", noNumber}, {"1.2.3", noNumber}, {"1,5", noNumber},
        {"", noNumber}, {"1.00 2.00", noNumber},
    };
    // Compared without tolerance, so the result must be the very double the compiler makes of the
    // literal.
    for (const auto& c : cases)
        EXPECT_EQ(KernelFiles::parseDecimal(c.text), c.value) << '"' << c.text << '"';
}

TEST(KernelFiles, FlagsAndProcessFolders)
{
    EXPECT_EQ(KernelFiles::parseHexadecimal("0x1003\n"), 0x1003u);
    // The prefix is optional and leaves the base alone: 1003 is still hexadecimal, 4099 in
    // decimal.
    EXPECT_EQ(KernelFiles::parseHexadecimal("1003"), 0x1003u);
    for (const char* foreign : {"0x", "0x+1", "-0x1", "0x-1", "0xg", "0x 1", "0x0x1"})
        EXPECT_FALSE(KernelFiles::parseHexadecimal(foreign)) << foreign;

    EXPECT_EQ(KernelFiles::parseProcessId("1"), 1);
    EXPECT_EQ(KernelFiles::parseProcessId("2147483647"), std::numeric_limits<std::int32_t>::max());
    // 0 and 2147483648 lie just outside the range of 1 to 2147483647. " 1" and "1\n" fail although
    // parseUnsigned takes " 42\n": the whole text must be the number.
    for (const char* foreign : {"0", "2147483648", "+1", "-1", " 1", "1\n", "1a", "self", ""})
        EXPECT_FALSE(KernelFiles::parseProcessId(foreign)) << '"' << foreign << '"';
}
