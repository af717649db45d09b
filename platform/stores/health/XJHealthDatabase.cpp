// The process-wide health database behind every XJHealthStore: objects with
// their change history, sources, devices, orders, authorization, defaults
// and badges; the running queries; the per-type observers; the scripted
// answers and journals of the test face.

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <set>

#include "platform/core/KQFormat.h"
#include "platform/stores/health/XJSalvexControlTaskClient.h"
#include "platform/stores/health/XJTableFormatter.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQJSON.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJActivityStatisticsQuery.h"
#include "platform/stores/health/XJExportSupport.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJHealthDatabaseInternal.h"
#include "platform/stores/health/XJHealthPeripheralsTesting.h"
#include "platform/stores/health/XJWorkoutQueries.h"

KQ_REGISTER_CLASS(_XJAuthorizationRecord)
KQ_REGISTER_CLASS(XJBadge)

namespace {

// The one named caller that checkWriter lets through. The comparison is exact, letter case
// included, so "com.orvane.rivora" with a small r would be refused.
constexpr const char kHealthAppBundleIdentifier[] = "com.orvane.Rivora";

KQ_LOG_HANDLE(storeLog, "com.kq.health", "store")

struct Stored {
    // Null just while commitObjects fills a new slot. valueOf, ofType and the deletion pass
    // dereference it unchecked, so no entry may stay in Db::objects without an object.
    XJObjectRef object;
    // Position in the change history, drawn from Db::nextAnchor when the object is first stored.
    // Saving the same UUID again keeps it, so an anchored query that has passed this point does
    // not see the object twice.
    int64_t anchor = 0;
    // UUID of the correlation this object was saved as a member of. Predicates read it through
    // valueOf, and a deletion with XJDeleteOptionAssociatedSamples follows it from the correlation
    // to its members.
    std::optional<KQUUID> correlation;
    // UUID of the workout the object was added to, used in the same two ways as the correlation
    // link. It lives here and not in the object, so linking an already saved sample does not touch
    // the sample itself.
    std::optional<KQUUID> workout;
};

// What remains of a deleted object, so that an anchored query can still report its removal. The
// anchor is a new one taken at deletion, not the one the object had: a query that resumes after
// the save but before the deletion has to find it.
struct Deleted {
    KQUUID uuid;
    std::string type;
    int64_t anchor = 0;
};

// What one app asked for one type and how it was answered. `sharing` and `reading` are the
// request, `status` is the answer, and each is written without touching the other: a new status
// leaves the request flags as they were, and a new request leaves the status.
struct Record {
    int64_t status = XJAuthorizationStatusNotDetermined;
    bool sharing = false;
    bool reading = false;
    int64_t mode = 0;
};

// Copied as a whole by _notifyChanges, which then calls the handler on `queue` with no lock held.
// An observer removed after that copy was taken can therefore still receive the change in
// progress.
struct Observer {
    std::string type;
    XJHealthStore::ChangeHandler handler;
    KQQueueRef queue;
};

// All state of the process-wide store, guarded by one mutex that is not recursive. Helpers that
// take a `Db&` expect the caller to hold the lock; those that call db() and lock for themselves,
// dispatchCall and _notifyChanges among them, must be called without it. The code here also never
// holds this mutex together with a query's mutex_, which leaves no lock order to get wrong.
struct Db {
    std::mutex mutex;
    // Saves, deletions and synthetic series all draw from this counter, so nextAnchor - 1 is the
    // newest position in the history. It starts at 1 so that 0 can mean "from the beginning" to a
    // query without an anchor.
    int64_t nextAnchor = 1;
    // Iterates in UUID order, which says nothing about when an object came in. Code that needs the
    // order of saving sorts by anchor, as select does.
    std::map<KQUUID, Stored> objects;
    std::vector<Deleted> deleted;
    // In order of first sighting and free of equal entries, because whoever adds one asks
    // knowsSource first. Orders, records and object statuses name sources by bundle identifier and
    // are resolved against this list when read.
    std::vector<XJSourceRef> sources;
    std::vector<XJDeviceRef> devices;
    std::vector<XJHealthPeripheralRef> peripherals;
    // Used up by the next peripheral fetch. That fetch does not go through dispatchCall, so its
    // scripted failure is kept here and not in `failures`.
    KQErrorRef peripheralFailure;
    // Type identifier to bundle identifiers, in the order last written. A bundle here need not
    // have a known source; reading the order skips those that have none.
    std::map<std::string, std::vector<std::string>> orders;
    std::map<std::pair<std::string, std::string>, Record> records;  // (bundle, type)
    // Object UUID first, then bundle identifier, so deleting an object drops the statuses of all
    // apps for it with a single erase.
    std::map<KQUUID, std::map<std::string, int64_t>> objectStatuses;
    std::map<std::string, KQValue> defaults, preferences;
    // Count by domain. A domain that was never set reads as 0.
    std::map<int64_t, int64_t> badges;
    XJCloudSyncStatus cloud;
    std::optional<std::string> diagnostics;
    std::optional<std::string> cloudDescription;
    XJCodableCondensedWorkoutCollection condensed, condensable;
    // Synthetic quantity series: anchors reserved, samples made per query batch.
    struct Synthetic {
        std::string type;
        // The series owns the anchors firstAnchor to firstAnchor + count - 1, reserved when it is
        // seeded. With nextAnchor at 5, a series of 1000 takes 5 to 1004 and the next save gets
        // 1005.
        int64_t firstAnchor = 0;
        int64_t count = 0;
        // Sample i runs from start + i * step to start + (i + 1) * step, so the samples lie end to
        // end without gaps.
        KQDate start;
        double step = 0;
        XJQuantityTypeRef quantityType;
        XJQuantityRef quantity;
        // One source for the whole series, as the rows of one source share theirs.
        XJSourceRef source;
    };
    std::vector<Synthetic> synthetic;
    // Queries that want to hear of later changes. The references are weak, so being listed does
    // not keep a query alive; dead entries are swept out whenever another query stops or finishes.
    std::vector<std::weak_ptr<XJQuery>> running;
    std::map<uint64_t, Observer> observers;
    // Starts at 1 because addObserverForTypeHandler answers 0 when it refuses a registration.
    // resetDatabase leaves it alone, so a token from before a reset cannot remove an observer
    // added afterwards.
    uint64_t nextObserver = 1;
    // scripting
    std::map<XJStoreCall, XJCallAnswer> answers;
    // At most one waiting failure for each kind of call, erased by the call that receives it. The
    // entries in `answers`, by contrast, stay in force until changed or reset.
    std::map<XJStoreCall, KQErrorRef> failures;
    // Calls answered with Hold, in the order they were made, waiting for releaseHeld.
    std::map<XJStoreCall, std::vector<std::function<void()>>> held;
    // Who is taken to be calling in checkWriter. Unset means this process itself, which may write.
    std::optional<std::string> caller;
    // Set before the fixture file is even looked for, so a missing or malformed file is not tried
    // again until the next reset.
    bool fixturesChecked = false;
    // journals
    std::vector<std::string> queriesRun, queriesStopped;
    // One entry for each committed save, listing just the UUIDs that were new. Saving objects that
    // are all known already adds an empty list.
    std::vector<std::vector<KQUUID>> saves;
    std::vector<XJDeletionRecord> deletions;
    std::vector<XJStatusWrite> statusWrites;
    std::vector<std::pair<std::string, std::vector<std::string>>> orderWrites;
    std::vector<std::pair<std::string, KQValue>> defaultsWrites;
};

// Built on first use and never destroyed, so work still queued when the process ends does not meet
// a dead database. The reset hook is registered once along with it. A reset empties the object in
// place, which keeps references from earlier db() calls valid.
Db& db() {
    static Db* made = [] {
        auto* d = new Db();
        kq::detail::addTestResetHook([] { XJHealthStoreTesting::resetDatabase(); });
        return d;
    }();
    return *made;
}

KQErrorRef makeError(int64_t code, const std::string& description) {
    return KQError::make(XJErrorDomain, code, KQDictionary{{KQLocalizedDescriptionKey, description}});
}

// The one check point of status and order writes. In process the caller is
// this process; a served store will take the peer's identity and require the
// health app's entitlement here.
KQErrorRef checkWriter(const std::optional<std::string>& caller) {
    // A missing caller is this process and passes. Callers of this function run it before
    // dispatchCall, so a refused write neither uses up a scripted failure nor can be held.
    if (!caller || *caller == kHealthAppBundleIdentifier) return nullptr;
    return makeError(XJErrorCodeAuthorizationDenied, "Not authorized to change authorization or source order");
}

// Runs `commit` as the script says: at once (on `queue`), held, never, or
// with the scripted failure instead. `commit` runs outside the lock.
void dispatchCall(XJStoreCall call, const KQQueueRef& queue, std::function<void()> commit,
                  std::function<void(KQErrorRef)> fail) {
    // The script is read under the lock, but nothing is run there: `commit` takes the same mutex,
    // which would deadlock if it were still held.
    Db& d = db();
    XJCallAnswer answer;
    KQErrorRef failure;
    {
        std::lock_guard lock(d.mutex);
        answer = d.answers.count(call) ? d.answers[call] : XJCallAnswer::AtOnce;
        // The failure is taken out as soon as a call meets it, even when the answer is Hold or
        // Never. With Hold it is the failing run that gets stored, so the error appears on
        // release.
        if (auto found = d.failures.find(call); found != d.failures.end()) {
            failure = found->second;
            d.failures.erase(found);
        }
    }
    // Neither `commit` nor `fail` runs, so the completion is dropped and the data stays unchanged.
    if (answer == XJCallAnswer::Never) return;
    // Exactly one of the two is chosen here, once for the whole call. A held call thus keeps the
    // outcome it was given when it was made, whatever failNext is told afterwards.
    std::function<void()> run = failure ? std::function<void()>([fail, failure] { fail(failure); }) : std::move(commit);
    // What is held is the hop onto the queue, not the work itself. releaseHeld may then be called
    // from any thread and the answer still arrives on the caller's queue.
    auto onQueue = [queue, run] { queue->async(run); };
    if (answer == XJCallAnswer::Hold) {
        std::lock_guard lock(d.mutex);
        d.held[call].push_back(onQueue);
        return;
    }
    onQueue();
}

// Each caller posts after it has released the database lock, so a listener that turns straight
// back to the store finds the mutex free.
void postSourceListChange() { KQKelpra::post(kXJSourceListDidChangeNotification); }

// Compares with isEqual and not by reference, since each fixture entry or saved object may bring
// its own instance of the same source. The caller holds the lock.
bool knowsSource(const Db& d, const XJSource& source) {
    return std::any_of(d.sources.begin(), d.sources.end(), [&](const XJSourceRef& s) { return s->isEqual(source); });
}

}  // namespace

// ---- queries

struct XJQueryRun {
    // Each run gets a serial queue of its own, so the answers of one query come one at a time and
    // in order, while a slow handler holds up no other query.
    KQQueueRef queue;
    // Guarded by the query's mutex_, like `finished`. It is checked on the queue right before a
    // handler is called, so answers already queued when stopQuery runs are dropped.
    bool stopped = false;
    // Set together with the last answer. XJQuery::isStopped treats it like a stop, but it does not
    // by itself block a delivery the way `stopped` does.
    bool finished = false;
    int64_t anchor = 0;  // anchored queries: where the next update starts

    // Hands a scripted batch to a query without touching the database. A query that was never
    // executed has no run and is passed over. The batch carries the run's current anchor and does
    // not advance it, so later real updates continue where they would have anyway.
    static void deliverScripted(const std::shared_ptr<XJAnchoredObjectQuery>& query, std::vector<XJSampleRef> samples,
                                std::vector<XJDeletedObject> deleted, KQErrorRef error, bool update) {
        std::shared_ptr<XJQueryRun> run;
        {
            std::lock_guard lock(query->mutex_);
            if (!query->run_) return;
            run = query->run_;
        }
        run->queue->async([query, run, samples = std::move(samples), deleted = std::move(deleted), error, update] {
            XJAnchoredObjectQuery::Handler handler;
            {
                std::lock_guard lock(query->mutex_);
                if (run->stopped) return;
                // An update goes to the update handler, or to the first-result handler where the
                // query has none. The handler is copied under the lock and called after it is
                // released, because a handler may stop its own query and stopQuery takes the same
                // mutex.
                handler = update && query->update_ ? query->update_ : query->handler_;
            }
            if (!handler) return;
            if (error) handler(query, std::nullopt, std::nullopt, std::nullopt, error);
            else handler(query, samples, deleted, XJQueryAnchor{run->anchor}, nullptr);
        });
    }
};

void XJHealthStoreTesting::deliverAnchoredBatch(const std::shared_ptr<XJAnchoredObjectQuery>& query, std::vector<XJSampleRef> samples,
                                                std::vector<XJDeletedObject> deleted, KQErrorRef error, bool update) {
    if (query) XJQueryRun::deliverScripted(query, std::move(samples), std::move(deleted), std::move(error), update);
}

