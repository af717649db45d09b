#pragma once

// What the phone calendar app's interface framework gives its settings: the
// base of an app's calendar preference object (CalendarPreferences) and the
// model a calendar page works on (CalendarModel: a store connection of its
// own and the calendars the user has selected).

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/stores/calendar/KQCalendarObjects.h"
#include "platform/stores/calendar/KQCalendarStore.h"

// Distinct calendars; membership is by object ID.
using KQCalendarSet = std::vector<std::shared_ptr<KQCalendar>>;
bool KQCalendarSetContains(const KQCalendarSet& set, const KQCalendar& calendar);
// Adds `calendar` unless the set holds it already.
void KQCalendarSetAdd(KQCalendarSet& set, const std::shared_ptr<KQCalendar>& calendar);

class CalendarPreferences : public KQObject {
    KQ_CLASS(CalendarPreferences, KQObject)

protected:
    CalendarPreferences() = default;
};

class CalendarModel : public KQObject {
    KQ_CLASS(CalendarModel, KQObject)

public:
    // With a new connection to the calendar store and nothing selected.
    static std::shared_ptr<CalendarModel> init();

    const std::shared_ptr<KQCalendarStore>& eventStore() const { return eventStore_; }
    const KQCalendarSet& selectedCalendars() const { return selectedCalendars_; }
    void setSelectedCalendars(const KQCalendarSet& calendars);

protected:
    CalendarModel() = default;

private:
    std::shared_ptr<KQCalendarStore> eventStore_;
    KQCalendarSet selectedCalendars_;
};
