// An application whose folder lies in a vendor's folder beside other programs: the detail and the
// confirmation name what stays, and why, in both languages.
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerScreenFixture.h"
#include "NimbraAppTests/ViewModels/UninstallerStoreSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupUninstallConfirmSummary.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"

#include <QDir>

#include <gtest/gtest.h>

namespace {

using SharedFolder = InstalledAppRecord::SharedFolder;

// App1 installed by hand at `folder`/App1, its launcher in the user's launchers.
InstalledAppRecord vendorApp(const FileURL& folder, bool ownStays)
{
    const QString home = QDir::homePath();
    InstalledAppRecord record = UninstallerTest::app(QStringLiteral("App1"), 3 * UninstallerTest::MB,
                                                     home + QStringLiteral("/.local/share/applications"));
    // The flag decides whether the application's own folder may go. With ownStays false, that
    // folder is the one path in the owner's removal list and the program counts as told; with
    // true, the list is empty and programUntold is set. The flag is also stored in the shared
    // folder, so the three places must agree.
    const FileURL own = folder.appending("App1");
    record.owner = {AppInstallOwner::Kind::userInstall, {}, false, ownStays ? std::vector<FileURL>{} : std::vector<FileURL>{own},
                    std::nullopt};
    record.programUntold = ownStays;
    // Both variants hold the same two neighbours, one for each reason to stay: Tool2 as a folder
    // with other contents, notes.txt as a file nothing names.
    record.sharedFolder = SharedFolder{folder,
                                       {{folder.appending("Tool2"), InstalledAppRecord::StayingEntry::Reason::folder},
                                        {folder.appending("notes.txt"), InstalledAppRecord::StayingEntry::Reason::unnamed}},
                                       own, ownStays};
    return record;
}

} // namespace

// In the home the application's folder goes and what else the vendor's folder holds is listed as
// staying, each entry with why; in /opt, where the application's folder cannot go alone, that
// folder is listed as staying too and the detail says only the launcher goes, and why.
TEST(AppUninstallDetailView, WhatIsNotTheApplicationsIsListedAsStayingWithWhy)
{
    // The home path is taken from the running user, because it is the place under the home folder
    // that lets the application's folder go. The /opt path lies one level too deep, at
    // /opt/Vendor/App1, for that folder to be removed alone.
    const FileURL homeVendor = FileURL::fromPath(QDir::homePath() + QStringLiteral("/Applications/Vendor"));
    const InstalledAppRecord home = vendorApp(homeVendor, false);
    const FileURL optVendor = FileURL::fromPath(QStringLiteral("/opt/Vendor"));
    const InstalledAppRecord opt = vendorApp(optVendor, true);
    const struct {
        AppLanguage language;
        QString tool2;
        QString notes;
        QString app1;
        QString sentence;
    } cases[] = {
        {AppLanguage::english, QStringLiteral("Tool2 | Stays: holds what is not the app's | "),
         QStringLiteral("notes.txt | Stays: nothing of the app names it | "),
         QStringLiteral("App1 | Stays: only a folder directly in /opt can be removed by the administrator | "),
         QStringLiteral("Only the launcher will be removed: the administrator removes only a folder directly in /opt, and "
                        "/opt/Vendor also holds what is not the app's (Tool2 (holds what is not the app's), notes.txt (nothing "
                        "of the app names it)), so the app's folder /opt/Vendor/App1 stays.")},
        {AppLanguage::vietnamese, QStringLiteral("Tool2 | Được giữ lại: chứa thứ không thuộc ứng dụng | "),
         QStringLiteral("notes.txt | Được giữ lại: ứng dụng không nhắc tới nó | "),
         QStringLiteral("App1 | Được giữ lại: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt | "),
         QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt, mà /opt/Vendor "
                        "còn chứa thứ không thuộc ứng dụng (Tool2 (chứa thứ không thuộc ứng dụng), notes.txt (ứng dụng không "
                        "nhắc tới nó)), nên thư mục của ứng dụng /opt/Vendor/App1 được giữ lại.")},
    };
    for (const auto& c : cases) {
        // Each language gets its own engines and screen, while both records are listed on that one
        // screen, so the second selection also shows that the pane drops the rows and the sentence
        // of the first.
        UninstallerTest::Engines engines;
        engines.apps = {home, opt};
        UninstallerTest::ScreenFixture fixture(engines, c.language);
        AppUninstallDetailView* detail = fixture.show()->detailPane();
        fixture.select(home);
        QStringList rows = detail->bundleRowTexts();
        // The count is asserted and not just expected, because the lines below index into the list
        // and would read past the end of a shorter one.
        ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
        // In the home case App1 itself goes, so its row carries no "Stays" text and only the start
        // is compared. In the /opt case the same row must match in full.
        EXPECT_TRUE(rows[0].startsWith(QStringLiteral("App1 | "))) << rows[0].toStdString();
        EXPECT_EQ(rows[1], c.tool2);
        EXPECT_EQ(rows[2], c.notes);
        // programUntold is false for the home record, so the explaining sentence has to be empty,
        // not merely different.
        EXPECT_EQ(detail->untoldProgramText(), QString());

        fixture.select(opt);
        rows = detail->bundleRowTexts();
        ASSERT_EQ(rows.size(), 4) << rows.join(u'\n').toStdString();
        EXPECT_EQ(rows[0], c.app1);
        EXPECT_EQ(rows[1], c.tool2);
        EXPECT_EQ(rows[2], c.notes);
        EXPECT_EQ(detail->untoldProgramText(), c.sentence);
    }
}

