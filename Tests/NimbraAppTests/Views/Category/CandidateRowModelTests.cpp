#include "NimbraApp/Views/Category/CandidateRowLayout.h"
#include "NimbraApp/Views/Category/CandidateRowModel.h"
#include "NimbraApp/Views/Design/CandidateDateText.h"
#include "NimbraApp/Views/Design/CategoryPalette.h"
#include "NimbraAppTests/Views/Category/CategoryTestSupport.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

const FileURL candidateHome = FileURL::fromPath(QStringLiteral("/home/user"));
const QDateTime now(QDate(2024, 6, 15), QTime(12, 0));

CandidateRowModel makeRow(const CandidateSpec& spec, AppLanguage language = AppLanguage::english)
{
    return CandidateRowModel::make(candidate(spec), candidateHome, language, now);
}

} // namespace

TEST(CandidateRowModel, TitleSplitDependsOnCategory)
{
    struct Row {
        CleanupCategoryKind kind;
        const char* name;
        const char* title;
        std::optional<QString> tag;
    };
    const Row rows[] = {
        {CleanupCategoryKind::projectArtifacts, "MyApp / node_modules", "MyApp", QStringLiteral("node_modules")},
        {CleanupCategoryKind::xcodeAndSimulators, "DerivedData / MyApp", "MyApp", QStringLiteral("DerivedData")},
        {CleanupCategoryKind::projectArtifacts, "A / B / C", "A", QStringLiteral("B / C")},
        {CleanupCategoryKind::packageManagers, "A / B / C", "B / C", QStringLiteral("A")},
        {CleanupCategoryKind::aiModels, "hub / llama", "llama", QStringLiteral("hub")},
        {CleanupCategoryKind::largeFiles, "no separator", "no separator", std::nullopt},
        {CleanupCategoryKind::largeFiles, "a/b", "a/b", std::nullopt},
        // A line break in a file's name shows as a visible symbol, so the whole name stays on the row.
        {CleanupCategoryKind::largeFiles, "holiday\nclip.mov", "holiday\u23CEclip.mov", std::nullopt},
        {CleanupCategoryKind::appCaches, "two\r\nlines", "two\u23CElines", std::nullopt},
    };
    for (const Row& row : rows) {
        const auto [title, tag] = CandidateRowModel::splitTitle(candidate({.category = row.kind, .name = row.name}));
        EXPECT_EQ(title, QString::fromUtf8(row.title)) << row.name;
        EXPECT_EQ(tag, row.tag) << row.name;
    }
}

TEST(CandidateRowModel, BadgeTakesTheFirstMatchingRule)
{
    struct Row {
        CleanupCategoryKind kind;
        const char* name;
        const char* path;
        const char* symbol;
        std::uint32_t hex;
    };
    const Row rows[] = {
        {CleanupCategoryKind::projectArtifacts, "App / node_modules", "/p/app/node_modules", "shippingbox.fill", 0x34D399},
        // DerivedData in the name, but the folder is "build": the earlier rule wins.
        {CleanupCategoryKind::xcodeAndSimulators, "DerivedData / App", "/x/build", "bolt.fill", 0x38BDF8},
        {CleanupCategoryKind::largeFiles, "build", "/home/user/build", "bolt.fill", 0x38BDF8},
        {CleanupCategoryKind::projectArtifacts, "App / target", "/p/app/out", "gearshape.2.fill", 0xFB923C},
        {CleanupCategoryKind::xcodeAndSimulators, "iOS DeviceSupport / 17.0", "/x/17.0", "hammer.fill", 0xFBBF24},
        {CleanupCategoryKind::packageManagers, "Gradle caches", "/g/caches", "wrench.and.screwdriver.fill", 0x2DD4BF},
        {CleanupCategoryKind::aiAgentData, "exports", "/a/exports", "gamecontroller.fill", 0x818CF8},
        {CleanupCategoryKind::projectArtifacts, "venv", "/p/.venv-3.12", "terminal.fill", 0xA3E635},
        {CleanupCategoryKind::projectArtifacts, "cache", "/p/__pycache__", "terminal.fill", 0xA3E635},
        {CleanupCategoryKind::aiModels, "hub / llama", "/m/llama", "sparkles", 0xDB2777},
        {CleanupCategoryKind::aiAgentData, "sessions", "/a/sessions", "terminal.fill", 0x9333EA},
    };
    for (const Row& row : rows) {
        const auto [symbol, hex] = CandidateRowModel::resolveBadge(
            candidate({.category = row.kind, .name = row.name, .path = row.path}));
        EXPECT_EQ(symbol, QString::fromLatin1(row.symbol)) << row.name;
        EXPECT_EQ(hex, row.hex) << row.name;
    }
    // "exports" outside project and agent data falls through to the palette.
    const auto entry = CategoryPalette::entry(CleanupCategoryKind::largeFiles);
    const auto fallback = CandidateRowModel::resolveBadge(
        candidate({.category = CleanupCategoryKind::largeFiles, .name = "exports", .path = "/h/exports"}));
    EXPECT_EQ(fallback.first, QString::fromLatin1(entry.symbol));
    EXPECT_EQ(fallback.second, entry.hex);
}

