// A finger's drag across every page of a full city list, the pages' cells
// handed back and reused before each pass.

#include <benchmark/benchmark.h>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/testing/KQBenchRoot.h"
#include "platform/ui/UXTestDriver.h"
#include "weather/shell/YBPageCollectionViewController.h"

namespace {

void BM_PageDragAcrossAllPages(benchmark::State& state)
{
    // Declared first, so it outlives the window and controllers below.
    KQBenchRoot root("page-drag");
    auto window = UXWindow::initWithFrame({0, 0, 375, 667});
    window->makeKeyAndVisible();
    auto parent = UXViewController::init();
    window->setRootViewController(parent);
    auto pages = YBPageCollectionViewController::init();
    CityList cities;
    for (int64_t i = 0; i < kMaxAllowedCitiesCount; ++i) {
        // Distinct names, latitudes and identifiers keep the cities apart.
        auto city = City::initWithNameLatitudeLongitude("City " + std::to_string(i), 10 + double(i), 20);
        city->setLocationID(std::to_string(i + 1));
        cities.push_back(city);
    }
    parent->addChildViewController(pages);
    pages->setCities(cities);
    pages->view()->setFrame(window->bounds());
    parent->view()->addSubview(pages->view());
    pages->didMoveToParentViewController(parent);
    // The pages get their layout before they are told that they appeared.
    UXTestDriver::layout(*window);
    pages->viewDidAppear(false);
    auto collection = pages->collectionView();
    // The offset of the last page at 375 points a page: five cities would give 1500.
    const double end = 375.0 * double(kMaxAllowedCitiesCount - 1);
    for (auto _ : state) {
        // Reload, layout and the return to offset 0 are part of the timed pass, so passes start
        // alike.
        pages->reloadData();
        UXTestDriver::layout(*window);
        collection->setContentOffset({0, 0});
        UXTestDriver::touchDown({360, 300});
        // One touch crosses all pages, 15 moves of 25 points to a page, so x runs far below zero.
        for (double moved = 25; moved <= end; moved += 25) UXTestDriver::touchMove({360 - moved, 300});
        // Ends the touch, so the next pass can begin a new one.
        UXTestDriver::touchCancel();
        // The provider's answers and the donations of the pages passed.
        KQRunLoop::main().runFor(0);
    }
    state.SetItemsProcessed(state.iterations() * kMaxAllowedCitiesCount);
}

}  // namespace

BENCHMARK(BM_PageDragAcrossAllPages)->Unit(benchmark::kMillisecond);
