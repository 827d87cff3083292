/*
 * Checks the orders a candidate list can be put in: by size, by oldest or newest date, and by name
 * as shown in the chosen language. The order tests build candidates with named(), sort them, and
 * compare names where these tell the order, or whole candidates where a swap would not show in the
 * names. The last test has too much data for a list written by hand, so it works out the expected
 * order itself from the instants.
 */
#include "NimbraApp/Views/Category/CandidateSort.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"
#include "TestSupport/ScopedTimeZone.h"

#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <numeric>

#include <gtest/gtest.h>

namespace {

// The name taken is the stored displayName, not the translated one a row may show.
QStringList candidateNames(const std::vector<CleanupCandidate>& candidates)
{
    QStringList result;
    for (const auto& c : candidates)
        result << c.displayName;
    return result;
}

QStringList sortedNames(CandidateSort order, const std::vector<CleanupCandidate>& input)
{
    return candidateNames(CandidateSorts::sort(order, input, AppLanguage::english));
}

} // namespace

TEST(CandidateSort, EmptyAndSingleListsComeBackUnchanged)
{
    for (CandidateSort order : CandidateSorts::allCases) {
        EXPECT_TRUE(CandidateSorts::sort(order, {}, AppLanguage::english).empty());
        const std::vector<CleanupCandidate> one{named(QStringLiteral("only"), 5)};
        EXPECT_EQ(CandidateSorts::sort(order, one, AppLanguage::english), one);
    }
}

// Size decides first, then the name by scalar value. The surrogate pair at the end tests that:
// U+1F600 is stored as D83D DE00, and D83D is below FF21, so comparing UTF-16 units would put the
// emoji first.
TEST(CandidateSort, LargestPutsBiggerFirstAndBreaksTiesByPlainTextOrder)
{
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("a", 10), named("b", 30), named("c", 20)}),
              (QStringList{"b", "c", "a"}));
    // Plain scalar order: upper case before lower case, not alphabetical.
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("beta", 7), named("Alpha", 7)}), (QStringList{"Alpha", "beta"}));
    // The pair above comes out the same alphabetically; this one does not. Z is U+005A and a is
    // U+0061, so Zeta leads.
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named("alpha", 7), named("Zeta", 7)}), (QStringList{"Zeta", "alpha"}));
    // Canonically equal names (composed and decomposed é) are a tie: input order stays.
    const QString composed = QStringLiteral("caf\u00E9");
    const QString decomposed = QStringLiteral("cafe\u0301");
    // Equal sizes leave the decision to the names. Unit by unit, the decomposed form would always
    // win, as its plain e (U+0065) is below U+00E9; hence both input orders are tried.
    auto first = named(composed, 3);
    auto second = named(decomposed, 3);
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {second, first}, AppLanguage::english), (std::vector{second, first}));
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {first, second}, AppLanguage::english), (std::vector{first, second}));
    // A character beyond the basic plane (surrogate pair) sorts after U+FF21 by scalar value.
    EXPECT_EQ(sortedNames(CandidateSort::largest, {named(QString::fromUcs4(U"\U0001F600"), 1), named("\uFF21", 1)}),
              (QStringList{"\uFF21", QString::fromUcs4(U"\U0001F600")}));
}

// With size and name equal nothing is left to compare, so the sort has to be stable. Names alone
// would read the same either way round.
TEST(CandidateSort, LargestKeepsInputOrderForIdenticalSizeAndName)
{
    auto a = named("same", 4);
    auto b = named("same", 4);
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {a, b}, AppLanguage::english), (std::vector{a, b}));
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::largest, {b, a}, AppLanguage::english), (std::vector{b, a}));
}

TEST(CandidateSort, DateOrdersPutUndatedLastLargerFirst)
{
    // Newest is not oldest reversed: undated candidates stay at the end in both, and there size 9
    // goes before size 5 each time.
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
    // The two are a minute apart, equal in size and given later first, so a comparison by day
    // would see a tie.
    EXPECT_EQ(sortedNames(CandidateSort::oldest, sameDay), (QStringList{"earlier", "later"}));
}

TEST(CandidateSort, NameComparesLikeAFileManager)
{
    // Runs of digits count as numbers, so 2 comes before 10; as plain text, file10 would lead.
    EXPECT_EQ(sortedNames(CandidateSort::name, {named("file10"), named("file2")}), (QStringList{"file2", "file10"}));
    EXPECT_EQ(sortedNames(CandidateSort::name, {named("cherry"), named("Banana"), named("apple")}),
              (QStringList{"apple", "Banana", "cherry"}));
    const auto input = std::vector{named("b"), named("a"), named("C"), named("a")};
    EXPECT_EQ(CandidateSorts::sort(CandidateSort::name, input, AppLanguage::english),
              CandidateSorts::sort(CandidateSort::name, input, AppLanguage::english));
}

