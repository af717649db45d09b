#include "health/QVTabBarController.h"

#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"
#include "platform/core/KQAssert.h"

KQArray QVTabBarController::activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start) {
    KQ_ASSERT(start < levelLocators.count());
    KQArray chain = start + 1 < levelLocators.count()
                        ? QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(levelLocators, start + 1)
                        : KQArray();
    chain.insert(KQDictionary{{QVTabBarSetTabActivityKey, levelLocators[start]}}, 0);
    chain.insert(KQDictionary(), 0);
    return chain;
}
