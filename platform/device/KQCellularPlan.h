#pragma once

// The cellular-plan manager. Plan details are not modelled: callers only
// learn that the plan information changed (eSIM added, carrier switched),
// through KQCellularPlanInfoDidChangeNotification on the default
// notification centre.

#include <memory>

inline constexpr const char* KQCellularPlanInfoDidChangeNotification = "KQCellularPlanInfoDidChangeNotification";

class KQCellularPlanManager {
public:
    // Made once per process; obtain it off the main queue, as it may wait
    // for the telephony service.
    static std::shared_ptr<KQCellularPlanManager> sharedManager();
};
