// The confirm step's decisions and texts: what may go to the Trash, what cannot be undone, the
// confirm button's title and the warning lines.

#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"

#include "NimbraApp/Views/Cleanup/CleanupConfirmStep.h"
#include "NimbraCore/Models/Text/ByteCountFormatter.h"
#include "TestSupport/InterfaceLanguages.h"

#include <gtest/gtest.h>

using namespace CleanupTest;
using ConfirmStep = CleanupConfirmStep;

namespace {

// An app record with no owner set, which the checks below treat as installed by hand: it can go to
// the Trash and be put back. The name also forms the id and the desktop file path, so Editor gives
// org.example.Editor.
InstalledAppRecord appNamed(const QString& name)
{
    return InstalledAppRecord(QStringLiteral("org.example.") + name, name, name,
                              FileURL::fromPath(QStringLiteral("/usr/share/applications/") + name + QStringLiteral(".desktop")),
                              {}, 1000, std::nullopt, std::nullopt, {}, false);
}

// The same record with a package owner. That one field makes the removal irreversible, since the
// package manager does it and the Trash is bypassed. The package name is lowercased, Editor
// becoming editor.
InstalledAppRecord packageNamed(const QString& name)
{
    InstalledAppRecord app = appNamed(name);
    app.owner = {AppInstallOwner::Kind::debianPackage, name.toLower(), true, {}, std::nullopt};
    return app;
}

AppLeftoverItem leftoverNamed(const QString& name)
{
    return AppLeftoverItem(QUuid::createUuid(), FileURL::fromPath(QStringLiteral("/home/u/.config/") + name), name,
                           QStringLiteral("~/.config"), 2000, LeftoverMatchKind::exactAppName, std::nullopt,
                           SafetyLevel::caution, false, false, false, std::nullopt, std::nullopt);
}

CLIToolRecord sampleTool()
{
    return CLIToolRecord(CLIToolManager::npm, QStringLiteral("left-pad"), QStringLiteral("1.3.0"), {}, {},
                         FileURL::fromPath(QStringLiteral("/usr/bin/npm")), QStringLiteral("/usr/local"), 0, false, {},
                         std::nullopt);
}

// A cleanup mode carries no candidates, so tests pass them separately; the uninstall modes carry
// their apps and go with an empty candidate list.
const CleanupSheetMode cleanupAll = CleanupSheetMode::cleanup(std::nullopt);

// Makes one 1000-byte candidate per method, in the given order, named item1, item2 and so on. The
// mix of methods is what the decisions under test look at.
std::vector<CleanupCandidate> items(std::initializer_list<DeletionMethod> methods,
                                    CleanupCategoryKind kind = CleanupCategoryKind::appCaches)
{
    std::vector<CleanupCandidate> result;
    int n = 0;
    for (const auto method : methods)
        result.push_back(candidate(kind, QStringLiteral("item%1").arg(++n), 1000, method));
    return result;
}

} // namespace

TEST(CleanupConfirmDecisions, TrashChoiceByMode)
{
    // Uninstalls and orphaned leftovers offer the choice by mode alone: the candidate list is
    // empty, and for the orphans so is the leftover list.
    EXPECT_TRUE(ConfirmStep::supportsTrashChoice(CleanupSheetMode::uninstall(appNamed("Editor")), {}));
    EXPECT_TRUE(ConfirmStep::supportsTrashChoice(CleanupSheetMode::batchUninstall({appNamed("A"), appNamed("B")}), {}));
    EXPECT_TRUE(ConfirmStep::supportsTrashChoice(CleanupSheetMode::orphanedLeftovers({}), {}));
    // The tool itself doesn't go to the Trash, so there is a choice only when leftovers are
    // deleted along with it.
    EXPECT_FALSE(ConfirmStep::supportsTrashChoice(CleanupSheetMode::cliToolUninstall(sampleTool(), {}), {}));
    EXPECT_TRUE(ConfirmStep::supportsTrashChoice(CleanupSheetMode::cliToolUninstall(sampleTool(), {leftoverNamed("cache")}), {}));
    // A cleanup needs at least one item whose method is trash. Permanent and command-line items
    // leave nothing to choose, but a single trash item beside them is enough.
    EXPECT_FALSE(ConfirmStep::supportsTrashChoice(cleanupAll, {}));
    EXPECT_FALSE(ConfirmStep::supportsTrashChoice(cleanupAll, items({DeletionMethod::permanent, DeletionMethod::cliPrune})));
    EXPECT_TRUE(ConfirmStep::supportsTrashChoice(cleanupAll, items({DeletionMethod::permanent, DeletionMethod::trash})));
}

