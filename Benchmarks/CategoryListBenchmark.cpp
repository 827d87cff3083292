// The category table over 100,000 candidates in one category: rebuilding the rows after a filter,
// search or sort change (with the first screenful of row models, which the table makes on demand),
// and the work that one selection click causes: finding the rows whose selection changed (the
// only ones the view repaints) and the screen's new counts.
#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerStore.h"
#include "NimbraApp/Views/Category/CandidateListModel.h"
#include "NimbraApp/Views/Category/CategoryDetailView.h"
#include "NimbraApp/Views/Category/CategoryRowList.h"

#include <QApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Counts the rows a model signalled as changed.
struct ChangedRows {
    explicit ChangedRows(const QAbstractItemModel* model)
    {
        QObject::connect(model, &QAbstractItemModel::dataChanged, &context,
                         [this](const QModelIndex& first, const QModelIndex& last) {
                             rows += last.row() - first.row() + 1;
                             ++signalCount;
                         });
    }
    [[nodiscard]] double perSignal() const { return signalCount == 0 ? 0 : double(rows) / double(signalCount); }
    QObject context;
    int rows = 0;
    int signalCount = 0;
};

constexpr int candidateCount = 100'000;
constexpr int screenful = 20;
const FileURL home = FileURL::fromPath(QStringLiteral("/home/bench"));

CleanupCategorySummary makeCategory(int count)
{
    std::mt19937_64 random(7);
    std::lognormal_distribution<double> size(14.0, 2.0);
    std::uniform_int_distribution<int> days(0, 900);
    const QDateTime now = QDateTime::currentDateTime();
    CleanupCategorySummary summary{CleanupCategoryKind::appCaches, QStringLiteral("App Caches"), {}, {}};
    summary.candidates.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        CleanupCandidate c;
        c.id = QUuid::createUuid();
        c.category = CleanupCategoryKind::appCaches;
        c.displayName = QStringLiteral("Application %1 / cache-%2").arg(i % 997).arg(i);
        c.subtitle = i % 3 == 0 ? QStringLiteral("Rebuilt automatically") : QString();
        c.url = home.appending(QStringLiteral(".cache/app-%1/entry-%2").arg(i % 997).arg(i));
        c.allocatedBytes = std::int64_t(size(random));
        if (i % 5 != 0)
            c.modifiedAt = now.addDays(-days(random));
        c.safety = i % 4 == 0 ? SafetyLevel::caution : SafetyLevel::safe;
        if (i % 50 == 0)
            c.warningNote = QStringLiteral("Personal files inside.");
        summary.candidates.push_back(std::move(c));
    }
    return summary;
}

const CleanupCategorySummary& category()
{
    static const CleanupCategorySummary summary = makeCategory(candidateCount);
    return summary;
}

void firstScreenful(const CategoryRowList& list)
{
    for (int row = 0; row < std::min(screenful, list.rowCount()); ++row)
        benchmark::DoNotOptimize(list.modelAt(row).detailLine);
}

void rebuildAfterFilterChange(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
    bool safe = false;
    for (auto _ : state) {
        safe = !safe;
        list.refresh({&category(), safe ? CategoryFilter::safe : CategoryFilter::all, AppLanguage::english});
        firstScreenful(list);
    }
    state.counters["rows"] = list.rowCount();
}

void rebuildAfterSearchChange(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
    const QStringList searches = {QStringLiteral("cache-1"), QStringLiteral("APPLICATION 12"), QStringLiteral("entry-99")};
    int turn = 0;
    for (auto _ : state) {
        list.setSearchText(searches[turn++ % searches.size()]);
        list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
        firstScreenful(list);
    }
    state.counters["rows"] = list.rowCount();
}

void rebuildAfterSortChange(benchmark::State& state)
{
    const auto order = CandidateSorts::allCases[std::size_t(state.range(0))];
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
    for (auto _ : state) {
        state.PauseTiming();
        list.setSortOrder(order == CandidateSort::largest ? CandidateSort::newest : CandidateSort::largest);
        list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
        list.setSortOrder(order);
        state.ResumeTiming();
        list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
        firstScreenful(list);
    }
    state.SetLabel(CandidateSorts::rawValue(order).toStdString());
}

// What one click costs before anything is painted: the model finds the changed rows (and signals
// only those) and the screen recounts the category's selection.
void selectionClick(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english});
    CandidateListModel model;
    QSet<QUuid> selected;
    for (int i = 0; i < candidateCount; i += 2)
        selected.insert(category().candidates[std::size_t(i)].id);
    model.setRows(&list, false, selected);
    ChangedRows changes(&model);
    const QUuid clicked = list.candidateAt(12).id;
    for (auto _ : state) {
        if (!selected.remove(clicked))
            selected.insert(clicked);
        benchmark::DoNotOptimize(model.setSelection(selected));
        benchmark::DoNotOptimize(list.selectionFigures(selected));
    }
    state.counters["rowsInvalidatedPerClick"] = changes.perSignal();
}

// The category screen of the benchmark category over a store of its own, shown at window size.
struct ShownScreen {
    QTemporaryDir folder;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("bench.conf")), QSettings::IniFormat);
    CleanerStore store{storeServices(), HostActions::inert(), settings};
    AppLocalization localization{settings, AppLanguage::english};
    CategoryDetailView screen{&store, CleanupCategoryKind::appCaches, &localization, HostActions::inert(), {}};

    ShownScreen()
    {
        store.setCategories({category()});
        screen.resize(1000, 760);
        screen.show();
        QCoreApplication::processEvents();
    }

    static CleanerServices storeServices()
    {
        CleanerServices services;
        services.home = home;
        return services;
    }
};

// The same click through the whole screen: the store's selection change, its signal, the row's
// repaint request and the header, toolbar and dock texts.
void screenSelectionClick(benchmark::State& state)
{
    ShownScreen shown;
    CleanerStore& store = shown.store;
    CategoryDetailView& screen = shown.screen;
    ChangedRows changes(screen.listModel());
    const CleanupCandidate clicked = screen.rowList().candidateAt(5);
    bool on = false;
    for (auto _ : state) {
        on = !on;
        store.setSelected(clicked, on);
        QCoreApplication::sendPostedEvents();
    }
    state.counters["rowsInvalidatedPerClick"] = changes.perSignal();
}

// A search typed into the screen, to the repainted table: rows rebuilt, the view reset and laid
// out over every row (QListView sizes each row), the first screenful painted.
void screenSearchChange(benchmark::State& state)
{
    ShownScreen shown;
    CategoryDetailView& screen = shown.screen;
    bool narrow = false;
    for (auto _ : state) {
        narrow = !narrow;
        // Every other search keeps most rows, so the view lays out tens of thousands of them.
        screen.setSearchText(narrow ? QStringLiteral("cache-1") : QStringLiteral("application"));
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = screen.rowList().rowCount();
}

} // namespace

BENCHMARK(screenSearchChange)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterSearchChange)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterSortChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(selectionClick)->Unit(benchmark::kMillisecond);
BENCHMARK(screenSelectionClick)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
