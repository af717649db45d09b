/*
 * Describes the share and friend-change messages to their WPCodable base and names their
 * enumeration values. Each field table ties members to field numbers, kinds and names, and gives
 * enum fields the function that turns their values into text.
 */
#include "fitness/shell/QYActivityOWDMessages.h"

#include <utility>
#include <vector>

#include "platform/core/KQFormat.h"

KQ_REGISTER_CLASS(QYActivityOWDActivityCompanionShareEvent)
KQ_REGISTER_CLASS(QYActivityOWDActivityCompanionFriendChangeEvent)

namespace {

using Names = std::vector<std::pair<int32_t, const char*>>;

const Names kItems{{0, "Rings"}, {1, "Workout"}, {2, "Achievement"}};
const Names kDestinations{{0, "Other"}, {1, "Email"}, {2, "Messages"}};
// Unlike the share tables, this one starts at 1, which is why its name look-up falls back to 1 and
// not 0.
const Names kActions{{1, "Action_Add"}, {2, "Action_Remove"}, {3, "Action_Hide"}, {4, "Action_Unhide"}};

// Takes a plain integer, so a value without an enumerator still gets a text, such as "(unknown:
// 9)".
std::string nameOf(const Names& names, int32_t value) {
    for (const auto& [v, name] : names)
        if (v == value) return name;
    return KQFormat("(unknown: %i)", value);
}

// The comparison is by content, since one side is a std::string; case and prefix count.
int32_t valueOf(const Names& names, const std::string& name, int32_t otherwise) {
    for (const auto& [v, n] : names)
        if (name == n) return v;
    return otherwise;
}

}  // namespace

std::string QYActivityOWDShareItemAsString(int32_t value) { return nameOf(kItems, value); }
int32_t QYActivityOWDShareItemFromString(const std::string& name) { return valueOf(kItems, name, 0); }
std::string QYActivityOWDShareDestinationAsString(int32_t value) { return nameOf(kDestinations, value); }
int32_t QYActivityOWDShareDestinationFromString(const std::string& name) { return valueOf(kDestinations, name, 0); }
std::string QYActivityOWDFriendActionAsString(int32_t value) { return nameOf(kActions, value); }
int32_t QYActivityOWDFriendActionFromString(const std::string& name) { return valueOf(kActions, name, 1); }

// The base class reaches the fields of a concrete message through this override, so a new member
// takes part only once it has an entry here.
const WPFieldTable& QYActivityOWDActivityCompanionShareEvent::fieldTable() const {
    using R = QYActivityOWDActivityCompanionShareEvent;
    // Built on the first call and shared by all instances, which works because it holds member
    // pointers and no values. The numbers identify the fields in encoded data: changing or reusing
    // one would make existing data read wrongly.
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
    // Same scheme as the share event. The day count is a signed Int64, while the timestamp is
    // unsigned; each kind has to fit the type of its member.
    static const WPFieldTable table{
        wpField<WPFieldKind::UInt64, &R::timestamp_>(1, "timestamp"),
        wpField<WPFieldKind::Enum, &R::action_>(2, "action", WPFieldNoFlags, &QYActivityOWDFriendActionAsString),
        wpField<WPFieldKind::Int64, &R::daysSinceFriendAdded_>(3, "daysSinceFriendAdded"),
    };
    return table;
}