TEST(CleanupConfirmDecisions, IrreversibleWhenAnythingSkipsTheTrash)
{
    struct Case {
        const char* name;
        CleanupSheetMode mode;
        std::vector<CleanupCandidate> items;
        bool permanent;
        bool admin;
        bool expected;
    };
    // A permanent choice counts only where a choice exists, so the empty cleanup stays false with
    // permanent set. Items that are permanent or command-line by method, package removal and
    // administrator work give true even with permanent false. One package is enough to make a
    // whole batch irreversible.
    const std::vector<Case> cases = {
        {"trash items", cleanupAll, items({DeletionMethod::trash}), false, false, false},
        {"trash items, permanent", cleanupAll, items({DeletionMethod::trash}), true, false, true},
        {"permanent item", cleanupAll, items({DeletionMethod::permanent}), false, false, true},
        {"command-line item", cleanupAll, items({DeletionMethod::cliPrune}), false, false, true},
        {"empty, permanent (no choice)", cleanupAll, {}, true, false, false},
        {"package removal", CleanupSheetMode::cliToolUninstall(sampleTool(), {}), {}, false, false, true},
        {"uninstall", CleanupSheetMode::uninstall(appNamed("Editor")), {}, false, false, false},
        {"uninstall with admin", CleanupSheetMode::uninstall(appNamed("Editor")), {}, false, true, true},
        {"uninstall of a package", CleanupSheetMode::uninstall(packageNamed("Editor")), {}, false, false, true},
        {"batch with a package", CleanupSheetMode::batchUninstall({appNamed("A"), packageNamed("B")}), {}, false, false, true},
        {"batch by hand", CleanupSheetMode::batchUninstall({appNamed("A"), appNamed("B")}), {}, false, false, false},
        {"orphans, permanent", CleanupSheetMode::orphanedLeftovers({leftoverNamed("x")}), {}, true, false, true},
    };
    // The rows share one assertion, so the name tells which of them failed.
    for (const auto& c : cases)
        EXPECT_EQ(ConfirmStep::isIrreversibleAction(c.mode, c.items, c.permanent, c.admin), c.expected) << c.name;
}

TEST(CleanupConfirmDecisions, ConfirmButtonTitles)
{
    const auto trashItems = items({DeletionMethod::permanent}, CleanupCategoryKind::trash);
    const auto batchOne = CleanupSheetMode::batchUninstall({appNamed("A")});
    const auto batchThree = CleanupSheetMode::batchUninstall({appNamed("A"), appNamed("B"), appNamed("C")});
    const auto cliBare = CleanupSheetMode::cliToolUninstall(sampleTool(), {});
    const auto cliLeftovers = CleanupSheetMode::cliToolUninstall(sampleTool(), {leftoverNamed("cache")});
    struct Case {
        CleanupSheetMode mode;
        std::vector<CleanupCandidate> items;
        bool permanent;
        bool admin;
        const char* english;
        const char* vietnamese;
    };
    // Emptying the Trash has its own title ahead of the general Delete Permanently. A cleanup
    // mixing trash and command-line items says Clean Up, since Move to Trash would be wrong for
    // the command; an empty one falls back to Move to Trash. Administrator work gives Uninstall &
    // Delete even with permanent false. A tool without leftovers ignores permanent, having nothing
    // the choice applies to. App and tool both read Uninstall in English, but Vietnamese words
    // them differently.
    const std::vector<Case> cases = {
        {cleanupAll, trashItems, true, false, "Empty Trash", "Đổ Thùng rác"},
        {cleanupAll, items({DeletionMethod::trash}), true, false, "Delete Permanently", "Xóa vĩnh viễn"},
        {cleanupAll, items({DeletionMethod::trash, DeletionMethod::cliPrune}), false, false, "Clean Up", "Dọn dẹp"},
        {cleanupAll, items({DeletionMethod::trash}), false, false, "Move to Trash", "Đưa vào Thùng rác"},
        {cleanupAll, {}, false, false, "Move to Trash", "Đưa vào Thùng rác"},
        {CleanupSheetMode::uninstall(appNamed("A")), {}, false, true, "Uninstall & Delete", "Gỡ & Xóa vĩnh viễn"},
        {CleanupSheetMode::uninstall(appNamed("A")), {}, false, false, "Uninstall", "Gỡ ứng dụng"},
        {batchOne, {}, false, false, "Uninstall 1 App", "Gỡ 1 ứng dụng"},
        {batchThree, {}, false, false, "Uninstall 3 Apps", "Gỡ 3 ứng dụng"},
        {batchThree, {}, true, false, "Uninstall 3 Permanently", "Gỡ & xóa vĩnh viễn 3 ứng dụng"},
        {CleanupSheetMode::orphanedLeftovers({}), {}, true, false, "Delete Permanently", "Xóa vĩnh viễn"},
        {CleanupSheetMode::orphanedLeftovers({}), {}, false, false, "Move to Trash", "Đưa vào Thùng rác"},
        {cliLeftovers, {}, true, false, "Uninstall & Delete", "Gỡ & Xóa vĩnh viễn"},
        {cliBare, {}, true, false, "Uninstall", "Gỡ công cụ"},
    };
    for (const auto& c : cases) {
        // The table holds UTF-8 bytes, in which accented Vietnamese letters take several bytes, so
        // they are decoded as such before comparing.
        EXPECT_EQ(ConfirmStep::confirmButtonTitle(c.mode, c.items, c.permanent, c.admin, en), QString::fromUtf8(c.english));
        EXPECT_EQ(ConfirmStep::confirmButtonTitle(c.mode, c.items, c.permanent, c.admin, vi), QString::fromUtf8(c.vietnamese));
    }
}