// Builds statistics objects straight from their fields. The statistics query uses it once for all
// samples, the collection query once for each bucket, so both follow the same rules for units and
// options.
struct XJStatisticsMaker {
    static XJStatisticsRef make(const XJQuantityTypeRef& type, const std::vector<XJQuantitySampleRef>& samples, uint64_t options,
                                KQDate start, KQDate end) {
        // A local subclass made just so that make_shared has a type it can construct from here;
        // callers see the base class.
        struct Made : XJStatistics {};
        auto stats = std::make_shared<Made>();
        stats->type_ = type;
        stats->start_ = start;
        stats->end_ = end;
        stats->count_ = samples.size();
        // With no samples, or a type that is no quantity type, the result has a range and a count
        // but no values. Returning here also keeps the infinities that start the search for
        // minimum and maximum out of the result.
        if (samples.empty() || !type) return stats;
        // Each sample is converted to the type's canonical unit first, so samples saved in
        // different units can be added and compared.
        const XJUnitRef& unit = type->canonicalUnit();
        // Starting from the infinities lets the first sample replace both bounds without a special
        // case.
        double sum = 0, low = INFINITY, high = -INFINITY;
        for (const auto& sample : samples) {
            double v = sample->quantity()->doubleValueForUnit(*unit);
            sum += v;
            low = std::min(low, v);
            high = std::max(high, v);
        }
        // The plain mean of the samples, not weighted by how long each one lasts: 60, 80 and 100
        // give 80 even if the last covers an hour and the others a second.
        if (options & XJStatisticsOptionDiscreteAverage)
            stats->average_ = XJQuantity::quantityWithUnitDoubleValue(unit, sum / double(samples.size()));
        if (options & XJStatisticsOptionDiscreteMin) stats->minimum_ = XJQuantity::quantityWithUnitDoubleValue(unit, low);
        if (options & XJStatisticsOptionDiscreteMax) stats->maximum_ = XJQuantity::quantityWithUnitDoubleValue(unit, high);
        if (options & XJStatisticsOptionCumulativeSum) stats->sum_ = XJQuantity::quantityWithUnitDoubleValue(unit, sum);
        return stats;
    }
    // Keeps the order it is given. The collection query relies on that when it takes the last
    // entry as the latest bucket.
    static XJStatisticsCollectionRef collection(std::vector<XJStatisticsRef> statistics) {
        struct Made : XJStatisticsCollection {};
        auto made = std::make_shared<Made>();
        made->statistics_ = std::move(statistics);
        return made;
    }
};

namespace {

KQValue valueOf(const Db& d, const Stored& stored, const std::string& key) {
    (void)d;
    // This key and the next name links stored beside the object, which the object itself does not
    // know. An object without the link gives a nil value, so a predicate can also ask for its
    // absence. Other keys go to the object's own properties.
    if (key == XJPredicateKeyPathCorrelation) return stored.correlation ? KQValue(*stored.correlation) : KQValue();
    if (key == XJPredicateKeyPathWorkout) return stored.workout ? KQValue(*stored.workout) : KQValue();
    return stored.object->valueForKey(key);
}

// No predicate matches everything. The accessor routes each key through valueOf, which is what
// lets predicates test the workout and correlation links.
bool matches(const Db& d, const Stored& stored, const KQOptionalPredicate& predicate) {
    if (!predicate) return true;
    return predicate->evaluateWithAccessor([&](const std::string& key) { return valueOf(d, stored, key); });
}

// A null type matches nothing, and so does an object without a type. A query made without a type
// therefore answers an empty list, not the whole store.
bool ofType(const Stored& stored, const XJObjectTypeRef& type) {
    auto objectType = stored.object->objectType();
    return type && objectType && objectType->isEqual(*type);
}

// The stored objects of a type that match, in anchor order.
std::vector<const Stored*> select(const Db& d, const XJObjectTypeRef& type, const KQOptionalPredicate& predicate,
                                  int64_t afterAnchor = 0) {
    // The pointers lead into Db::objects, so they hold just while the lock is held and no entry is
    // erased. Callers turn them into owning references, usually with objectsOf, before they
    // unlock. `afterAnchor` is exclusive: 5 begins with the object at 6.
    std::vector<const Stored*> out;
    for (const auto& [uuid, stored] : d.objects)
        if (stored.anchor > afterAnchor && ofType(stored, type) && matches(d, stored, predicate)) out.push_back(&stored);
    // The map iterates by UUID, so without this sort the results would come in an arbitrary order.
    // Limits, source lists and anchored batches depend on it.
    std::sort(out.begin(), out.end(), [](const Stored* a, const Stored* b) { return a->anchor < b->anchor; });
    return out;
}

// Keeps the order and leaves out objects that are not a T. The result owns its objects, so it
// stays usable after the lock is released and even after the objects are deleted from the store.
template <class T>
std::vector<std::shared_ptr<const T>> objectsOf(const std::vector<const Stored*>& stored) {
    std::vector<std::shared_ptr<const T>> out;
    for (const auto* s : stored)
        if (auto object = std::dynamic_pointer_cast<const T>(s->object)) out.push_back(object);
    return out;
}

// The summary with the day's steps, pushes, walking and running distance and
// flights climbed summed from the samples that start on its day (local time),
// where it does not carry them already; the same summary when nothing is added.
XJActivitySummaryRef withDayStatistics(const Db& d, const XJActivitySummaryRef& summary) {
    auto values = summary->values();
    const KQDate start = XJDateFromDateComponents(values.dateComponents);
    // Finds the next midnight without assuming a 24-hour day. 36 hours after midnight is about
    // noon of the next day, an hour earlier or later if the clocks change, and cutting that back
    // to its date gives the right day. Adding 24 hours would land at 23:00 of the same day when
    // the day has 25 hours.
    const KQDate end = XJDateFromDateComponents(XJDateOfBirthComponentsFromDate(KQDate(start.timeIntervalSinceReferenceDate() + 36 * 3600)));
    bool added = false;
    auto sum = [&](XJQuantityRef& field, const char* typeIdentifier, const char* unit) {
        // A value the summary brought along wins; the samples fill in just what is missing.
        if (field) return;
        auto type = XJObjectType::typeForIdentifier(typeIdentifier);
        auto shown = XJUnit::unitFromString(unit);
        double total = 0;
        bool any = false;
        // Reads all samples of the type and filters by day below. It goes through select with the
        // caller's lock, so this function must run while that lock is held.
        for (const auto& sample : objectsOf<XJQuantitySample>(select(d, type, std::nullopt))) {
            // A sample counts in full on the day it starts: a walk from 23:50 to 00:10 belongs
            // entirely to the first day. The end bound is exclusive, so a sample that starts at
            // midnight is counted on one day and not on two.
            if (sample->startDate() < start || !(sample->startDate() < end) || !sample->quantity()) continue;
            total += sample->quantity()->doubleValueForUnit(*shown);
            any = true;
        }
        // Without a sample the field stays empty rather than becoming 0, so "nothing recorded" can
        // still be told from "recorded as zero".
        if (!any) return;
        field = XJQuantity::quantityWithUnitDoubleValue(shown, total);
        added = true;
    };
    sum(values.stepCount, XJQuantityTypeIdentifierStepCount, "count");
    sum(values.pushCount, XJQuantityTypeIdentifierPushCount, "count");
    sum(values.distanceWalkingRunning, XJQuantityTypeIdentifierDistanceWalkingRunning, "m");
    sum(values.flightsClimbed, XJQuantityTypeIdentifierFlightsClimbed, "count");
    if (!added) return summary;
    // The summary is rebuilt with its UUID and source carried over, so callers still recognise it
    // as the same summary. The stored object is left as it was; the sums exist just in the answer.
    XJObject::Common common;
    common.uuid = summary->UUID();
    common.source = summary->source();
    return XJActivitySummary::activitySummaryWithValues(std::move(values), std::move(common));
}

// The first descriptor that tells two samples apart decides, and later ones break ties. Because
// the sort is stable, samples equal under all descriptors stay in the order select gave them,
// which is by anchor.
void sortBy(std::vector<XJSampleRef>& samples, const std::vector<KQSortDescriptor>& sort) {
    if (sort.empty()) return;
    std::stable_sort(samples.begin(), samples.end(), [&](const XJSampleRef& a, const XJSampleRef& b) {
        for (const auto& descriptor : sort) {
            int order = a->valueForKey(descriptor.key).compare(b->valueForKey(descriptor.key));
            if (order != 0) return descriptor.ascending ? order < 0 : order > 0;
        }
        return false;
    });
}

// Days from 1970-01-01 to a Gregorian date, negative before it. The year is taken to begin in
// March, which puts the leap day at its end. For 1970-01-01 that gives year 1969, era 4, year of
// era 369, day of year 306 and day of era 135080; 4 * 146097 + 135080 - 719468 is 0.
int64_t daysFromCivil(int64_t y, int64_t m, int64_t d) {
    y -= m <= 2;
    // The subtraction for negative years makes the division round down; plain C++ division rounds
    // towards zero and would put the years just before 0 into the wrong era.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468;
}

// Buckets of the current calendar and zone: days from the anchor's day, or plain seconds.
struct Buckets {
    // Bucket 0 begins on this date's day, or at this exact moment when the interval is given in
    // seconds. Earlier dates get negative indexes.
    KQDate anchor;
    XJDateInterval interval;
    std::shared_ptr<KQTimeZone> zone = KQTimeZone::systemTimeZone();

    int64_t indexOf(const KQDate& date) const {
        if (interval.days <= 0) {
            // An interval with neither days nor seconds falls back to 86400 seconds, which also
            // rules out a division by zero.
            double step = interval.seconds > 0 ? interval.seconds : 86400;
            // Rounds down and not towards zero, so each bucket has the same width on both sides of
            // the anchor. With a step of 3600, a date 5400 seconds before the anchor gives -1.5
            // and falls into bucket -2.
            return int64_t(std::floor(date.timeIntervalSinceDate(anchor) / step));
        }
        auto a = XJDateOfBirthComponentsFromDate(anchor, zone), b = XJDateOfBirthComponentsFromDate(date, zone);
        // Counts calendar days in the zone instead of dividing seconds, so a day of 23 or 25 hours
        // still counts as one and the buckets keep beginning at midnight.
        int64_t days = daysFromCivil(b.year, b.month, b.day) - daysFromCivil(a.year, a.month, a.day);
        // Rounds down for days before the anchor too. With 7-day buckets, -1 gives -((1 + 6) / 7)
        // = -1 and -8 gives -((8 + 6) / 7) = -2; plain division would put -1 into bucket 0.
        return days >= 0 ? days / interval.days : -((-days + interval.days - 1) / interval.days);
    }
    // The counterpart of indexOf. The end of bucket i is taken as startOf(i + 1), so neighbouring
    // buckets share their boundary and leave no gap. For day intervals the anchor's time of day
    // drops out, since just its year, month and day are used.
    KQDate startOf(int64_t index) const {
        if (interval.days <= 0) return anchor.dateByAddingTimeInterval(double(index) * (interval.seconds > 0 ? interval.seconds : 86400));
        auto a = XJDateOfBirthComponentsFromDate(anchor, zone);
        // Past the month's end the civil arithmetic carries on into later months.
        XJDateComponents c{a.year, a.month, a.day + index * interval.days};
        // Steps back over the start of the month. With an anchor on 5 March 2024 and 7-day
        // buckets, index -1 gives day -2; the serial day is then three before 1 March, and the
        // conversion back yields 27 February.
        if (c.day < 1) {
            int64_t serial = daysFromCivil(a.year, a.month, 1) + c.day - 1;
            // The reverse of daysFromCivil: it splits the serial day into 400-year eras of 146097
            // days, then into the year and day of a year that begins in March. `mp` counts months
            // from March, so 10 and 11 are January and February and belong to the next calendar
            // year.
            int64_t z = serial + 719468, era = (z >= 0 ? z : z - 146096) / 146097, doe = z - era * 146097;
            int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365, doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
            int64_t mp = (5 * doy + 2) / 153, day = doy - (153 * mp + 2) / 5 + 1, month = mp < 10 ? mp + 3 : mp - 9;
            c = {yoe + era * 400 + (month <= 2), month, day};
        }
        return XJDateFromDateComponents(c, zone);
    }
};

// Makes one sample of a series on demand and stores nothing. Synthetic samples therefore never
// appear in Db::objects: select does not find them, and deletions do not reach them.
XJSampleRef syntheticSample(const Db::Synthetic& series, int64_t anchor) {
    int64_t index = anchor - series.firstAnchor;
    uint8_t bytes[16] = {0x5e, 0x71, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    // Writes the anchor into the last eight bytes, highest byte first: anchor 258 ends in 1, 2.
    // The UUID depends on the anchor alone, so making the same sample again gives the same UUID,
    // and two series cannot clash because their anchor ranges do not overlap.
    for (int i = 0; i < 8; ++i) bytes[8 + i] = uint8_t(uint64_t(anchor) >> (8 * (7 - i)));
    KQDate start = series.start.dateByAddingTimeInterval(double(index) * series.step);
    return XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
        series.quantityType, series.quantity, start, start.dateByAddingTimeInterval(series.step),
        {nullptr, {}, series.source, KQUUID::fromBytes(bytes)});
}

}  // namespace

// False for a query that was never executed. A one-shot query reports true from the moment its
// last answer is being delivered, also when nobody stopped it.
bool XJQuery::isStopped() const {
    std::lock_guard lock(mutex_);
    return run_ && (run_->stopped || run_->finished);
}

void XJHealthStore::executeQuery(const XJQueryRef& query) {
    if (!query) return;
    {
        std::lock_guard lock(query->mutex_);
        // This also catches a query stopped before it was executed, since stopQuery gives it a run
        // of its own.
        if (query->run_) return;  // a query runs once
        query->run_ = std::make_shared<XJQueryRun>();
        query->run_->queue = KQQueue::serial("com.kq.health.query");
    }
    Db& d = db();
    {
        std::lock_guard lock(d.mutex);
        // Written before the query runs, so a query that is held or never answered is in the
        // journal as well.
        d.queriesRun.push_back(query->className());
        // Has to come before _runQuery. A one-shot query takes itself off this list there, and
        // adding it afterwards would leave it listed as long as it lives.
        d.running.push_back(query);
    }
    _runQuery(query, false);
}

// Stopping is final and may come at any time, also from inside the query's own handler. It does
// not wait for a handler that is already running; it just keeps further answers from being
// delivered.
void XJHealthStore::stopQuery(const XJQueryRef& query) {
    if (!query) return;
    {
        std::lock_guard lock(query->mutex_);
        // A query stopped before its execution gets an empty run marked as stopped, so a later
        // executeQuery finds a run and does nothing.
        if (!query->run_) query->run_ = std::make_shared<XJQueryRun>();
        // A second stop returns here, which keeps the journal at one entry per query.
        if (query->run_->stopped) return;
        query->run_->stopped = true;
    }
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.queriesStopped.push_back(query->className());
    std::erase_if(d.running, [&](const std::weak_ptr<XJQuery>& q) {
        auto live = q.lock();
        return !live || live == query;
    });
}

