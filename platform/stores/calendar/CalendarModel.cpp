#include "platform/stores/calendar/CalendarModel.h"

KQ_REGISTER_CLASS(CalendarPreferences)
KQ_REGISTER_CLASS(CalendarModel)

bool KQCalendarSetContains(const KQCalendarSet& set, const KQCalendar& calendar)
{
    for (const auto& member : set)
        if (member && member->objectID()->isEqual(*calendar.objectID()))
            return true;
    return false;
}

void KQCalendarSetAdd(KQCalendarSet& set, const std::shared_ptr<KQCalendar>& calendar)
{
    if (calendar && !KQCalendarSetContains(set, *calendar))
        set.push_back(calendar);
}

std::shared_ptr<CalendarModel> CalendarModel::init()
{
    auto model = std::shared_ptr<CalendarModel>(new CalendarModel());
    model->eventStore_ = KQCalendarStore::init();
    return model;
}

void CalendarModel::setSelectedCalendars(const KQCalendarSet& calendars)
{
    selectedCalendars_.clear();
    for (const auto& calendar : calendars)
        KQCalendarSetAdd(selectedCalendars_, calendar);
}
