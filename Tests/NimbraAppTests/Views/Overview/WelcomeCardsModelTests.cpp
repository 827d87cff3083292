/*
 * Checks the functions that turn volume figures, module choices and installed applications into
 * the values and texts of the welcome cards, without creating a widget. Footer tests feed in a
 * volume snapshot and read back amounts, the used fraction, colours and the accessibility
 * sentence. Quick access tests do the same for module counts, scan folders and the applications
 * line, in English and Vietnamese. The last test adds up application records that share packages
 * and compares the total with the sum of the single rows.
 */
#include "NimbraApp/Views/Overview/WelcomeCardsModel.h"

#include "OverviewTestSupport.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include <gtest/gtest.h>

using CardsModel = WelcomeCardsModel;
using K = CleanupCategoryKind;

namespace {

// The name ends up in the bar's accessibility label and the file system in the volume tag, as
// "Local btrfs".
const VolumeIdentity cardsIdentity{QStringLiteral("Home Disk"), QStringLiteral("btrfs")};

} // namespace

TEST(WelcomeCardsModel, FooterShowsUsedFreeAndTotal)
{
    ScopedLocale locale;
    // Used is 500 - 200 = 300 GB and the fraction 300 / 500 = 0.6, compared with a tolerance
    // because 0.6 has no exact binary form.
    auto footer = CardsModel::footer({500 * GB, 200 * GB, 0}, false, cardsIdentity, AppLanguage::english, false);
    EXPECT_NEAR(footer.usedFraction, 0.6, 1e-12);
    EXPECT_EQ(footer.columns[0].value, QStringLiteral("300 GB"));
    EXPECT_EQ(footer.columns[1].value, QStringLiteral("200 GB"));
    EXPECT_TRUE(footer.columns[1].bordered);
    EXPECT_EQ(footer.totalValue, QStringLiteral("500 GB"));
    EXPECT_EQ(footer.usedColor, ColorChoice::of(SurfaceToken::accent));
    EXPECT_FALSE(footer.lowSpaceBadge);

    // The volume is the same as above, so the colour and the badge follow from the flag alone and
    // not from a threshold applied here.
    footer = CardsModel::footer({500 * GB, 200 * GB, 0}, true, cardsIdentity, AppLanguage::english, false);
    EXPECT_EQ(footer.usedColor, ColorChoice::of(SurfaceToken::caution));
    EXPECT_EQ(footer.lowSpaceBadge, QStringLiteral("Low space"));

    // 100 - 300 would give -200 used, so the fraction has to stop at zero instead of turning
    // negative.
    footer = CardsModel::footer({100, 300, 0}, false, cardsIdentity, AppLanguage::english, false);
    EXPECT_EQ(footer.usedFraction, 0.0) << "more free than total reads as nothing used";
}

// A volume that keeps 166 GB for root: used is total minus every free block, its share is of what
// the user can fill, and the reserved space is a figure of its own.
TEST(WelcomeCardsModel, FooterNamesTheReservedSpaceApart)
{
    ScopedLocale locale;
    // Used is 268 - 42 - 166 = 60 GB. The user can fill 60 + 42 = 102 GB, so the bar shows 60 /
    // 102, about 0.59, where dividing by the whole volume would give only about 0.22.
    const VolumeSpaceSnapshot reserving{268 * GB, 42 * GB, 0, 166 * GB};
    const auto en = CardsModel::footer(reserving, false, cardsIdentity, AppLanguage::english, false);
    EXPECT_EQ(en.columns[0].value, QStringLiteral("60 GB"));
    EXPECT_EQ(en.columns[1].value, QStringLiteral("42 GB"));
    EXPECT_EQ(en.reservedValue, QStringLiteral("166 GB"));
    EXPECT_EQ(en.reservedLabel, QStringLiteral("Reserved for the system"));
    EXPECT_NEAR(en.usedFraction, 60.0 / 102.0, 1e-12);
    EXPECT_EQ(en.barAccessibilityValue, QStringLiteral("60 GB used, 42 GB free of 268 GB, 166 GB reserved for the system"));
    const auto vi = CardsModel::footer(reserving, false, cardsIdentity, AppLanguage::vietnamese, false);
    EXPECT_EQ(vi.reservedLabel, QStringLiteral("Dành riêng cho hệ thống"));
    EXPECT_EQ(vi.barAccessibilityValue, QStringLiteral("Đã dùng 60 GB, trống 42 GB / 268 GB, 166 GB dành riêng cho hệ thống"));

    // btrfs holds free blocks back to allocate its metadata: they are named as such.
    const VolumeSpaceSnapshot btrfs{268 * GB, 42 * GB, 0, 4 * GB, VolumeSpaceSnapshot::Reserve::forMetadata};
    // The identity names btrfs in the checks above too, where the label spoke of the system. The
    // wording therefore follows the reserve kind in the snapshot, not the file system's name.
    const auto held = CardsModel::footer(btrfs, false, cardsIdentity, AppLanguage::english, false);
    EXPECT_EQ(held.reservedLabel, QStringLiteral("Kept for metadata"));
    EXPECT_TRUE(held.barAccessibilityValue.endsWith(QStringLiteral(", 4 GB kept for metadata")));
    EXPECT_EQ(CardsModel::footer(btrfs, false, cardsIdentity, AppLanguage::vietnamese, false).reservedLabel,
              QStringLiteral("Dành cho siêu dữ liệu"));

    // The reserve is 0.1 percent of the volume. The value is an empty optional then, which tells
    // the view to leave the figure out.
    const VolumeSpaceSnapshot slight{500 * GB, 200 * GB, 0, GB / 2};
    EXPECT_FALSE(CardsModel::footer(slight, false, cardsIdentity, AppLanguage::english, false).reservedValue)
        << "half a gigabyte of 500 is not worth a figure";
}

