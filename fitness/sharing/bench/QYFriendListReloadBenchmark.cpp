// Reloading the friend list of 200 friends over seven days, sorted by name
// and by move: each iteration is one reload of the table and the cells of
// the rows on screen.
// Friend rows are measured once per sort mode and the height kept; the
// estimates never measure, so a reload after the first costs no measuring.
// The counter reports how many modes were measured by the end.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>

#include "fitness/sharing/QYFriendListViewController.h"
#include "platform/fs/KQRoot.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/fitnessinterface/KVUIFitnessServices.h"
#include "platform/kits/sharing/KSTesting.h"
#include "platform/stores/health/XJQuantity.h"
#include "platform/ui/UXTabBarController.h"

namespace {

constexpr int kFriends = 200;
constexpr int kDays = 7;
constexpr double kDay = 86400;

// A throwaway state root, so the defaults and the fixture lookup touch nothing real.
void useScratchRoot() {
    static const bool done = [] {
        std::string pattern = (std::filesystem::temp_directory_path() / "friend-list-bench-XXXXXX").string();
        if (char* made = mkdtemp(pattern.data())) KQRoot::setPathForTesting(made);
        return true;
    }();
    (void)done;
}

XJQuantityRef quantity(const char* unit, double value) { return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value); }

std::shared_ptr<KSFriendListSectionManager> twoHundredFriendsOverAWeek() {
    auto manager = KSFriendListSectionManager::initWithModelAndWorkoutDataProvider(nullptr, nullptr);
    auto me = KSFriend::friendWithValues({.isMe = true, .displayName = "Me"});
    std::vector<KSFriendRef> friends;
    for (int i = 0; i < kFriends; ++i) friends.push_back(KSFriend::friendWithValues({.displayName = "Friend " + std::to_string((i * 37) % kFriends)}));
    const KQDate today = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    std::vector<std::shared_ptr<KSFriendListSection>> days;
    for (int d = 0; d < kDays; ++d) {
        const KQDate start(today.timeIntervalSinceReferenceDate() - d * kDay);
        KSTesting::SectionFixture section{.startDate = start, .endDate = KQDate(start.timeIntervalSinceReferenceDate() + kDay)};
        auto snapshotFor = [&](int i) {
            XJActivitySummary::Values summary;
            summary.activeEnergyBurned = quantity("kcal", (i * 53 + d * 11) % 700);
            summary.activeEnergyBurnedGoal = quantity("kcal", 500);
            summary.orvaneExerciseTime = quantity("min", (i * 7 + d) % 60);
            summary.orvaneExerciseTimeGoal = quantity("min", 30);
            summary.orvaneStandHours = quantity("count", i % 13);
            summary.orvaneStandHoursGoal = quantity("count", 12);
            summary.stepCount = quantity("count", (i * 911) % 20000);
            return _XJFitnessFriendActivitySnapshot::snapshotWithValues(
                {.startDate = start, .endDate = section.endDate, .activitySummary = XJActivitySummary::activitySummaryWithValues(summary)});
        };
        section.rows.emplace_back(me, snapshotFor(kFriends));
        for (int i = 0; i < kFriends; ++i) section.rows.emplace_back(friends[i], snapshotFor(i));
        days.push_back(KSTesting::makeSection(section));
    }
    KSTesting::setMe(*manager, me);
    KSTesting::setFriends(*manager, friends);
    KSTesting::setDaySections(*manager, std::move(days));
    KSTesting::setFlags(*manager, {.hasAnyFriendsSetup = true, .hasInitializedFriendData = true});
    return manager;
}

void BM_ReloadTwoHundredFriendsOverSevenDays(benchmark::State& state) {
    useScratchRoot();
    QYSharingServices services;
    services.friendListManager = twoHundredFriendsOverAWeek();
    services.friendManager = QYFriendManager::initWithClient(KSClient::initWithHealthStore(nullptr));
    services.formattingManager = KVUIFormattingManager::initWithUnitManager(nullptr);
    auto screen = QYFriendListViewController::
        initWithFriendListManagerAndWithFriendManagerAchievementsDataProviderWorkoutsDataProviderWorkoutFormattingManagerFormattingManagerBadgeImageFactory(
            services);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    auto tabs = UXTabBarController::init();
    tabs->setViewControllers({navigation});
    auto window = UXWindow::init();
    window->setRootViewController(tabs);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();

    screen->displayContext()->setDisplayMode(state.range(0));
    screen->_updateSectionsForCurrentDisplayContext();
    auto& table = *screen->tableView();
    // As on a device: cells for the rows on screen only, every row's height asked.
    table.setLaysOutVisibleRowsOnly(true);
    for (auto _ : state) {
        table.reloadData();
        table._layoutVisibleRows();
        benchmark::DoNotOptimize(table.indexPathsForVisibleRows().size());
    }
    state.counters["rows"] = double(kDays * (kFriends + 1));
    state.counters["measured_modes"] = double(screen->cellHeightCache().size());
    state.SetLabel(state.range(0) == 0 ? "by name" : "by move");
}
// A hundred reloads in each of the two sort modes.
BENCHMARK(BM_ReloadTwoHundredFriendsOverSevenDays)->Arg(0)->Arg(1)->Iterations(100)->Unit(benchmark::kMillisecond);

}  // namespace