TEST(CandidateRowModel, DetailLineShortensPathsAndAppendsTheRelativeDate)
{
    EXPECT_EQ(makeRow({.path = "/home/user/Library/Caches/app"}).detailLine, QStringLiteral("~/Library/Caches/app"));
    EXPECT_EQ(makeRow({.path = "/home/user/x", .modified = now.addDays(-3)}).detailLine,
              QStringLiteral("~/x \u00B7 3 days ago"));
    EXPECT_EQ(makeRow({.path = "/home/user/x", .subtitle = "/home/user/Projects/"}).detailLine, QStringLiteral("~/Projects"));
    EXPECT_EQ(makeRow({.path = "/home/user/x", .subtitle = "/home/user"}).detailLine, QStringLiteral("~"));
    EXPECT_EQ(makeRow({.path = "/opt/x", .subtitle = "Rebuilt by Xcode"}).detailLine, QStringLiteral("Rebuilt by Xcode"));
    // A subtitle of blanks is text, not an empty subtitle.
    EXPECT_EQ(makeRow({.path = "/opt/x", .subtitle = "  "}).detailLine, QStringLiteral("  "));
    EXPECT_EQ(makeRow({.path = "/opt/x", .modified = now.addDays(-1)}, AppLanguage::vietnamese).detailLine,
              QStringLiteral("/opt/x \u00B7 hôm qua"));
    EXPECT_EQ(makeRow({.path = "/home/user/a\nb/c"}).detailLine, QStringLiteral("~/a\u23CEb/c"));
}

// A Trash item says where it came from and when it was trashed, as its .trashinfo recorded them.
TEST(CandidateRowModel, TrashItemsShowTheirOriginalFolderAndDeletionDate)
{
    const CandidateSpec described{.category = CleanupCategoryKind::trash, .name = "logs",
                                  .path = "/home/user/.local/share/Trash/files/logs.2",
                                  .subtitle = "/home/user/.config/app", .modified = now.addDays(-3)};
    EXPECT_EQ(makeRow(described).detailLine, QStringLiteral("From ~/.config/app \u00B7 deleted 3 days ago"));
    EXPECT_EQ(makeRow(described, AppLanguage::vietnamese).detailLine,
              QStringLiteral("Từ ~/.config/app \u00B7 đã xóa 3 ngày trước"));
    EXPECT_EQ(makeRow(described).expandedSubtitle, QStringLiteral("/home/user/.config/app"));
    EXPECT_EQ(makeRow(described).fullPath, QStringLiteral("/home/user/.local/share/Trash/files/logs.2"));

    const CandidateSpec undescribed{.category = CleanupCategoryKind::trash, .name = "stray",
                                    .path = "/home/user/.local/share/Trash/files/stray",
                                    .subtitle = "/home/user/.local/share/Trash/files"};
    EXPECT_EQ(makeRow(undescribed).detailLine, QStringLiteral("~/.local/share/Trash/files"));
}