// Runs a query the first time (`update` false) or again after a change (`update` true, from
// _notifyChanges). Each branch serves one query class in the same pattern: dispatchCall applies
// the script, the data is read under the database lock, and `deliver` hands the answer over.
// Classes that answer just once return at once on an update.
void XJHealthStore::_runQuery(const XJQueryRef& query, bool update) {
    std::shared_ptr<XJQueryRun> run;
    {
        std::lock_guard lock(query->mutex_);
        run = query->run_;
    }
    if (!run) return;
    // Delivers `answer` on the query's queue unless it was stopped meanwhile;
    // a one-shot query finishes with it.
    auto deliver = [query, run](std::function<void()> answer, bool lastAnswer) {
        // The stop check happens on the queue, right before the answer, and not when the answer is
        // computed. The query's lock is released before `answer` runs, so the handler may call
        // stopQuery on its own query without a deadlock.
        run->queue->async([query, run, answer = std::move(answer), lastAnswer] {
            {
                std::lock_guard lock(query->mutex_);
                if (run->stopped) return;
                // Set before the handler is called, so isStopped already says true inside the last
                // answer.
                if (lastAnswer) run->finished = true;
            }
            answer();
        });
    };
    // Takes the query off the running list, so _notifyChanges no longer considers it. One-shot
    // branches call this before they dispatch; a change that arrives while their answer is held
    // shows up in the data they read on release, not as an update.
    auto finish = [query] {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        std::erase_if(d.running, [&](const std::weak_ptr<XJQuery>& q) {
            auto live = q.lock();
            return !live || live == query;
        });
    };

    if (auto q = std::dynamic_pointer_cast<XJSampleQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::vector<XJSampleRef> samples;
                {
                    // The lock covers just the selection. Sorting and cutting work on owned
                    // references and leave the store free for others.
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    samples = objectsOf<XJSample>(select(d, q->type_, q->predicate_));
                }
                // Sorts before the limit is applied. The other way round, a query for the most
                // recent sample, limit 1 by falling end date, would answer the first one saved.
                sortBy(samples, q->sort_);
                // A limit of 0 or less means no limit.
                if (q->limit_ > 0 && samples.size() > size_t(q->limit_)) samples.resize(size_t(q->limit_));
                if (q->handler_) deliver([q, samples] { q->handler_(q, samples, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                KQLogError(storeLog(), "Sample query of %{public}@ with predicate %@ failed: %@", q->type_ ? q->type_->identifier() : "",
                           q->predicate_ ? q->predicate_->predicateFormat() : "", error);
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJAnchoredObjectQuery>(query)) {
        // A query with an update handler stays on the running list after its first answer; one
        // without is finished with it.
        bool keepsRunning = update || q->update_;
        if (!keepsRunning) finish();
        // Shared by the first answer and the updates: it collects what lies after the starting
        // anchor and advances the run's anchor to the end of what it answered. It takes the
        // database lock, so it must be called without it.
        auto compute = [q, run, update]() {
            Db& d = db();
            std::lock_guard lock(d.mutex);
            // An update continues where the last answer ended. The first run starts after the
            // anchor the query was given, or at 0 and so at the very beginning.
            int64_t from = update ? run->anchor : (q->anchor_ ? q->anchor_->value : 0);
            // The limit applies to the first answer alone; an update brings everything new in one
            // batch.
            int64_t limit = update ? 0 : q->limit_;
            std::vector<std::pair<int64_t, XJSampleRef>> added;
            for (const auto* stored : select(d, q->type_, q->predicate_, from))
                if (auto sample = std::dynamic_pointer_cast<const XJSample>(stored->object)) added.push_back({stored->anchor, sample});
            // Stored samples and synthetic ones go into the same list with their anchors, so the
            // sort and the cut below treat them alike.
            for (const auto& series : d.synthetic) {
                if (!q->type_ || series.type != q->type_->identifier()) continue;
                // Only this batch's samples are made; the series itself is four numbers.
                int64_t made = 0;
                // Goes straight to the first anchor of interest instead of walking the series.
                // With `from` at 7 and a series that begins at 5, it starts at 8.
                for (int64_t anchor = std::max(from + 1, series.firstAnchor); anchor < series.firstAnchor + series.count; ++anchor) {
                    // One past the limit, so the cut below knows more remain.
                    if (limit > 0 && made > limit) break;
                    auto sample = syntheticSample(series, anchor);
                    // The predicate code wants a Stored, so the sample is wrapped for the length
                    // of the test. It has no links, so a predicate on its workout or correlation
                    // sees nil. Samples that do not match are not counted towards the limit.
                    Stored probe{sample, anchor, std::nullopt, std::nullopt};
                    if (!matches(d, probe, q->predicate_)) continue;
                    added.push_back({anchor, sample});
                    ++made;
                }
            }
            std::sort(added.begin(), added.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
            // Without a cut, the new anchor is the newest position of the whole store, even if
            // other types took it. The next query can then skip everything that has already been
            // looked at.
            int64_t newAnchor = d.nextAnchor - 1;
            // With a limit of 2 and matches at 3, 5 and 9, the answer holds 3 and 5 and the anchor
            // becomes 5, so the next query picks up 9. Keeping the store's newest anchor here
            // would lose it.
            if (limit > 0 && added.size() > size_t(limit)) {
                added.resize(size_t(limit));
                newAnchor = added.back().first;
            }
            std::vector<XJDeletedObject> removed;
            // A first query without an anchor hears of no deletions, because it cannot have seen
            // the deleted objects. Deletions after newAnchor wait for the batch that reaches them,
            // in step with the samples cut off by the limit.
            if (update || q->anchor_)
                for (const auto& del : d.deleted)
                    if (del.anchor > from && del.anchor <= newAnchor && q->type_ && del.type == q->type_->identifier())
                        removed.push_back({del.uuid, {}});
            // Remembered for the next update, also when the batch turns out empty, so the same
            // changes are not examined again.
            run->anchor = newAnchor;
            std::vector<XJSampleRef> samples;
            samples.reserve(added.size());
            for (auto& [anchor, sample] : added) samples.push_back(std::move(sample));
            return std::make_tuple(std::move(samples), removed, XJQueryAnchor{newAnchor});
        };
        // Updates do not pass through dispatchCall: a scripted Hold, Never or failure affects the
        // first answer alone.
        if (update) {
            auto [samples, removed, anchor] = compute();
            // Changes to the type that fail the query's predicate end here, so the handler is
            // called just when something was added or removed for this query.
            if ((samples.empty() && removed.empty()) || !q->update_) return;
            deliver([q, samples = samples, removed = removed, anchor = anchor] { q->update_(q, samples, removed, anchor, nullptr); },
                    false);
            return;
        }
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, compute, deliver, keepsRunning] {
                auto [samples, removed, anchor] = compute();
                if (q->handler_)
                    deliver([q, samples = samples, removed = removed, anchor = anchor] {
                        q->handler_(q, samples, removed, anchor, nullptr);
                    }, !keepsRunning);
            },
            [q, deliver](KQErrorRef error) {
                KQLogError(storeLog(), "Anchored query of %{public}@ with predicate %@ failed: %@", q->type_ ? q->type_->identifier() : "",
                           q->predicate_ ? q->predicate_->predicateFormat() : "", error);
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, std::nullopt, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJStatisticsQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                // A type that is no quantity type becomes null here, and XJStatisticsMaker then
                // answers a result without values.
                auto type = std::dynamic_pointer_cast<const XJQuantityType>(q->type_);
                std::vector<XJQuantitySampleRef> samples;
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    samples = objectsOf<XJQuantitySample>(select(d, q->type_, q->predicate_));
                }
                // The range of the result is that of the samples found, from the earliest start to
                // the latest end, not the dates in the predicate. Without samples it spans from
                // the distant past to the distant future.
                KQDate start = KQDate::distantPast(), end = KQDate::distantFuture();
                if (!samples.empty()) {
                    start = samples.front()->startDate();
                    end = samples.front()->endDate();
                    // The samples come in order of saving, not of time, so each one has to be
                    // looked at for both bounds.
                    for (const auto& s : samples) {
                        if (s->startDate() < start) start = s->startDate();
                        if (s->endDate() > end) end = s->endDate();
                    }
                }
                auto stats = XJStatisticsMaker::make(type, samples, q->options_, start, end);
                if (q->handler_) deliver([q, stats] { q->handler_(q, stats, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, nullptr, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJStatisticsCollectionQuery>(query)) {
        // With an update handler the query stays listed and answers again on each change of its
        // type.
        if (!update && !q->update_) finish();
        auto compute = [q] {
            auto type = std::dynamic_pointer_cast<const XJQuantityType>(q->type_);
            std::vector<XJQuantitySampleRef> samples;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                samples = objectsOf<XJQuantitySample>(select(d, q->type_, q->predicate_));
            }
            Buckets buckets{q->anchor_, q->interval_};
            // The map keeps the buckets in order of time. Buckets without a sample get no entry,
            // so the resulting collection can skip days.
            std::map<int64_t, std::vector<XJQuantitySampleRef>> byBucket;
            // A sample goes in full into the bucket in which it starts; it is not split when it
            // runs into the next one.
            for (const auto& s : samples) byBucket[buckets.indexOf(s->startDate())].push_back(s);
            std::vector<XJStatisticsRef> statistics;
            for (const auto& [index, members] : byBucket)
                statistics.push_back(XJStatisticsMaker::make(type, members, q->options_, buckets.startOf(index), buckets.startOf(index + 1)));
            return XJStatisticsMaker::collection(std::move(statistics));
        };
        // An update computes the whole collection again from the store instead of applying the
        // change.
        if (update) {
            if (!q->update_) return;
            auto collection = compute();
            // The latest bucket in time, which need not be the one that changed: a sample saved
            // for last week still passes today's statistics here. Null when there are no buckets
            // at all.
            XJStatisticsRef last = collection->statistics().empty() ? nullptr : collection->statistics().back();
            deliver([q, collection, last] { q->update_(q, last, collection, nullptr); }, false);
            return;
        }
        bool keeps = bool(q->update_);
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, compute, deliver, keeps] {
                auto collection = compute();
                if (q->initial_) deliver([q, collection] { q->initial_(q, collection, nullptr); }, !keeps);
            },
            [q, deliver](KQErrorRef error) {
                if (q->initial_) deliver([q, error] { q->initial_(q, nullptr, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJSampleCountQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::map<std::string, int64_t> counts;
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    // Each type asked for gets an entry, with 0 where nothing matches, so a caller
                    // can tell "none" from "not asked". Null types are left out, and a type named
                    // twice is counted once.
                    for (const auto& type : q->types_)
                        if (type) counts[type->identifier()] = int64_t(select(d, type, q->predicate_).size());
                }
                if (q->handler_) deliver([q, counts] { q->handler_(q, counts, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<_XJSampleTypeQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::vector<XJSampleTypeRef> types;
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    std::vector<const Stored*> matching;
                    for (const auto& [uuid, stored] : d.objects)
                        if (matches(d, stored, q->predicate_)) matching.push_back(&stored);
                    // Orders the types by their earliest matching sample, since the walk below
                    // adds a type when it first meets it.
                    std::sort(matching.begin(), matching.end(), [](const Stored* a, const Stored* b) { return a->anchor < b->anchor; });
                    for (const auto* stored : matching) {
                        auto sample = std::dynamic_pointer_cast<const XJSample>(stored->object);
                        // Activity summaries are stored in the same map but are not samples, so
                        // they contribute no type.
                        if (!sample || !sample->sampleType()) continue;
                        if (std::find(types.begin(), types.end(), sample->sampleType()) == types.end()) types.push_back(sample->sampleType());
                    }
                }
                if (q->handler_) deliver([q, types] { q->handler_(q, types, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJDateRangeQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::map<std::string, XJDateRange> ranges;
                // The first sample of a type sets its range, and later ones can just stretch it:
                // 9:00 to 10:00 followed by 8:00 to 9:30 gives 8:00 to 10:00.
                auto widen = [&ranges](const std::string& type, const KQDate& start, const KQDate& end) {
                    auto [at, made] = ranges.try_emplace(type, XJDateRange{start, end});
                    if (made) return;
                    if (start < at->second.startDate) at->second.startDate = start;
                    if (at->second.endDate < end) at->second.endDate = end;
                };
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    for (const auto& [uuid, stored] : d.objects)
                        if (auto sample = std::dynamic_pointer_cast<const XJSample>(stored.object); sample && sample->sampleType())
                            widen(sample->sampleType()->identifier(), sample->startDate(), sample->endDate());
                    // A series is counted in by arithmetic, without making its samples: 100
                    // samples of 60 seconds reach 6000 seconds past the start. An empty series is
                    // skipped, so it does not create a range of no length.
                    for (const auto& series : d.synthetic)
                        if (series.count > 0)
                            widen(series.type, series.start,
                                  series.start.dateByAddingTimeInterval(double(series.count) * series.step));
                }
                if (q->handler_) deliver([q, ranges] { q->handler_(q, ranges, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJCorrelationQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::vector<XJCorrelationRef> out;
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    for (const auto& correlation : objectsOf<XJCorrelation>(select(d, q->type_, q->predicate_))) {
                        // A correlation passes when each typed predicate is met by at least one of
                        // its members; different predicates may be met by different members. With
                        // no predicates at all it passes.
                        bool all = true;
                        for (const auto& [typeIdentifier, predicate] : q->samplePredicates_) {
                            bool any = false;
                            for (const auto& member : correlation->objects()) {
                                // The predicate needs the member's store entry, links included. A
                                // member that was deleted on its own is still in the correlation's
                                // list but no longer in the store, and so does not count.
                                auto found = d.objects.find(member->UUID());
                                if (member->sampleType()->identifier() == typeIdentifier && found != d.objects.end() &&
                                    matches(d, found->second, predicate))
                                    any = true;
                            }
                            all = all && any;
                        }
                        if (all) out.push_back(correlation);
                    }
                }
                if (q->handler_) deliver([q, out] { q->handler_(q, out, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJWorkoutRouteQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, run, query] {
                // This branch queues its batches itself instead of using `deliver`, because just
                // the last of several answers ends the run.
                if (!q->handler_) return;
                // A query without a route is treated like an empty route.
                const auto& all = q->route_ ? q->route_->locations() : std::vector<XJRouteLocation>{};
                // Divides rounding up, but never below 1, so an empty route still gets one call
                // with an empty batch and `done` set. If the batch size were 100, 250 points would
                // make 3 batches of 100, 100 and 50.
                size_t batches = std::max<size_t>(1, (all.size() + XJWorkoutRouteQuery::kBatchSize - 1) / XJWorkoutRouteQuery::kBatchSize);
                for (size_t i = 0; i < batches; ++i) {
                    size_t from = i * XJWorkoutRouteQuery::kBatchSize, to = std::min(all.size(), from + XJWorkoutRouteQuery::kBatchSize);
                    std::vector<XJRouteLocation> batch(all.begin() + long(from), all.begin() + long(to));
                    bool done = i + 1 == batches;
                    // One queue entry for each batch, with its own stop check, so a handler that
                    // stops the query after the first batch gets no more.
                    run->queue->async([q, run, query, batch, done] {
                        {
                            std::lock_guard lock(query->mutex_);
                            if (run->stopped) return;
                            if (done) run->finished = true;
                        }
                        q->handler_(q, batch, done, nullptr);
                    });
                }
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, true, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJQuantitySeriesSampleQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, run, query] {
                if (!q->handler_ || !q->sample_) return;
                // A test can script the series of a sample by its UUID. Without a script the
                // default answer applies and the values are derived from the sample below.
                auto answer = xj::internal::quantitySeriesAnswer(q->sample_->UUID()).value_or(XJQuantitySeriesAnswer{});
                std::vector<std::pair<XJQuantityRef, KQDate>> quantities;
                // A scripted list that is empty counts as given: the query then reports no values
                // and does not fall back to the sample.
                if (answer.quantities) {
                    quantities = *answer.quantities;
                } else {
                    const auto& sample = *q->sample_;
                    auto unit = sample.quantityType() ? sample.quantityType()->canonicalUnit() : nullptr;
                    // Treats a count below 1 as 1, which keeps the two divisions below defined.
                    int64_t n = std::max<int64_t>(1, sample.count());
                    // Splits the sample evenly. A total of 60 over 10 minutes with a count of 5
                    // gives five values of 12, dated 2, 4, 6, 8 and 10 minutes after the start,
                    // which is the end of each slice.
                    double each = unit ? sample.quantity()->doubleValueForUnit(*unit) / double(n) : 0;
                    double step = sample.endDate().timeIntervalSinceDate(sample.startDate()) / double(n);
                    for (int64_t i = 1; i <= n && unit; ++i)
                        quantities.emplace_back(XJQuantity::quantityWithUnitDoubleValue(unit, each),
                                                sample.startDate().dateByAddingTimeInterval(step * double(i)));
                }
                // Runs entirely on the query's queue and calls the handler once for each value.
                // The stop check is repeated before each call, so a handler can end the series
                // partway.
                auto send = [q, run, query, quantities, answer] {
                    for (size_t i = 0; i < quantities.size(); ++i) {
                        {
                            std::lock_guard lock(query->mutex_);
                            if (run->stopped) return;
                        }
                        // The done flag goes with the last value just when no error follows, so
                        // the caller gets it at most once. A script can hold it back altogether
                        // through sendsDone.
                        bool last = i + 1 == quantities.size() && !answer.error;
                        q->handler_(q, quantities[i].first, quantities[i].second, last && answer.sendsDone, nullptr);
                    }
                    {
                        std::lock_guard lock(query->mutex_);
                        if (run->stopped) return;
                        run->finished = true;
                    }
                    // After the values comes either the scripted error or, for a series without
                    // any, a bare call that says it is done. In the other cases the loop has
                    // already reported the end.
                    if (answer.error) q->handler_(q, nullptr, std::nullopt, answer.sendsDone, answer.error);
                    else if (quantities.empty() && answer.sendsDone) q->handler_(q, nullptr, std::nullopt, true, nullptr);
                };
                // dispatchCall has already brought this code onto the run's queue, so without a
                // delay `send` is called directly.
                if (answer.delaySeconds > 0) run->queue->after(answer.delaySeconds, send);
                else send();
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, nullptr, std::nullopt, true, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJActivitySummaryQuery>(query)) {
        // Answers the full list of matching summaries each time, for the first result and for
        // updates alike.
        auto compute = [q] {
            Db& d = db();
            std::lock_guard lock(d.mutex);
            auto out = objectsOf<XJActivitySummary>(select(d, XJActivitySummaryType::activitySummaryType(), q->predicate_));
            // Ordered by the day a summary describes, not by when it was saved; equal days stay in
            // order of saving.
            std::stable_sort(out.begin(), out.end(), [](const XJActivitySummaryRef& a, const XJActivitySummaryRef& b) {
                return XJDateComponentsKey(a->dateComponents()) < XJDateComponentsKey(b->dateComponents());
            });
            // Done while the lock is still held, because withDayStatistics reads the samples of
            // each day from the same database.
            if (q->statistics_)
                for (auto& summary : out) summary = withDayStatistics(d, summary);
            return out;
        };
        if (update) {
            if (!q->update_) return;
            auto summaries = compute();
            deliver([q, summaries] { q->update_(q, summaries, nullptr); }, false);
            return;
        }
        // Queries with an update handler stay listed. _notifyChanges wakes them for changed
        // summaries and, when they ask for statistics, for the sample types those are summed from.
        bool keeps = bool(q->update_);
        if (!keeps) finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, compute, deliver, keeps] {
                auto summaries = compute();
                if (q->handler_) deliver([q, summaries] { q->handler_(q, summaries, nullptr); }, !keeps);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }

    if (auto q = std::dynamic_pointer_cast<_XJActivityStatisticsQuery>(query)) {
        if (update) return;
        finish();
        // Shared by the argument check and the scripted failure, so both reach the handler on the
        // query's queue and end the run.
        auto fail = [q, deliver](KQErrorRef error) {
            if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, std::nullopt, std::nullopt, error); }, true);
        };
        const auto moveInterval = XJActivityIntervalSeconds(q->moveInterval_);
        const auto exerciseInterval = XJActivityIntervalSeconds(q->exerciseInterval_);
        // Checked before dispatchCall, so a refused interval leaves a scripted failure for the
        // next query and is answered even when queries are being held.
        if (!moveInterval || !exerciseInterval)
            return fail(makeError(XJErrorCodeInvalidArgument, "Activity statistics need intervals longer than zero"));
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver, moveInterval = *moveInterval, exerciseInterval = *exerciseInterval] {
                // One predicate for the move, exercise and stand samples, built from the query's
                // start and end with no options set.
                const auto range = XJQuery::predicateForSamplesWithStartDateEndDateOptions(q->start_, q->end_, 0);
                // Takes the lock for the selection alone; the sorting into bins works on owned
                // references afterwards.
                const auto samplesOf = [&range](XJSampleTypeRef type) {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    return objectsOf<XJSample>(select(d, type, range));
                };
                auto move = XJActivityBinnedQuantities(
                    samplesOf(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned)), q->start_, q->end_,
                    moveInterval, XJUnit::kilocalorieUnit());
                auto exercise = XJActivityBinnedQuantities(
                    samplesOf(XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierOrvaneExerciseTime)), q->start_,
                    q->end_, exerciseInterval, XJUnit::minuteUnit());
                auto stand = XJActivityStandHours(samplesOf(XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierOrvaneStandHour)));
                if (q->handler_)
                    deliver([q, move = std::move(move), exercise = std::move(exercise), stand = std::move(stand)] {
                        q->handler_(q, move, exercise, stand, nullptr);
                    }, true);
            },
            fail);
        return;
    }

    if (auto q = std::dynamic_pointer_cast<XJSourceQuery>(query)) {
        if (update) return;
        finish();
        dispatchCall(
            XJStoreCall::Query, run->queue,
            [q, deliver] {
                std::vector<XJSourceRef> sources;
                {
                    Db& d = db();
                    std::lock_guard lock(d.mutex);
                    // Walks the matching objects by anchor, so the sources come in the order in
                    // which they first wrote such an object.
                    for (const auto* stored : select(d, q->type_, q->predicate_)) {
                        const auto& source = stored->object->source();
                        // Objects without a source are passed over, and equal sources are listed
                        // once even when they are different instances.
                        if (source && std::none_of(sources.begin(), sources.end(), [&](const XJSourceRef& s) { return s->isEqual(*source); }))
                            sources.push_back(source);
                    }
                }
                if (q->handler_) deliver([q, sources] { q->handler_(q, sources, nullptr); }, true);
            },
            [q, deliver](KQErrorRef error) {
                if (q->handler_) deliver([q, error] { q->handler_(q, std::nullopt, error); }, true);
            });
        return;
    }
}

// Builds the query but does not run it; the caller passes it to executeQuery. It relies on the
// sample query sorting by falling end date before it applies the limit of 1.
std::shared_ptr<XJSampleQuery> XJHealthStore::queryForMostRecentSampleOfTypePredicateCompletion(
    XJObjectTypeRef type, KQOptionalPredicate predicate, std::function<void(XJSampleRef, KQErrorRef)> completion) {
    return XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        std::move(type), std::move(predicate), 1, {{XJSampleSortIdentifierEndDate, false}},
        [completion](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
            if (!completion) return;
            // No match is no error: the completion gets a null sample and a null error. After a
            // failure the sample is null and the error is set.
            completion(results && !results->empty() ? results->front() : nullptr, error);
        });
}

// ---- change records

void XJHealthStore::_notifyChanges(const std::vector<XJSampleRef>& added, const std::vector<std::pair<KQUUID, std::string>>& removed,
                                   bool summariesChanged) {
    // Collects the change by type, so that each observer gets one call with all additions and
    // removals of its type. Must be called without the database lock, which it takes itself and
    // which the queries' updates take again.
    std::map<std::string, std::pair<std::vector<XJSampleRef>, std::vector<KQUUID>>> byType;
    for (const auto& sample : added) byType[sample->sampleType()->identifier()].first.push_back(sample);
    for (const auto& [uuid, type] : removed) byType[type].second.push_back(uuid);
    // Strong references and copied observers are gathered under the lock and used after it, so
    // none of them can go away during the loops below.
    std::vector<XJQueryRef> running;
    std::vector<Observer> observers;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        for (const auto& weak : d.running)
            if (auto q = weak.lock()) running.push_back(q);
        for (const auto& [token, observer] : d.observers)
            if (byType.count(observer.type)) observers.push_back(observer);
    }
    for (const auto& observer : observers) {
        auto type = XJObjectType::typeForIdentifier(observer.type);
        const auto& change = byType[observer.type];
        // The handler runs on the observing store's queue and not in the thread that made the
        // change. The change is captured by value, since the map ends with this call.
        observer.queue->async([observer, type, change] { observer.handler(type, change.first, change.second); });
    }
    for (const auto& query : running) {
        // Just the type is compared here. Whether the change also meets the predicate is found out
        // when the query recomputes its answer.
        bool concerned = query->type_ && byType.count(query->type_->identifier());
        if (auto summaries = std::dynamic_pointer_cast<XJActivitySummaryQuery>(query)) {
            // Summaries are not samples and so never appear in byType; the flag from commitObjects
            // or the deletion pass stands in for them. Queries with statistics must also follow
            // the four sample types that withDayStatistics sums up, or their totals would go
            // stale.
            concerned = summariesChanged;
            if (summaries->statistics_)
                for (const char* identifier : {XJQuantityTypeIdentifierStepCount, XJQuantityTypeIdentifierPushCount,
                                               XJQuantityTypeIdentifierDistanceWalkingRunning, XJQuantityTypeIdentifierFlightsClimbed})
                    concerned = concerned || byType.count(identifier);
        }
        if (concerned) _runQuery(query, true);
    }
}

// Registers for all later changes of one type and answers the token removeObserver needs. Without
// a type or a handler nothing is registered and the answer is 0, a token no observer has.
uint64_t XJHealthStore::addObserverForTypeHandler(XJObjectTypeRef type, ChangeHandler handler) {
    if (!type || !handler) return 0;
    Db& d = db();
    std::lock_guard lock(d.mutex);
    uint64_t token = d.nextObserver++;
    // Keeps the queue of the store that registered, so changes made through another store still
    // arrive there.
    d.observers[token] = {type->identifier(), std::move(handler), queue_};
    return token;
}

// An unknown token, 0 included, removes nothing, so removing twice does no harm.
void XJHealthStore::removeObserver(uint64_t token) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.observers.erase(token);
}

// ---- saves

namespace {

// Why the object may not be saved; empty when it may.
std::string validate(const XJObjectRef& object) {
    // Returns the reason as text instead of an error, because savers, workout additions and the
    // fixture loader each report it in their own way.
    if (!object) return "nil object";
    auto name = object->UUID().UUIDString();
    if (auto sample = std::dynamic_pointer_cast<const XJSample>(object)) {
        // Start and end may be equal; that is a sample of a single moment.
        if (sample->endDate() < sample->startDate()) return KQFormat("The end date of %@ is before its start date", name);
        if (auto q = std::dynamic_pointer_cast<const XJQuantitySample>(sample)) {
            auto type = q->quantityType();
            // Has to hold before anything is stored: statistics and day sums later convert each
            // quantity to another unit of the type without asking again.
            if (!type || !type->isCompatibleWithUnit(*q->quantity()->unit()))
                return KQFormat("The unit %@ of %@ is not one of %@", q->quantity()->unit()->unitString(), name,
                                sample->sampleType()->identifier());
        }
        if (auto c = std::dynamic_pointer_cast<const XJCategorySample>(sample)) {
            auto type = c->categoryType();
            if (!type || !type->allowsValue(c->value()))
                return KQFormat("The value %lld of %@ is not one of %@", static_cast<long long>(c->value()), name,
                                sample->sampleType()->identifier());
        }
        // A correlation is just as good as its members, so one bad member refuses the whole. The
        // message names the member, not the correlation.
        if (auto correlation = std::dynamic_pointer_cast<const XJCorrelation>(sample))
            for (const auto& member : correlation->objects()) {
                std::string why = validate(member);
                if (!why.empty()) return why;
            }
    }
    return {};
}

// Stores the objects (and a correlation's members) with new anchors; answers what changed.
std::vector<XJSampleRef> commitObjects(Db& d, const std::vector<XJObjectRef>& objects, bool& summaries, bool& sourcesChanged,
                                       std::optional<KQUUID> workout = std::nullopt) {
    // The caller holds the lock and, after releasing it, passes the returned samples and both
    // flags on to _notifyChanges and postSourceListChange. The flags are just ever raised here, so
    // they must start as false.
    std::vector<XJSampleRef> added;
    std::vector<KQUUID> uuids;
    auto store = [&](const XJObjectRef& object, std::optional<KQUUID> correlation) {
        // Creates an empty slot for a UUID seen for the first time; a null object in it is the
        // sign of that.
        auto& slot = d.objects[object->UUID()];
        // The first save of a UUID wins. A second one keeps the stored object and its anchor, is
        // not reported as added and does not reach running queries.
        if (!slot.object) {
            slot.object = object;
            slot.anchor = d.nextAnchor++;
            uuids.push_back(object->UUID());
            if (auto sample = std::dynamic_pointer_cast<const XJSample>(object)) added.push_back(sample);
            else summaries = true;
        }
        // Links are set for known objects too, which is how addSamplesToWorkoutCompletion ties
        // samples saved earlier to their workout. A save without a link leaves an existing one in
        // place.
        if (correlation) slot.correlation = correlation;
        if (workout) slot.workout = workout;
        if (object->source() && !knowsSource(d, *object->source())) {
            d.sources.push_back(object->source());
            sourcesChanged = true;
        }
        if (object->device() && std::none_of(d.devices.begin(), d.devices.end(),
                                             [&](const XJDeviceRef& known) { return known->isEqual(*object->device()); }))
            d.devices.push_back(object->device());
    };
    for (const auto& object : objects) {
        // Members go in ahead of their correlation and get the lower anchors: with nextAnchor at
        // 10, two members take 10 and 11 and the correlation takes 12.
        if (auto correlation = std::dynamic_pointer_cast<const XJCorrelation>(object))
            for (const auto& member : correlation->objects()) store(member, correlation->UUID());
        store(object, std::nullopt);
    }
    // Adds an entry on each call, even an empty one. The seeding code counts on that when it
    // removes the last entry again.
    d.saves.push_back(uuids);
    return added;
}

}  // namespace

void XJHealthStore::saveObjectsWithCompletion(std::vector<XJObjectRef> objects, Completion completion) {
    // All objects are checked before any is stored, so one bad object refuses the whole batch and
    // the store never holds half of it.
    for (const auto& object : objects) {
        std::string why = validate(object);
        if (why.empty()) continue;
        KQLogError(storeLog(), "Refusing to save objects: %@", why);
        // The refusal comes on the queue like any other answer, never from inside this call. It
        // bypasses dispatchCall, so a scripted save failure waits for the next valid save.
        if (completion) queue_->async([completion, why] { completion(false, makeError(XJErrorCodeInvalidArgument, why)); });
        return;
    }
    dispatchCall(
        XJStoreCall::Save, queue_,
        [objects, completion] {
            bool summaries = false, sourcesChanged = false;
            std::vector<XJSampleRef> added;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Only this step needs the lock. The notifications that follow lock again for
                // themselves, and the completion is free to call the store.
                added = commitObjects(d, objects, summaries, sourcesChanged);
            }
            // The data is stored first, then the queries and observers are told, then the source
            // list, and the completion comes last. Whoever reads the store from any of these
            // already finds the new objects.
            _notifyChanges(added, {}, summaries);
            if (sourcesChanged) postSourceListChange();
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            KQLogError(storeLog(), "Saving objects failed: %@", error);
            if (completion) completion(false, error);
        });
}

void XJHealthStore::saveObjectWithCompletion(XJObjectRef object, Completion completion) {
    saveObjectsWithCompletion({std::move(object)}, std::move(completion));
}

void XJHealthStore::addSamplesToWorkoutCompletion(std::vector<XJSampleRef> samples, XJWorkoutRef workout, Completion completion) {
    std::string why = workout ? std::string() : std::string("nil workout");
    // Keeps the first reason found; once there is one, the remaining samples are not checked.
    for (const auto& sample : samples)
        if (why.empty()) why = validate(sample);
    if (why.empty()) {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // Samples may be added just to a workout the store already holds. This is tested when the
        // call is made, before a script can hold it back.
        if (!d.objects.count(workout->UUID())) why = KQFormat("The workout %@ is not saved", workout->UUID().UUIDString());
    }
    if (!why.empty()) {
        if (completion) queue_->async([completion, why] { completion(false, makeError(XJErrorCodeInvalidArgument, why)); });
        return;
    }
    dispatchCall(
        XJStoreCall::Save, queue_,
        [samples, workout, completion] {
            bool summaries = false, sourcesChanged = false;
            std::vector<XJSampleRef> added;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                std::vector<XJObjectRef> objects(samples.begin(), samples.end());
                // Passing the workout's UUID links all samples to it, new or known. For a
                // correlation the link goes to the members as well, since commitObjects stores
                // them in the same call.
                added = commitObjects(d, objects, summaries, sourcesChanged, workout->UUID());
            }
            _notifyChanges(added, {}, summaries);
            if (sourcesChanged) postSourceListChange();
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

// ---- deletions

namespace {
std::function<void(bool, int64_t, KQErrorRef)> withoutCount(XJHealthStore::Completion completion) {
    // An empty completion must stay empty. Wrapped in a lambda it would look set, pass the null
    // test in _deleteMatching and throw when called.
    if (!completion) return nullptr;
    return [completion](bool ok, int64_t, KQErrorRef error) { completion(ok, error); };
}
}  // namespace

// The common path of all deletions. The callers differ just in `match`, which is called with the
// database lock held and so must not lock, and in the record written to the journal.
void XJHealthStore::_deleteMatching(const std::function<bool(const XJObject&)>& match, uint64_t options, XJDeletionRecord record,
                                    std::function<void(bool, int64_t, KQErrorRef)> completion, bool errorWhenNone) {
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // Journaled when the call is made, not when it is carried out, so a deletion that is held,
        // fails or is never answered still appears in the journal.
        record.options = options;
        d.deletions.push_back(record);
    }
    dispatchCall(
        XJStoreCall::Delete, queue_,
        [match, options, completion, errorWhenNone, record] {
            std::vector<std::pair<KQUUID, std::string>> removed;
            bool summaries = false, sourcesChanged = false;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // First all victims are picked, then they are erased. `match` may look into
                // Db::objects itself, and the map must not change while it is being walked.
                std::set<KQUUID> doomed;
                for (const auto& [uuid, stored] : d.objects)
                    if (match(*stored.object)) doomed.insert(uuid);
                if (options & XJDeleteOptionAssociatedSamples) {
                    // The owners are copied before associates are added, so links are followed one
                    // step and not from associate to associate.
                    std::set<KQUUID> owners = doomed;
                    for (const auto& [uuid, stored] : d.objects)
                        if ((stored.workout && owners.count(*stored.workout)) || (stored.correlation && owners.count(*stored.correlation)))
                            doomed.insert(uuid);
                }
                for (const auto& uuid : doomed) {
                    auto found = d.objects.find(uuid);
                    auto type = found->second.object->objectType();
                    std::string typeIdentifier = type ? type->identifier() : "";
                    if (!std::dynamic_pointer_cast<const XJSample>(found->second.object)) summaries = true;
                    // The removal gets its own new anchor. An object saved at 4 and deleted at 9
                    // is thereby reported to a query that resumes from 6, which had already seen
                    // the object.
                    d.deleted.push_back({uuid, typeIdentifier, d.nextAnchor++});
                    // Per-object statuses go with the object, so saving the same UUID again later
                    // starts without them.
                    d.objectStatuses.erase(uuid);
                    removed.push_back({uuid, typeIdentifier});
                    d.objects.erase(found);
                }
                // Deleting a source also removes what the store knows about it: its entry in the
                // list, the authorization records of its bundle and its place in each order. Other
                // deletions leave the source known even when its last object goes.
                if (record.kind == "source" && record.bundleIdentifier) {
                    size_t before = d.sources.size();
                    std::erase_if(d.sources, [&](const XJSourceRef& s) { return s->bundleIdentifier() == *record.bundleIdentifier; });
                    std::erase_if(d.records, [&](const auto& entry) { return entry.first.first == *record.bundleIdentifier; });
                    for (auto& [type, order] : d.orders) std::erase(order, *record.bundleIdentifier);
                    // True just when an entry really left the list, so deleting an unknown bundle
                    // posts no change.
                    sourcesChanged = before != d.sources.size();
                }
            }
            _notifyChanges({}, removed, summaries);
            if (sourcesChanged) postSourceListChange();
            if (!completion) return;
            // Matching nothing counts as success with a count of 0 unless the caller asked for an
            // error.
            if (errorWhenNone && removed.empty())
                return completion(false, 0, makeError(XJErrorCodeNoData, "No objects matched the deletion"));
            completion(true, int64_t(removed.size()), nullptr);
        },
        [completion](KQErrorRef error) {
            KQLogError(storeLog(), "Deletion failed: %@", error);
            if (completion) completion(false, 0, error);
        });
}

void XJHealthStore::deleteObjectOptionsWithCompletion(XJObjectRef object, uint64_t options, Completion completion) {
    std::vector<XJObjectRef> objects;
    // A null object turns into an empty list. The call then deletes nothing and reports success,
    // and the attempt is still journaled.
    if (object) objects.push_back(std::move(object));
    deleteObjectsOptionsCompletion(std::move(objects), options, std::move(completion));
}

// Objects are matched by UUID, so the caller may pass any instance with the right one. UUIDs the
// store does not hold are passed over in silence.
void XJHealthStore::deleteObjectsOptionsCompletion(std::vector<XJObjectRef> objects, uint64_t options, Completion completion) {
    std::set<KQUUID> uuids;
    XJDeletionRecord record;
    record.kind = "objects";
    for (const auto& object : objects)
        if (object) {
            uuids.insert(object->UUID());
            record.objects.push_back(object->UUID());
        }
    auto done = withoutCount(std::move(completion));
    _deleteMatching([uuids](const XJObject& o) { return uuids.count(o.UUID()) > 0; }, options, record, done, false);
}

void XJHealthStore::deleteObjectsOfTypePredicateOptionsWithCompletion(XJObjectTypeRef type, KQOptionalPredicate predicate,
                                                                     uint64_t options, CountCompletion completion) {
    // The record is filled in before the arguments are checked, because a refused deletion goes
    // into the journal as well.
    XJDeletionRecord record;
    record.kind = "type";
    if (type) record.types.push_back(type->identifier());
    if (predicate) record.predicate = predicate->predicateFormat();
    if (!type || !predicate || predicate->isEmpty()) {
        // Deleting by predicate without one would take every sample of the type.
        {
            Db& d = db();
            std::lock_guard lock(d.mutex);
            record.options = options;
            d.deletions.push_back(record);
        }
        KQLogError(storeLog(), "Refusing a deletion of %{public}@ without a predicate", type ? type->identifier() : "");
        if (completion)
            queue_->async([completion] { completion(false, 0, makeError(XJErrorCodeInvalidArgument, "A deletion needs a predicate")); });
        return;
    }
    _deleteMatching(
        [type, predicate](const XJObject& o) {
            auto objectType = o.objectType();
            if (!objectType || !objectType->isEqual(*type)) return false;
            Db& d = db();  // the lock is held by the caller
            // Fetches the store entry for the object, since the predicate may test the workout or
            // correlation link, which the object does not carry.
            auto found = d.objects.find(o.UUID());
            return found != d.objects.end() && matches(d, found->second, predicate);
        },
        options, record, completion, false);
}

void XJHealthStore::deleteAllSamplesWithTypesSourceBundleIdentifierOptionsCompletion(std::vector<XJObjectTypeRef> types,
                                                                                    std::optional<std::string> bundleIdentifier,
                                                                                    uint64_t options, Completion completion) {
    XJDeletionRecord record;
    record.kind = "allSamples";
    std::set<std::string> identifiers;
    // Null types are skipped. An empty list of types therefore deletes nothing; it does not mean
    // all types.
    for (const auto& type : types)
        if (type) {
            identifiers.insert(type->identifier());
            record.types.push_back(type->identifier());
        }
    record.bundleIdentifier = bundleIdentifier;
    auto done = withoutCount(std::move(completion));
    _deleteMatching(
        [identifiers, bundleIdentifier](const XJObject& o) {
            auto type = o.objectType();
            if (!type || !identifiers.count(type->identifier())) return false;
            // Without a bundle identifier, samples of any source match. With one, objects that
            // have no source are kept.
            return !bundleIdentifier || (o.source() && o.source()->bundleIdentifier() == *bundleIdentifier);
        },
        options, record, done, false);
}

void XJHealthStore::deleteSourceWithBundleIdentifierCompletion(const std::string& bundleIdentifier, Completion completion) {
    XJDeletionRecord record;
    record.kind = "source";
    record.bundleIdentifier = bundleIdentifier;
    auto done = withoutCount(std::move(completion));
    // Matches the objects of the source whatever their type. The options are 0, so samples of
    // other sources stay even when they are linked to a deleted workout or correlation.
    _deleteMatching([bundleIdentifier](const XJObject& o) { return o.source() && o.source()->bundleIdentifier() == bundleIdentifier; },
                    0, record, done, false);
}

// ---- sources and devices

void XJHealthStore::allSourcesWithCompletion(SourcesCompletion completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Sources, queue_,
        [completion] {
            std::vector<XJSourceRef> sources;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                sources = d.sources;
            }
            completion(sources, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::fetchDevicesMatchingPropertyValuesCompletion(
    const std::string& propertyKey, std::set<std::string> values,
    std::function<void(std::optional<std::vector<XJDeviceRef>>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Sources, queue_,
        [propertyKey, values, completion] {
            std::vector<XJDeviceRef> devices;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // A device passes when its value for the property is one of those given, compared
                // exactly. An empty set passes none.
                for (const auto& device : d.devices)
                    if (values.count(device->valueForProperty(propertyKey))) devices.push_back(device);
            }
            completion(devices, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

KQ_REGISTER_CLASS(XJHealthPeripheral)

std::shared_ptr<const XJHealthPeripheral> XJHealthPeripheral::initWithIdentifierType(KQUUID identifier, int64_t type) {
    std::shared_ptr<XJHealthPeripheral> peripheral(new XJHealthPeripheral());
    peripheral->identifier_ = identifier;
    peripheral->type_ = type;
    return peripheral;
}

// Stands outside dispatchCall: setCallAnswer and failNext have no effect on it, and the answer
// always comes on the store's queue.
void healthPeripheralsWithFilterHandler(XJHealthStore& store, int64_t filter, XJHealthPeripheralsHandler handler) {
    if (!handler) return;
    std::vector<XJHealthPeripheralRef> peripherals;
    KQErrorRef failure;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // Takes the failure and leaves null behind in one step, so it hits this fetch and no later
        // one.
        std::swap(failure, d.peripheralFailure);
        // With any other filter the list stays empty, which is an answer and not an error.
        if (filter == XJHealthPeripheralFilterBluetoothHealth) peripherals = d.peripherals;
    }
    store.queue()->async([handler, peripherals = std::move(peripherals), failure] {
        if (failure) return handler(std::nullopt, failure);
        handler(peripherals, nullptr);
    });
}

namespace XJHealthPeripheralsTesting {
void addPeripheral(const XJHealthPeripheralRef& peripheral) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    if (peripheral) d.peripherals.push_back(peripheral);
}
void failNextFetch(KQErrorRef error) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.peripheralFailure = std::move(error);
}
}  // namespace XJHealthPeripheralsTesting

// Picks the sources that are not applications and keeps their order; null entries are dropped. It
// uses the given list alone and so needs no lock.
std::vector<XJSourceRef> XJHealthStore::xj_sourcesForDevicesWithSources(const std::vector<XJSourceRef>& sources) const {
    std::vector<XJSourceRef> out;
    for (const auto& source : sources)
        if (source && !source->_isApplication()) out.push_back(source);
    return out;
}

// ---- source orders

void XJHealthStore::orderedSourcesForObjectTypeCompletion(XJObjectTypeRef type, SourcesCompletion completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Order, queue_,
        [type, completion] {
            std::vector<XJSourceRef> ordered;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Walks the stored order and looks each bundle up among the known sources. Bundles
                // without a known source are left out, and sources that were never ordered are not
                // appended. A type without an order gives an empty list.
                if (type)
                    for (const auto& bundle : d.orders[type->identifier()])
                        for (const auto& source : d.sources)
                            if (source->bundleIdentifier() == bundle) ordered.push_back(source);
            }
            completion(ordered, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::updateOrderedSourcesForObjectTypeCompletion(std::vector<XJSourceRef> sources, XJObjectTypeRef type,
                                                                Completion completion) {
    std::optional<std::string> caller;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        caller = d.caller;
    }
    // Both checks run before the dispatch, so a refusal is answered even when order calls are held
    // and leaves a scripted failure unused.
    KQErrorRef refused = type ? checkWriter(caller) : makeError(XJErrorCodeInvalidArgument, "No type to order");
    if (refused) {
        if (completion) queue_->async([completion, refused] { completion(false, refused); });
        return;
    }
    dispatchCall(
        XJStoreCall::Order, queue_,
        [sources, type, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                std::vector<std::string> bundles;
                for (const auto& source : sources)
                    if (source) {
                        bundles.push_back(source->bundleIdentifier());
                        // A source the store had not met joins the list here. Without that,
                        // reading the order back could not turn its bundle identifier into a
                        // source.
                        if (!knowsSource(d, *source)) d.sources.push_back(source);
                    }
                // Replaces the whole order of the type; an empty list clears it.
                d.orders[type->identifier()] = bundles;
                d.orderWrites.push_back({type->identifier(), bundles});
            }
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

// ---- authorization

bool XJAuthorizationStatusAllowsSharing(int64_t status) {
    return status == XJAuthorizationStatusSharingAndReadingAllowed || status == XJAuthorizationStatusSharingAllowed;
}

bool XJAuthorizationStatusAllowsReading(int64_t status) {
    return status == XJAuthorizationStatusSharingAndReadingAllowed || status == XJAuthorizationStatusReadingAllowed;
}

// The counterpart of the two tests above: for each of the four combinations, they give back the
// flags put in here. Neither flag gives NeitherAllowed and not NotDetermined, because an answer
// has been given.
int64_t XJAuthorizationStatusWithSharingReading(bool sharing, bool reading) {
    if (sharing) return reading ? XJAuthorizationStatusSharingAndReadingAllowed : XJAuthorizationStatusSharingAllowed;
    return reading ? XJAuthorizationStatusReadingAllowed : XJAuthorizationStatusNeitherAllowed;
}

std::shared_ptr<const _XJAuthorizationRecord> _XJAuthorizationRecord::initWithStatusRequestedSharingRequestedReading(
    int64_t status, bool requestedSharing, bool requestedReading) {
    auto record = std::shared_ptr<_XJAuthorizationRecord>(new _XJAuthorizationRecord());
    record->status_ = status;
    record->sharing_ = requestedSharing;
    record->reading_ = requestedReading;
    return record;
}

void XJHealthStore::allAuthorizationRecordsForTypeCompletion(
    XJObjectTypeRef type, std::function<void(std::optional<XJAuthorizationRecordsBySource>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [type, completion] {
            XJAuthorizationRecordsBySource out;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Goes by the known sources, so the result follows their order. A record whose
                // bundle has no known source is not listed, nor is a source without a record for
                // the type.
                for (const auto& source : d.sources) {
                    if (!type) break;
                    auto found = d.records.find({source->bundleIdentifier(), type->identifier()});
                    if (found == d.records.end()) continue;
                    out.push_back({source, _XJAuthorizationRecord::initWithStatusRequestedSharingRequestedReading(
                                               found->second.status, found->second.sharing, found->second.reading)});
                }
            }
            completion(out, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::retrieveAllAuthorizationRecordsForSampleCompletion(
    XJSampleRef sample, std::function<void(std::optional<std::vector<std::pair<XJSourceRef, int64_t>>>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [sample, completion] {
            std::vector<std::pair<XJSourceRef, int64_t>> out;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Statuses are stored by bundle identifier, and just those whose bundle has a
                // known source can be answered. A sample without any gives an empty list.
                if (sample)
                    for (const auto& [bundle, status] : d.objectStatuses[sample->UUID()])
                        for (const auto& source : d.sources)
                            if (source->bundleIdentifier() == bundle) out.push_back({source, status});
            }
            completion(out, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::resetSelectedObjectAuthorizationStatusesCompletion(std::vector<XJSampleRef> samples, Completion completion) {
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [samples, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Journaled in the form of an object status write, with an empty bundle identifier
                // because the reset covers all apps at once, and status 0 for each sample.
                XJStatusWrite write{"", {}, {}, 0, true};
                for (const auto& sample : samples)
                    if (sample) {
                        // Drops what was chosen for this sample in all apps, not just one.
                        d.objectStatuses.erase(sample->UUID());
                        write.statuses[sample->UUID().UUIDString()] = 0;
                    }
                d.statusWrites.push_back(write);
            }
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

void XJHealthStore::setAuthorizationStatusesAuthorizationModesForBundleIdentifierOptionsCompletion(
    std::map<std::string, int64_t> statuses, std::map<std::string, int64_t> modes, const std::string& bundleIdentifier,
    int64_t options, Completion completion) {
    std::optional<std::string> caller;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        caller = d.caller;
    }
    // The caller was copied under the lock above and is judged outside it. A refusal returns
    // before the dispatch and leaves both records and journal as they were.
    if (KQErrorRef refused = checkWriter(caller)) {
        if (completion) queue_->async([completion, refused] { completion(false, refused); });
        return;
    }
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [statuses, modes, bundleIdentifier, options, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Creates a record where there is none. The request flags stay as they are, so a
                // status written for an app that never asked does not make it appear in
                // allSourcesRequestingTypesCompletion.
                for (const auto& [type, status] : statuses) d.records[{bundleIdentifier, type}].status = status;
                for (const auto& [type, mode] : modes) d.records[{bundleIdentifier, type}].mode = mode;
                // The final false sets this apart from the writes of per-object statuses, which
                // share the journal.
                d.statusWrites.push_back({bundleIdentifier, statuses, modes, options, false});
            }
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

void XJHealthStore::setObjectAuthorizationStatusesForBundleIdentifierCompletion(std::map<KQUUID, int64_t> statuses,
                                                                               const std::string& bundleIdentifier,
                                                                               std::function<void(KQErrorRef)> completion) {
    std::optional<std::string> caller;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        caller = d.caller;
    }
    if (KQErrorRef refused = checkWriter(caller)) {
        if (completion) queue_->async([completion, refused] { completion(refused); });
        return;
    }
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [statuses, bundleIdentifier, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                XJStatusWrite write{bundleIdentifier, {}, {}, 0, true};
                for (const auto& [uuid, status] : statuses) {
                    // Sets the status of one app for one object and leaves those of other apps for
                    // the same object alone.
                    d.objectStatuses[uuid][bundleIdentifier] = status;
                    // The journal's map is keyed by text, since for other writes its keys are type
                    // identifiers; the UUID is written out to fit.
                    write.statuses[uuid.UUIDString()] = status;
                }
                d.statusWrites.push_back(write);
            }
            if (completion) completion(nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(error);
        });
}

void XJHealthStore::allSourcesRequestingTypesCompletion(std::vector<XJObjectTypeRef> types, SourcesCompletion completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Authorization, queue_,
        [types, completion] {
            std::vector<XJSourceRef> out;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                for (const auto& source : d.sources) {
                    bool asked = false;
                    // One requested type out of the list is enough, and it does not matter how the
                    // request was answered. Sources that are not applications are left out even
                    // when they have such a record.
                    for (const auto& type : types) {
                        auto found = type ? d.records.find({source->bundleIdentifier(), type->identifier()}) : d.records.end();
                        if (found != d.records.end() && (found->second.sharing || found->second.reading)) asked = true;
                    }
                    if (asked && source->_isApplication()) out.push_back(source);
                }
            }
            completion(out, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

// ---- defaults, preferences, badges, cloud sync

void XJHealthStore::setDefaultValueForKeyCompletion(KQValue value, const std::string& key, Completion completion) {
    dispatchCall(
        XJStoreCall::Defaults, queue_,
        [value, key, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // A nil value removes the key instead of storing nil. The journal keeps the nil,
                // so a test can see that the key was cleared.
                if (value.isNil()) d.defaults.erase(key);
                else d.defaults[key] = value;
                d.defaultsWrites.push_back({key, value});
            }
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

void XJHealthStore::getDefaultValueForKeyWithHandler(const std::string& key, std::function<void(KQValue, KQErrorRef)> handler) {
    if (!handler) return;
    dispatchCall(
        XJStoreCall::Defaults, queue_,
        [key, handler] {
            KQValue value;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // A missing key is no error: the handler gets a nil value, the same as after the
                // key was cleared.
                if (auto found = d.defaults.find(key); found != d.defaults.end()) value = found->second;
            }
            handler(value, nullptr);
        },
        [handler](KQErrorRef error) { handler(KQValue(), error); });
}

// Preferences live in a map of their own, so the same key can hold different values here and among
// the defaults. The script and the journal are shared with the defaults, and the journal does not
// say which of the two was written.
void XJHealthStore::setDaemonPreferenceValueForKeyCompletion(KQValue value, const std::string& key, Completion completion) {
    dispatchCall(
        XJStoreCall::Defaults, queue_,
        [value, key, completion] {
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                if (value.isNil()) d.preferences.erase(key);
                else d.preferences[key] = value;
                d.defaultsWrites.push_back({key, value});
            }
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

void XJHealthStore::fetchDaemonPreferenceForKeyCompletion(const std::string& key, std::function<void(KQValue, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Defaults, queue_,
        [key, completion] {
            KQValue value;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                if (auto found = d.preferences.find(key); found != d.preferences.end()) value = found->second;
            }
            completion(value, nullptr);
        },
        [completion](KQErrorRef error) { completion(KQValue(), error); });
}

std::shared_ptr<const XJBadge> XJBadge::badgeWithCount(int64_t count) {
    auto badge = std::shared_ptr<XJBadge>(new XJBadge());
    badge->count_ = count;
    return badge;
}

// Zero gives an empty text, so nothing is shown; 3 gives "3".
std::string XJBadge::stringValue() const { return count_ == 0 ? std::string() : std::to_string(count_); }

// Badges are equal when their counts are; an object of another class is never equal.
bool XJBadge::isEqual(const KQObject& other) const {
    auto* badge = dynamic_cast<const XJBadge*>(&other);
    return badge && badge->count_ == count_;
}

void XJHealthStore::setBadgeForDomainCompletion(XJBadgeRef badge, int64_t domain, Completion completion) {
    // A null badge clears the domain, exactly as a badge of 0 does.
    int64_t count = badge ? badge->count() : 0;
    dispatchCall(
        XJStoreCall::Badge, queue_,
        [count, domain, completion] {
            bool changed;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Looking up an unknown domain gives 0, so setting 0 on a domain that never had a
                // badge is no change and posts nothing. The comparison must come before the new
                // count is written.
                changed = d.badges[domain] != count;
                d.badges[domain] = count;
            }
            if (changed) KQKelpra::post(kXJHealthAppBadgesDidUpdateNotification);
            if (completion) completion(true, nullptr);
        },
        [completion](KQErrorRef error) {
            if (completion) completion(false, error);
        });
}

void XJHealthStore::badgeForDomainCompletion(int64_t domain, std::function<void(XJBadgeRef, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Badge, queue_,
        [domain, completion] {
            int64_t count;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                count = d.badges[domain];
            }
            completion(XJBadge::badgeWithCount(count), nullptr);
        },
        [completion](KQErrorRef error) { completion(nullptr, error); });
}

void XJHealthStore::fetchCloudSyncStatusWithCompletion(std::function<void(std::optional<XJCloudSyncStatus>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::CloudSync, queue_,
        [completion] {
            XJCloudSyncStatus status;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                status = d.cloud;
            }
            completion(status, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::diagnosticsForKeysCompletion(std::vector<std::string>,
                                                 std::function<void(std::optional<std::string>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::Diagnostics, queue_,
        [completion] {
            std::string text;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // Without a scripted text the answer is made from the store itself: three objects
                // and one source give "Objects: 3" and "Sources: 1" on two lines.
                text = d.diagnostics ? *d.diagnostics
                                     : KQFormat("Objects: %lu\nSources: %lu\n", static_cast<unsigned long>(d.objects.size()),
                                                static_cast<unsigned long>(d.sources.size()));
            }
            completion(text, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

void XJHealthStore::fetchCloudDescriptionWithProgressCompletion(std::function<void(double)>,
                                                                std::function<void(std::optional<std::string>, KQErrorRef)> completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::CloudDescription, queue_,
        [completion] {
            std::string text;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                // A description that was never set reads as empty text, not as an error.
                text = d.cloudDescription.value_or("");
            }
            completion(text, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}

std::shared_ptr<XJSalvexControlTaskClient> XJSalvexControlTaskClient::initWithHealthStore(std::shared_ptr<XJHealthStore> store) {
    auto client = std::shared_ptr<XJSalvexControlTaskClient>(new XJSalvexControlTaskClient());
    // A client without a store gets one of its own, so store_ is never null and the two calls
    // below may use it unchecked.
    client->store_ = store ? std::move(store) : XJHealthStore::init();
    return client;
}

namespace {
// Both condenser calls end here, and the flag picks the collection. They share one kind of
// scripted call, so a failure set for it hits whichever of the two comes first.
void answerCondenser(const KQQueueRef& queue, bool condensed, XJSalvexControlTaskClient::CollectionCompletion completion) {
    if (!completion) return;
    dispatchCall(
        XJStoreCall::WorkoutCondenser, queue,
        [completion, condensed] {
            XJCodableCondensedWorkoutCollection collection;
            {
                Db& d = db();
                std::lock_guard lock(d.mutex);
                collection = condensed ? d.condensed : d.condensable;
            }
            completion(collection, nullptr);
        },
        [completion](KQErrorRef error) { completion(std::nullopt, error); });
}
}  // namespace

void XJSalvexControlTaskClient::condensedWorkoutsWithCompletion(CollectionCompletion completion) {
    answerCondenser(store_->queue(), true, std::move(completion));
}

void XJSalvexControlTaskClient::condensableWorkoutsWithCompletion(CollectionCompletion completion) {
    answerCondenser(store_->queue(), false, std::move(completion));
}

bool xj_isDatabaseAccessibilityError(const KQErrorRef& error) {
    // The domain is compared along with the code, since the same number means something else in
    // another domain. A null error answers false.
    return error && error->domain() == XJErrorDomain &&
           (error->code() == XJErrorCodeDatabaseInaccessible || error->code() == XJErrorCodeProtectedDataUnavailable);
}

// ---- test face

struct XJHealthStoreInternals {
    // Gives the free functions of the test face a way to the store's change notification. Seeding
    // just adds, so the list of removals is always empty.
    static void notify(const std::vector<XJSampleRef>& added, bool summaries) { XJHealthStore::_notifyChanges(added, {}, summaries); }
};

namespace XJHealthStoreTesting {

void resetDatabase() {
    // Empties the one database in place and under its lock, because queued work may still hold a
    // reference to it. A field added to Db needs a line here, or its content leaks into the next
    // test; nextObserver is left to run on, so old tokens never match new observers.
    Db& fresh = db();
    std::lock_guard lock(fresh.mutex);
    fresh.nextAnchor = 1;
    fresh.objects.clear();
    fresh.deleted.clear();
    fresh.sources.clear();
    fresh.devices.clear();
    fresh.peripherals.clear();
    fresh.peripheralFailure = nullptr;
    fresh.orders.clear();
    fresh.records.clear();
    fresh.objectStatuses.clear();
    fresh.defaults.clear();
    fresh.preferences.clear();
    fresh.badges.clear();
    fresh.cloud = {};
    fresh.diagnostics.reset();
    fresh.cloudDescription.reset();
    fresh.condensed = {};
    fresh.condensable = {};
    // The queries themselves are not stopped, but off this list they hear of no further changes.
    fresh.running.clear();
    fresh.synthetic.clear();
    fresh.observers.clear();
    fresh.answers.clear();
    fresh.failures.clear();
    // Held calls are dropped without being run, so their completions never come.
    fresh.held.clear();
    fresh.caller.reset();
    // Lets the next XJHealthStoreLoadFixtures read the file again after a reset.
    fresh.fixturesChecked = false;
    fresh.queriesRun.clear();
    fresh.queriesStopped.clear();
    fresh.saves.clear();
    fresh.deletions.clear();
    fresh.statusWrites.clear();
    fresh.orderWrites.clear();
    fresh.defaultsWrites.clear();
}

// Stores objects the way a save does, with anchors, links, notifications and the source list, but
// at once and in the calling thread. It skips validation and the script, so the caller answers for
// the objects being well formed.
void addObjects(const std::vector<XJObjectRef>& objects) {
    bool summaries = false, sourcesChanged = false;
    std::vector<XJSampleRef> added;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        added = commitObjects(d, objects, summaries, sourcesChanged);
        d.saves.pop_back();  // seeding is not a save
    }
    XJHealthStoreInternals::notify(added, summaries);
    if (sourcesChanged) postSourceListChange();
}

void addSource(const XJSourceRef& source) {
    bool added = false;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // A null or already known source changes nothing and posts nothing.
        if (source && !knowsSource(d, *source)) {
            d.sources.push_back(source);
            added = true;
        }
    }
    if (added) postSourceListChange();
}

void addDevice(const XJDeviceRef& device) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    if (device) d.devices.push_back(device);
}

void setAuthorizationRecord(const XJSourceRef& source, const std::string& typeIdentifier, int64_t status, bool requestedSharing,
                            bool requestedReading) {
    // Adds the source first, since records are listed by walking the known sources and would
    // otherwise stay invisible. It locks for itself and so must be done before the lock below is
    // taken. The source must not be null.
    addSource(source);
    Db& d = db();
    std::lock_guard lock(d.mutex);
    auto& record = d.records[{source->bundleIdentifier(), typeIdentifier}];
    record.status = status;
    record.sharing = requestedSharing;
    record.reading = requestedReading;
}

void addSyntheticQuantitySeries(const std::string& typeIdentifier, int64_t count, KQDate start, double stepSeconds, double value,
                                 const XJUnitRef& unit) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    // Stores a description of the series, not its samples; anchored queries make those batch by
    // batch. Nothing is notified, so queries already running are not told of it.
    d.synthetic.push_back({typeIdentifier, d.nextAnchor, count, start, stepSeconds,
                           XJQuantityType::quantityTypeForIdentifier(typeIdentifier), XJQuantity::quantityWithUnitDoubleValue(unit, value),
                           XJSource::defaultSource()});
    // Reserves one anchor for each sample, so objects saved later sort after the whole series.
    d.nextAnchor += count;
}

void setDiagnosticsText(std::optional<std::string> text) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.diagnostics = std::move(text);
}

void setCloudDescription(std::optional<std::string> text) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.cloudDescription = std::move(text);
}

void setCondensedWorkouts(const XJCodableCondensedWorkoutCollection& condensed, const XJCodableCondensedWorkoutCollection& condensable) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.condensed = condensed;
    d.condensable = condensable;
}

void setCloudSyncStatus(const XJCloudSyncStatus& status) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.cloud = status;
}

size_t objectCount() {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    // Counts stored objects, activity summaries among them. Samples of synthetic series are not
    // included, since they are never stored.
    return d.objects.size();
}

// Stays in force for all later calls of this kind until it is changed or reset. Changing it does
// not let go of calls already held; that takes releaseHeld.
void setCallAnswer(XJStoreCall call, XJCallAnswer answer) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.answers[call] = answer;
}

void releaseHeld(XJStoreCall call) {
    std::vector<std::function<void()>> held;
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // The list is swapped out under the lock and run after it. Calls held while these run land
        // in the fresh list and wait for the next release.
        held.swap(d.held[call]);
    }
    for (auto& run : held) run();
}

size_t heldCount(XJStoreCall call) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    return d.held[call].size();
}

void failNext(XJStoreCall call, KQErrorRef error) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    // Replaces a failure that is still waiting, so two in a row need a call in between. A null
    // error counts as no failure, and the next call is carried out.
    d.failures[call] = std::move(error);
}

// Both this error and the next one are recognised by xj_isDatabaseAccessibilityError.
KQErrorRef databaseInaccessibleError() { return makeError(XJErrorCodeDatabaseInaccessible, "The health database is inaccessible"); }

KQErrorRef protectedDataError() {
    return makeError(XJErrorCodeProtectedDataUnavailable, "Protected health data is inaccessible while the device is locked");
}

void setCallerBundleIdentifier(std::optional<std::string> bundleIdentifier) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    d.caller = std::move(bundleIdentifier);
}

// Defines a reader that returns a copy made under the lock, so a test can inspect the journal
// while queues go on writing. `name` has to be both the function and the field of Db.
#define XJ_JOURNAL(type, name)       \
    type name() {                    \
        Db& d = db();                \
        std::lock_guard lock(d.mutex); \
        return d.name;               \
    }
XJ_JOURNAL(std::vector<std::string>, queriesRun)
XJ_JOURNAL(std::vector<std::string>, queriesStopped)
XJ_JOURNAL(std::vector<std::vector<KQUUID>>, saves)
XJ_JOURNAL(std::vector<XJDeletionRecord>, deletions)
XJ_JOURNAL(std::vector<XJStatusWrite>, statusWrites)
#undef XJ_JOURNAL

std::vector<std::string> observedTypes() {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    std::vector<std::string> types;
    // One entry for each observer, in order of registration; a type observed twice appears twice.
    for (const auto& [token, observer] : d.observers) types.push_back(observer.type);
    return types;
}

// Written out, like defaultsWrites, because the comma inside the pair would split the type into
// two macro arguments.
std::vector<std::pair<std::string, std::vector<std::string>>> orderWrites() {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    return d.orderWrites;
}

std::vector<std::pair<std::string, KQValue>> defaultsWrites() {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    return d.defaultsWrites;
}

}  // namespace XJHealthStoreTesting

namespace xj::internal {

std::optional<int64_t> authorizationStatus(const std::string& bundleIdentifier, const std::string& typeIdentifier) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    auto found = d.records.find({bundleIdentifier, typeIdentifier});
    // Nothing means that the store has no record at all, which differs from a record whose status
    // is still undetermined.
    if (found == d.records.end()) return std::nullopt;
    return found->second.status;
}

void setAuthorizationStatus(const std::string& bundleIdentifier, const std::string& typeIdentifier, int64_t status) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    // Writes the status alone, without the caller check or the journal entry of the public call.
    // The request flags of an existing record stay.
    d.records[{bundleIdentifier, typeIdentifier}].status = status;
}

void noteAuthorizationRequest(const std::string& bundleIdentifier, const std::string& typeIdentifier, bool sharing, bool reading) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    auto& record = d.records[{bundleIdentifier, typeIdentifier}];
    // Requests add up and never take back: asking for sharing and later for reading leaves both
    // flags set. The status is untouched, so a new record begins as undetermined.
    record.sharing = record.sharing || sharing;
    record.reading = record.reading || reading;
}

bool objectMatchesPredicate(const XJObject& object, const KQPredicate& predicate) {
    Db& d = db();
    std::lock_guard lock(d.mutex);
    // A stored object is judged with its store entry, so predicates on its workout or correlation
    // work. One that is not stored has just its own properties. Takes the lock itself and must not
    // be called with it held.
    if (auto found = d.objects.find(object.UUID()); found != d.objects.end()) return matches(d, found->second, predicate);
    return predicate.evaluateWithAccessor([&](const std::string& key) { return object.valueForKey(key); });
}

}  // namespace xj::internal

// ---- fixtures of headless runs

namespace {

XJSourceRef fixtureSource(const KQDictionary& source) {
    // Anything but a true boolean counts as no watch. The flag also decides the other way round
    // whether the source is an application.
    const bool watch = source.get("watch").isBool() && source.get("watch").boolValue();
    auto made = XJSource::initWithNameBundleIdentifierIsApplication(source.get("name").stringValue(),
                                                                    source.get("bundleIdentifier").stringValue(), !watch);
    made->_setOrvaneWatch(watch);
    made->_setProductType(source.get("productType").stringValue());
    return made;
}

// A workout's "route": [{"latitude", "longitude", "altitude", "time" (seconds
// after the workout's start), "horizontalAccuracy", "verticalAccuracy",
// "course", "speed"}], at least one point, each inside the workout.
XJObjectRef fixtureRoute(const KQArray& points, const XJObjectRef& workout, const XJObject::Common& common, std::string& why) {
    auto owner = std::dynamic_pointer_cast<const XJWorkout>(workout);
    std::vector<XJRouteLocation> locations;
    for (const auto& value : points) {
        const KQDictionary point = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        auto number = [&](const char* key, double fallback) { return point.get(key).isNumber() ? point.get(key).doubleValue() : fallback; };
        // A missing latitude or longitude becomes 1000 and a missing time -1. Both lie outside
        // what the test below accepts, so one condition catches absent and wrong values alike.
        const double latitude = number("latitude", 1000), longitude = number("longitude", 1000), time = number("time", -1);
        // Allows one second past the end for rounding: in a workout of 1800 seconds a point at
        // 1801 passes and one at 1802 is refused.
        if (std::fabs(latitude) > 90 || std::fabs(longitude) > 180 || time < 0 || time > owner->duration() + 1) {
            why = "a route point without a place or a time inside the workout";
            return nullptr;
        }
        locations.push_back({latitude, longitude, number("altitude", 0), KQDate(owner->startDate().timeIntervalSinceReferenceDate() + time),
                             number("horizontalAccuracy", 0), number("verticalAccuracy", 0), number("course", -1), number("speed", -1)});
    }
    if (locations.empty()) {
        why = "an empty route";
        return nullptr;
    }
    XJObject::Common routeCommon = common;
    // The route shares the workout's source and version but must have a UUID of its own. Under the
    // workout's UUID, commitObjects would take it for the stored workout and drop it.
    routeCommon.uuid.reset();
    return XJWorkoutRoute::workoutRouteWithLocations(std::move(locations), routeCommon);
}

// A fixture's dates lie within twenty years of the run's clock: one further
// off is almost always seconds since 1970 written where seconds since 2001
// belong (31 years late), which would seed a store no screen shows.
std::string fixtureDateOutOfReach(const char* which, KQDate date) {
    // 20 years of 365.25 days, or 7305 days. A time stamp counted from 1970 but read as counted
    // from 2001 lands 31 years too late, well beyond this.
    constexpr double kReach = 20 * 365.25 * 86400;
    const KQDate now = KQDate::now();
    // An empty text means that the date is acceptable, the same convention as in validate.
    if (std::fabs(date.timeIntervalSinceDate(now)) <= kReach) return {};
    return std::string(which) + " date " + date.description().substr(0, 10) + " more than twenty years from the clock's " +
           now.description().substr(0, 10) + " (dates are seconds since 2001-01-01, not since 1970)";
}

// One entry of "samples": {"type", "value", "unit" (quantity types), "start",
// "end" (seconds since 2001-01-01 UTC, within twenty years of the clock; end
// defaults to start), "source": {"name", "bundleIdentifier", "watch",
// "productType" (the writing device's model)}, "sourceVersion"}. Workouts give
// "activityType" instead of a value, may give their "totalDistance" (metres)
// and "totalEnergyBurned" (kcal), and a "route" (fixtureRoute), which `route`
// receives.
XJObjectRef fixtureObject(const KQDictionary& entry, std::string& why, XJObjectRef& route) {
    auto type = XJObjectType::typeForIdentifier(entry.get("type").stringValue());
    if (!entry.get("start").isNumber()) {
        why = "no start date";
        return nullptr;
    }
    KQDate start(entry.get("start").doubleValue());
    KQDate end = entry.get("end").isNumber() ? KQDate(entry.get("end").doubleValue()) : start;
    // Checked before the object is built, and the start first, so an entry with both dates off is
    // reported by its start.
    why = fixtureDateOutOfReach("a start", start);
    if (why.empty()) why = fixtureDateOutOfReach("an end", end);
    if (!why.empty()) return nullptr;
    XJObject::Common common;
    if (entry.get("source").isDictionary()) common.source = fixtureSource(entry.get("source").dictionaryValue());
    common.sourceVersion = entry.get("sourceVersion").stringValue();
    XJObjectRef object;
    if (auto q = std::dynamic_pointer_cast<const XJQuantityType>(type)) {
        auto unit = XJUnit::unitFromString(entry.get("unit").stringValue());
        // A quantity without a number or a known unit is refused rather than read as 0.
        if (!unit || !entry.get("value").isNumber()) {
            why = "no value or unit";
            return nullptr;
        }
        object = XJQuantitySample::quantitySampleWithTypeQuantityStartDateEndDate(
            q, XJQuantity::quantityWithUnitDoubleValue(unit, entry.get("value").doubleValue()), start, end, common);
    } else if (auto c = std::dynamic_pointer_cast<const XJCategoryType>(type)) {
        object = XJCategorySample::categorySampleWithTypeValueStartDateEndDate(c, entry.get("value").integerValue(), start, end, common);
    } else if (std::dynamic_pointer_cast<const XJWorkoutType>(type)) {
        auto total = [&](const char* key, const char* unit) -> XJQuantityRef {
            const auto value = entry.get(key).finiteNumberValue();
            // A total that is missing, negative or not finite is left out and the workout is kept,
            // unlike a bad route, which refuses it.
            return value && *value >= 0 ? XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), *value) : nullptr;
        };
        XJWorkout::Totals totals;
        totals.totalDistance = total("totalDistance", "m");
        totals.totalEnergyBurned = total("totalEnergyBurned", "kcal");
        object = XJWorkout::workoutWithActivityTypeStartDateEndDate(entry.get("activityType").integerValue(), start, end, {}, totals, common);
    } else {
        why = "an unknown sample type";
        return nullptr;
    }
    // Applies the rules of a real save here, because addObjects stores what it is given without
    // checking.
    why = validate(object);
    if (!why.empty()) return nullptr;
    if (entry.contains("route")) {
        // A route that cannot be read refuses the workout with it, so no workout turns up silently
        // lacking the route its entry names.
        route = fixtureRoute(entry.get("route").arrayValue(), object, common, why);
        if (!route) return nullptr;
    }
    return object;
}

// One entry of "authorizations": {"source": {"name", "bundleIdentifier"},
// "type", "status" (0 undetermined, 1 denied, 2 allowed), "sharing",
// "reading"}: what an app asked for one type and what it was answered.
std::string fixtureAuthorization(const KQDictionary& entry) {
    // Answers the reason for a refusal, or an empty text once the record is stored. All checks
    // come before the write, so a refused entry leaves nothing behind.
    if (!entry.get("source").isDictionary() || entry.get("source").dictionaryValue().get("bundleIdentifier").stringValue().empty())
        return "no source";
    if (!XJObjectType::typeForIdentifier(entry.get("type").stringValue())) return "an unknown type";
    const KQValue status = entry.get("status");
    if (!status.isInteger() || status.integerValue() < 0 || status.integerValue() > 2) return "no status 0 to 2";
    // A flag that is missing or not a boolean counts as not asked. Status 2 with just "sharing" is
    // stored as sharing allowed, and status 2 with neither flag ends up as neither allowed.
    auto flag = [&](const char* key) { return entry.get(key).isBool() && entry.get(key).boolValue(); };
    // The answer as the store keeps it: allowed is what the app asked for, denied is neither.
    const int64_t stored = status.integerValue() == 0   ? XJAuthorizationStatusNotDetermined
                           : status.integerValue() == 1 ? XJAuthorizationStatusNeitherAllowed
                                                        : XJAuthorizationStatusWithSharingReading(flag("sharing"), flag("reading"));
    // The flags are stored for a denial as well, so the app still shows up as one that asked.
    XJHealthStoreTesting::setAuthorizationRecord(fixtureSource(entry.get("source").dictionaryValue()), entry.get("type").stringValue(),
                                                stored, flag("sharing"), flag("reading"));
    return {};
}

// One entry of "activitySummaries": {"day": {"year", "month", "day"} (the
// day of the run when absent, or "daysAgo" days before it, 0 to 3660), "activeEnergyBurned", "activeEnergyBurnedGoal"
// (kcal), "exerciseMinutes", "exerciseMinutesGoal", "standHours",
// "standHoursGoal", "wheelchairUse" (0, 1 or 2)}.
XJObjectRef fixtureSummary(const KQDictionary& entry, std::string& why) {
    XJActivitySummary::Values values;
    // Starts from the day of the run in local time. On 10 March a "daysAgo" of 7 counts from noon
    // back to noon of 3 March, or an hour beside it after a clock change; a fraction is rounded
    // down, so 1.9 means 1.
    values.dateComponents = XJDateOfBirthComponentsFromDate(KQDate::now());
    // "daysAgo": that many days before the day of the run, so a fixture's week stays the last one.
    // Counted back from the run's noon: a zone's shift in between moves it an hour, never off its day.
    if (const auto ago = entry.get("daysAgo").finiteNumberValue(); ago && *ago >= 0 && *ago <= 3660)
        values.dateComponents = XJDateOfBirthComponentsFromDate(
            XJDateFromDateComponents(values.dateComponents).dateByAddingTimeInterval(12 * 3600 - 86400 * std::floor(*ago)));
    // An explicit "day" is applied last and so wins over "daysAgo".
    if (entry.get("day").isDictionary()) {
        const auto day = entry.get("day").dictionaryValue();
        values.dateComponents = {day.get("year").integerValue(), day.get("month").integerValue(), day.get("day").integerValue()};
    }
    // A value that is missing or not a number stays empty in the summary instead of becoming 0.
    auto quantity = [&](const char* key, const char* unit) -> XJQuantityRef {
        const KQValue value = entry.get(key);
        if (!value.isNumber()) return nullptr;
        return XJQuantity::quantityWithUnitDoubleValue(XJUnit::unitFromString(unit), value.doubleValue());
    };
    values.activeEnergyBurned = quantity("activeEnergyBurned", "kcal");
    values.activeEnergyBurnedGoal = quantity("activeEnergyBurnedGoal", "kcal");
    values.orvaneExerciseTime = quantity("exerciseMinutes", "min");
    values.orvaneExerciseTimeGoal = quantity("exerciseMinutesGoal", "min");
    values.orvaneStandHours = quantity("standHours", "count");
    values.orvaneStandHoursGoal = quantity("standHoursGoal", "count");
    // A number outside 0 to 2 is pulled to the nearer end and does not refuse the summary.
    values.wheelchairUse = std::clamp<int64_t>(entry.get("wheelchairUse").integerValue(), 0, 2);
    // Month and day are checked before a date is made from them, so the distance test below
    // measures the day that was written.
    if (values.dateComponents.month < 1 || values.dateComponents.month > 12 || values.dateComponents.day < 1 ||
        values.dateComponents.day > 31) {
        why = "no valid day";
        return nullptr;
    }
    why = fixtureDateOutOfReach("a day's", XJDateFromDateComponents(values.dateComponents));
    if (!why.empty()) return nullptr;
    return XJActivitySummary::activitySummaryWithValues(values);
}

}  // namespace

// Seeds the store from fixtures/health.json under the state root, once until the next reset. Each
// entry is judged on its own: a bad one is logged and the others are still loaded.
void XJHealthStoreLoadFixtures() {
    {
        Db& d = db();
        std::lock_guard lock(d.mutex);
        // The flag is tested and set in one locked step, so of two threads that arrive together
        // just one loads the file.
        if (d.fixturesChecked) return;
        d.fixturesChecked = true;
    }
    const std::string path = KQRoot::resolve("/fixtures/health.json");
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    // Having no file is the normal case and is not logged; a file that holds something other than
    // a JSON object is.
    if (!data) return;
    KQErrorRef error;
    KQValue root = KQJSON::valueWithData(*data, &error);
    if (!root.isDictionary()) {
        KQLogError(storeLog(), "Refusing fixtures/health.json: not a JSON object");
        return;
    }
    std::vector<XJObjectRef> objects;
    std::vector<std::pair<XJObjectRef, KQUUID>> routes;
    size_t index = 0;
    for (const auto& value : root.dictionaryValue().get("samples").arrayValue()) {
        std::string why = value.isDictionary() ? std::string() : std::string("not an object");
        XJObjectRef route;
        XJObjectRef object = why.empty() ? fixtureObject(value.dictionaryValue(), why, route) : nullptr;
        // The index in the log counts from 0 within its own list, refused entries included, so it
        // points at the place in the file.
        if (object) objects.push_back(object);
        else KQLogError(storeLog(), "Refusing entry %{public}lu of fixtures/health.json: %{public}@", static_cast<unsigned long>(index), why);
        // Routes wait in a list of their own, because commitObjects ties everything passed in one
        // call to a single workout.
        if (object && route) routes.emplace_back(route, object->UUID());
        ++index;
    }
    index = 0;
    // Authorizations are written as they are read, before any sample is stored, so their sources
    // come ahead of the samples' in the source list.
    for (const auto& value : root.dictionaryValue().get("authorizations").arrayValue()) {
        const std::string why = value.isDictionary() ? fixtureAuthorization(value.dictionaryValue()) : std::string("not an object");
        if (!why.empty())
            KQLogError(storeLog(), "Refusing authorization %{public}lu of fixtures/health.json: %{public}@", static_cast<unsigned long>(index), why);
        ++index;
    }
    index = 0;
    for (const auto& value : root.dictionaryValue().get("activitySummaries").arrayValue()) {
        std::string why = value.isDictionary() ? std::string() : std::string("not an object");
        XJObjectRef object = why.empty() ? fixtureSummary(value.dictionaryValue(), why) : nullptr;
        if (object) objects.push_back(object);
        else KQLogError(storeLog(), "Refusing summary %{public}lu of fixtures/health.json: %{public}@", static_cast<unsigned long>(index), why);
        ++index;
    }
    // Samples and summaries go in together in the order of the file, which is also the order of
    // their anchors, and cause one round of notifications.
    XJHealthStoreTesting::addObjects(objects);
    for (const auto& [route, workout] : routes) {
        bool summaries = false, sourcesChanged = false;
        std::vector<XJSampleRef> added;
        {
            Db& d = db();
            std::lock_guard lock(d.mutex);
            // Runs after addObjects, so the workout is already stored when its route is linked to
            // it, and the route gets the higher anchor. The link lets a predicate on the workout
            // find the route.
            added = commitObjects(d, {route}, summaries, sourcesChanged, workout);
            d.saves.pop_back();  // seeding is not a save
        }
        // The source list needs no notification here: a route carries the source of its workout,
        // which addObjects has already added.
        XJHealthStoreInternals::notify(added, summaries);
    }
}
