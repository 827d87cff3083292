// The category table over 100,000 candidates (1,000 on the smallest workload, see BenchmarkSize.h) in one category: rebuilding the rows after a filter,
// search or sort change (with the first screenful of row models, which the table makes on demand),
// and the work that one selection click causes: the screen's new counts from the changed id and
// the rows whose selection changed (the only ones the view repaints). The rows are rebuilt from an
// index of the candidates that the screen has a worker prepare once per scan result
// (indexPreparation measures that work); the unprepared sort shows what a rebuild costs before
// the index is ready.
// Goals: every rebuild under 50 ms, a selection click under 16 ms (compare-category-table.sh).
#include "BenchmarkSize.h"

#include "NimbraApp/ViewModels/AppLocalization.h"
#include "NimbraApp/ViewModels/CleanerServices.h"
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

const int candidateCount = BenchmarkSize::either(100'000, 1'000);
// The store's revision of its categories, which the screen passes: the candidates never change here.
constexpr std::uint64_t revision = 1;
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

// A list over the benchmark category with its index prepared, as the screen's worker leaves it.
void prepare(CategoryRowList& list)
{
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english, revision});
    list.adoptPrepared(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english));
}

// The worker's share: every order and the search texts of the 100,000 candidates.
void indexPreparation(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    list.refresh({&category(), CategoryFilter::all, AppLanguage::english, revision});
    for (auto _ : state)
        benchmark::DoNotOptimize(CandidateIndex::prepare(list.sharedCandidates(), AppLanguage::english));
}

void rebuildAfterFilterChange(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    prepare(list);
    bool safe = false;
    for (auto _ : state) {
        safe = !safe;
        list.refresh({&category(), safe ? CategoryFilter::safe : CategoryFilter::all, AppLanguage::english, revision});
        firstScreenful(list);
    }
    state.counters["rows"] = list.rowCount();
}

void rebuildAfterSearchChange(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    prepare(list);
    const QStringList searches = {QStringLiteral("cache-1"), QStringLiteral("APPLICATION 12"), QStringLiteral("entry-99")};
    int turn = 0;
    for (auto _ : state) {
        list.setSearchText(searches[turn++ % searches.size()]);
        list.refresh({&category(), CategoryFilter::all, AppLanguage::english, revision});
        firstScreenful(list);
    }
    state.counters["rows"] = list.rowCount();
}

// The first change to the order on a fresh list; range(1) set: with the index prepared.
void rebuildAfterSortChange(benchmark::State& state)
{
    const auto order = CandidateSorts::allCases[std::size_t(state.range(0))];
    const bool prepared = state.range(1) != 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = std::make_unique<CategoryRowList>(CleanupCategoryKind::appCaches, home);
        list->setSortOrder(order == CandidateSort::largest ? CandidateSort::newest : CandidateSort::largest);
        if (prepared)
            prepare(*list);
        else
            list->refresh({&category(), CategoryFilter::all, AppLanguage::english, revision});
        list->setSortOrder(order);
        state.ResumeTiming();
        list->refresh({&category(), CategoryFilter::all, AppLanguage::english, revision});
        firstScreenful(*list);
        state.PauseTiming();
        list.reset();
        state.ResumeTiming();
    }
    state.SetLabel(CandidateSorts::rawValue(order).toStdString() + (prepared ? "" : ", unprepared"));
}

// What one click costs before anything is painted: the screen's answers brought up to date from
// the changed id, and the model finds the changed rows (and signals only those).
void selectionClick(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    prepare(list);
    CandidateListModel model;
    QSet<QUuid> selected;
    for (int i = 0; i < candidateCount; i += 2)
        selected.insert(category().candidates[std::size_t(i)].id);
    auto selection = list.selection(selected);
    model.setRows(&list, false, selection.byCandidate);
    ChangedRows changes(&model);
    const QUuid clicked = list.candidateAt(12).id;
    bool on = selection.byCandidate[list.candidatePosition(12)];
    for (auto _ : state) {
        on = !on;
        if (!list.update(selection, {{{clicked}, on}}))
            state.SkipWithError("the candidates' ids are not unique");
        benchmark::DoNotOptimize(model.setSelection(selection.byCandidate));
    }
    state.counters["rowsInvalidatedPerClick"] = changes.perSignal();
}

