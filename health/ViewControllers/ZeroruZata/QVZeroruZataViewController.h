#pragma once

// The Rivora Data tab root and its category page. So far only their chain
// builders, which the tab bar's chain builder continues with.

#include <cstddef>

#include "platform/core/KQValue.h"

// The keys of their steps in a breadcrumb chain: open a display category,
// then open a display type's page from the category page.
inline constexpr const char QVHealthPushCategoryActivityKey[] = "_HealthPushCategoryActivityKey";
inline constexpr const char QVDisplayCategoryPushDataActivityKey[] = "_DisplayCategoryPushDataActivityKey";

class QVZeroruZataViewController {
public:
    // This tab's empty change and { category key: locator at `start` }, then
    // the category page's two entries from the next locator when there is one.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
};

class QVZeroruZataCategoryViewController {
public:
    // Exactly two entries: the page's empty change and { display type key: locator at `start` }.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
};
