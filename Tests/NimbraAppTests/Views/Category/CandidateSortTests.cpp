#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"

#include <QStringList>

#include <gtest/gtest.h>

namespace {

QStringList names(const std::vector<CleanupCandidate>& candidates)
{
    QStringList result;
    for (const auto& c : candidates)
        result << c.displayName;
    return result;
}

QStringList sortedNames(CandidateSort order, const std::vector<CleanupCandidate>& input)
{
    return names(CandidateSorts::sort(order, input));
}

} // namespace

TEST(CandidateSort, EmptyAndSingleListsComeBackUnchanged)
{
    for (CandidateSort order : CandidateSorts::allCases) {
        EXPECT_TRUE(CandidateSorts::sort(order, {}).empty());
        const std::vector<CleanupCandidate> one{named(QStringLiteral("only"), 5)};
        EXPECT_EQ(CandidateSorts::sort(order, one), one);
    }
}

TEST(CandidateSort, LargestPutsBiggerFirstAndBreaksTiesByPlainTextOrder)
{
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("a", 10), named("b", 30), named("c", 20)}),
              (QStringList{"b", "c", "a"}));
    // Plain scalar order: upper case before lower case, not alphabetical.
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("beta", 7), named("Alpha", 7)}), (QStringList{"Alpha", "beta"}));
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("alpha", 7), named("Zeta", 7)}), (QStringList{"Zeta", "alpha"}));
    // Canonically equal names (composed and decomposed é) are a tie: input order stays.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    auto first = named(composed, 3);
    auto second = named(decomposed, 3);
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {second, first}), (std::vector{second, first}));
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {first, second}), (std::vector{first, second}));
    // A character beyond the basic plane (surrogate pair) sorts after U+FF21 by scalar value.
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named(QString::fromUcs4(U"\U0001F600"), 1), named("\uFF21", 1)}),
              (QStringList{"\uFF21", QString::fromUcs4(U"\U0001F600")}));
}

TEST(CandidateSort, LargestKeepsInputOrderForIdenticalSizeAndName)
{
    auto a = named("same", 4);
    auto b = named("same", 4);
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {a, b}), (std::vector{a, b}));
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {b, a}), (std::vector{b, a}));
}

TEST(CandidateSort, DateOrdersPutUndatedLastLargerFirst)
{
    const std::vector<CleanupCandidate> input{named("2023", 1, utc(2023)), named("none-small", 5),
                                              named("2021", 1, utc(2021)), named("none-big", 9)};
    EXPECT_EQ(sortedNames(CandidateSort::oldest, input), (QStringList{"2021", "2023", "none-big", "none-small"}));
    EXPECT_EQ(sortedNames(CandidateSort::newest, input), (QStringList{"2023", "2021", "none-big", "none-small"}));
    // Equal instants: larger first in both directions.
    const std::vector<CleanupCandidate> same{named("small", 1, utc(2022)), named("large", 8, utc(2022))};
    EXPECT_EQ(sortedNames(CandidateSort::oldest, same), (QStringList{"large", "small"}));
    EXPECT_EQ(sortedNames(CandidateSort::newest, same), (QStringList{"large", "small"}));
    // Dates compare by exact instant, not by day.
    const std::vector<CleanupCandidate> sameDay{named("later", 1, utc(2022, 5, 5, 12, 1)), named("earlier", 1, utc(2022, 5, 5, 12, 0))};
    EXPECT_EQ(sortedNames(CandidateSort::oldest, sameDay), (QStringList{"earlier", "later"}));
}

TEST(CandidateSort, NameComparesLikeAFileManager)
{
    EXPECT_EQ(sortedNames(CandidateSort::name, {named("file10"), named("file2")}), (QStringList{"file2", "file10"}));
    EXPECT_EQ(sortedNames(CandidateSort::name, {named("cherry"), named("Banana"), named("apple")}),
              (QStringList{"apple", "Banana", "cherry"}));
    const auto input = std::vector{named("b"), named("a"), named("C"), named("a")};
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::name, input), CandidateSorts::sort(CandidateSort::name, input));
}

TEST(CandidateSort, TitlesAndRawValues)
{
    struct Row {
        CandidateSort order;
        const char* raw;
        const char* shortEn;
        const char* shortVi;
        const char* menuEn;
        const char* menuVi;
    };
    const Row rows[] = {
        {CandidateSort::largest, "largest", "Largest", "Lớn nhất", "Largest first", "Lớn nhất trước"},
        {CandidateSort::oldest, "oldest", "Oldest", "Cũ nhất", "Oldest first", "Cũ nhất trước"},
        {CandidateSort::newest, "newest", "Newest", "Mới nhất", "Recently modified", "Mới sửa gần đây"},
        {CandidateSort::name, "name", "Name", "Tên", "Name (A\u2013Z)", "Tên (A\u2013Z)"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CandidateSorts::rawValue(row.order), QString::fromUtf8(row.raw));
        EXPECT_EQ(CandidateSorts::fromRawValue(QString::fromUtf8(row.raw)), row.order);
        EXPECT_EQ(CandidateSorts::shortTitle(row.order, AppLanguage::english), QString::fromUtf8(row.shortEn));
        EXPECT_EQ(CandidateSorts::shortTitle(row.order, AppLanguage::vietnamese), QString::fromUtf8(row.shortVi));
        EXPECT_EQ(CandidateSorts::menuTitle(row.order, AppLanguage::english), QString::fromUtf8(row.menuEn));
        EXPECT_EQ(CandidateSorts::menuTitle(row.order, AppLanguage::vietnamese), QString::fromUtf8(row.menuVi));
    }
    EXPECT_FALSE(CandidateSorts::fromRawValue(QStringLiteral("Largest")).has_value());
    EXPECT_FALSE(CandidateSorts::fromRawValue(QString()).has_value());
}
