// The uninstaller's texts that carry values: counts, sizes, plurals and which rule speaks first.

#include "NimbraAppTests/Views/Uninstaller/UninstallerTestSupport.h"

#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"
#include "NimbraApp/Views/Uninstaller/AppRemovalText.h"
#include "NimbraApp/Views/Uninstaller/AppRowView.h"
#include "NimbraApp/Views/Uninstaller/AppOrphanedLeftoversView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallDetailView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolDetailView.h"
#include "NimbraApp/Views/Uninstaller/CLIToolListPanelView.h"
#include "NimbraApp/Views/Uninstaller/InstalledAppsPanel.h"
#include "NimbraApp/Views/Uninstaller/OrphanedGroupCard.h"
#include "NimbraApp/Views/Uninstaller/UninstallerTabBarView.h"

#include <gtest/gtest.h>

using namespace UninstallerTest;

// The cases go from the strongest rule to the weakest: protected or unsettled package, failed
// quit, still running, not ready, and at last the freed size with its notes. A stronger rule is
// tested with weaker ones also met, so a change of order in footerStatus shows up as a wrong
// sentence.
TEST(UninstallerTexts, FooterStatusFollowsItsRulesInOrder)
{
    ScopedLocale locale;
    InstalledAppRecord editor = app(QStringLiteral("Editor"), 100 * MB);
    // Variants are copies of a plain record, so a differing sentence comes from the fields changed
    // afterwards and not from the rest of the record.
    InstalledAppRecord system = editor;
    system.isProtected = true;
    using S = AppUninstallDetailView::FooterStatus;
    const AppLanguage en = AppLanguage::english;
    // The application also runs, its quit has failed and one system item is counted, yet only the
    // protected sentence appears, in the secondary colour instead of the caution one.
    EXPECT_EQ(AppUninstallDetailView::footerStatus(system, true, AppQuitFailure{AppQuitResult::notQuit, {}}, true, 1, 1, en),
              (S{QStringLiteral("System apps can't be uninstalled."), ThemeSurface::secondaryText()}));
    // A package apt has not finished with is no system application: it says what holds it back.
    InstalledAppRecord unsettled = system;
    // The copy keeps isProtected set, so this checks that the package state is looked at before
    // the protection. With the two rules swapped, the text would call it a system app.
    unsettled.unsettledPackageState = QStringLiteral("half-configured");
    EXPECT_EQ(AppUninstallDetailView::footerStatus(unsettled, false, std::nullopt, true, 1, 0, en),
              (S{QStringLiteral("apt has not finished installing or updating its package (dpkg: half-configured). It can be "
                                "uninstalled once apt is done."),
                 ThemeSurface::cautionText()}));
    // The row in the list has to keep the same precedence as the footer: the same unsettled
    // record, still protected, gets the unfinished line, and only the settled one is called a
    // system app.
    AppRowView::Values row;
    row.app = unsettled;
    EXPECT_EQ(AppRowView::metaLine(row, en), QStringLiteral("Install or update not finished"));
    EXPECT_EQ(AppRowView::metaLine(row, AppLanguage::vietnamese), QStringLiteral("Chưa cài đặt hoặc cập nhật xong"));
    row.app = system;
    EXPECT_EQ(AppRowView::metaLine(row, en), QStringLiteral("System app"));
    // Passing a failure replaces the plain request to quit. The next check differs only in having
    // no failure and falls back to that request.
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, true, AppQuitFailure{AppQuitResult::notQuit, {}}, true, 1, 0, en),
              (S{QStringLiteral("Couldn't quit Editor. Close it manually to uninstall."), ThemeSurface::cautionText()}));
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, true, std::nullopt, true, 1, 0, en)->text,
              QStringLiteral("Quit Editor before uninstalling."));
    // No status is an empty optional, not a status with empty text, so callers must test it before
    // they read the text.
    EXPECT_FALSE(AppUninstallDetailView::footerStatus(editor, false, std::nullopt, false, 0, 0, en)) << "not ready: no line";
    // The figure comes from the byte argument, not from the record: the editor holds 100 MB, but
    // 150 MB is passed and shown. Units are decimal, so 150 * 1'000'000 bytes read as exactly 150
    // MB.
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, false, std::nullopt, true, 150 * MB, 0, en)->text, QStringLiteral("Frees 150 MB"));
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, false, std::nullopt, true, 150 * MB, 1, en)->text,
              QStringLiteral("Frees 150 MB · Admin password required for 1 system item"));
    // One system item against two checks the English plural. With a count of 0, as in the first
    // size check, the password note is left out altogether.
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, false, std::nullopt, true, 150 * MB, 2, en)->text,
              QStringLiteral("Frees 150 MB · Admin password required for 2 system items"));
    EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, false, std::nullopt, true, 150 * MB, 1, AppLanguage::vietnamese)->text,
              QStringLiteral("Giải phóng 150 MB · Cần mật khẩu quản trị cho 1 mục hệ thống"));
    InstalledAppRecord outside = editor;
    // The count of system items stays 0 here, so the approval note must come from the owner
    // record. It also says that the deletion is permanent, which the password note does not.
    outside.owner = {AppInstallOwner::Kind::userInstall, {}, true, {FileURL::fromPath("/opt/Editor")}, std::nullopt};
    EXPECT_EQ(AppUninstallDetailView::footerStatus(outside, false, std::nullopt, true, 150 * MB, 0, en)->text,
              QStringLiteral("Frees 150 MB · Administrator approval · deleted permanently"));
    EXPECT_EQ(AppUninstallDetailView::footerStatus(outside, false, std::nullopt, true, 150 * MB, 0, AppLanguage::vietnamese)->text,
              QStringLiteral("Giải phóng 150 MB · Cần quyền quản trị · xóa vĩnh viễn"));
    // A launcher whose program could not be told frees its own size, and says it is the launcher's.
    InstalledAppRecord untold = editor;
    // Differs from the record above in its empty list of paths and in programUntold. The launcher
    // note then stands between the size and the approval note, and 4000 bytes read as 4 KB.
    untold.owner = {AppInstallOwner::Kind::userInstall, {}, true, {}, std::nullopt};
    untold.programUntold = true;
    EXPECT_EQ(AppUninstallDetailView::footerStatus(untold, false, std::nullopt, true, 4000, 0, en)->text,
              QStringLiteral("Frees 4 KB · Launcher only · Administrator approval · deleted permanently"));
}