// The confirmation names the folder that stays and the program it holds; where what it holds
// could not be told, it says so.
TEST(CleanupUninstallConfirmSummary, AVendorsFolderThatStaysIsNamedWithWhy)
{
    const FileURL vendor = FileURL::fromPath(QStringLiteral("/home/u/Applications/Vendor"));
    InstalledAppRecord named = vendorApp(vendor, false);
    InstalledAppRecord untold = named;
    // Emptying the list while keeping sharedFolder set is what separates "holds unknown things"
    // from "has no shared folder": the vendor's folder is still named, but without a list of
    // contents.
    untold.sharedFolder->others.clear();
    const struct {
        AppLanguage language;
        QString named;
        QString untold;
    } cases[] = {
        {AppLanguage::english,
         QStringLiteral("Stays: /home/u/Applications/Vendor, as it also holds what is not the app's: Tool2 (holds what is not the "
                        "app's), notes.txt (nothing of the app names it)."),
         QStringLiteral("Stays: /home/u/Applications/Vendor, as what else it holds could not be told.")},
        {AppLanguage::vietnamese,
         QStringLiteral("Được giữ lại: /home/u/Applications/Vendor, vì nó còn chứa thứ không thuộc ứng dụng: Tool2 (chứa thứ không "
                        "thuộc ứng dụng), notes.txt (ứng dụng không nhắc tới nó)."),
         QStringLiteral("Được giữ lại: /home/u/Applications/Vendor, vì không thể biết nó còn chứa gì khác.")},
    };
    for (const auto& c : cases) {
        // Two languages times two records give four sheets, and each one has its own fixture and
        // store.
        for (const auto& [app, line] : {std::pair{named, c.named}, std::pair{untold, c.untold}}) {
            CleanupTest::SheetFixture f(c.language);
            auto& store = f.makeStore();
            // This is a copy of the store's state. Nothing changes in the store until
            // setUninstaller() hands the whole copy back, so all fields have to be filled in
            // first.
            auto state = store.uninstaller();
            state.installedApps = {app};
            state.selectedApp = app;
            // The leftovers are marked with the path key of the selected application, so that
            // selection and owner agree, as they would after a finished lookup.
            state.leftoversOwnerID = app.pathKey;
            AppRemovalPlan plan;
            plan.removedBytes = 3 * UninstallerTest::MB;
            state.bundleInspection.removalPlan = plan;
            store.setUninstaller(state);
            const QStringList texts = CleanupUninstallConfirmSummary(CleanupSheetMode::uninstall(app), store, *f.l10n).shownTexts();
            // contains() on a string list compares whole entries, so the sentence must stand as a
            // text of its own; being part of a longer one is not enough.
            EXPECT_TRUE(texts.contains(line)) << texts.join(u'\n').toStdString();
        }
    }
}