// On a narrow row a Trash item's folder gives way between whole names, and the day it was trashed
// stays whole ("Từ ~/Tài liệu/Cô… xóa 2 năm" lost the "đã" and cut a folder's name).
TEST(CandidateRowLayout, ANarrowRowKeepsWholeWordsAndTheDate)
{
    DesignTest::useInterfaceFont();
    const CandidateRowModel row = makeRow({.category = CleanupCategoryKind::trash,
                                           .name = "Báo cáo tài chính quý bốn năm hai nghìn không trăm hai mươi tư.pdf",
                                           .path = "/home/user/.local/share/Trash/files/bao-cao.pdf",
                                           .subtitle = "/home/user/Tài liệu/Công việc/Dự án khách hàng lớn",
                                           .modified = now.addYears(-2)},
                                          AppLanguage::vietnamese);
    const CandidateRowLayout::Inputs inputs{row, std::nullopt, false, AppLanguage::vietnamese};
    const CandidateRowLayout narrow = CandidateRowLayout::compute(QRectF(0, 0, 640, 80), inputs);
    EXPECT_TRUE(narrow.detailText.startsWith(QStringLiteral("Từ ~/"))) << narrow.detailText.toStdString();
    EXPECT_TRUE(narrow.detailText.endsWith(QStringLiteral("\u2026 \u00B7 đã xóa 2 năm trước")) ||
                narrow.detailText.endsWith(QStringLiteral("lớn \u00B7 đã xóa 2 năm trước")))
        << narrow.detailText.toStdString();
    EXPECT_TRUE(narrow.titleText.endsWith(QStringLiteral(" tư.pdf"))) << narrow.titleText.toStdString();
    for (const QString& shown : {narrow.detailText, narrow.titleText})
        for (const QString& word : shown.split(QRegularExpression(QStringLiteral("[ /\u2026]")), Qt::SkipEmptyParts))
            EXPECT_TRUE(row.detailLine.contains(word) || row.primaryTitle.contains(QStringLiteral(" ") + word)
                        || row.primaryTitle.startsWith(word))
                << "a whole word: " << word.toStdString();
}

// The tag follows the title when the row opens, instead of moving to the far end of the text column.
TEST(CandidateRowLayout, TheTagStaysBesideTheTitleWhenTheRowOpens)
{
    DesignTest::useInterfaceFont();
    const CandidateRowModel row = makeRow({.category = CleanupCategoryKind::appLogs, .name = "someapp / logs",
                                           .path = "/home/user/.local/state/someapp/logs"});
    ASSERT_EQ(row.tag, QStringLiteral("logs"));
    const auto at = [&](bool expanded) {
        return CandidateRowLayout::compute(QRectF(0, 0, 900, 80), {row, std::nullopt, expanded, AppLanguage::english});
    };
    ASSERT_TRUE(at(false).tag && at(true).tag);
    EXPECT_NEAR(at(true).tag->left(), at(false).tag->left(), 2);
    EXPECT_LT(at(true).tag->left(), 450);
}

TEST(CandidateRowModel, ExpandedSubtitleOnlyWhenItSaysMoreThanThePath)
{
    const QString item = QStringLiteral("/home/user/Projects/app/target");
    const char* redundant[] = {"/home/user/Projects/app/target", "/home/user/Projects/app", "~/Projects/app",
                               "~/Projects/app/", "  ~/Projects/app/target \n", "/home/user/Projects", "~/Projects", "", "   "};
    for (const char* subtitle : redundant)
        EXPECT_FALSE(CandidateRowModel::resolveExpandedSubtitle(candidate({.path = item, .subtitle = subtitle}), candidateHome))
            << subtitle;
    EXPECT_EQ(CandidateRowModel::resolveExpandedSubtitle(candidate({.path = item, .subtitle = " Rust build output\n"}), candidateHome),
              QStringLiteral("Rust build output"));
    // A sibling whose name only starts like the item's folder is not a folder above it.
    EXPECT_EQ(CandidateRowModel::resolveExpandedSubtitle(candidate({.path = item, .subtitle = "~/Proj"}), candidateHome),
              QStringLiteral("~/Proj"));
    EXPECT_EQ(CandidateRowModel::resolveExpandedSubtitle(candidate({.path = item, .subtitle = "/other/"}), candidateHome),
              QStringLiteral("/other/"));
}

