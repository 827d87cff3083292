/*
 * Fixes the text of byte counts: decimal units, rounding, singular and plural, and the decimal
 * sign. One form takes a locale and follows it for digits and words; the other takes an interface
 * language and must ignore the process default.
 */
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

TEST(ByteCountFormatter, DecimalUnitsWithPerUnitPrecision)
{
    const QLocale en(QLocale::English, QLocale::UnitedStates);
    // KB shows no decimals, MB up to one and larger units up to two, with trailing zeros dropped.
    // The unit is settled after rounding: 999,999 bytes would round to 1000 KB and so reads "1
    // MB". Halves round up in size, so 1500 gives "2 KB". The smallest int64 has no positive
    // counterpart in its own type, so it checks that the sign is handled without overflow.
    const std::vector<std::pair<std::int64_t, const char*>> cases = {
        {0, "0 KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {1499, "1 KB"},
        {1500, "2 KB"},
        {999'499, "999 KB"},
        {999'999, "1 MB"},
        {1'250'000, "1.3 MB"},
        {12'000'000, "12 MB"},
        {1'234'567'890, "1.23 GB"},
        {2'000'000'000, "2 GB"},
        {64'000'000'000, "64 GB"},
        {999'999'999'999, "1 TB"},
        {1'500'000'000'000, "1.5 TB"},
        {-2'500'000, "-2.5 MB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
        {std::numeric_limits<std::int64_t>::min(), "-9.22 EB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(byteText(bytes, en), QString::fromUtf8(text)) << bytes;
}

TEST(ByteCountFormatter, FollowsTheLocaleNotTheInterfaceLanguage)
{
    const QLocale vi(QLocale::Vietnamese, QLocale::Vietnam);
    EXPECT_EQ(byteText(0, vi), QStringLiteral("0 KB"));
    EXPECT_EQ(byteText(1'250'000, vi), QStringLiteral("1,3 MB"));
    // Vietnamese has no separate plural, so 5 still takes "byte".
    EXPECT_EQ(byteText(5, vi), QStringLiteral("5 byte"));
    EXPECT_EQ(byteText(1'250'000, QLocale(QLocale::German, QLocale::Germany)), QStringLiteral("1,3 MB"));
}

// A screen's sizes are wholly in the interface language, digits included, whatever the process
// locale says: English on a Vietnamese system reads "1.3 MB", never "1,3 MB" or "5 byte".
TEST(ByteCountFormatter, ScreenTextsAreWhollyInTheInterfaceLanguage)
{
    const QLocale saved;
    // The expected texts are the same on every pass; only the process default changes, which shows
    // that it has no influence.
    for (const QLocale& process : {QLocale(QLocale::Vietnamese, QLocale::Vietnam), QLocale(QLocale::English, QLocale::UnitedStates),
                                   QLocale(QLocale::German, QLocale::Germany), QLocale::c()}) {
        QLocale::setDefault(process);
        EXPECT_EQ(byteText(0, AppLanguage::vietnamese), QStringLiteral("0 KB"));
        EXPECT_EQ(byteText(5, AppLanguage::vietnamese), QStringLiteral("5 byte"));
        EXPECT_EQ(byteText(1'250'000, AppLanguage::vietnamese), QStringLiteral("1,3 MB"));
        EXPECT_EQ(byteText(492'400'000, AppLanguage::vietnamese), QStringLiteral("492,4 MB"));
        EXPECT_EQ(byteText(0, AppLanguage::english), QStringLiteral("0 KB"));
        EXPECT_EQ(byteText(5, AppLanguage::english), QStringLiteral("5 bytes"));
        EXPECT_EQ(byteText(1'250'000, AppLanguage::english), QStringLiteral("1.3 MB"));
        EXPECT_EQ(byteText(1'234'560'000'000, AppLanguage::english), QStringLiteral("1.23 TB"));
    }
    // The default is shared by the whole process, so later tests need it put back.
    QLocale::setDefault(saved);
}

TEST(ByteCountFormatter, RoundingAtUnitBoundaries)
{
    struct Case {
        std::int64_t bytes;
        const char* text;
    };
    const Case cases[] = {
        {0, "0 KB"},
        {1, "1 byte"},
        {999, "999 bytes"},
        {1000, "1 KB"},
        {345'600, "346 KB"},
        {999'500, "1 MB"},
        {1'250'000, "1.3 MB"},
        {4'200'000'000, "4.2 GB"},
        {9'000'000'000, "9 GB"},
        {1'234'567'890'123, "1.23 TB"},
        {-2'500'000, "-2.5 MB"},
        {std::numeric_limits<std::int64_t>::max(), "9.22 EB"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(byteText(c.bytes, QLocale(QLocale::English, QLocale::UnitedStates)), QString::fromLatin1(c.text)) << c.bytes;
    // A locale given by language alone is enough to get the decimal comma.
    EXPECT_EQ(byteText(4'200'000'000, QLocale(QLocale::German)), QStringLiteral("4,2 GB"));
}
