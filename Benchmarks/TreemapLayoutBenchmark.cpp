// Treemap layout of reclaimable-space trees of various sizes, with the cap the map uses (50 cells
// plus the aggregate) and, for comparison, with every leaf kept.
#include "BenchmarkSize.h"

#include "NimbraApp/Views/Overview/TreemapLayoutEngine.h"
#include "NimbraApp/Views/Overview/TreemapLayoutKey.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

// Leaves spread over the scanned categories with a long-tailed size distribution, as a real scan
// gives: a few large items and many small ones.
TreemapRectNode makeTree(int leafCount)
{
    std::mt19937_64 random(42);
    std::lognormal_distribution<double> size(12.0, 2.5);
    constexpr int categories = 12;
    TreemapRectNode root{QStringLiteral("root"), QStringLiteral("Reclaimable"), 0, std::nullopt, std::nullopt, {}};
    for (int c = 0; c < categories; ++c) {
        const auto kind = static_cast<CleanupCategoryKind>(c);
        root.children.push_back({rawValue(kind), rawValue(kind), 0, kind, std::nullopt, {}});
    }
    for (int i = 0; i < leafCount; ++i) {
        auto& category = root.children[static_cast<std::size_t>(i % categories)];
        const auto bytes = static_cast<std::int64_t>(size(random)) + 1;
        const QUuid id = QUuid::createUuid();
        category.children.push_back({id.toString(QUuid::WithoutBraces), QStringLiteral("item %1").arg(i), bytes,
                                     category.category, id, {}});
        category.bytes += bytes;
        root.bytes += bytes;
    }
    return root;
}

void layoutCapped(benchmark::State& state)
{
    const TreemapRectNode tree = makeTree(static_cast<int>(state.range(0)));
    const QRectF target(0, 0, 640, 280);
    for (auto _ : state)
        benchmark::DoNotOptimize(TreemapLayoutEngine::layout(&tree, target, 50));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void layoutEveryLeaf(benchmark::State& state)
{
    const TreemapRectNode tree = makeTree(static_cast<int>(state.range(0)));
    const QRectF target(0, 0, 4000, 4000);
    for (auto _ : state)
        benchmark::DoNotOptimize(TreemapLayoutEngine::layout(&tree, target, static_cast<int>(state.range(0))));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

// What the map pays on every size or tree change to decide whether to lay out again.
void layoutKey(benchmark::State& state)
{
    const TreemapRectNode tree = makeTree(static_cast<int>(state.range(0)));
    const TreemapLayoutKey cached(QSizeF(640, 280), &tree);
    for (auto _ : state)
        benchmark::DoNotOptimize(TreemapLayoutKey(QSizeF(640, 280), &tree) == cached);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void leafCounts(benchmark::internal::Benchmark* benchmark)
{
    BenchmarkSize::sizes(benchmark, {50, 10'000, 100'000});
}

} // namespace

BENCHMARK(layoutCapped)->Apply(leafCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(layoutEveryLeaf)->Apply(leafCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK(layoutKey)->Apply(leafCounts)->Unit(benchmark::kMicrosecond);
BENCHMARK_MAIN();