// A quit that did not end the application says how it ended, in both languages.
TEST(UninstallerTexts, AQuitThatDidNotEndTheApplicationSaysWhatTheUserCanDo)
{
    // The sentences are kept as plain UTF-8 bytes and decoded with fromUtf8 when compared, because
    // the Vietnamese letters take more than one byte.
    struct Case {
        AppQuitFailure failure;
        const char* english;
        const char* vietnamese;
    };
    // inTerminal is listed twice because its detail is optional: with "XTerm" the name follows in
    // brackets, and with an empty detail the brackets must vanish too.
    const Case cases[] = {
        {{AppQuitResult::asking, {}}, "Editor is asking something in its window. Answer it, then quit it to uninstall.",
         "Editor đang hỏi trong cửa sổ của ứng dụng. Hãy trả lời, rồi thoát ứng dụng để gỡ cài đặt."},
        {{AppQuitResult::stillOpen, {}}, "Editor is still open. Quit it from its own menu to uninstall.",
         "Editor vẫn đang mở. Hãy thoát từ menu của ứng dụng để gỡ cài đặt."},
        {{AppQuitResult::inTerminal, QStringLiteral("XTerm")}, "Editor runs in a terminal (XTerm). Quit it in its terminal to uninstall.",
         "Editor đang chạy trong cửa sổ dòng lệnh (XTerm). Hãy thoát nó trong đó để gỡ cài đặt."},
        {{AppQuitResult::inTerminal, {}}, "Editor runs in a terminal. Quit it in its terminal to uninstall.",
         "Editor đang chạy trong một cửa sổ dòng lệnh. Hãy thoát nó trong đó để gỡ cài đặt."},
        {{AppQuitResult::quitByHand, {}}, "Korvane can't ask Editor to quit on this desktop. Quit it yourself to uninstall.",
         "Korvane không thể yêu cầu Editor thoát trên màn hình này. Hãy tự thoát ứng dụng để gỡ cài đặt."},
        {{AppQuitResult::notQuit, {}}, "Couldn't quit Editor. Close it manually to uninstall.",
         "Không thể thoát Editor. Hãy đóng thủ công trước khi gỡ."},
    };
    const InstalledAppRecord editor = app(QStringLiteral("Editor"), 100 * MB);
    for (const Case& c : cases) {
        // Ready is true and one byte could be freed, yet neither may show: a failed quit takes the
        // whole line, in the caution colour, whichever way the quit ended.
        const auto english = AppUninstallDetailView::footerStatus(editor, true, c.failure, true, 1, 0, AppLanguage::english);
        // Stops the test here if there is no status, since the next lines read through the
        // optional.
        ASSERT_TRUE(english.has_value());
        EXPECT_EQ(english->text, QString::fromUtf8(c.english));
        EXPECT_EQ(english->colour, ThemeSurface::cautionText());
        EXPECT_EQ(AppUninstallDetailView::footerStatus(editor, true, c.failure, true, 1, 0, AppLanguage::vietnamese)->text,
                  QString::fromUtf8(c.vietnamese));
    }
}

