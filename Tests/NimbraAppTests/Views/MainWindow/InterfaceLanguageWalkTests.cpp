// Walks every screen of the main window at its smallest size (before a scan, while one runs, with
// results, the cleanup's confirmation and its report, and the uninstaller's tabs), once in English
// and once in Vietnamese, over results that carry the engines' own texts (warnings, notes,
// subtitles) and a cleanup that ends with every text a removal can end an item with, and reads
// every text the window and its sheet draw, their tooltips included. A Vietnamese screen must show no word
// that only the English screens use, and the English screens must write their numbers in English
// even when the process locale is Vietnamese.

#include "ScreenWindow.h"
#include "NimbraApp/Views/Cleanup/CleanupExecutionSheet.h"
#include "NimbraApp/Views/Cleanup/CleanupFinishedStep.h"
#include "NimbraApp/Views/Settings/SettingsTexts.h"
#include "NimbraApp/Views/Uninstaller/AppComponentsSectionView.h"
#include "NimbraApp/Views/Uninstaller/AppLeftoverRowView.h"
#include "NimbraApp/Views/Uninstaller/AppUninstallerView.h"
#include "NimbraAppTests/ViewModels/RemovalTexts.h"
#include "NimbraAppTests/Views/Cleanup/CleanupTestSupport.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerSamples.h"
#include "NimbraAppTests/Views/Uninstaller/UninstallerScreenFixture.h"
#include "NimbraAppTests/Views/Design/DesignTestSupport.h"
#include "NimbraApp/Views/Design/WarningsDisclosure.h"
#include "NimbraCore/Scanners/Support/CleanerSupport.h"
#include "TestSupport/DrawnTexts.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <set>

namespace {

using K = CleanupCategoryKind;

using DrawnTexts::addWords;
using DrawnTexts::WordMap;

// The words of what a screen shows. The developer card's description is being reworded by another
// change; its loanwords are left out until then rather than allowed on every screen.
void addShownWords(WordMap& words, QStringList texts)
{
    texts.removeAll(SettingsTexts::developerCardDescription.in(AppLanguage::vietnamese));
    addWords(words, texts);
}

// Results that carry the engines' own English texts, the ones that reached Vietnamese screens
// untranslated before.
std::vector<CleanupCategorySummary> resultsWithEngineTexts()
{
    std::vector<CleanupCategorySummary> results = OverviewStoreFixture::sampleResults();
    for (CleanupCategorySummary& summary : results) {
        if (summary.kind == K::appCaches)
            summary.warnings = {CleanerSupport::cannotRead(FileURL::fromPath(QStringLiteral("/home/user/.cache/private")), EACCES),
                                CleanerSupport::cannotRead(FileURL::fromPath(QStringLiteral("/home/user/.cache/gone")), ENOENT)};
        for (CleanupCandidate& candidate : summary.candidates) {
            if (summary.kind == K::duplicateFiles) {
                candidate.subtitle = QStringLiteral("Duplicate of ~/Documents/photos");
                candidate.warningNote = QStringLiteral("Identical content (SHA-256 verified). Original copy is kept.");
            } else if (summary.kind == K::largeFiles) {
                candidate.warningNote = QStringLiteral("Personal file — review before removing. Moves to Trash by default.");
            } else if (summary.kind == K::trash) {
                candidate.warningNote = QStringLiteral("Emptying the Trash deletes this permanently.");
            }
        }
    }
    return results;
}

void visit(MainWindowView& view, const std::vector<std::optional<SidebarItem>>& items, WordMap& words)
{
    for (const auto& item : items) {
        view.setSelection(item);
        DesignTest::settle(view);
        // Notes folded away are part of the screen too.
        for (auto* disclosure : view.findChildren<WarningsDisclosure*>())
            disclosure->setExpanded(true);
        DesignTest::settle(view);
        addShownWords(words, DrawnTexts::scrolledThrough(view));
    }
}

// A cleaner whose first item ends with every text a removal can end an item with, and whose other
// items go.
void cleanWithEveryRemovalText(CleanerServices& services)
{
    auto first = std::make_shared<std::atomic<bool>>(true);
    services.cleanItem = [first](const CleanupCandidate& candidate, const CleanupOptions&) {
        std::vector<CleanupItemOutcome> outcomes;
        if (!first->exchange(false)) {
            outcomes.push_back(CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url,
                                                        candidate.allocatedBytes, OutcomeStatus::succeeded));
            return outcomes;
        }
        for (const RemovalTexts::Text& text : RemovalTexts::all())
            outcomes.push_back(CleanupItemOutcome::make(candidate.id, candidate.displayName, candidate.url, 0,
                                                        OutcomeStatus::failed, text.english));
        return outcomes;
    };
}

