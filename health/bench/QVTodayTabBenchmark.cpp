// The Today tab with its three day pages and their six long-running queries
// over a day of up to 100 display types (every one the registry has for the
// page's sections, one summary each): merging one update batch into a page
// (no rebuild of the items), and one full rebuild of a page's items and
// sections from the day's summaries. The "items" counter gives the day's size.

#include <benchmark/benchmark.h>

#include <set>

#include "health/QVProfile.h"
#include "health/ViewControllers/Today/QVTodayViewController.h"
#include "platform/core/KQNumber.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"

namespace {

struct Day {
    std::shared_ptr<QVProfile> profile;
    std::shared_ptr<QVTodayViewController> tab;
    std::vector<XJSummaryRef> summaries;
};

// A profile, the tab with its three pages, and the day's summaries, given to every page.
Day makeDay() {
    KQRunLoop::useVirtualTime();
    _XJLatestSummariesQueryTesting::setScriptedOnly(true);
    Day day;
    day.profile = QVProfile::_initWithHealthStore(XJHealthStore::init());
    day.tab = QVTodayViewController::initWithProfile(day.profile);
    day.tab->viewWillAppear(false);
    KQRunLoop::main().runFor(5);
    const auto& types = day.profile->displayTypeController();
    double value = 1;
    std::set<int64_t> seen;
    for (const auto& type : XJObjectType::allTypes()) {
        auto quantity = std::dynamic_pointer_cast<const XJQuantityType>(type);
        const bool category = type->kind() == XJObjectKind::Category;
        auto displayType = (quantity && quantity->canonicalUnit()) || category ? types->displayTypeForObjectType(type) : nullptr;
        // The page's own sections only: no characteristics, no "Other", one summary per display type.
        if (!displayType || displayType->categoryIdentifier() == XJDisplayCategoryIdentifierMe || displayType->categoryIdentifier() == XJDisplayCategoryIdentifierOther) continue;
        if (type->code() == 16 || type->code() == 17 || !seen.insert(displayType->displayTypeIdentifier()).second) continue;
        std::shared_ptr<const KQObject> held = category ? std::static_pointer_cast<const KQObject>(KQNumber::numberWithLongLong(0))
                                                        : XJQuantity::quantityWithUnitDoubleValue(quantity->canonicalUnit(), value);
        value += 1;
        day.summaries.push_back(
            _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(type->code(), held, KQDate::now().dateByAddingTimeInterval(-value), nullptr));
        if (day.summaries.size() == 100) break;
    }
    for (const auto& query : _XJLatestSummariesQueryTesting::runningQueries())
        _XJLatestSummariesQueryTesting::deliver(query, day.summaries, nullptr, false);
    KQRunLoop::main().runFor(5);
    return day;
}

void MergeOneUpdateBatch(benchmark::State& state) {
    auto day = makeDay();
    auto page = day.tab->currentDayViewController();
    auto query = page->currentLongRunningQuery();
    size_t next = 0;
    for (auto _ : state) {
        _XJLatestSummariesQueryTesting::deliver(query, std::vector<XJSummaryRef>{day.summaries[next++ % day.summaries.size()]}, nullptr, true);
        KQRunLoop::main().runFor(0.01);
        benchmark::DoNotOptimize(page->orderedSectionIDs().size());
    }
    state.counters["items"] = double(page->displayTypesToSummaryItems().size());
    state.counters["queries"] = double(_XJLatestSummariesQueryTesting::runningQueries().size() * 2);
}
BENCHMARK(MergeOneUpdateBatch)->Unit(benchmark::kMicrosecond);

void RebuildOnePage(benchmark::State& state) {
    auto day = makeDay();
    auto page = day.tab->currentDayViewController();
    for (auto _ : state) {
        auto items = QVTodayDayViewController::_displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(
            day.summaries, nullptr, day.profile);
        auto sections = QVTodayDayViewController::_sectionIDsToOrderedDisplayTypesDictionaryForDisplayTypesToSummaryItemsDictionaryProfile(
            items, *day.profile);
        benchmark::DoNotOptimize(sections.size());
    }
    state.counters["items"] = double(page->displayTypesToSummaryItems().size());
}
BENCHMARK(RebuildOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