// The file a launcher starts or hands on that stays is named with why, in both languages.
TEST(UninstallerTexts, AKeptProgramIsNamedWithWhyItStays)
{
    using Kept = InstalledAppRecord::KeptProgram;
    const FileURL file = FileURL::fromPath(QStringLiteral("/home/ana/bin/work/tool"));
    // Three reasons in two languages make six rows. A new reason needs a row for each language
    // here, as the loop checks only what the table lists.
    const struct {
        Kept::Reason reason;
        AppLanguage language;
        QString sentence;
    } cases[] = {
        {Kept::Reason::document, AppLanguage::english,
         "This launcher opens /home/ana/bin/work/tool as a document, not as the app's program: the file stays, only the "
         "launcher will be removed."},
        {Kept::Reason::untold, AppLanguage::english,
         "Korvane cannot tell whether /home/ana/bin/work/tool is this launcher's program or a file it opens: the file stays, "
         "only the launcher will be removed."},
        {Kept::Reason::outOfPlace, AppLanguage::english,
         "The program this launcher starts, /home/ana/bin/work/tool, lies outside the places an uninstall removes programs "
         "from: it stays, only the launcher will be removed."},
        {Kept::Reason::document, AppLanguage::vietnamese,
         "Trình khởi chạy này mở /home/ana/bin/work/tool như một tài liệu, không phải chương trình của ứng dụng: tệp được "
         "giữ lại, chỉ trình khởi chạy sẽ bị xóa."},
        {Kept::Reason::untold, AppLanguage::vietnamese,
         "Korvane không thể biết /home/ana/bin/work/tool là chương trình của trình khởi chạy này hay một tệp mà nó mở: tệp "
         "được giữ lại, chỉ trình khởi chạy sẽ bị xóa."},
        {Kept::Reason::outOfPlace, AppLanguage::vietnamese,
         "Chương trình mà trình khởi chạy này chạy, /home/ana/bin/work/tool, nằm ngoài những nơi việc gỡ cài đặt xóa "
         "chương trình: nó được giữ lại, chỉ trình khởi chạy sẽ bị xóa."},
    };
    InstalledAppRecord launcher = app(QStringLiteral("Tool"), 4000);
    // Set once for all rows. One launcher record is reused and keptProgram is overwritten on each
    // turn, so the sentence can differ only through the reason and the language.
    launcher.programUntold = true;
    for (const auto& c : cases) {
        launcher.keptProgram = Kept{file, c.reason};
        // The same function also words the shared folder case in the next test; which sentence
        // comes out depends on whether keptProgram or sharedFolder is filled.
        EXPECT_EQ(AppRemovalText::untoldProgramSentence(launcher, c.language), c.sentence);
    }
}

