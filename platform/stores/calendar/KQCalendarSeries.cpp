// Recurring series on a connection: occurrences, saving and removing with a
// span, event and reminder predicates.

#include <algorithm>
#include <cmath>

#include "platform/core/KQString.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/calendar/KQCalendarRecurrence.h"
#include "platform/stores/calendar/KQCalendarStore.h"
#include "platform/stores/calendar/KQCalendarStoreAccess.h"

using namespace kq::detail;

namespace {

double seconds(const KQDate& date) { return date.timeIntervalSinceReferenceDate(); }

// The series as expansion sees it; `withDetached` also leaves out the
// originals of its detached occurrences.
SeriesShape shapeOf(const KQCalendarEvent& event, const std::vector<std::shared_ptr<KQCalendarEvent>>& detached)
{
    SeriesShape shape;
    shape.start = seconds(*event.startDate());
    // A missing end, or one before the start, gives a duration of 0, so expansion never sees a
    // negative length.
    shape.duration = std::max(0.0, seconds(event.endDate().value_or(*event.startDate())) - shape.start);
    // Expansion follows the first rule; further rules on the event add no occurrences here.
    if (auto rules = event.recurrenceRules(); !rules.empty())
        shape.rule = rules.front().stringValue();
    for (auto& date : event.exceptionDates())
        shape.excluded.insert(seconds(date));
    // A detached occurrence stands in for the slot at its original start, so that slot must not be
    // expanded as well. With an empty list those slots stay in the series.
    for (auto& occurrence : detached)
        if (auto original = occurrence->originalStartDate())
            shape.excluded.insert(seconds(*original));
    return shape;
}

// A detached event whose master cannot be reached is not an occurrence here, so the span functions
// below treat it like a plain event.
bool isOccurrence(const KQCalendarEvent& event) { return event.isDetached() && event.masterEvent() != nullptr; }

KQErrorRef invalid(const char* text)
{
    return KQError::make(KQCalendarStoreErrorDomain, static_cast<int64_t>(KQCalendarStoreError::InvalidObject),
                         KQDictionary{{KQLocalizedDescriptionKey, text}});
}

// Answers false so that a caller can set the error and return in one statement; a null `error`
// simply drops it.
bool fail(KQErrorRef* error, KQErrorRef made)
{
    if (error)
        *error = std::move(made);
    return false;
}

// Changes the master in memory and leaves saving to the caller. A date already in the list is not
// added twice, and the list is kept sorted.
void addException(KQCalendarEvent& master, const KQDate& date)
{
    auto dates = master.exceptionDates();
    if (std::find(dates.begin(), dates.end(), date) == dates.end())
        dates.push_back(date);
    std::sort(dates.begin(), dates.end());
    master.setExceptionDates(dates);
}

// Ends every rule of `master` before `date` and keeps the exceptions before it.
void endSeriesBefore(KQCalendarEvent& master, const KQDate& date)
{
    std::vector<KQCalendarRecurrenceRule> rules;
    // The rules end one second before the cut: for a date at 1000 they are given 999, so the
    // occurrence that starts at 1000 no longer belongs to the series.
    for (auto& rule : master.recurrenceRules())
        rules.push_back(rule.ruleEndingAt(KQDate(seconds(date) - 1)));
    master.setRecurrenceRules(rules);
    auto dates = master.exceptionDates();
    // Exceptions from the cut on have nothing left to exclude. A caller that needs them for a
    // following series must copy them before calling this.
    std::erase_if(dates, [&](const KQDate& d) { return d >= date; });
    master.setExceptionDates(dates);
}

}  // namespace