// The cleanup's confirmation over the window's selection, then its report once it has run.
void walkCleanupSheet(ScreenWindow& window, WordMap& words)
{
    window.view->setSelection(SidebarItem::overview());
    window.view->reviewAll();
    DesignTest::settle(*window.view);
    auto* sheet = qobject_cast<CleanupExecutionSheet*>(window.view->sheet());
    ASSERT_NE(sheet, nullptr);
    addShownWords(words, DrawnTexts::scrolledThrough(*sheet));
    sheet->confirm();
    ASSERT_TRUE(CleanupTest::waitFor([&] { return sheet->phase() == CleanupExecutionSheet::Phase::finished; }));
    sheet->finishedStep()->setShowSucceeded(true);
    DesignTest::settle(*sheet);
    addShownWords(words, DrawnTexts::scrolledThrough(*sheet));
}

// Every word of every screen and sheet of a window in one language: before a scan, while one runs,
// with its results, and the cleanup's confirmation and report over them.
WordMap walkMainWindow(AppLanguage language, const std::function<void()>& afterSetUp = {})
{
    ScreenWindow window(language, VolumeSpaceSnapshot{500 * ScreenWindow::GB, 180 * ScreenWindow::GB, 0},
                        &cleanWithEveryRemovalText);
    if (afterSetUp)
        afterSetUp();
    window.view->resize(MainWindowView::minimumWidth, MainWindowView::minimumHeight);
    window.view->show();
    WordMap words;
    visit(*window.view, {SidebarItem::overview(), SidebarItem::category(K::appCaches), SidebarItem::settings()}, words);

    window.store->setIsScanning(true);
    ScanProgress progress = OverviewStoreFixture::sampleProgress(QDateTime::currentDateTimeUtc().addSecs(-20));
    // A phase an engine reports.
    progress.currentActivity = QStringLiteral("App caches & Trash · Measuring logs: ~/.local/state/app/logs");
    for (ScanModuleStatus& module : progress.modules)
        if (module.phase == QLatin1String("Measuring caches"))
            module.phase = QStringLiteral("Measuring logs");
    window.store->setScanProgress(progress);
    visit(*window.view, {SidebarItem::overview(), SidebarItem::category(K::largeFiles)}, words);
    window.store->setIsScanning(false);

    window.showResults(resultsWithEngineTexts());
    std::vector<std::optional<SidebarItem>> items{SidebarItem::overview(), SidebarItem::settings()};
    for (const K kind : CleanupCategoryKinds::allCases)
        items.push_back(SidebarItem::category(kind));
    visit(*window.view, items, words);

    walkCleanupSheet(window, words);
    return words;
}

// What a leftover's row and group can be labelled with, the kinds and groups the samples don't show too.
QStringList leftoverLabels(AppLanguage language)
{
    QStringList labels;
    for (int kind = 0; kind <= int(LeftoverMatchKind::uninstalledApp); ++kind)
        labels << AppLeftoverRowView::matchLabel(LeftoverMatchKind(kind), language);
    for (const AppComponentCategory category : AppComponentCategories::allCases)
        labels << AppComponentsSectionView::title(category, language);
    return labels;
}