// The user's own script that goes with its launcher is named as the user's own; a program of /opt
// that lies among separate programs stays, and the sentence says where and beside what.
TEST(UninstallerTexts, TheUsersOwnScriptAndAProgramAmongSeparateProgramsAreSaid)
{
    // Without usersOwnProgram there is nothing to say. The comparison with QString() accepts a
    // null as well as an empty string, as Qt treats the two as equal.
    InstalledAppRecord backup = app(QStringLiteral("Backup"), 4000);
    EXPECT_EQ(AppRemovalText::usersOwnProgramSentence(backup, AppLanguage::english), QString());
    // Only the script's own path is given. The folder named in the sentence, /home/ana/bin, has to
    // be worked out from /home/ana/bin/backup.sh.
    backup.usersOwnProgram = InstalledAppRecord::UsersOwnProgram{FileURL::fromPath(QStringLiteral("/home/ana/bin/backup.sh")), true};
    EXPECT_EQ(AppRemovalText::usersOwnProgramSentence(backup, AppLanguage::english),
              QStringLiteral("Your own script /home/ana/bin/backup.sh goes with this launcher: it lies in your folder of programs "
                             "/home/ana/bin, and no installation put it there."));
    EXPECT_EQ(AppRemovalText::usersOwnProgramSentence(backup, AppLanguage::vietnamese),
              QStringLiteral("Tập lệnh của riêng bạn /home/ana/bin/backup.sh bị xóa cùng trình khởi chạy này: nó nằm trong thư "
                             "mục chương trình /home/ana/bin của bạn, và không trình cài đặt nào đặt nó ở đó."));

    InstalledAppRecord tool = app(QStringLiteral("Tool"), 4000);
    tool.programUntold = true;
    // Holds the folder, the entries in it that are not the application's, and the program that
    // stays. The two entries carry different reasons so that both explanations appear in one
    // sentence.
    tool.sharedFolder = InstalledAppRecord::SharedFolder{
        FileURL::fromPath(QStringLiteral("/opt/bin")),
        {{FileURL::fromPath(QStringLiteral("/opt/bin/other")), InstalledAppRecord::StayingEntry::Reason::program},
         {FileURL::fromPath(QStringLiteral("/opt/bin/notes.txt")), InstalledAppRecord::StayingEntry::Reason::unnamed}},
        FileURL::fromPath(QStringLiteral("/opt/bin/tool")), true, true};
    // Entries are named by their last path component and in list order, each with its reason in
    // brackets: /opt/bin/other becomes "other (another program)". The folder and the program keep
    // their full paths.
    EXPECT_EQ(AppRemovalText::untoldProgramSentence(tool, AppLanguage::english),
              QStringLiteral("Only the launcher will be removed: the administrator removes only a folder directly in /opt, and "
                             "the app's program /opt/bin/tool lies in /opt/bin beside what is not the app's (other (another "
                             "program), notes.txt (nothing of the app names it)), so it stays."));
    EXPECT_EQ(AppRemovalText::untoldProgramSentence(tool, AppLanguage::vietnamese),
              QStringLiteral("Chỉ trình khởi chạy sẽ bị xóa: quản trị viên chỉ gỡ được thư mục nằm ngay trong /opt, mà chương "
                             "trình /opt/bin/tool của ứng dụng nằm trong /opt/bin cùng thứ không thuộc ứng dụng (other (chương "
                             "trình khác), notes.txt (ứng dụng không nhắc tới nó)), nên nó được giữ lại."));
}

// Another application whose program lies in this one's installation is named before anything goes,
// and so is each of several.
TEST(UninstallerTexts, TheApplicationsWhoseProgramsGoWithItAreNamed)
{
    // An empty list gives an empty text, so an application that takes no other with it gets no
    // warning.
    InstalledAppRecord writer = app(QStringLiteral("Writer"), 4000);
    EXPECT_EQ(AppRemovalText::othersTakenSentence(writer, AppLanguage::english), QString());
    // One entry uses the singular wording and names the application a second time, to say that its
    // launcher stays.
    writer.othersTaken = {{QStringLiteral("Sheets"), FileURL::fromPath(QStringLiteral("/home/ana/Applications/Suite/sheets"))}};
    EXPECT_EQ(AppRemovalText::othersTakenSentence(writer, AppLanguage::english),
              QStringLiteral("Its installation also holds the program of Sheets (/home/ana/Applications/Suite/sheets): it goes with "
                             "this app, and Sheets's launcher stays."));
    EXPECT_EQ(AppRemovalText::othersTakenSentence(writer, AppLanguage::vietnamese),
              QStringLiteral("Bản cài đặt của nó còn chứa chương trình của Sheets (/home/ana/Applications/Suite/sheets): chương trình "
                             "đó bị xóa cùng ứng dụng này, còn trình khởi chạy của Sheets được giữ lại."));
    // The second entry turns the whole sentence to the plural: "programs", "they go" and "their
    // launchers". The names are joined by commas in list order, and the launchers are no longer
    // named one by one.
    writer.othersTaken.push_back({QStringLiteral("Slides"), FileURL::fromPath(QStringLiteral("/home/ana/Applications/Suite/slides"))});
    EXPECT_EQ(AppRemovalText::othersTakenSentence(writer, AppLanguage::english),
              QStringLiteral("Its installation also holds the programs of Sheets (/home/ana/Applications/Suite/sheets), Slides "
                             "(/home/ana/Applications/Suite/slides): they go with this app, and their launchers stay."));
}