bool KQCalendarStore::occurrencesExistInRangeForEventStartDateEndDateMustStartInIntervalTimezone(
    const std::shared_ptr<KQCalendarEvent>& event, const KQDate& start, const KQDate& end, bool mustStartInInterval,
    const std::string&)
{
    if (!event)
        return false;
    const double from = seconds(start), to = seconds(end);
    // Tests an event by its own stored times without any expansion, which is what a detached event
    // needs, as it has exactly one place in time.
    auto ownTimes = [&](const KQCalendarEvent& e) {
        auto s = e.startDate();
        return s && occurrenceInRange(seconds(*s), std::max(0.0, seconds(e.endDate().value_or(*s)) - seconds(*s)), from, to,
                                      mustStartInInterval);
    };
    if (event->isDetached())
        return ownTimes(*event);
    // Detached occurrences are tested at the times they were moved to. Their original slots are
    // left out of the expansion below, so a moved occurrence does not match where it used to be.
    auto detached = detachedOccurrencesOfEvent(event);
    for (auto& occurrence : detached)
        if (ownTimes(*occurrence))
            return true;
    // A phantom master contributes no expanded occurrences, so the detached ones checked above
    // were its last chance to match.
    if (event->isPhantom() || !event->startDate())
        return false;
    bool found = false;
    forEachOccurrence(shapeOf(*event, detached), from, to, mustStartInInterval, [&](double) {
        // One hit settles the question, so the callback ends the walk.
        found = true;
        return false;
    });
    return found;
}

std::shared_ptr<KQCalendarEvent> KQCalendarStore::occurrenceOfEventAtDate(const std::shared_ptr<KQCalendarEvent>& master,
                                                                          const KQDate& date)
{
    // The master has to belong to this very connection, because the occurrence made below is bound
    // to this store and linked to that master.
    if (!master || master->isDetached() || master->store().get() != this)
        return nullptr;
    // An existing detached occurrence wins over a freshly made one, so an earlier edit of that
    // date is returned instead of a new copy of the master.
    auto detached = detachedOccurrencesOfEvent(master);
    for (auto& occurrence : detached)
        if (occurrence->originalStartDate() == date)
            return occurrence;
    if (master->isPhantom() || !master->startDate())
        return nullptr;
    // Detached originals can be left out of the shape, because the loop above has already returned
    // for a match.
    SeriesShape shape = shapeOf(*master, {});
    // seriesHasOccurrenceAt counts excluded dates as occurrences too, so the exclusions need their
    // own check.
    if (shape.excluded.count(seconds(date)) || !seriesHasOccurrenceAt(shape, seconds(date)))
        return nullptr;
    auto self = std::static_pointer_cast<KQCalendarStore>(shared_from_this());
    auto occurrence = KQCalendarStoreAccess::make<KQCalendarEvent>(self, KQCalendarEntityType::Event);
    // The copy brings over every property of the master, so it has to come before the setters
    // below; run after them, it would put back the master's rules, identifier and dates.
    for (const auto& [key, value] : master->properties())
        occurrence->setValueForProperty(key.stringValue(), value);
    occurrence->setRecurrenceRules({});
    occurrence->setExceptionDates({});
    occurrence->setUniqueIdentifier(KQCalendarOccurrenceIdentifier(master->uniqueIdentifier().value_or(""), date));
    occurrence->setDetached(true);
    occurrence->setMasterEvent(master);
    occurrence->setCalendar(master->calendar());
    occurrence->setOriginalStartDate(date);
    occurrence->setStartDate(date);
    // The occurrence keeps the master's length: a master from 1000 to 4600 has a duration of 3600,
    // so an occurrence at 87400 ends at 91000.
    occurrence->setEndDate(KQDate(seconds(date) + shape.duration));
    return occurrence;
}

std::shared_ptr<KQCalendarEvent> KQCalendarStore::eventOccurrenceForRowIDDate(int64_t masterRowID, const KQDate& date)
{
    auto master = objectWithObjectIDAs<KQCalendarEvent>(
        KQCalendarObjectID::objectIDWithEntityTypeRowID(KQCalendarEntityType::Event, masterRowID));
    return occurrenceOfEventAtDate(master, date);
}

