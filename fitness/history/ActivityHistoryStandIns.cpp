/*
 * Builds the day pager and the one day screen it shows. The initialiser comes from a macro, which
 * makes the controller through a template helper, stores the seven shared objects in it and then
 * calls _didInit. _didInit makes the day screen from those stored objects, so the storing has to
 * come first.
 */
#include "fitness/history/ActivityHistoryStandIns.h"

#include "fitness/shell/FitnessDateCache.h"

KQ_REGISTER_CLASS(DayPagingViewController)

namespace {

// make_shared can't reach a protected constructor such as DayPagingViewController's; the local
// Made subclass has a public implicit one and may also call the set-up through this. setUp runs
// once the shared_ptr exists.
template <class T>
std::shared_ptr<T> makeController() {
    struct Made : T {
        void setUp() { this->_initWithLayoutNameBundle(std::nullopt, nullptr); }
    };
    auto controller = std::make_shared<Made>();
    controller->setUp();
    return controller;
}

}  // namespace


// The braces fill ActivityHistoryObjects by position, so their order must match its fields. The
// arguments are moved from here, so later code has to read objects_ instead.
#define KQ_HISTORY_INIT(Class)                                                                                             \
    std::shared_ptr<Class>                                                                                                 \
    Class::initWithModelDateCacheWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory( \
        std::shared_ptr<KVUIModel> model, std::shared_ptr<FitnessDateCache> dateCache,                                     \
        std::shared_ptr<QYWorkoutsListDataProvider> workoutsDataProvider,                                                  \
        std::shared_ptr<QYActivityChartDataCache> chartDataCache,                                                          \
        std::shared_ptr<QYWorkoutFormattingManager> workoutFormattingManager,                                              \
        std::shared_ptr<QYAchievementsDataProvider> achievementsDataProvider,                                              \
        std::shared_ptr<QAUIBadgeImageFactory> badgeImageFactory) {                                                        \
        auto controller = makeController<Class>();                                                                         \
        controller->objects_ = {std::move(model),          std::move(dateCache),                                           \
                                std::move(workoutsDataProvider), std::move(chartDataCache),                                \
                                std::move(workoutFormattingManager), std::move(achievementsDataProvider),                 \
                                std::move(badgeImageFactory)};                                                             \
        controller->_didInit();                                                                                            \
        return controller;                                                                                                 \
    }

KQ_HISTORY_INIT(DayPagingViewController)

void DayPagingViewController::_didInit() {
    // Without a date cache the page opens on the present moment. The pointers are copied, so pager
    // and day screen share the same services.
    displayed_ = ActivityDayViewController::
        initWithDateModelWorkoutsDataProviderChartDataCacheWorkoutFormattingManagerAchievementsDataProviderBadgeImageFactory(
            objects_.dateCache ? objects_.dateCache->currentDate() : KQDate::now(), objects_.model, objects_.workoutsDataProvider,
            objects_.chartDataCache, objects_.workoutFormattingManager, objects_.achievementsDataProvider, objects_.badgeImageFactory);
}