// A selection replaced as a whole (ids not known to the screen): every candidate asked again.
void selectionRecount(benchmark::State& state)
{
    CategoryRowList list(CleanupCategoryKind::appCaches, home);
    prepare(list);
    QSet<QUuid> selected;
    for (int i = 0; i < candidateCount; i += 2)
        selected.insert(category().candidates[std::size_t(i)].id);
    for (auto _ : state)
        benchmark::DoNotOptimize(list.selection(selected));
}

// The category screen of the benchmark category over a store of its own, shown at window size.
struct ShownScreen {
    QTemporaryDir folder;
    std::shared_ptr<QSettings> settings =
        std::make_shared<QSettings>(folder.filePath(QStringLiteral("bench.conf")), QSettings::IniFormat);
    CleanerStore store{storeServices(), HostActions::inert(), settings};
    AppLocalization localization{settings, AppLanguage::english};
    CategoryDetailView screen{&store, CleanupCategoryKind::appCaches, &localization, HostActions::inert(), {}};

    // Half the candidates selected, the window shown and the worker's index taken.
    ShownScreen()
    {
        store.setCategories({category()});
        std::vector<QUuid> half;
        for (std::size_t i = 0; i < category().candidates.size(); i += 2)
            half.push_back(category().candidates[i].id);
        store.setSelected(half, true);
        screen.resize(1000, 760);
        screen.show();
        QCoreApplication::processEvents();
        while (!screen.rowList().isIndexComplete())
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }

    // The program's own services: the store refuses a record without its engines. Nothing here
    // scans or removes, so they are only built, over the benchmark's home.
    static CleanerServices storeServices()
    {
        auto options = CleanerServices::liveOptions();
        options.home = home;
        return CleanerServices::live(options);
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

// A sort chosen in the screen, to the repainted table (the order before it is `largest`, or
// `newest` when `largest` is measured).
void screenSortChange(benchmark::State& state)
{
    const auto order = CandidateSorts::allCases[std::size_t(state.range(0))];
    const auto other = order == CandidateSort::largest ? CandidateSort::newest : CandidateSort::largest;
    ShownScreen shown;
    for (auto _ : state) {
        state.PauseTiming();
        shown.screen.setSortOrder(other);
        QCoreApplication::processEvents();
        state.ResumeTiming();
        shown.screen.setSortOrder(order);
        QCoreApplication::processEvents();
    }
    state.SetLabel(CandidateSorts::rawValue(order).toStdString());
}

// A filter pill, to the repainted table.
void screenFilterChange(benchmark::State& state)
{
    ShownScreen shown;
    bool safe = false;
    for (auto _ : state) {
        safe = !safe;
        shown.store.setFilter(safe ? CategoryFilter::safe : CategoryFilter::all);
        QCoreApplication::processEvents();
    }
    state.counters["rows"] = shown.screen.rowList().rowCount();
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

BENCHMARK(indexPreparation)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterFilterChange)->Unit(benchmark::kMillisecond);
BENCHMARK(rebuildAfterSearchChange)->Unit(benchmark::kMillisecond);
// A fresh list per iteration (its index prepared, about half a second) costs far more than the
// measured part: a fixed count keeps it short.
BENCHMARK(rebuildAfterSortChange)
    ->ArgsProduct({{0, 1, 2, 3}, {1}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));
BENCHMARK(rebuildAfterSortChange)
    ->ArgsProduct({{0, 1, 2, 3}, {0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(BenchmarkSize::rounds(5));
BENCHMARK(selectionClick)->Unit(benchmark::kMillisecond);
BENCHMARK(selectionRecount)->Unit(benchmark::kMillisecond);
// The screen's cases make a store and a shown screen first (about a second); a fixed count makes
// that once per run, where finding a count would make it three or four times.
BENCHMARK(screenSearchChange)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(30));
BENCHMARK(screenFilterChange)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(30));
BENCHMARK(screenSortChange)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(8));
BENCHMARK(screenSelectionClick)->Unit(benchmark::kMillisecond)->Iterations(BenchmarkSize::rounds(300));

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
