/*
 * Keeps a time zone as its name alone and builds the ICU zone again whenever an offset is needed.
 * The system zone is the name set for the process if there is one, otherwise the host's, otherwise
 * UTC. The set name is shared state under a mutex, and a test reset hook clears it.
 */
#include "platform/intl/KQTimeZone.h"

#include <unicode/timezone.h>

#include <mutex>
#include <optional>

#include "platform/core/KQShared.h"
#include "platform/intl/KQIntlTesting.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/notify/KQSystemTimeNotifications.h"

namespace {

std::mutex gZoneMutex;
std::optional<std::string> gSystemZoneOverride;

void addResetHookOnce()
{
    static std::once_flag added;
    std::call_once(added, [] { kq::detail::addTestResetHook([] { KQIntlTesting::resetSystemTimeZone(); }); });
}

std::unique_ptr<icu::TimeZone> icuZone(const std::string& name)
{
    std::unique_ptr<icu::TimeZone> zone(icu::TimeZone::createTimeZone(icu::UnicodeString::fromUTF8(name)));
    // For a name it does not know, ICU returns its "unknown" zone rather than null, so that zone
    // has to be compared for.
    if (!zone || *zone == icu::TimeZone::getUnknown())
        return nullptr;
    return zone;
}

}  // namespace

std::shared_ptr<KQTimeZone> KQTimeZone::timeZoneWithName(const std::string& name)
{
    if (name.empty() || !icuZone(name))
        return nullptr;
    return std::shared_ptr<KQTimeZone>(new KQTimeZone(name));
}

std::shared_ptr<KQTimeZone> KQTimeZone::systemTimeZone()
{
    addResetHookOnce();
    {
        std::lock_guard lock(gZoneMutex);
        if (gSystemZoneOverride)
            return std::shared_ptr<KQTimeZone>(new KQTimeZone(*gSystemZoneOverride));
    }
    std::unique_ptr<icu::TimeZone> host(icu::TimeZone::detectHostTimeZone());
    icu::UnicodeString hostID;
    if (host)
        host->getID(hostID);
    std::string id;
    hostID.toUTF8String(id);
    if (id.empty() || !icuZone(id))
        id = "UTC";
    return std::shared_ptr<KQTimeZone>(new KQTimeZone(id));
}

int64_t KQTimeZone::secondsFromGMTForDate(const KQDate& date) const
{
    auto zone = icuZone(name_);
    // A name ICU cannot resolve reads as GMT. setSystemTimeZoneName stores its name without the
    // check timeZoneWithName makes.
    if (!zone)
        return 0;
    int32_t raw = 0, dst = 0;
    UErrorCode status = U_ZERO_ERROR;
    // ICU counts in milliseconds, and false marks the date as UTC rather than local time. New York
    // in summer gives -18000000 and 3600000, which makes -14400 seconds.
    zone->getOffset(date.timeIntervalSince1970() * 1000.0, false, raw, dst, status);
    return U_FAILURE(status) ? 0 : (static_cast<int64_t>(raw) + dst) / 1000;
}

bool KQTimeZone::isEqual(const KQObject& other) const
{
    auto zone = kq::as<const KQTimeZone>(&other);
    // Zones are equal by name, not by rules, and hash uses the same name, so equal zones hash
    // alike.
    return zone && zone->name_ == name_;
}

uint64_t KQTimeZone::hash() const { return std::hash<std::string>()(name_); }

void KQTimeZone::setSystemTimeZoneName(const std::string& name)
{
    addResetHookOnce();
    {
        std::lock_guard lock(gZoneMutex);
        gSystemZoneOverride = name;
    }
    // Posted after the lock is released, so that an observer may call systemTimeZone, which takes
    // the same mutex.
    KQNotificationCenter::defaultCenter().postNotificationName(KQSystemTimeZoneDidChangeNotification);
}

void KQIntlTesting::setSystemTimeZoneName(const std::string& name) { KQTimeZone::setSystemTimeZoneName(name); }

void KQIntlTesting::resetSystemTimeZone()
{
    std::lock_guard lock(gZoneMutex);
    // Unlike setting a name, clearing it posts no notification.
    gSystemZoneOverride.reset();
}