TEST(WelcomeCardsModel, FooterNamesTheRealVolume)
{
    ScopedLocale locale;
    // The last argument is true only in this call of the footer, and it is what the strong border
    // and its 1.5 width are checked against.
    const auto en = CardsModel::footer({500 * GB, 200 * GB, 0}, false, cardsIdentity, AppLanguage::english, true);
    EXPECT_EQ(en.barAccessibilityLabel, QStringLiteral("Home Disk storage"));
    // Without a reserve the sentence ends after the total, with no clause about reserved space.
    EXPECT_EQ(en.barAccessibilityValue, QStringLiteral("300 GB used, 200 GB free of 500 GB"));
    EXPECT_EQ(en.border, ColorChoice::of(SurfaceToken::borderStrong));
    EXPECT_EQ(en.borderWidth, 1.5);
    const auto vi = CardsModel::footer({500 * GB, 200 * GB, 0}, false, cardsIdentity, AppLanguage::vietnamese, false);
    EXPECT_EQ(vi.barAccessibilityLabel, QStringLiteral("Dung lượng Home Disk"));
    EXPECT_EQ(vi.barAccessibilityValue, QStringLiteral("Đã dùng 300 GB, trống 200 GB / 500 GB"));
}

TEST(WelcomeCardsModel, ModulesAndScanFolders)
{
    const CategoryNames names = fakeCategoryNames();
    const auto none = CardsModel::quickAccess({}, {}, 2, cardsIdentity, AppLanguage::english, names);
    EXPECT_EQ(none.modulesTitle, QStringLiteral("7 Scan Modules Ready"));
    EXPECT_EQ(none.moduleNames, QStringLiteral("S:appCaches, S:appLogs, S:temporaryFiles, S:oldInstallers, S:largeFiles, "
                                               "S:duplicateFiles, S:trash"));
    // Two scan folders are passed in, but with no optional module chosen the card offers
    // "Customize" instead of a count.
    EXPECT_EQ(none.scanFolderText, QStringLiteral("Customize"));
    EXPECT_EQ(none.volumeTag, QStringLiteral("Local btrfs"));

    const std::vector<K> all{K::projectArtifacts, K::xcodeAndSimulators, K::packageManagers, K::aiModels, K::aiAgentData, K::docker};
    // The 7 modules that are present without any choice plus the 6 optional ones make 13.
    EXPECT_EQ(CardsModel::quickAccess({}, all, 3, cardsIdentity, AppLanguage::english, names).modulesTitle, QStringLiteral("13 Scan Modules Ready"));

    // Only one folder takes the singular; zero is plural like three.
    EXPECT_EQ(CardsModel::scanFolderText(all, 1, AppLanguage::english), QStringLiteral("1 folder"));
    EXPECT_EQ(CardsModel::scanFolderText(all, 3, AppLanguage::english), QStringLiteral("3 folders"));
    EXPECT_EQ(CardsModel::scanFolderText(all, 0, AppLanguage::english), QStringLiteral("0 folders"));
    EXPECT_EQ(CardsModel::scanFolderText(all, 1, AppLanguage::vietnamese), QStringLiteral("1 thư mục"));
    // Docker alone brings no folder count, even with one folder set, so the text falls back to the
    // Vietnamese "Customize".
    EXPECT_EQ(CardsModel::scanFolderText({K::docker}, 1, AppLanguage::vietnamese), QStringLiteral("Tùy chỉnh"));
}