TEST(CleanupConfirmDecisions, TrashChoiceSubtitles)
{
    const auto cli = CleanupSheetMode::cliToolUninstall(sampleTool(), {leftoverNamed("cache")});
    // The choice covers the leftovers alone, which is why the Trash variant adds that the tool is
    // removed directly.
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(cli, true, false, en), "Selected leftovers will be deleted immediately.");
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(cli, false, false, en),
              "Selected leftovers go to the Trash. The CLI tool is removed directly.");
    // The arguments after the mode are the permanent choice, then whether command-line items are
    // included. With both set, the permanent line alone is shown.
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(cleanupAll, true, true, en), ConfirmStep::permanentLine(en));
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(cleanupAll, false, false, en), "Items go to the Trash. You can put them back.");
    // The command-line flag replaces the promise that items can be put back with a warning that
    // those actions can't be undone.
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(cleanupAll, false, true, vi),
              QStringLiteral("Các tệp sẽ vào Thùng rác. Thao tác CLI chạy trực tiếp và không thể hoàn tác."));

    // A package never goes to the Trash: the choice is about the leftovers (and apps installed by hand).
    const auto package = CleanupSheetMode::uninstall(packageNamed("Editor"));
    const auto mixed = CleanupSheetMode::batchUninstall({appNamed("A"), packageNamed("B")});
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(package, false, false, en),
              "Selected leftovers go to the Trash. The package manager removes the app itself.");
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(package, true, false, en), "Selected leftovers will be deleted immediately.");
    // A batch made up of packages keeps the plural wording even for one app.
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(CleanupSheetMode::batchUninstall({packageNamed("B")}), false, false, vi),
              QStringLiteral("Các mục còn sót sẽ vào Thùng rác. Trình quản lý gói gỡ chính các ứng dụng."));
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(mixed, false, false, en),
              "Apps installed by hand and leftovers go to the Trash. The package manager removes the packages.");
    // With permanent set, the text names the apps installed by hand and the leftovers and leaves
    // the package out, because its removal doesn't depend on the choice.
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(mixed, true, false, vi),
              QStringLiteral("Ứng dụng tự cài và các mục còn sót sẽ bị xóa ngay lập tức."));
    EXPECT_EQ(ConfirmStep::trashChoiceSubtitle(CleanupSheetMode::uninstall(appNamed("A")), false, false, en),
              "Items go to the Trash. You can put them back.");
}

TEST(CleanupConfirmDecisions, ContainerNoteByRuntime)
{
    // Makes a Docker item around the given action. Category and method are the same for the three
    // items below, so the action is what decides the note.
    auto container = [](CliCleanupAction action) {
        auto c = candidate(CleanupCategoryKind::docker, QStringLiteral("Images"), 1000, DeletionMethod::cliPrune);
        c.cliAction = std::move(action);
        return c;
    };
    const auto desktop = container(CliCleanupAction::dockerSafePrune());
    const auto work = container(CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::colima(QStringLiteral("work"))));
    const auto colima = container(CliCleanupAction::containerRuntimePrune(ContainerRuntimeKind::colima(QStringLiteral("dev"))));

    EXPECT_FALSE(ConfirmStep::containerConfirmNote(items({DeletionMethod::trash}), en));
    EXPECT_TRUE(ConfirmStep::containerConfirmNote({desktop}, en)->startsWith("Docker Desktop will be quit"));
    EXPECT_TRUE(ConfirmStep::containerConfirmNote({colima}, en)->contains("via the runtime's Docker context"));
    // Two different runtimes selected together get a general text, since the Docker Desktop or
    // single-context wording would fit just one of them.
    EXPECT_TRUE(ConfirmStep::containerConfirmNote({work, desktop}, en)->contains("for each selected container runtime"));
    // The profile name, work here, isn't part of the sentence, which also has to say that volumes
    // are kept.
    EXPECT_EQ(*ConfirmStep::containerConfirmNote({work}, vi),
              QStringLiteral("Sẽ dọn image không dùng, vùng chứa và bộ nhớ đệm bản dựng qua Docker context tương ứng. "
                             "Volume được giữ lại."));
}