// A Vietnamese screen names the package caches in Vietnamese ("npm cache" is "Bộ nhớ đệm npm") and
// orders them so, in the Vietnamese alphabet, where Ă is a letter after A.
TEST(CandidateSort, NameOrdersTheNamesTheRowsShowInTheirLanguage)
{
    const std::vector<CleanupCandidate> caches{named("npm cache"), named("Cargo registry"), named("Android cache"),
                                               named("Homebrew cleanup"), named("Poetry downloads")};
    EXPECT_EQ(candidateNames(CandidateSorts::sort(CandidateSort::name, caches, AppLanguage::english)),
              (QStringList{"Android cache", "Cargo registry", "Homebrew cleanup", "npm cache", "Poetry downloads"}));
    // The expected names stay English because candidateNames reads displayName; only the order
    // changes. Here npm cache moves from fourth place to second, as its Vietnamese name starts
    // with B.
    EXPECT_EQ(candidateNames(CandidateSorts::sort(CandidateSort::name, caches, AppLanguage::vietnamese)),
              (QStringList{"Android cache", "npm cache", "Homebrew cleanup", "Cargo registry", "Poetry downloads"}));
    EXPECT_EQ(candidateNames(CandidateSorts::sort(CandidateSort::name, {named("Ăn uống"), named("Anh")}, AppLanguage::vietnamese)),
              (QStringList{"Anh", "Ăn uống"}));
    // All five have the same default size and no date, so both orders have ties to break, and
    // translated names must not decide them.
    for (const CandidateSort order : {CandidateSort::largest, CandidateSort::oldest})
        EXPECT_EQ(CandidateSorts::sort(order, caches, AppLanguage::vietnamese), CandidateSorts::sort(order, caches, AppLanguage::english))
            << "only the name order depends on the language";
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
    // Raw values are matched with their case: Largest is a short title, largest the raw value.
    EXPECT_FALSE(CandidateSorts::fromRawValue(QStringLiteral("Largest")).has_value());
    EXPECT_FALSE(CandidateSorts::fromRawValue(QString()).has_value());
}


// Local times are ordered by their instant also around daylight saving switches, where one local
// hour happens twice or not at all: in zones switching at night, at midnight, by half an hour,
// (in 2010) a minute after midnight, and (in 2011) across the date line, skipping a whole day.
// The reference is a plain stable sort by the instant.
TEST(CandidateSort, LocalTimesAroundDaylightSavingSwitchesSortByInstant)
{
    struct Zone {
        const char* name;
        int year;
    };
    for (const Zone zone : {Zone{"Europe/Berlin", 2023}, Zone{"America/Santiago", 2023}, Zone{"Australia/Lord_Howe", 2023},
                            Zone{"America/St_Johns", 2010}, Zone{"Pacific/Apia", 2011}}) {
        const QTimeZone tz(zone.name);
        // GTEST_SKIP returns from the whole test, so the zones after a missing one are not tried
        // either.
        if (!tz.isValid())
            GTEST_SKIP() << "no time zone data for " << zone.name;
        // Dates made with Qt::LocalTime follow the time zone of the process, so the zone must be
        // set before the first candidate is built and stay until the sorting is done.
        ScopedTimeZone scope(zone.name);
        const QDateTime start(QDate(zone.year, 1, 1), QTime(0, 0), Qt::UTC);
        std::vector<CleanupCandidate> input;
        // The index becomes the name and, modulo 3, the size: 0, 1, 2, 0 and so on. Candidates at
        // one instant can thus differ in size.
        const auto add = [&](qint64 msecs) {
            input.push_back(named(QString::number(input.size()), qint64(input.size() % 3),
                                  QDateTime::fromMSecsSinceEpoch(msecs, Qt::LocalTime)));
        };
        const auto transitions = tz.transitions(start, start.addYears(1));
        ASSERT_FALSE(transitions.isEmpty()) << zone.name;
        for (const auto& transition : transitions) {
            // Every 61 seconds for three hours on either side, in an order unlike time order.
            const qint64 at = transition.atUtc.toMSecsSinceEpoch();
            // 97 and 360 share no factor, so (step * 97) % 360 takes each value from 0 to 359
            // once. Step 1 lands (97 - 180) * 61 = 5063 s before the switch, step 2 lands 14 * 61
            // = 854 s after it. The last term adds up to 6 ms.
            for (qint64 step = 0; step < 360; ++step)
                add(at + ((step * 97) % 360 - 180) * 61'000 + step % 7);
        }
        for (int hour = 0; hour < 24 * 365; hour += 7)
            add(start.addSecs(qint64(hour) * 3600 + 59).toMSecsSinceEpoch());
        // With two switches in the year, 720 + 1252 = 1972 candidates come before this one, so its
        // size is 1972 % 3 = 1. The first has size 0, so this one must go ahead of it in both
        // orders.
        add(input.front().modifiedAt->toMSecsSinceEpoch()); // an exactly equal instant

        std::vector<qint64> instants;
        for (const auto& c : input)
            instants.push_back(c.modifiedAt->toMSecsSinceEpoch());
        for (CandidateSort order : {CandidateSort::oldest, CandidateSort::newest}) {
            std::vector<std::size_t> positions(input.size());
            std::iota(positions.begin(), positions.end(), std::size_t{0});
            std::stable_sort(positions.begin(), positions.end(), [&](std::size_t a, std::size_t b) {
                // Only the date comparison turns round with the order; the size stays larger
                // first.
                if (instants[a] != instants[b])
                    return order == CandidateSort::oldest ? instants[a] < instants[b] : instants[a] > instants[b];
                return input[a].allocatedBytes > input[b].allocatedBytes;
            });
            std::vector<CleanupCandidate> expected;
            for (std::size_t position : positions)
                expected.push_back(input[position]);
            const auto sorted = CandidateSorts::sort(order, input, AppLanguage::english);
            const auto differs = std::mismatch(sorted.begin(), sorted.end(), expected.begin());
            // The message is built only when the check fails, so the iterators are not
            // dereferenced at the end.
            EXPECT_TRUE(differs.first == sorted.end())
                << zone.name << ": " << differs.first->modifiedAt->toString(Qt::ISODateWithMs).toStdString() << " where "
                << differs.second->modifiedAt->toString(Qt::ISODateWithMs).toStdString() << " belongs";
        }
    }
}
