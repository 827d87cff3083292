#include "NimbraAppTests/Views/Settings/SettingsTestSupport.h"

#include "NimbraApp/Views/Design/CalloutBox.h"
#include "NimbraApp/Views/Design/ElidedTextLine.h"
#include "NimbraApp/Views/Design/GlassPillButton.h"
#include "NimbraApp/Views/Design/ThemeSurface.h"
#include "NimbraApp/Views/Settings/SettingsPlainButton.h"
#include "NimbraApp/Views/Settings/SettingsScanFoldersSection.h"
#include "NimbraApp/Views/Settings/SettingsScanRootRow.h"

#include <QPointer>

#include <gtest/gtest.h>

namespace {

using Section = SettingsScanFoldersSection;

// A chooser that answers the next pick with the given folders (none: cancelled) and remembers
// what it was asked.
struct ScriptedChooser {
    std::optional<std::vector<FileURL>> answer;
    std::function<void()> whileOpen;
    std::vector<ScanFolderChooser::Request> requests;

    ScanFolderChooser::Choose choose()
    {
        return [this](QWidget*, const ScanFolderChooser::Request& request) {
            requests.push_back(request);
            if (whileOpen)
                whileOpen();
            return answer;
        };
    }
};

QStringList folderLabelTexts(const QWidget& root)
{
    QStringList texts;
    for (const QLabel* label : root.findChildren<QLabel*>())
        texts << textOf(label);
    return texts;
}

std::vector<FileURL> rootsShown(const Section& section)
{
    std::vector<FileURL> roots;
    for (const SettingsScanRootRow* row : section.rows())
        roots.push_back(row->root());
    return roots;
}

} // namespace

TEST(SettingsScanFoldersSection, ChosenFoldersAreAddedInOrderAndOnlyTheFirstRefusalIsReported)
{
    SettingsFixture fixture;
    const FileURL projects = fixture.folder(QStringLiteral("Code/projects"));
    ScriptedChooser chooser;
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()));
    const auto before = fixture.store->scanRoots();

    chooser.answer = std::vector<FileURL>{projects, fixture.home.url(), fixture.home.url(QStringLiteral("gone"))};
    press(section->addButton());
    ASSERT_EQ(chooser.requests.size(), 1u);
    EXPECT_EQ(chooser.requests[0].confirmTitle, QStringLiteral("Add"));
    EXPECT_EQ(chooser.requests[0].message, QStringLiteral("Choose folders that contain your projects."));
    auto expected = before;
    expected.push_back(projects);
    EXPECT_EQ(fixture.store->scanRoots(), expected) << "the folder before the refusals is added";
    EXPECT_EQ(rootsShown(*section), expected);
    const QString name = fixture.home.url().lastComponent();
    EXPECT_EQ(section->rejectionText(), name + QStringLiteral(": Your home folder is too broad to scan. Pick a folder inside it."));
    EXPECT_FALSE(section->rejectionBox()->isHidden());

    fixture.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(section->rejectionText(), name + QStringLiteral(": Thư mục cá nhân quá rộng để quét. Hãy chọn một thư mục con bên trong."));
    EXPECT_EQ(chooser.requests.size(), 1u);
    press(section->addButton());
    EXPECT_EQ(chooser.requests.back().confirmTitle, QStringLiteral("Thêm"));
    EXPECT_EQ(chooser.requests.back().message, QStringLiteral("Chọn các thư mục chứa dự án của bạn."));
}

TEST(SettingsScanFoldersSection, ACancelKeepsTheMessageAndAPickWithoutRefusalClearsIt)
{
    SettingsFixture fixture;
    ScriptedChooser chooser;
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()));
    chooser.answer = std::vector<FileURL>{fixture.home.url()};
    press(section->addButton());
    ASSERT_TRUE(section->rejection());

    chooser.answer = std::nullopt;
    press(section->addButton());
    EXPECT_TRUE(section->rejection()) << "a cancelled chooser changes nothing";

    const FileURL good = fixture.folder(QStringLiteral("work"));
    chooser.answer = std::vector<FileURL>{good, good};
    press(section->addButton());
    EXPECT_FALSE(section->rejection());
    EXPECT_TRUE(section->rejectionBox()->isHidden());
    EXPECT_EQ(std::count(fixture.store->scanRoots().begin(), fixture.store->scanRoots().end(), good), 1);
}