TEST(UninstallerTexts, CountsKeepTheirPluralsAndQuotes)
{
    ScopedLocale locale;
    const AppLanguage en = AppLanguage::english;
    const AppLanguage vi = AppLanguage::vietnamese;
    // A second figure of 0 drops the note about packages, so no "(0 KB)" trails behind the size.
    EXPECT_EQ(InstalledAppsPanel::batchBytesLine(72 * MB, 0, AppSizesState::measured, en), QStringLiteral("72 MB"));
    // While sizes are still being counted both figures are held back, even though they are passed
    // in, because a partial sum would read as a final one.
    EXPECT_EQ(InstalledAppsPanel::batchBytesLine(72 * MB, 10 * MB, AppSizesState::counting, en), QStringLiteral("Counting…"));
    // The 10 MB are told beside the total and not taken from it: the first figure stays 72 MB and
    // does not become 62 MB.
    EXPECT_EQ(InstalledAppsPanel::batchBytesLine(72 * MB, 10 * MB, AppSizesState::measured, en),
              QStringLiteral("72 MB · without the packages only they use (10 MB)"));
    using Parts = AppComponentsSectionView::FootprintParts;
    EXPECT_EQ(AppComponentsSectionView::footprintSubtitle(Parts{10 * MB, 0, 0, 0, 0}, en), QStringLiteral("10 MB app"));
    // The count decides whether a part is shown, not its bytes: one further component of 0 bytes
    // still appears, as "(0 KB)". In the check above both counts are 0 and both parts are gone.
    EXPECT_EQ(AppComponentsSectionView::footprintSubtitle(Parts{10 * MB, 1, 2 * MB, 1, 0}, en),
              QStringLiteral("10 MB app + 2 MB in 1 package only it uses · 1 more component below (0 KB)"));
    EXPECT_EQ(AppComponentsSectionView::footprintSubtitle(Parts{10 * MB, 3, 2 * MB, 2, 3 * MB}, en),
              QStringLiteral("10 MB app + 2 MB in 3 packages only it uses · 2 more components below (3 MB)"));
    EXPECT_EQ(AppComponentsSectionView::footprintSubtitle(Parts{10 * MB, 3, 2 * MB, 2, 3 * MB}, vi),
              QStringLiteral("ứng dụng 10 MB + 2 MB ở 3 gói chỉ ứng dụng này dùng · thêm 2 thành phần bên dưới (3 MB)"));

    EXPECT_EQ(AppOrphanedLeftoversView::dockSummary(0, 0, 1, en), QStringLiteral("1 groups found · Select items to review before removing."));
    // Once something is selected, the summary tells the selection and its size, and the number of
    // groups passed in no longer appears.
    EXPECT_EQ(AppOrphanedLeftoversView::dockSummary(3, 45 * MB, 1, en), QStringLiteral("3 selected · 45 MB"));
    EXPECT_EQ(AppOrphanedLeftoversView::dockSummary(3, 45 * MB, 1, vi), QStringLiteral("Đã chọn 3 mục · 45 MB"));
    EXPECT_EQ(AppOrphanedLeftoversView::dockSummary(0, 0, 0, vi),
              QStringLiteral("Tìm thấy 0 nhóm · Chọn các mục cần kiểm tra trước khi xóa."));

    // The group starts with one item and gains a second below, so the same object is checked on
    // both sides of the plural.
    OrphanedAppGroup group{QStringLiteral("old-paint"), QStringLiteral("Old Paint"), {leftover(QStringLiteral("/h/.cache/p"), 2 * MB)}};
    EXPECT_EQ(OrphanedGroupCard::summary(group, en), QStringLiteral("1 item · 2 MB"));
    // An item of 0 bytes still counts as an item: the summary goes from 1 to 2 items while the
    // size stays at 2 MB.
    group.items.push_back(leftover(QStringLiteral("/h/.config/p"), 0));
    EXPECT_EQ(OrphanedGroupCard::summary(group, en), QStringLiteral("2 items · 2 MB"));
    EXPECT_EQ(OrphanedGroupCard::summary(group, vi), QStringLiteral("2 mục · 2 MB"));
    // A group without items takes the plural and a size of "0 KB" instead of an empty text.
    EXPECT_EQ(OrphanedGroupCard::summary(OrphanedAppGroup{}, en), QStringLiteral("0 items · 0 KB"));

    // The search text is quoted as typed, without trimming, so two blanks still count as a search.
    // Only an empty text gets the general title.
    EXPECT_EQ(InstalledAppsPanel::emptyTitle(QStringLiteral("  "), en), QStringLiteral("No results for \"  \""));
    EXPECT_EQ(InstalledAppsPanel::emptyTitle(QString(), vi), QStringLiteral("Không có ứng dụng phù hợp"));

    // The singular is a sentence of its own and not the plural with a letter removed, so the two
    // forms have to be kept in step by hand.
    EXPECT_EQ(CLIToolListPanelView::problemsLabel(1, en), QStringLiteral("1 package manager had a problem"));
    EXPECT_EQ(CLIToolListPanelView::problemsLabel(2, en), QStringLiteral("2 package manager problems"));
    EXPECT_EQ(CLIToolListPanelView::problemsLabel(1, vi), QStringLiteral("1 trình quản lý gói gặp sự cố"));
    // Nothing loaded comes first. After loading, "No global packages found" needs both an empty
    // search and a true third argument; a search of one blank, or false there, gives "No matching
    // packages".
    EXPECT_EQ(CLIToolListPanelView::emptyTitle(false, QString(), true, en), QStringLiteral("No packages loaded"));
    EXPECT_EQ(CLIToolListPanelView::emptyTitle(true, QString(), true, en), QStringLiteral("No global packages found"));
    EXPECT_EQ(CLIToolListPanelView::emptyTitle(true, QStringLiteral(" "), true, en), QStringLiteral("No matching packages"));
    EXPECT_EQ(CLIToolListPanelView::emptyTitle(true, QString(), false, en), QStringLiteral("No matching packages"));

    // The manager is shown by its display name, Homebrew, not by its enumerator. The version 1.2.3
    // is the fixed one that tool() fills in.
    EXPECT_EQ(CLIToolDetailView::metaLine(tool(CLIToolManager::brew, QStringLiteral("jq"), 3 * MB), en),
              QStringLiteral("Homebrew · 1.2.3 · 3 MB"));
}

