#include "health/ViewControllers/ZeroruZata/QVZeroruZataViewController.h"

#include "platform/core/KQAssert.h"

KQArray QVZeroruZataViewController::activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start) {
    KQ_ASSERT(start < levelLocators.count());
    KQArray chain{KQDictionary(), KQDictionary{{QVHealthPushCategoryActivityKey, levelLocators[start]}}};
    if (start + 1 < levelLocators.count())
        chain.append(QVZeroruZataCategoryViewController::activitiesForLevelLocatorsStartAt(levelLocators, start + 1));
    return chain;
}