TEST(WelcomeCardsModel, ApplicationsSubtitle)
{
    ScopedLocale locale;
    const CategoryNames names = fakeCategoryNames();
    // Empty totals give the hint, while a count and a size replace it with the summary.
    EXPECT_EQ(CardsModel::quickAccess({}, {}, 0, cardsIdentity, AppLanguage::english, names).appsSubtitle,
              QStringLiteral("Uninstall apps and the files they leave behind"));
    EXPECT_EQ(CardsModel::quickAccess({42, 12 * GB}, {}, 0, cardsIdentity, AppLanguage::english, names).appsSubtitle,
              QStringLiteral("42 installed · 12 GB"));
    EXPECT_EQ(CardsModel::quickAccess({42, 12 * GB}, {}, 0, cardsIdentity, AppLanguage::vietnamese, names).appsSubtitle,
              QStringLiteral("42 đã cài · 12 GB"));
}

// The overview and the health card give the sum of the Applications rows: each row counts the
// packages only it needs; a package that is another row's application counts in that row alone,
// and one two rows name counts once.
TEST(WelcomeCardsModel, InstalledTotalAddsUpTheApplicationsRows)
{
    using Kind = AppInstallOwner::Kind;
    // The owner name is the display name in lower case, so "Math" is owned by package "math", the
    // very name of the package that Writer lists.
    const auto owned = [](const QString& name, Kind kind, std::int64_t bytes, std::vector<ExclusivePackage> packages) {
        InstalledAppRecord app = makeApp(name, bytes);
        app.owner.kind = kind;
        app.owner.name = name.toLower();
        app.exclusivePackages = std::move(packages);
        return app;
    };
    const InstalledAppRecord math = owned(QStringLiteral("Math"), Kind::debianPackage, 45, {});
    // Needs the finished Math record, since it names that application by path key and display
    // name. This link is what keeps the 40 bytes out of Writer's row.
    const ExclusivePackage mathPackage(QStringLiteral("math"), 40, {}, {{math.pathKey, math.displayName, true}});
    const ExclusivePackage runtime(QStringLiteral("org.gnome.Platform/x86_64/46"), 700, {});
    // The rows come to 130 for Writer, 45 for Math, 900 for Viewer, 1000 for Maps, 25 for Notes
    // and 7 for Script, 2107 in all. Viewer and Maps share one runtime, while Writer and Notes use
    // the same package name under different kinds.
    const std::vector<InstalledAppRecord> apps{
        owned(QStringLiteral("Writer"), Kind::debianPackage, 100, {mathPackage, {QStringLiteral("libwriter1"), 30, {}}}),
        math,
        owned(QStringLiteral("Viewer"), Kind::flatpak, 200, {runtime}),
        owned(QStringLiteral("Maps"), Kind::flatpak, 300, {runtime}),
        owned(QStringLiteral("Notes"), Kind::snap, 20, {{QStringLiteral("libwriter1"), 5, {}}}),
        makeApp(QStringLiteral("Script"), 7),
    };
    std::int64_t rows = 0;
    for (const InstalledAppRecord& app : apps)
        rows += app.bytesWithExclusivePackages();
    const auto total = CardsModel::installedApps(apps);
    EXPECT_EQ(total.count, 6u);
    // 2107 - 700 = 1407: the runtime sits in two rows but takes up its space once, so one of the
    // two is taken off.
    EXPECT_EQ(total.bytes, rows - 700) << "the rows' figures, the runtime two rows name once";
    // The same 1407 written out by parts, so that a mistake in the row figures can't cancel out
    // against the total.
    EXPECT_EQ(total.bytes, 100 + 30 + 45 + 200 + 700 + 300 + 20 + 5 + 7)
        << "Math's package counts in Math's row; a snap of a Debian package's name is another package";
    EXPECT_EQ(CardsModel::installedApps({}).bytes, 0);
}
