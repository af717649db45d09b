/*
 * Makes, prints and parses the ids of calendar rows. An id is a type code, a number and a
 * temporary flag; the three take part in equality, hash and text, so a temporary id does not equal
 * a permanent one with the same number. objectIDWithString undoes stringRepresentation.
 */
#include "platform/stores/calendar/KQCalendarObjectID.h"

#include <atomic>
#include <charconv>
#include <functional>


namespace {
constexpr const char* kPermanentScheme = "x-kqcal://";
constexpr const char* kTemporaryScheme = "x-kqcal-temp://";
// Shared by the entity types and atomic, so two threads making ids at once get different numbers.
std::atomic<int64_t> gNextTemporary{1};

// Succeeds only if the whole text is a number that fits: "12" passes, while "12x", "+12" and an
// empty text fail.
bool readNumber(std::string_view text, int64_t& out)
{
    if (text.empty())
        return false;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
    return ec == std::errc() && end == text.data() + text.size();
}
}  // namespace

std::shared_ptr<KQCalendarObjectID> KQCalendarObjectID::objectIDWithEntityTypeRowID(int32_t entityType, int64_t rowID)
{
    return std::shared_ptr<KQCalendarObjectID>(new KQCalendarObjectID(entityType, rowID, false));
}

std::shared_ptr<KQCalendarObjectID> KQCalendarObjectID::temporaryObjectIDWithEntityType(int32_t entityType)
{
    return std::shared_ptr<KQCalendarObjectID>(new KQCalendarObjectID(entityType, gNextTemporary++, true));
}

std::shared_ptr<KQCalendarObjectID> KQCalendarObjectID::objectIDWithString(const std::string& text)
{
    std::string_view rest = text;
    bool temporary = false;
    if (rest.starts_with(kTemporaryScheme)) {
        temporary = true;
        rest.remove_prefix(std::string_view(kTemporaryScheme).size());
    } else if (rest.starts_with(kPermanentScheme)) {
        rest.remove_prefix(std::string_view(kPermanentScheme).size());
    } else {
        return nullptr;
    }
    // The type is read as 64 bits and range-checked before the cast, which would otherwise turn
    // 4294967298 into 2, an event. A second slash ends up in the row text and fails there.
    auto slash = rest.find('/');
    int64_t type = 0, row = 0;
    if (slash == std::string_view::npos || !readNumber(rest.substr(0, slash), type)
        || !readNumber(rest.substr(slash + 1), row) || type < INT32_MIN || type > INT32_MAX)
        return nullptr;
    return std::shared_ptr<KQCalendarObjectID>(new KQCalendarObjectID(static_cast<int32_t>(type), row, temporary));
}

std::string KQCalendarObjectID::stringRepresentation() const
{
    return std::string(temporary_ ? kTemporaryScheme : kPermanentScheme) + std::to_string(entityType_) + "/"
        + std::to_string(rowID_);
}

bool KQCalendarObjectID::isEqual(const KQObject& other) const
{
    auto id = kq::as<const KQCalendarObjectID>(&other);
    return id && id->entityType_ == entityType_ && id->rowID_ == rowID_ && id->temporary_ == temporary_;
}

uint64_t KQCalendarObjectID::hash() const
{
    return std::hash<int64_t>()(rowID_) * 31 + static_cast<uint64_t>(entityType_) * 2 + (temporary_ ? 1 : 0);
}

std::shared_ptr<KQObject> KQCalendarObjectID::copy() const
{
    return std::shared_ptr<KQCalendarObjectID>(new KQCalendarObjectID(*this));
}