TEST(UninstallerTexts, BadgesAppearOnceTheirListIsKnown)
{
    using Tab = UninstallerTab;
    // In a default state no list is known yet, so the three tabs return an empty optional and show
    // no badge.
    UninstallerTabBarView::State state;
    EXPECT_FALSE(UninstallerTabBarView::badgeCount(Tab::installed, state));
    EXPECT_FALSE(UninstallerTabBarView::badgeCount(Tab::orphaned, state));
    EXPECT_FALSE(UninstallerTabBarView::badgeCount(Tab::commandLine, state));
    state.installedApps = 7;
    state.hasScannedOrphaned = true;
    state.cliToolsLoaded = true;
    EXPECT_EQ(UninstallerTabBarView::badgeCount(Tab::installed, state), 7);
    // An optional that holds 0 differs from an empty one, and comparing an empty one with 0 would
    // fail. This check therefore proves that the badge is there as well as its value.
    EXPECT_EQ(UninstallerTabBarView::badgeCount(Tab::orphaned, state), 0) << "a scan that found nothing shows 0";
    EXPECT_EQ(UninstallerTabBarView::badgeCount(Tab::commandLine, state), 0);
}

// The items are handed over out of order and with sizes of different magnitude (1, 10, 100, 1000,
// 20000), so the digits of a sum tell which items went into it.
TEST(UninstallerTexts, ComponentsGroupInCategoryOrderAndCountLockedItemsApart)
{
    using C = AppComponentCategory;
    auto item = [](C category, std::int64_t bytes, bool locked) {
        AppLeftoverItem made = leftover(QStringLiteral("/h/x"), bytes);
        made.componentCategory = category;
        made.isSharedLocked = locked;
        return made;
    };
    const std::vector<AppLeftoverItem> leftovers = {item(C::logs, 1, false), item(C::caches, 10, true), item(C::launchServices, 100, false),
                                                    item(C::caches, 1000, false), item(C::otherApplications, 20000, false)};
    const auto sections = AppComponentsSectionView::groupedSections(leftovers);
    // Five items give four sections: the two caches share one, and categories without items get
    // none. The assertion also guards the indexed reads below.
    ASSERT_EQ(sections.size(), 4U);
    EXPECT_EQ(sections[0].category, C::launchServices);
    EXPECT_EQ(sections[1].category, C::otherApplications);
    EXPECT_EQ(sections[2].category, C::caches);
    EXPECT_EQ(sections[2].items.size(), 2U);
    // 10 from the locked cache item and 1000 from the free one make 1010.
    EXPECT_EQ(sections[2].bytes, 1010) << "a section counts its locked items";
    EXPECT_EQ(sections[3].category, C::logs);
    std::int64_t otherBytes = 0;
    for (const AppLeftoverItem& other : AppComponentsSectionView::otherComponents(leftovers))
        otherBytes += other.allocatedBytes;
    // 1 + 100 + 1000 = 1101. The locked 10 is left out, and so are the 20000 of the other
    // application, which would be counted twice if they were also in the packages' figure.
    EXPECT_EQ(otherBytes, 1101) << "the other components leave locked items on disk and packages to the packages' figure";
    QStringList vietnamese;
    // Walking allCases fixes the titles and the category order together. The sections above follow
    // the same order, so a category that is added or moved needs its title placed here to match.
    for (const C category : AppComponentCategories::allCases)
        vietnamese << AppComponentsSectionView::title(category, AppLanguage::vietnamese);
    EXPECT_EQ(vietnamese, (QStringList{"Trình khởi chạy, tự khởi động & dịch vụ", "Tệp hệ thống (quản trị viên)",
                                       "Gói chỉ ứng dụng này dùng", "Ứng dụng khác sẽ bị gỡ theo", "Dữ liệu",
                                       "Bộ nhớ đệm", "Cài đặt", "Thư mục ẩn trong thư mục nhà", "Nhật ký"}));

    AppBundleInspection inspection;
    // An inspection that found nothing gives no labels at all, not labels with a count of 0.
    EXPECT_TRUE(AppComponentsSectionView::metadataLabels(inspection, AppLanguage::english).empty());
    // Two entries and one entry, so the count in each title can be told apart. The names
    // themselves go into the help text, joined by a comma and a blank.
    inspection.loginItems = {QStringLiteral("a.desktop"), QStringLiteral("b.service")};
    inspection.pkgReceiptIDs = {QStringLiteral("editor")};
    const auto labels = AppComponentsSectionView::metadataLabels(inspection, AppLanguage::vietnamese);
    ASSERT_EQ(labels.size(), 2U);
    EXPECT_EQ(labels[0].title, QStringLiteral("Tự khởi động & dịch vụ (2)"));
    EXPECT_EQ(labels[0].help, QStringLiteral("a.desktop, b.service"));
    EXPECT_EQ(labels[1].title, QStringLiteral("Hồ sơ gói (1)"));
}