TEST(SettingsScanFoldersSection, RemovingEveryFolderShowsTheEmptyTextAndTheCountFollows)
{
    SettingsFixture fixture;
    ScriptedChooser chooser;
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()));
    EXPECT_EQ(textOf(section->countLabel()), QStringLiteral("3 active locations"));
    EXPECT_TRUE(folderLabelTexts(*section).contains(QStringLiteral("Project scan folders")));
    EXPECT_TRUE(folderLabelTexts(*section).contains(QStringLiteral(
        "Project Artifacts scans only these folders. Your home folder, app data folders such as ~/.config and ~/.cache, "
        "and system folders can't be added.")));
    chooser.answer = std::vector<FileURL>{fixture.home.url()};
    press(section->addButton());

    press(section->rows().front()->removeButton());
    EXPECT_FALSE(section->rejection()) << "a remove clears the message";
    EXPECT_EQ(textOf(section->countLabel()), QStringLiteral("2 active locations"));
    press(section->rows().front()->removeButton());
    EXPECT_EQ(textOf(section->countLabel()), QStringLiteral("1 active location"));
    press(section->rows().front()->removeButton());
    EXPECT_EQ(textOf(section->countLabel()), QStringLiteral("0 active locations"));
    EXPECT_TRUE(fixture.store->scanRoots().empty());
    EXPECT_FALSE(section->emptyLabel()->isHidden());
    EXPECT_EQ(textOf(section->emptyLabel()), QStringLiteral("No folders to scan. Add a folder or reset to defaults."));

    fixture.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(textOf(section->countLabel()), QStringLiteral("0 vị trí đang quét"));
    EXPECT_TRUE(folderLabelTexts(*section).contains(QStringLiteral("Thư mục dự án cần quét")));
    EXPECT_TRUE(folderLabelTexts(*section).contains(QStringLiteral(
        "Mục Tệp dựng dự án chỉ quét trong các thư mục này. Không thể thêm thư mục cá nhân, thư mục dữ liệu ứng dụng như "
        "~/.config và ~/.cache, hoặc thư mục hệ thống.")));
    EXPECT_EQ(textOf(section->emptyLabel()), QStringLiteral("Chưa có thư mục quét. Hãy thêm thư mục hoặc đặt lại mặc định."));
    EXPECT_EQ(section->addButton()->text(), QStringLiteral("Thêm thư mục…"));
    EXPECT_EQ(section->resetButton()->text(), QStringLiteral("Đặt lại mặc định"));
}

TEST(SettingsScanFoldersSection, ResetForgetsTheSavedFoldersAndClearsTheMessage)
{
    SettingsFixture fixture;
    const FileURL documents = fixture.folder(QStringLiteral("Documents"));
    ScriptedChooser chooser;
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()));
    chooser.answer = std::vector<FileURL>{fixture.folder(QStringLiteral("extra")), fixture.home.url()};
    press(section->addButton());
    ASSERT_TRUE(fixture.defaults->contains(QLatin1String(CleanerStore::scanRootsKey)));
    const int detections = fixture.calls->detect;

    press(section->resetButton());
    EXPECT_FALSE(section->rejection());
    EXPECT_FALSE(fixture.defaults->contains(QLatin1String(CleanerStore::scanRootsKey)));
    EXPECT_EQ(fixture.store->scanRoots().front(), documents);
    EXPECT_EQ(fixture.calls->detect, detections + 1) << "the developer environment is detected for the new roots";
    EXPECT_EQ(rootsShown(*section), fixture.store->scanRoots());
}

TEST(SettingsScanFoldersSection, ARowNamesItsFolderAndKeepsTheEndOfALongPath)
{
    SettingsFixture fixture;
    ScriptedChooser chooser;
    const FileURL deep = fixture.folder(QStringLiteral("a/very/long/chain/of/folders/leading/to/the/project-korvane"));
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()), {360, 700});
    chooser.answer = std::vector<FileURL>{deep};
    press(section->addButton());
    const SettingsScanRootRow* row = section->rows().back();
    EXPECT_EQ(textOf(row->nameLabel()), QStringLiteral("project-korvane"));
    EXPECT_EQ(row->removeButton()->accessibleName(), QStringLiteral("Remove folder project-korvane"));
    EXPECT_EQ(row->removeButton()->toolTip(), QStringLiteral("Remove folder project-korvane"));
    EXPECT_TRUE(row->pathLine()->shownText().startsWith(QStringLiteral("…")));
    EXPECT_TRUE(row->pathLine()->shownText().endsWith(QStringLiteral("project-korvane")));
    fixture.showLanguage(AppLanguage::vietnamese);
    EXPECT_EQ(row->removeButton()->accessibleName(), QStringLiteral("Gỡ thư mục project-korvane"));
}

TEST(SettingsScanFoldersSection, EveryControlIsLockedWhileAScanOrCleanupRuns)
{
    SettingsFixture fixture;
    ScriptedChooser chooser;
    auto* section = fixture.place(new Section(*fixture.store, chooser.choose()));
    for (const bool scanning : {true, false}) {
        scanning ? fixture.store->setIsScanning(true) : fixture.store->setIsCleaning(true);
        finishTurn();
        EXPECT_FALSE(section->addButton()->isEnabled());
        EXPECT_FALSE(section->resetButton()->isEnabled());
        EXPECT_EQ(section->resetButton()->colour(), ThemeSurface::tertiaryText());
        for (const SettingsScanRootRow* row : section->rows())
            EXPECT_FALSE(row->removeButton()->isEnabled());
        fixture.store->setIsScanning(false);
        fixture.store->setIsCleaning(false);
        finishTurn();
        EXPECT_TRUE(section->addButton()->isEnabled());
        EXPECT_EQ(section->resetButton()->colour(), ThemeSurface::secondaryText());
        EXPECT_TRUE(section->rows().front()->removeButton()->isEnabled());
    }
}

TEST(SettingsScanFoldersSection, ASectionGoneWhileItsChooserIsOpenAddsNothing)
{
    SettingsFixture fixture;
    ScriptedChooser chooser;
    QPointer<Section> section = fixture.place(new Section(*fixture.store, chooser.choose()));
    chooser.answer = std::vector<FileURL>{fixture.folder(QStringLiteral("late"))};
    chooser.whileOpen = [&] { delete section.data(); };
    const auto before = fixture.store->scanRoots();
    section->pickFolders();
    EXPECT_FALSE(section);
    EXPECT_EQ(fixture.store->scanRoots(), before);
}