std::shared_ptr<KQCalendarEvent> KQCalendarStore::eventWithIdentifier(const std::string& identifier)
{
    // An exact match comes first and finds saved detached occurrences under their own identifier.
    // Failing that, the text is read as a master's identifier, the separator and the occurrence
    // date in whole seconds.
    if (auto event = kq::as<KQCalendarEvent>(calendarItemWithIdentifier(identifier)))
        return event;
    // Splitting at the last separator keeps a master identifier whole even if it contains the
    // separator itself.
    const size_t split = identifier.rfind(KQCalendarOccurrenceIdentifierSeparator);
    if (split == std::string::npos)
        return nullptr;
    auto when = KQString::parseInteger(identifier.substr(split + std::char_traits<char>::length(KQCalendarOccurrenceIdentifierSeparator)));
    if (!when)
        return nullptr;
    // The first event found that is not detached decides the answer, even when it has no
    // occurrence at that date.
    for (auto& item : calendarItemsWithUniqueIdentifierInCalendars(identifier.substr(0, split), {}))
        if (auto master = kq::as<KQCalendarEvent>(item); master && !master->isDetached())
            return occurrenceOfEventAtDate(master, KQDate(static_cast<double>(*when)));
    return nullptr;
}

bool KQCalendarStore::saveEventSpanCommitError(const std::shared_ptr<KQCalendarEvent>& event, KQCalendarSpan span,
                                               bool commit, KQErrorRef* error)
{
    if (!event || span != KQCalendarSpan::FutureEvents || !isOccurrence(*event))
        return saveCalendarItemCommitError(event, commit, error);
    auto master = event->masterEvent();
    const auto original = event->originalStartDate();
    // Nothing of the series lies before an occurrence at or ahead of the master's start, so there
    // is no earlier part to keep and the occurrence is saved by itself.
    if (!original || !master->startDate() || *original <= *master->startDate() || !master->hasRecurrenceRules())
        return saveCalendarItemCommitError(event, commit, error);

    // Split: the occurrence masters the rest of the series under a new identifier.
    auto self = std::static_pointer_cast<KQCalendarStore>(shared_from_this());
    auto successor = KQCalendarEvent::eventWithEventStore(self);
    // The successor starts from the occurrence's properties, not the master's, so edits made to
    // this occurrence carry on through the rest of the series.
    for (const auto& [key, value] : event->properties())
        successor->setValueForProperty(key.stringValue(), value);
    // With an identifier of its own, the new series cannot be confused with the old one when
    // events are looked up by identifier.
    const std::string newIdentifier = KQUUID::random().UUIDString();
    successor->setUniqueIdentifier(newIdentifier);
    successor->setDetached(false);
    successor->setMasterEvent(nullptr);
    successor->setOriginalStartDate(std::nullopt);
    successor->setCalendar(event->calendar());
    std::vector<KQCalendarRecurrenceRule> rules;
    for (auto& rule : master->recurrenceRules()) {
        int32_t count = rule.occurrenceCount();
        if (count > 0) {
            // A counted rule keeps the occurrences it has left.
            int32_t before = 0;
            // The exclusions are left empty on purpose: COUNT in a rule also counts occurrences
            // that exception dates hide.
            SeriesShape whole{seconds(*master->startDate()), 0, rule.stringValue(), {}};
            forEachOccurrence(whole, whole.start, seconds(*original), true, [&](double) {
                ++before;
                return true;
            });
            // A rule with COUNT=10 and three occurrences before the split gives the successor
            // COUNT=7. The lower bound of 1 keeps the successor from ending up with no occurrence
            // at all.
            count = std::max(1, count - before);
            rules.push_back(*KQCalendarRecurrenceRule::ruleWithString(
                KQString::replaceAll(rule.stringValue(), "COUNT=" + std::to_string(rule.occurrenceCount()),
                                     "COUNT=" + std::to_string(count))));
        } else {
            rules.push_back(rule);
        }
    }
    successor->setRecurrenceRules(rules);
    // Copied before endSeriesBefore runs, since that call drops these same dates from the master.
    auto later = master->exceptionDates();
    std::erase_if(later, [&](const KQDate& d) { return d < *original; });
    successor->setExceptionDates(later);

    // The list is taken while the detached occurrences still point to the old master; the loop
    // below links some of them to the successor.
    auto detached = detachedOccurrencesOfEvent(master);
    endSeriesBefore(*master, *original);
    if (!saveCalendarItemCommitError(master, false, error) || !saveCalendarItemCommitError(successor, false, error))
        return false;
    for (auto& occurrence : detached) {
        // The successor now covers the split point itself, so a detached occurrence there would
        // show the event twice. One that was neither committed nor saved is skipped, because
        // removing it would be refused.
        if (occurrence == event || occurrence->originalStartDate() == original) {
            if ((!occurrence->isNew() || KQCalendarStoreAccess::isPendingInsert(*this, *occurrence))
                && !removeCalendarItemCommitError(occurrence, false, error))
                return false;
        } else if (occurrence->originalStartDate() > original) {
            // Later detached occurrences follow the new series and get identifiers built on its
            // identifier. Earlier ones match neither branch and stay with the old master.
            occurrence->setMasterEvent(successor);
            occurrence->setUniqueIdentifier(KQCalendarOccurrenceIdentifier(newIdentifier, *occurrence->originalStartDate()));
            if (!saveCalendarItemCommitError(occurrence, false, error))
                return false;
        }
    }
    // Everything above was registered without committing, so the shortened series, its successor
    // and the moved occurrences reach the file in one transaction.
    return !commit || this->commit(error);
}

