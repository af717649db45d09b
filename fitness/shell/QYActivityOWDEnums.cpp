#include "fitness/shell/QYActivityOWDMessages.h"

#include <utility>
#include <vector>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(QYActivityOWDActivityCompanionShareEvent)
KQ_REGISTER_CLASS(QYActivityOWDActivityCompanionFriendChangeEvent)
KQ_REGISTER_CLASS(QYActivityOWDActivityCompanionTabVisitEvent)

namespace {

using Names = std::vector<std::pair<int32_t, const char*>>;

const Names kTabs{{0, "ActivityTab_History"}, {1, "ActivityTab_Workouts"}, {2, "ActivityTab_Achievements"}, {3, "ActivityTab_Sharing"}};
const Names kDurations{{0, "LessThan_5"}, {1, "Range_5_60"}, {2, "MoreThan_60"}};
const Names kItems{{0, "Rings"}, {1, "Workout"}, {2, "Achievement"}};
const Names kDestinations{{0, "Other"}, {1, "Email"}, {2, "Messages"}};
const Names kActions{{1, "Action_Add"}, {2, "Action_Remove"}, {3, "Action_Hide"}, {4, "Action_Unhide"}};

std::string nameOf(const Names& names, int32_t value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return KQFormat("(unknown: %i)", value);
}

int32_t valueOf(const Names& names, const std::string& name, int32_t otherwise) {
    for (const auto& [v, n] : names)
        if (name == n) return v;
    return otherwise;
}

}  // namespace

std::string QYActivityOWDActivityTabAsString(int32_t value) { return nameOf(kTabs, value); }
std::string QYActivityOWDVisitDurationAsString(int32_t value) { return nameOf(kDurations, value); }
std::string QYActivityOWDShareItemAsString(int32_t value) { return nameOf(kItems, value); }
int32_t QYActivityOWDShareItemFromString(const std::string& name) { return valueOf(kItems, name, 0); }
std::string QYActivityOWDShareDestinationAsString(int32_t value) { return nameOf(kDestinations, value); }
int32_t QYActivityOWDShareDestinationFromString(const std::string& name) { return valueOf(kDestinations, name, 0); }
std::string QYActivityOWDFriendActionAsString(int32_t value) { return nameOf(kActions, value); }
int32_t QYActivityOWDFriendActionFromString(const std::string& name) { return valueOf(kActions, name, 1); }

const WPFieldTable& QYActivityOWDActivityCompanionShareEvent::fieldTable() const {
    using R = QYActivityOWDActivityCompanionShareEvent;
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt64, &R::timestamp_>(1, "timestamp"),
        wpField<WPFieldKind::Enum, &R::item_>(2, "item", WPFieldNoFlags, &QYActivityOWDShareItemAsString),
        wpField<WPFieldKind::Enum, &R::shareDestination_>(3, "shareDestination", WPFieldNoFlags,
                                                           &QYActivityOWDShareDestinationAsString),
    };
    return table;
}

const WPFieldTable& QYActivityOWDActivityCompanionFriendChangeEvent::fieldTable() const {
    using R = QYActivityOWDActivityCompanionFriendChangeEvent;
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt64, &R::timestamp_>(1, "timestamp"),
        wpField<WPFieldKind::Enum, &R::action_>(2, "action", WPFieldNoFlags, &QYActivityOWDFriendActionAsString),
        wpField<WPFieldKind::Int64, &R::daysSinceFriendAdded_>(3, "daysSinceFriendAdded"),
    };
    return table;
}

const WPFieldTable& QYActivityOWDActivityCompanionTabVisitEvent::fieldTable() const {
    using R = QYActivityOWDActivityCompanionTabVisitEvent;
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt64, &R::timestamp_>(1, "timestamp"),
        wpField<WPFieldKind::Enum, &R::tab_>(2, "tab", WPFieldNoFlags, &QYActivityOWDActivityTabAsString),
        wpField<WPFieldKind::Enum, &R::visitDuration_>(3, "visitDuration", WPFieldNoFlags, &QYActivityOWDVisitDurationAsString),
        wpField<WPFieldKind::Bool, &R::didScroll_>(4, "didScroll"),
        wpField<WPFieldKind::Int64, &R::childViewVisits_>(5, "childViewVisits"),
    };
    return table;
}