// Every word of the three uninstaller tabs, each with its items listed and some ticked, and every
// leftover label.
WordMap walkUninstaller(AppLanguage language)
{
    WordMap words;
    for (const UninstallerTab tab : UninstallerTabs::allCases) {
        UninstallerTest::ScreenFixture fixture(UninstallerTest::sampleEngines());
        AppLocalization localization(fixture.preferences.open(), language);
        MainWindowVisibility visibility;
        visibility.setIsVisible(true);
        const std::unique_ptr<SystemMonitor> monitor = settingsOnlyMonitor(fixture.preferences.open());
        MainWindowView window(MainWindowEnvironment{
            .store = *fixture.store,
            .monitor = *monitor,
            .windowVisibility = visibility,
            .localization = localization,
            .volumeIdentity = [] { return VolumeIdentity{QStringLiteral("Data"), QStringLiteral("ext4")}; },
        });
        window.setSelection(SidebarItem::category(K::appUninstaller));
        window.resize(MainWindowView::minimumWidth, MainWindowView::minimumHeight);
        window.show();
        if (auto* screen = qobject_cast<AppUninstallerView*>(window.currentScreen()))
            screen->setAppearsActive(true);
        fixture.settle();
        CleanerStore& store = *fixture.store;
        store.setUninstallerTab(tab);
        if (tab == UninstallerTab::installed) {
            fixture.select(fixture.engines->apps.front());
            store.setBatchAppSelected(fixture.engines->apps[3], true);
        } else if (tab == UninstallerTab::orphaned) {
            store.scanOrphanedLeftovers(false);
            fixture.settle();
            store.setOrphanedItemSelected(fixture.engines->orphans.groups.front().items.front(), true);
        } else {
            fixture.settle();
            store.resetSelectedCLITool(fixture.engines->tools.records.front());
        }
        fixture.settle();
        DesignTest::settle(window);
        addShownWords(words, DrawnTexts::scrolledThrough(window));
    }
    addShownWords(words, leftoverLabels(language));
    return words;
}

// Words a Vietnamese screen shows as they are: names of products, tools, files, folders and
// applications of the results, units, and the loanwords the Vietnamese texts use on purpose.
const std::set<QString>& wordsKeptInVietnamese()
{
    static const std::set<QString> kept = {
        // the uninstaller's sample applications, packages and leftovers, and a launcher's own name
        // ("Code Editor - URL Handler")
        "Code", "Editor", "Media", "Player", "Team", "Chat", "Old", "Paint", "Files", "Notes", "Game", "Bun", "ffmpeg",
        "corepack", "prettier", "typescript", "Debian", "URL", "Handler",
        // units and marks
        "KB", "MB", "GB", "TB", "SHA", "CPU", "GPU", "SSD",
        // products, tools and file names of the results and the volume
        "Korvane", "Xcode", "Docker", "Colima", "Homebrew", "npm", "pip", "pnpm", "Ollama", "Chromium",
        "Spotify", "Fontconfig", "Thumbnails", "korvane", "build", "site", "node_modules", "node", "modules", "ubuntu", "iso",
        "holiday", "mov", "mo", "photos", "copy", "journal", "exports", "cache", "Trash", "Home", "home", "user", "Documents",
        "private", "gone", "data", "Google", "Analytics", "English", "Dev", "AI", "CLI", "Codex", "Claude", "Antigravity",
        "ext", "Local", "config", "dpkg", "Desktop", "snap", "ssh", "Flatpak",
        // the tray helper's program, named where a build lacks it
        "KorvaneMenuBar",
        // Vietnamese words that are also English ones ("an toàn": safe, "so với": compared with)
        "an", "so",
        // loanwords of the Vietnamese texts ("đang được mount")
        "menu", "mount",
    };
    return kept;
}

} // namespace

TEST(InterfaceLanguageWalk, EveryVietnameseScreenShowsNoEnglishWord)
{
    DesignTest::useInterfaceFont();
    WordMap english = walkMainWindow(AppLanguage::english);
    english.merge(walkUninstaller(AppLanguage::english));
    WordMap vietnamese = walkMainWindow(AppLanguage::vietnamese);
    vietnamese.merge(walkUninstaller(AppLanguage::vietnamese));
    ASSERT_GT(english.size(), 100u) << "the walk reads the screens";
    const QStringList found = DrawnTexts::englishWordsIn(vietnamese, english, wordsKeptInVietnamese());
    EXPECT_TRUE(found.isEmpty()) << found.join(QLatin1Char('\n')).toStdString();
}

TEST(InterfaceLanguageWalk, EnglishScreensWriteEnglishNumbersOnAVietnameseSystem)
{
    DesignTest::useInterfaceFont();
    const WordMap words = walkMainWindow(AppLanguage::english, [] { QLocale::setDefault(QLocale(QLocale::Vietnamese, QLocale::Vietnam)); });
    const auto vietnameseZero = words.find(QStringLiteral("Không"));
    EXPECT_TRUE(vietnameseZero == words.end()) << vietnameseZero->second.toStdString();
    static const QRegularExpression vietnameseDecimal(QStringLiteral("\\d,\\d+ [KMGT]B"));
    for (const auto& [word, text] : words)
        EXPECT_FALSE(vietnameseDecimal.match(text).hasMatch()) << text.toStdString();
}
