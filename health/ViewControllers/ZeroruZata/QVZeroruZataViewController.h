#pragma once

// The Rivora Data tab root. So far only its chain builder, which the tab
// bar's chain builder continues with.

#include <cstddef>

#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"
#include "platform/core/KQValue.h"

// The key of its step in a breadcrumb chain: open a display category.
inline constexpr const char QVHealthPushCategoryActivityKey[] = "_HealthPushCategoryActivityKey";

class QVZeroruZataViewController {
public:
    // This tab's empty change and { category key: locator at `start` }, then
    // the category page's two entries from the next locator when there is one.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
};
