// The awards model for the day screen's tests, made apart from the table
// code (its header brings the collection views' index path).

#include "fitness/awards/QYAchievementsDataProvider.h"

std::shared_ptr<QYAchievementsDataProvider> DayViewTestAwardsProvider(std::shared_ptr<XJHealthStore> store) {
    return QYAchievementsDataProvider::initWithHealthStore(std::move(store));
}