TEST(CleanupConfirmDecisions, IrreversibleLinesCountAndSizeWhatSkipsTheTrash)
{
    // Sizes in the expected lines come from the formatter itself, so these checks pin the counts
    // and sums, not the number format.
    const QLocale c = QLocale::c();
    auto trashA = candidate(CleanupCategoryKind::trash, QStringLiteral("a"), 1'500'000, DeletionMethod::permanent);
    auto trashB = candidate(CleanupCategoryKind::trash, QStringLiteral("b"), 500'000, DeletionMethod::permanent);
    auto moved = candidate(CleanupCategoryKind::appCaches, QStringLiteral("c"), 9'000, DeletionMethod::trash);
    auto prune = candidate(CleanupCategoryKind::packageManagers, QStringLiteral("d"), 3'000'000, DeletionMethod::cliPrune);

    // The Trash line counts just the Trash items: 1,500,000 + 500,000 = 2,000,000 bytes in 2
    // items. The 9,000-byte file isn't added; it gets the second line because permanent is set.
    EXPECT_EQ(ConfirmStep::irreversibleLines(cleanupAll, {trashA, trashB, moved}, true, 0, en),
              QStringList({"Emptying the Trash is permanent. 2 items (" + byteText(2'000'000, c) +
                               ") will be deleted immediately and can't be restored.",
                           "Other selected items will also be deleted immediately instead of moving to Trash."}));
    EXPECT_EQ(ConfirmStep::irreversibleLines(cleanupAll, {moved}, true, 0, en), QStringList({ConfirmStep::permanentLine(en)}));
    // A command-line item warns even with permanent false, as its method bypasses the Trash.
    EXPECT_EQ(ConfirmStep::irreversibleLines(cleanupAll, {prune}, false, 0, en),
              QStringList({"CLI cleanup runs directly without Trash. 1 action (" + byteText(3'000'000, c) +
                           ") cannot be undone."}));
    // The same candidate given twice counts twice, 2 x 3,000,000 = 6,000,000 bytes: entries are
    // added up without looking for duplicates.
    EXPECT_EQ(ConfirmStep::irreversibleLines(cleanupAll, {prune, prune}, false, 0, en).front(),
              "CLI cleanup runs directly without Trash. 2 actions (" + byteText(6'000'000, c) + ") cannot be undone.");
    EXPECT_EQ(ConfirmStep::irreversibleLines(cleanupAll, {prune}, false, 0, vi).front(),
              QStringLiteral("Lệnh dọn CLI không đưa vào Thùng rác. 1 mục (") + byteText(3'000'000, c) +
                  QStringLiteral(") sẽ bị xóa trực tiếp và không thể hoàn tác."));
    EXPECT_TRUE(ConfirmStep::irreversibleLines(cleanupAll, {moved}, false, 0, en).isEmpty());

    // The argument before the language is the number of system components that need administrator
    // approval. With 0, as in the checks that follow, no such line appears.
    EXPECT_EQ(ConfirmStep::irreversibleLines(CleanupSheetMode::uninstall(appNamed("A")), {}, false, 1, en),
              QStringList({"Removing 1 system component permanently requires administrator approval and can't be "
                           "undone."}));
    EXPECT_EQ(ConfirmStep::irreversibleLines(CleanupSheetMode::uninstall(packageNamed("A")), {}, false, 0, en),
              QStringList({"The package manager will uninstall this app directly. You can't restore it from the Trash."}));
    // Two of the three apps are packages, so the line gives the count 2; when all are packages, as
    // in the next check, it says these apps and gives no count.
    EXPECT_EQ(ConfirmStep::irreversibleLines(CleanupSheetMode::batchUninstall({packageNamed("A"), appNamed("B"), packageNamed("C")}),
                                             {}, false, 0, vi),
              QStringList({QStringLiteral("Trình quản lý gói sẽ gỡ trực tiếp 2 ứng dụng trong số này. Bạn không thể khôi "
                                          "phục chúng từ Thùng rác.")}));
    EXPECT_EQ(ConfirmStep::irreversibleLines(CleanupSheetMode::batchUninstall({packageNamed("A"), packageNamed("C")}), {}, false, 0,
                                             en),
              QStringList({"The package manager will uninstall these apps directly. You can't restore them from the Trash."}));
    // Without leftovers the tool's own warning is the whole list. Comparing with
    // cliUninstallWarning keeps the two texts from drifting apart.
    EXPECT_EQ(ConfirmStep::irreversibleLines(CleanupSheetMode::cliToolUninstall(sampleTool(), {}), {}, false, 0, en),
              QStringList({*ConfirmStep::cliUninstallWarning(CleanupSheetMode::cliToolUninstall(sampleTool(), {}), en)}));
}