bool KQCalendarStore::removeEventSpanCommitError(const std::shared_ptr<KQCalendarEvent>& event, KQCalendarSpan span,
                                                 bool commit, KQErrorRef* error)
{
    // A null event is passed on so that the ordinary removal reports the error.
    if (!event)
        return removeCalendarItemCommitError(event, commit, error);
    // Tells the events that a removal accepts, committed ones and new ones already saved, from an
    // occurrence that was just made by occurrenceOfEventAtDate and is neither.
    auto savedOrPending = [this](const std::shared_ptr<KQCalendarEvent>& e) {
        return !e->isNew() || KQCalendarStoreAccess::isPendingInsert(*this, *e);
    };
    bool ok = true;
    if (isOccurrence(*event)) {
        auto master = event->masterEvent();
        const auto original = event->originalStartDate();
        if (!original)
            return fail(error, invalid("a detached occurrence needs its original start"));
        // Removing from the first occurrence onwards leaves nothing of the series, so it counts as
        // removing all of it.
        const bool wholeSeries = span == KQCalendarSpan::Series
            || (span == KQCalendarSpan::FutureEvents && (!master->startDate() || *original <= *master->startDate()));
        if (wholeSeries) {
            ok = removeCalendarItemCommitError(master, false, error);
        } else if (span == KQCalendarSpan::ThisEvent) {
            // The exception hides the slot in the series. A saved detached object has to go as
            // well, as it would still be found at its own times.
            addException(*master, *original);
            ok = saveCalendarItemCommitError(master, false, error)
                && (!savedOrPending(event) || removeCalendarItemCommitError(event, false, error));
        } else {
            // Shortening the rule does not reach detached occurrences, which have their own rows,
            // so those from the cut onwards are removed one by one.
            auto detached = detachedOccurrencesOfEvent(master);
            endSeriesBefore(*master, *original);
            ok = saveCalendarItemCommitError(master, false, error);
            for (auto& occurrence : detached)
                if (ok && occurrence->originalStartDate() >= original)
                    ok = removeCalendarItemCommitError(occurrence, false, error);
        }
    } else if (event->hasRecurrenceRules() && span == KQCalendarSpan::ThisEvent && event->startDate()) {
        // The master stands for its first occurrence.
        addException(*event, *event->startDate());
        ok = saveCalendarItemCommitError(event, false, error);
        // A detached occurrence that replaces the first slot must go too, or it would still appear
        // after the master's start has been excluded.
        for (auto& occurrence : detachedOccurrencesOfEvent(event))
            if (ok && occurrence->originalStartDate() == event->startDate())
                ok = removeCalendarItemCommitError(occurrence, false, error);
    } else {
        if (!savedOrPending(event))
            return fail(error, invalid("the event was never saved"));
        // What is left is a plain event or a wider span on the master, and here the object itself
        // is removed.
        ok = removeCalendarItemCommitError(event, false, error);
    }
    return ok && (!commit || this->commit(error));
}

