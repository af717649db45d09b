#pragma once

// The watch's direct requests on the phone's calendar, outside the sync
// sessions: complete a reminder, answer an invitation, snooze an alarm,
// delete an event. Each arrives as one framed envelope on the mutation
// service and is applied on a calendar store connection of its own; nothing
// is ever answered (the result reaches the watch with the next delta sync).

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

class JYWLogFacility;
class JYWMessage;
class JYWMessaging;
class KQCalendarItem;
class KQCalendarReminder;
class KQCalendarStore;
class ZAVEventStore;

inline constexpr const char ZAVMutationServiceName[] = "com.orvane.private.meltra.datebookmutation";
inline constexpr const char ZAVSetReminderCompleteType[] = "setRemCom";
inline constexpr const char ZAVSetParticipantStatusType[] = "setParStt";
inline constexpr const char ZAVSetAlarmSnoozeType[] = "setAlmSno";
inline constexpr const char ZAVDeleteEventType[] = "deleEvent";
// The deletion looks this far past the requested start.
inline constexpr double ZAVDeleteEventSearchSpan = 604800;
// How long a request waits for the store's reminders.
inline constexpr double ZAVReminderFetchTimeout = 1200;

class ZAVRPCEndpoint : public KQObject {
    KQ_CLASS(ZAVRPCEndpoint, KQObject)

public:
    // Registers the four handlers and resumes delivery.
    static std::shared_ptr<ZAVRPCEndpoint> initWithStore(std::shared_ptr<ZAVEventStore> store);

    static bool _disableMutation();
    void _recvSetReminderCompletedEndpoint(const std::shared_ptr<JYWMessage>& message);
    void _recvSetParticipantStatusEndpoint(const std::shared_ptr<JYWMessage>& message);
    void _recvSetAlarmSnoozeEndpoint(const std::shared_ptr<JYWMessage>& message);
    void _recvDeleteEventEndpoint(const std::shared_ptr<JYWMessage>& message);
    static bool _calendarItemSnoozeAlarmIDWithTimeIntervalFromNow(const std::shared_ptr<KQCalendarItem>& item,
                                                                  const std::optional<std::string>& alarmIdentifier,
                                                                  double seconds);
    // The one reminder titled `title` in the reminder calendars titled
    // `calendarName`; the external identifier chooses among several.
    static std::shared_ptr<KQCalendarReminder> findReminder(const std::shared_ptr<KQCalendarStore>& store,
                                                            const std::optional<std::string>& calendarName,
                                                            const std::optional<std::string>& title,
                                                            const std::optional<std::string>& externalIdentifier);

    const std::shared_ptr<JYWMessaging>& messaging() const { return messaging_; }
    const std::shared_ptr<ZAVEventStore>& store() const { return store_; }

protected:
    ZAVRPCEndpoint() = default;

private:
    std::shared_ptr<ZAVEventStore> store_;
    std::shared_ptr<JYWMessaging> messaging_;
    std::shared_ptr<JYWLogFacility> logFacility_;
};
