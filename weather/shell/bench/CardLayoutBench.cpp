// The card layout over a full city list: one prepare, and the element query of a screen as the list scrolls.

#include <benchmark/benchmark.h>

#include "platform/testing/KQBenchRoot.h"
#include "weather/shell/YBCardLayouts.h"

namespace {

// Supplies just the item count. The null cell is enough because the benchmarks ask the layout for
// attributes and request no cells.
class FullList : public UXCollectionViewDataSource {
public:
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return kMaxAllowedCitiesCount; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView&, UXIndexPath) override
    {
        return nullptr;
    }
};

// The root is declared first, so it is built before the view and layout and destroyed after them.
struct Bench {
    KQBenchRoot root{"card-layout"};
    std::shared_ptr<FullList> cities = std::make_shared<FullList>();
    std::shared_ptr<UXCollectionView> view = UXCollectionView::initWithFrame({0, 0, 375, 667}, false);
    std::shared_ptr<YBReorderableCardLayout> layout = YBReorderableCardLayout::init();
    Bench()
    {
        view->setDataSource(cities);
        view->setCollectionViewLayout(layout);
        layout->setFooterReferenceSize({375, 104});
    }
};

void BM_CardLayoutPrepareFullList(benchmark::State& state)
{
    Bench bench;
    for (auto _ : state) {
        // Marks the layout stale, so that each pass prepares anew instead of finding the work
        // done.
        bench.layout->invalidateLayout();
        bench.layout->_prepareIfNeeded();
    }
    state.SetItemsProcessed(state.iterations() * kMaxAllowedCitiesCount);
}

void BM_CardLayoutScreenQuery(benchmark::State& state)
{
    Bench bench;
    // Prepared ahead of the loop to keep that cost out of the timing.
    bench.layout->_prepareIfNeeded();
    const double end = bench.layout->collectionViewContentSize().height - 667;
    double y = 0;
    size_t sink = 0;
    for (auto _ : state) {
        sink += bench.layout->layoutAttributesForElementsInRect({0, y, 375, 667}).size();
        // Scrolls 17 points a step and starts over past the last full screen: with an end of 40
        // the offsets are 0, 17, 34, 0.
        y = y + 17 > end ? 0 : y + 17;
    }
    // Uses the sum, so the compiler cannot drop the queries.
    benchmark::DoNotOptimize(sink);
}

}  // namespace

BENCHMARK(BM_CardLayoutPrepareFullList);
BENCHMARK(BM_CardLayoutScreenQuery);
