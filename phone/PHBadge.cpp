/*
 * Combines badges, turns a count into the text for a tab, and posts badge changes. The exact flag
 * travels with the count from the sum to the text, where it decides the "+".
 */
#include "phone/PHBadge.h"

#include "phone/PhoneApplication.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQDecimalNumber.h"
#include "platform/notify/KQNotificationCenter.h"

// For example, an exact 3 and an inexact 2 give an inexact 5, shown as "5+".
PHBadge PHBadgeAdd(PHBadge a, PHBadge b) { return {a.exact && b.exact, a.count + b.count}; }

std::optional<std::string> PHBadgeString(bool exact, uint64_t count) {
    if (count > PHBadgeLargestShownCount) {
        KQLogDefault(PHDefaultLog(), "[WARN] Found unexpected badge count (%llu). Defaulting to zero.",
                     static_cast<unsigned long long>(count));
        // Falls through to the zero case, so an exact 2147483647 shows no badge and an inexact one
        // shows the blank.
        count = 0;
    }
    if (count == 0) return exact ? std::nullopt : std::optional<std::string>(" ");
    // Counts that far fit a signed integer.
    std::string digits = PhoneApplication::sharedNumberFormatter()
                             ->stringFromNumber(KQDecimalNumber::fromInteger(static_cast<int64_t>(count)))
                             .value_or(std::to_string(count));
    return exact ? digits : KQFormat("%@+", digits);
}

void PhoneBadgeChanged(const KQObject* object) {
    KQLogDefault(PHDefaultLog(), "Received badge changed notification: %@",
                 object ? object->description() : std::string("(null)"));
    // The cast yields null for a null object too, so that raises just like an object without a
    // badge.
    if (!dynamic_cast<const PhoneBadgeable*>(object))
        KQ_RAISE(PHBadgeChangedInvalidObjectException, "PhoneBadgeChanged called with invalid object: %@",
                 object ? object->description() : std::string("(null)"));
    KQNotificationCenter::defaultCenter().postNotificationName(PHBadgeChangedNotification, object);
}