TEST(UninstallerTexts, TheListColumnIsAThirdWithinItsBounds)
{
    // The widths fit 34 percent of the content, held between 268 and 380. 1000 gives 340; 600
    // would give 204 and is raised to 268; 1600 would give 544 and is cut to 380. 788 and 1118 lie
    // where the bounds take over, at 267.92 and 380.12.
    const std::pair<int, int> cases[] = {{600, 268}, {788, 268}, {1000, 340}, {1118, 380}, {1600, 380}};
    for (const auto& [content, column] : cases)
        EXPECT_EQ(AppUninstallerView::listColumnWidth(content), column) << content;
}

// A title with nothing to name is never made: no "(0 · 0 KB)", no "Also remove its program:  ( · 0 KB)".
TEST(UninstallerTexts, TitlesWithNothingToNameAreEmpty)
{
    // A default plan has nothing to remove. Callers can therefore leave out a title or summary by
    // testing for an empty text, without looking into the plan themselves.
    const AppRemovalPlan nothing;
    for (const AppLanguage language : {AppLanguage::english, AppLanguage::vietnamese}) {
        EXPECT_TRUE(AppRemovalText::packagesWithItTitle(nothing, language).isEmpty());
        EXPECT_TRUE(AppRemovalText::removeProgramTitle(nothing, language).isEmpty());
        EXPECT_TRUE(AppRemovalText::packagesWithItSummary(nothing, language).isEmpty());
    }
}