TEST(CandidateRowModel, FieldsOfAFullModel)
{
    const auto model = makeRow({.name = "Cache", .path = "/home/user/c", .bytes = 0, .method = DeletionMethod::permanent,
                             .modified = QDateTime(QDate(2024, 1, 5), QTime(15, 4))});
    EXPECT_EQ(model.byteText, QStringLiteral("0 KB"));
    EXPECT_EQ(model.fullPath, QStringLiteral("/home/user/c"));
    EXPECT_EQ(model.modifiedFullText, QStringLiteral("Jan 5, 2024 at 3:04 PM"));
    EXPECT_EQ(model.removalMethodLabel, QStringLiteral("Deletes permanently"));
    EXPECT_EQ(model.id(), model.item.id);
    EXPECT_FALSE(makeRow({}).modifiedFullText.has_value());
    EXPECT_FALSE(makeRow({}).detailLine.contains(QStringLiteral("\u00B7")));

    EXPECT_EQ(CandidateDateText::absolute(QDateTime(QDate(2024, 1, 5), QTime(15, 4)), AppLanguage::vietnamese),
              QStringLiteral("5 thg 1, 2024 lúc 15:04"));
    EXPECT_EQ(CandidateRowModel::removalLabel(DeletionMethod::trash, AppLanguage::vietnamese),
              QStringLiteral("Mặc định đưa vào Thùng rác"));
    EXPECT_EQ(CandidateRowModel::removalLabel(DeletionMethod::cliPrune, AppLanguage::english), QStringLiteral("CLI cleanup"));
}

TEST(CandidateRowModel, RevealDependsOnlyOnTheCommandLineAction)
{
    EXPECT_FALSE(CandidateRowModel::canReveal(CliCleanupAction::brewCleanup()));
    EXPECT_FALSE(CandidateRowModel::canReveal(CliCleanupAction::simctlRuntime(QStringLiteral("rt"))));
    EXPECT_FALSE(CandidateRowModel::canReveal(CliCleanupAction::dockerSafePrune()));
    EXPECT_TRUE(CandidateRowModel::canReveal(CliCleanupAction::pnpmStorePrune()));
    EXPECT_TRUE(CandidateRowModel::canReveal(CliCleanupAction::none()));
}

TEST(CandidateDateText, RelativeUsesTheLargestUnitWithNamedForms)
{
    struct Row {
        QDateTime date;
        const char* english;
        const char* vietnamese;
    };
    const Row rows[] = {
        {now, "now", "bây giờ"},
        {now.addSecs(-30), "30 sec. ago", "30 giây trước"},
        {now.addSecs(-2 * 3600 - 5), "2 hr. ago", "2 giờ trước"},
        {now.addDays(-1), "yesterday", "hôm qua"},
        {now.addDays(-3), "3 days ago", "3 ngày trước"},
        {now.addDays(-8), "last week", "tuần trước"},
        {now.addDays(-15), "2 wk. ago", "2 tuần trước"},
        {now.addMonths(-1), "last month", "tháng trước"},
        {now.addMonths(-5), "5 mo. ago", "5 tháng trước"},
        {now.addYears(-1), "last year", "năm ngoái"},
        {now.addYears(-3).addDays(-2), "3 yr. ago", "3 năm trước"},
        {now.addDays(2), "in 2 days", "sau 2 ngày nữa"},
        {now.addDays(1), "tomorrow", "ngày mai"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(CandidateDateText::relative(row.date, now, AppLanguage::english), QString::fromUtf8(row.english));
        EXPECT_EQ(CandidateDateText::relative(row.date, now, AppLanguage::vietnamese), QString::fromUtf8(row.vietnamese));
    }
    // Eleven months and thirty days is not yet a year.
    EXPECT_EQ(CandidateDateText::relative(now.addYears(-1).addSecs(1), now, AppLanguage::english), QStringLiteral("11 mo. ago"));
}
