#pragma once

// The app's root screen. So far only its chain builder, which the
// user-activity manager, the app delegate and the records policy call
// before the screen itself exists.

#include <cstddef>

#include "platform/core/KQValue.h"

// Its tab-switch key in a breadcrumb chain.
inline constexpr const char QVTabBarSetTabActivityKey[] = "_TabBarSetTabActivityKey";

class QVTabBarController {
public:
    // The restoration chain of the level locators from `start`: the tab bar's
    // empty change and its switch to the tab at `start`, then what the Rivora
    // Data tab builds from the next locator (whatever tab `start` names).
    // `start` must be a locator's index.
    static KQArray activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start);
};
