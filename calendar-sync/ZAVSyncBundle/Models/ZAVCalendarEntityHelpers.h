#pragma once

// Small helpers over calendar-store objects that every part of the calendar
// store code uses.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarObjects.h"

inline constexpr size_t ZAVDebugDescDateCacheCountLimit = 25;
inline constexpr const char* ZAVDebugDescDateFormat = "yyyyMMdd/HHmm";

// `"title".yyyyMMdd/HHmm`: the title (or its tag while obfuscation is on, or
// "(nil)") and the start of an event or the due date of another item in the
// system time zone ("00000000/0000" without a date). Dates are cached.
std::string dbs_debugDesc(const KQCalendarItem& item);

// "GARBAGE:" and a new random UUID: the identifier of objects that have none.
std::string dbs_garbageUUID();

// One object's `dbs_garbageUUID`, made when first asked for and the same for
// the object's life, so the watch sees one object, not a new one each time.
class ZAVPlaceholderIdentifier {
public:
    const std::string& value() const
    {
        std::call_once(made_, [this] { value_ = dbs_garbageUUID(); });
        return value_;
    }

private:
    mutable std::once_flag made_;
    mutable std::string value_;
};

// A source's, calendar's, event's or reminder's own identifier; nil otherwise.
std::optional<std::string> ZAVIdentifierForCalendarEntity(const std::shared_ptr<const KQObject>& entity);

namespace kq::detail {
// How many date texts `dbs_debugDesc` holds (for tests).
size_t debugDescCachedDateCount();
}  // namespace kq::detail
