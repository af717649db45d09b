/*
 * Reads and writes three calendar settings in one preference domain through the shared
 * KQPreferences, keeping no copy here, so each getter asks the preferences again. The two boolean
 * setters share a helper that stores the value and then posts a notification. The hash list is
 * checked on reading, since the stored value may have another type.
 */
#include "platform/stores/calendar/KQCalendarPreferences.h"

#include "platform/core/KQShared.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(KQCalendarPreferences)

namespace {
constexpr const char* kShowDeclinedEvents = "showDeclinedEvents";
constexpr const char* kAlertInviteeDeclines = "alertInviteeDeclines";
constexpr const char* kDeselectedCalendarSyncHashes = "deselectedCalendarSyncHashes";

// Stores before posting, so a listener that rereads on the notification looks after the write. It
// posts even when the value is unchanged.
void write(const char* key, bool value, const char* notification)
{
    KQPreferences::sharedInstance()->setValueForKey(KQCalendarPreferencesDomain, key, value);
    KQKelpra::post(notification);
}
}  // namespace

std::shared_ptr<KQCalendarPreferences> KQCalendarPreferences::sharedPreferences()
{
    // Uses new inside a member's lambda because the constructor is protected and std::make_shared
    // could not reach it.
    return KQShared<KQCalendarPreferences>::get(
        [] { return std::shared_ptr<KQCalendarPreferences>(new KQCalendarPreferences()); });
}

bool KQCalendarPreferences::showDeclinedEvents() const
{
    return KQPreferences::sharedInstance()->boolForKey(KQCalendarPreferencesDomain, kShowDeclinedEvents);
}

void KQCalendarPreferences::setShowDeclinedEvents(bool show)
{
    write(kShowDeclinedEvents, show, KQCalendarShowDeclinedEventsChangedNotification);
}

bool KQCalendarPreferences::alertInviteeDeclines() const
{
    return KQPreferences::sharedInstance()->boolForKey(KQCalendarPreferencesDomain, kAlertInviteeDeclines);
}

void KQCalendarPreferences::setAlertInviteeDeclines(bool alert)
{
    write(kAlertInviteeDeclines, alert, KQCalendarAlertInviteeDeclinesChangedNotification);
}

std::optional<KQArray> KQCalendarPreferences::deselectedCalendarSyncHashes() const
{
    KQValue value = KQPreferences::sharedInstance()->valueForKey(KQCalendarPreferencesDomain, kDeselectedCalendarSyncHashes);
    if (!value.isArray())
        return std::nullopt;
    KQArray hashes;
    // Drops non-strings and keeps the order: ["a", 7, "b"] gives ["a", "b"], while [7] gives an
    // empty array, not nullopt.
    for (const auto& hash : value.arrayValue())
        if (hash.isString())
            hashes.add(hash);
    return hashes;
}

void KQCalendarPreferences::setDeselectedCalendarSyncHashes(const std::optional<KQArray>& hashes)
{
    KQPreferences::sharedInstance()->setValueForKey(KQCalendarPreferencesDomain, kDeselectedCalendarSyncHashes,
                                                    hashes ? KQValue(*hashes) : KQValue());
}
