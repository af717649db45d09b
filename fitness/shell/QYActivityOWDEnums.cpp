/*
 * Translates the usage metrics' enumeration values to names and back through constant tables. The
 * public functions only choose a table and, for names, a fallback value; the two look-ups do the
 * rest.
 */
#include "fitness/shell/QYActivityOWDEnums.h"

#include <utility>
#include <vector>

#include "platform/core/KQFormat.h"

namespace {

using Names = std::vector<std::pair<int32_t, const char*>>;

const Names kTabs{{0, "ActivityTab_History"}, {1, "ActivityTab_Workouts"}, {2, "ActivityTab_Achievements"}, {3, "ActivityTab_Sharing"}};
const Names kDurations{{0, "LessThan_5"}, {1, "Range_5_60"}, {2, "MoreThan_60"}};
const Names kItems{{0, "Rings"}, {1, "Workout"}, {2, "Achievement"}};
const Names kDestinations{{0, "Other"}, {1, "Email"}, {2, "Messages"}};
// Values start at 1 here, so 0 has no name. The look-ups compare the stored values, not positions
// in the table.
const Names kActions{{1, "Action_Add"}, {2, "Action_Remove"}, {3, "Action_Hide"}, {4, "Action_Unhide"}};

// Returns a text for any number: for tabs 2 gives "ActivityTab_Achievements" and 7 gives
// "(unknown: 7)".
std::string nameOf(const Names& names, int32_t value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return KQFormat("(unknown: %i)", value);
}

// Names must match exactly, including prefix and case: "Add" is not "Action_Add" and gives the
// fallback.
int32_t valueOf(const Names& names, const std::string& name, int32_t otherwise) {
    for (const auto& [v, n] : names)
        if (name == n) return v;
    return otherwise;
}

}  // namespace

std::string QYActivityOWDActivityTabAsString(int32_t value) { return nameOf(kTabs, value); }
std::string QYActivityOWDVisitDurationAsString(int32_t value) { return nameOf(kDurations, value); }
std::string QYActivityOWDShareItemAsString(int32_t value) { return nameOf(kItems, value); }
// An unknown name gives 0, the same result as "Rings", so callers cannot tell the two apart.
int32_t QYActivityOWDShareItemFromString(const std::string& name) { return valueOf(kItems, name, 0); }
std::string QYActivityOWDShareDestinationAsString(int32_t value) { return nameOf(kDestinations, value); }
int32_t QYActivityOWDShareDestinationFromString(const std::string& name) { return valueOf(kDestinations, name, 0); }
std::string QYActivityOWDFriendActionAsString(int32_t value) { return nameOf(kActions, value); }
int32_t QYActivityOWDFriendActionFromString(const std::string& name) { return valueOf(kActions, name, 1); }