KQCalendarStore::Predicate KQCalendarStore::predicateForEventsWithStartDateEndDateCalendars(
    const KQDate& start, const KQDate& end, const std::vector<std::shared_ptr<KQCalendar>>& calendars)
{
    Predicate predicate{KQCalendarItemKind::Event, start, end, {}};
    for (auto& calendar : calendars)
        if (calendar)
            predicate.calendars.push_back(calendar->objectID());
    return predicate;
}

KQCalendarStore::Predicate KQCalendarStore::predicateForRemindersInCalendars(
    const std::vector<std::shared_ptr<KQCalendar>>& calendars)
{
    // The dates are as wide as possible because fetching reminders looks at the kind and the
    // calendars, not at the range.
    Predicate predicate = predicateForEventsWithStartDateEndDateCalendars(KQDate::distantPast(), KQDate::distantFuture(), calendars);
    predicate.kind = KQCalendarItemKind::Reminder;
    return predicate;
}

static std::vector<std::shared_ptr<KQCalendar>> calendarsOf(KQCalendarStore& store, const KQCalendarStore::Predicate& predicate)
{
    // A predicate without calendars means every calendar that allows its kind.
    if (predicate.calendars.empty())
        return store.calendarsForEntityType(predicate.kind);
    std::vector<std::shared_ptr<KQCalendar>> out;
    // Identifiers that no longer resolve to a calendar are left out without an error.
    for (auto& id : predicate.calendars)
        if (auto calendar = store.objectWithObjectIDAs<KQCalendar>(id))
            out.push_back(calendar);
    return out;
}

void KQCalendarStore::enumerateEventsMatchingPredicateUsingBlock(
    const Predicate& predicate, const std::function<void(const std::shared_ptr<KQCalendarEvent>&, bool* stop)>& block)
{
    if (predicate.kind != KQCalendarItemKind::Event)
        return;
    std::vector<Occurrence> all;
    for (auto& calendar : calendarsOf(*this, predicate)) {
        auto found = occurrencesInCalendar(calendar, predicate.start, predicate.end);
        all.insert(all.end(), found.begin(), found.end());
    }
    // The lists were joined calendar by calendar, so they need one order across calendars; the
    // stable sort keeps calendar order for events that start together.
    std::stable_sort(all.begin(), all.end(), [](auto& a, auto& b) { return a.startDate < b.startDate; });
    bool stop = false;
    for (auto& occurrence : all) {
        // For an expanded occurrence the id names the master, for a detached one the detached
        // event itself. The master is handed out for its own start, and any other date gets an
        // occurrence object made for it.
        auto event = objectWithObjectIDAs<KQCalendarEvent>(occurrence.eventID);
        if (event && !event->isDetached() && event->startDate() != occurrence.startDate)
            event = occurrenceOfEventAtDate(event, occurrence.startDate);
        // The occurrence list comes from committed rows while objects carry this connection's
        // pending changes, so an entry may no longer resolve, for example when its event waits to
        // be removed.
        if (!event)
            continue;
        block(event, &stop);
        if (stop)
            break;
    }
}

void KQCalendarStore::fetchRemindersMatchingPredicateCompletion(
    const Predicate& predicate, std::function<void(const std::vector<std::shared_ptr<KQCalendarReminder>>&)> completion)
{
    std::vector<std::shared_ptr<KQCalendarReminder>> reminders;
    if (predicate.kind == KQCalendarItemKind::Reminder)
        for (auto& calendar : calendarsOf(*this, predicate))
            for (auto& item : calendarItemsInCalendar(calendar))
                if (auto reminder = kq::as<KQCalendarReminder>(item))
                    reminders.push_back(reminder);
    // The reminders are gathered before this call returns; just the completion is handed to the
    // queue. A predicate of another kind still gets its answer, with an empty list.
    KQCalendarStoreAccess::answer(*this, [completion = std::move(completion), reminders = std::move(reminders)] {
        completion(reminders);
    });
}
