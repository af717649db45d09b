/*
 * Shows one row of statistics per day for a display type, filling the list in two passes: a query
 * over the last month gives a quick first list, then a query without that limit replaces it.
 * Starting collection launches the first query, whose answer launches the second, and both answers
 * pass through one method that sorts the rows, stores them and calls the page's handler. The rows
 * sit behind a mutex because query answers and table reads may come on different threads, while
 * the list of running queries and the stopped flag are touched on the main queue. The base class
 * holds this machinery, and the quantity subclass supplies the sample type, the section title and
 * the row text. Deleting or opening a row goes back from its start and end dates to the stored
 * samples.
 */
#include "health/ViewControllers/DataLists/QVSampleListStatisticsDataProvider.h"

#include "platform/kits/healthinterface/XJSleepDates.h"

#include <algorithm>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataLists/QVDataListViewController.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJValueFormatting.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/log/KQLog.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVTimePeriod)
KQ_REGISTER_CLASS(QVSampleListStatisticsDataProvider)
KQ_REGISTER_CLASS(QVQuantityListStatisticsDataProvider)

namespace {

// The constant exists for its initializer, which runs during static initialization and enters the
// quantity provider in the factory table under its class name as a string. Renaming the class
// without this string would break lookups by the new name.
const bool kRegistered = [] {
    QVDisplayTypeFactories::registerProvider("QVQuantityListStatisticsDataProvider", [](const XJDisplayTypeRef& type, const QVProfileRef& profile) {
        return QVQuantityListStatisticsDataProvider::initWithDisplayTypeProfile(type, profile);
    });
    return true;
}();

// Turns a row's period into a sample predicate. Deletion and the drill-down page both build on it,
// so they select by the same dates.
KQPredicate periodPredicate(const KQDate& start, const KQDate& end) { return XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, end, 0); }

}  // namespace

// ---- time period

std::string QVTimePeriod::sleep_titleString() const { return xj_sleepListDateIntervalString(start_, end_); }

// The dates are stored as given; nothing here checks that the start comes before the end.
std::shared_ptr<QVTimePeriod> QVTimePeriod::timePeriodWithStartDateEndDate(KQDate start, KQDate end) {
    auto period = std::shared_ptr<QVTimePeriod>(new QVTimePeriod());
    period->start_ = start;
    period->end_ = end;
    return period;
}

std::shared_ptr<QVTimePeriod> QVTimePeriod::timePeriodWithSample(const XJSample& sample) {
    return timePeriodWithStartDateEndDate(sample.startDate(), sample.endDate());
}

// Built from the same two dates that isEqual compares, so equal periods hash alike. A period whose
// start equals its end hashes to 0, since the two halves cancel; that is valid and merely makes
// such periods collide.
uint64_t QVTimePeriod::hash() const { return std::hash<double>()(start_.timeIntervalSinceReferenceDate()) ^ std::hash<double>()(end_.timeIntervalSinceReferenceDate()); }

bool QVTimePeriod::isEqual(const KQObject& other) const {
    if (&other == this) return true;
    auto period = dynamic_cast<const QVTimePeriod*>(&other);
    return period && period->start_ == start_ && period->end_ == end_;
}

std::string QVTimePeriod::description() const { return start_.description() + " - " + end_.description(); }

// ---- statistics base

std::shared_ptr<QVSampleListStatisticsDataProvider> QVSampleListStatisticsDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    auto made = std::shared_ptr<QVSampleListStatisticsDataProvider>(new QVSampleListStatisticsDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), std::move(profile));
    return made;
}

// The unit controller is read from the profile once, here, and stays null without a profile, which
// leaves titles empty and values shown as no data. Collecting needs a profile, because the health
// store is reached through it.
void QVSampleListStatisticsDataProvider::_initWithDisplayTypeProfile(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    displayType_ = std::move(displayType);
    profile_ = std::move(profile);
    unitController_ = profile_ ? profile_->unitController() : nullptr;
}

// Query handlers capture this instead of a strong pointer, so a running query does not keep the
// provider alive. The object must already be owned by a shared_ptr, so this can't be called from a
// constructor.
std::weak_ptr<QVSampleListStatisticsDataProvider> QVSampleListStatisticsDataProvider::weakSelf() {
    return std::static_pointer_cast<QVSampleListStatisticsDataProvider>(shared_from_this());
}

// With this empty answer the loops over sample types do nothing: no query starts and nothing is
// deleted.
std::vector<XJSampleTypeRef> QVSampleListStatisticsDataProvider::sampleTypes() { return {}; }

// Returns a copy taken under the lock, so a caller can go on using its rows while a query answer
// replaces the stored ones. No value means no rows have been set yet, which differs from an empty
// list.
std::optional<std::vector<XJStatisticsRef>> QVSampleListStatisticsDataProvider::data() const {
    std::lock_guard lock(dataMutex_);
    return data_;
}

void QVSampleListStatisticsDataProvider::setData(std::optional<std::vector<XJStatisticsRef>> data) {
    std::lock_guard lock(dataMutex_);
    data_ = std::move(data);
}

// Looks at the row only and ignores the section. The negative check must come before the cast,
// since -1 as size_t would be a huge index. A row that has gone since the table last counted gives
// null, and callers handle that.
XJStatisticsRef QVSampleListStatisticsDataProvider::_statisticsAtIndexPath(UXIndexPath path) const {
    std::lock_guard lock(dataMutex_);
    return data_ && path.row >= 0 && size_t(path.row) < data_->size() ? (*data_)[size_t(path.row)] : nullptr;
}

// Stays empty until there is at least one row, so no heading stands over an empty list.
std::string QVSampleListStatisticsDataProvider::titleForSection(uint64_t) {
    auto rows = data();
    if (!rows || rows->empty() || !unitController_ || !displayType_) return "";
    return unitController_->localizedLongDisplayNameForDisplayType(*displayType_);
}

uint64_t QVSampleListStatisticsDataProvider::numberOfObjectsForSection(uint64_t) {
    auto rows = data();
    return rows ? rows->size() : 0;
}

std::shared_ptr<const KQObject> QVSampleListStatisticsDataProvider::objectAtIndexForSection(uint64_t index, uint64_t) {
    return _statisticsAtIndexPath(UXIndexPath::indexPathForRowInSection(int64_t(index), 0));
}

// Raises unless a subclass supplies the text; the same holds for the custom cell and the two
// height methods below.
std::string QVSampleListStatisticsDataProvider::textForObject(const std::shared_ptr<const KQObject>&) {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "textForObject:", className(),
             "textForObject:");
}

// The start date of the statistics names the row's day. An object of another class gives an empty
// string.
std::string QVSampleListStatisticsDataProvider::secondaryTextForObject(const std::shared_ptr<const KQObject>& object) {
    auto statistics = std::dynamic_pointer_cast<const XJStatistics>(object);
    return statistics ? QVDayRowDateString(statistics->startDate()) : "";
}

std::shared_ptr<UXTableViewCell> QVSampleListStatisticsDataProvider::customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>&,
                                                                                                          UXIndexPath, UXTableView&) {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "customCellForObject:indexPath:tableView:",
             className(), "customCellForObject:indexPath:tableView:");
}

double QVSampleListStatisticsDataProvider::customCellHeight() const {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "customCellHeight", className(),
             "customCellHeight");
}

double QVSampleListStatisticsDataProvider::customEstimatedCellHeight() const {
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "customEstimatedCellHeight",
             className(), "customEstimatedCellHeight");
}

// The options decide which quantities the statistics carry, so they must agree with what the row
// text reads: minimum and maximum for a discrete type, the sum for a cumulative one. Changing one
// side alone would leave rows without a value.
uint64_t QVSampleListStatisticsDataProvider::_statisticsOptionsForSampleType(const XJQuantityType& type) {
    return type.aggregationStyle() == XJQuantityAggregationStyle::Discrete ? XJStatisticsOptionDiscreteMin | XJStatisticsOptionDiscreteMax
                                                                           : XJStatisticsOptionCumulativeSum;
}

// The window starts at the current time of day one month back, not at midnight, so its oldest day
// is usually cut. If the calendar gives no date, the start falls back to now and the window has no
// length.
KQPredicate QVSampleListStatisticsDataProvider::_predicateForTheLastMonth() {
    const KQDate now = KQDate::now();
    // Without wrapping: a wrapped month back from January would land after now.
    const KQDate start = KQGregorianCalendar::currentCalendar()->dateByAddingUnit(KQCalendarUnitMonth, -1, now, false).value_or(now);
    return XJQuery::predicateForSamplesWithStartDateEndDateOptions(start, now, 0);
}

void QVSampleListStatisticsDataProvider::startCollectingDataWithUpdateHandler(std::function<void()> handler) {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    hasCompleteDataSet_ = false;
    stopped_ = false;
    // Queries left from an earlier start are stopped first, so they don't go on reporting beside
    // the new ones.
    for (const auto& query : activeQueries_) profile_->healthStore()->stopQuery(query);
    for (const auto& type : sampleTypes()) {
        // Statistics queries take quantity types only. Any other type, or a null one, is logged
        // and skipped while the remaining types still start.
        if (auto quantity = std::dynamic_pointer_cast<const XJQuantityType>(type)) {
            _startPartialDataStatisticsCollectionQueryForSampleType(quantity, handler);
        } else {
            KQLogError(XJLogQuillmere(), "Data provider %@ can only show hierarchical data on quantity types. Encountered type %@. Skipping.",
                       className(), type ? type->identifier() : std::string("none"));
        }
    }
}

void QVSampleListStatisticsDataProvider::_startPartialDataStatisticsCollectionQueryForSampleType(const XJQuantityTypeRef& type,
                                                                                                 std::function<void()> handler) {
    // Anchoring at the start of today makes the rows break at midnight instead of at the time the
    // page was opened.
    const KQDate anchor = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    const KQPredicate lastMonth = _predicateForTheLastMonth();
    // The list's own predicate still applies in the quick pass; the month only narrows it further.
    const KQPredicate predicate = defaultPredicate_ ? KQPredicate::andPredicateWithSubpredicates({*defaultPredicate_, lastMonth}) : lastMonth;
    auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        type, predicate, _statisticsOptionsForSampleType(*type), anchor, XJDateInterval{1, 0});
    auto weak = weakSelf();
    query->setInitialResultsHandler([weak, type, handler](const std::shared_ptr<XJStatisticsCollectionQuery>& q, XJStatisticsCollectionRef collection,
                                                          KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        // Passed as incomplete, so the oldest row is held back and an empty month does not yet
        // call the page's handler.
        self->_handleResultsCollection(collection, q, false, error, handler);
        self->profile_->healthStore()->stopQuery(q);
        // The list of running queries is changed on the main queue only, so the removal is queued
        // there instead of being done in this handler.
        KQOperationQueue::mainQueue()->addOperationWithBlock([weak, q] {
            if (auto held = weak.lock()) held->_forgetQuery(q);
        });
        // Runs even when the first query failed, so an error in the quick pass does not keep the
        // full list from being tried.
        self->_startCompleteDataStatisticsCollectionQueryForSampleType(type, handler);
    });
    query->setStatisticsUpdateHandler([weak, handler](const std::shared_ptr<XJStatisticsCollectionQuery>& q, XJStatisticsRef,
                                                      XJStatisticsCollectionRef collection, KQErrorRef error) {
        if (auto self = weak.lock()) self->_handleResultsCollection(collection, q, true, error, handler);
    });
    profile_->healthStore()->executeQuery(query);
    // Collection starts on the main queue, and the removal in the results handler is queued to
    // that same queue. It therefore runs after this line, even if the answer comes back at once.
    activeQueries_.push_back(query);
}

// Same query as the first pass but without the month limit, so its rows replace the partial ones.
// It is not stopped after its first answer, and its update handler keeps the list current until
// collection stops.
void QVSampleListStatisticsDataProvider::_startCompleteDataStatisticsCollectionQueryForSampleType(const XJQuantityTypeRef& type,
                                                                                                  std::function<void()> handler) {
    const KQDate anchor = KQGregorianCalendar::currentCalendar()->startOfDayForDate(KQDate::now());
    auto query = XJStatisticsCollectionQuery::initWithQuantityTypeQuantitySamplePredicateOptionsAnchorDateIntervalComponents(
        type, defaultPredicate_, _statisticsOptionsForSampleType(*type), anchor, XJDateInterval{1, 0});
    auto weak = weakSelf();
    query->setInitialResultsHandler([weak, handler](const std::shared_ptr<XJStatisticsCollectionQuery>& q, XJStatisticsCollectionRef collection,
                                                    KQErrorRef error) {
        auto self = weak.lock();
        if (!self) return;
        // Set before the results are handled, because that calls the page's handler, which may ask
        // whether the data set is complete. It is set on failure as well.
        self->hasCompleteDataSet_ = true;
        self->_handleResultsCollection(collection, q, true, error, handler);
        // A failed first answer still tells the page once, so it leaves its loading row.
        if (error && handler) handler();
    });
    query->setStatisticsUpdateHandler([weak, handler](const std::shared_ptr<XJStatisticsCollectionQuery>& q, XJStatisticsRef,
                                                      XJStatisticsCollectionRef collection, KQErrorRef error) {
        if (auto self = weak.lock()) self->_handleResultsCollection(collection, q, true, error, handler);
    });
    auto store = profile_->healthStore();
    store->executeQuery(query);
    auto strong = std::static_pointer_cast<QVSampleListStatisticsDataProvider>(shared_from_this());
    // Reached from a results handler, so the bookkeeping moves to the main queue, where the
    // stopped flag is also written. The strong pointer keeps the provider alive until the block
    // has either recorded the query or stopped it; with a weak one, a provider released in between
    // would leave the query with nobody to stop it.
    KQOperationQueue::mainQueue()->addOperationWithBlock([strong, query] {
        // Stopped meanwhile: the query would otherwise run for the store's life.
        if (strong->stopped_) {
            strong->profile_->healthStore()->stopQuery(query);
            return;
        }
        strong->activeQueries_.push_back(query);
    });
}

// Does nothing when the query is not in the list. A failed first pass relies on this, since both
// the error path and the results handler queue a removal.
void QVSampleListStatisticsDataProvider::_forgetQuery(const std::shared_ptr<XJStatisticsCollectionQuery>& query) {
    std::erase(activeQueries_, query);
}

// Common end of both passes and their updates. On an error or a missing collection it logs, drops
// the query and keeps the rows already shown. Otherwise it replaces the whole list, never merging.
// The handler runs on the thread this method was called on, as no hop to the main queue is made
// here.
void QVSampleListStatisticsDataProvider::_handleResultsCollection(const XJStatisticsCollectionRef& collection,
                                                                  const std::shared_ptr<XJStatisticsCollectionQuery>& query, bool areComplete,
                                                                  const KQErrorRef& error, const std::function<void()>& updateHandler) {
    if (error || !collection) {
        const std::string text = error ? error->description() : std::string("no results");
        // An inaccessible database is logged at debug level only; other failures are logged as
        // errors.
        if (xj_isDatabaseAccessibilityError(error))
            KQLogDebug(XJLogLegacy(), "Data provider %@ stats collection quey initial handler returned error: %@", className(), text);
        else
            KQLogError(XJLogLegacy(), "Data provider %@ stats collection quey initial handler returned error: %@", className(), text);
        auto weak = weakSelf();
        KQQueue::main()->async([weak, query] {
            if (auto self = weak.lock()) self->_forgetQuery(query);
        });
        return;
    }
    std::vector<XJStatisticsRef> rows = collection->statistics();
    // Newest day first. The row removal below depends on this order, since it takes the last
    // element to be the oldest day.
    std::stable_sort(rows.begin(), rows.end(), [](const XJStatisticsRef& a, const XJStatisticsRef& b) { return b->startDate() < a->startDate(); });
    // The month window begins partway through its oldest day, so that day's figures may be too
    // low. Opened on 15 March at 14:30, the window starts on 15 February at 14:30, and a sum for
    // 15 February would miss the morning. The full query brings the day back with its whole value.
    if (!areComplete && !rows.empty()) rows.pop_back();
    // Must be read before the rows are moved away on the next line.
    const bool any = !rows.empty();
    setData(std::move(rows));
    // An empty partial answer stays silent, because older data may still come from the full query.
    // An empty complete answer is reported, so the page can show that there is nothing.
    if (updateHandler && (areComplete || any)) updateHandler();
}

// The flag is for a full query that has been started but is not yet in the list: its queued block
// sees the flag and stops the query itself.
void QVSampleListStatisticsDataProvider::stopCollectingData() {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    stopped_ = true;
    for (const auto& query : activeQueries_) profile_->healthStore()->stopQuery(query);
    activeQueries_.clear();
}

// Deletes the samples behind a row, not the row itself; the stored list changes through
// removeObjectAtIndexForSectionSectionRemoved or a later query answer. The completion must not be
// null and is called once per sample type, with failures logged and then passed on.
void QVSampleListStatisticsDataProvider::deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath,
                                                                                             const std::shared_ptr<XJHealthStore>& healthStore,
                                                                                             uint64_t options, Completion completion) {
    KQ_ASSERT(completion != nullptr);
    auto statistics = _statisticsAtIndexPath(indexPath);
    if (!statistics || !healthStore) return;
    // Combines the list's own predicate with the row's period, so samples the list filters out are
    // not deleted along with the day.
    const auto predicate = QVPredicateMatchingPredicates(defaultPredicate_, periodPredicate(statistics->startDate(), statistics->endDate()));
    // Name and predicate text are copied up front, so the deletion callback can log them without
    // holding on to the provider.
    const std::string name = className();
    const std::string format = predicate ? predicate->predicateFormat() : std::string("(null)");
    for (const auto& type : sampleTypes()) {
        // The user's choice to delete the associated samples too is kept.
        healthStore->deleteObjectsOfTypePredicateOptionsWithCompletion(type, predicate, options & QVDataListDeleteWithAssociatedSamples,
                                                                      [completion, name, format, type](bool success, int64_t, KQErrorRef error) {
            if (error)
                KQLogError(XJLogQuillmere(), "%@: Error deleting objects of type %@ with predicate %{private}@: %@", name, type->identifier(),
                           format, error->description());
            completion(success, error);
        });
    }
}

// Changes only the rows in memory, and ignores an index past the end. The section is reported as
// kept even when its last row goes, matching a list that has a single section.
void QVSampleListStatisticsDataProvider::removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t, bool* sectionRemoved) {
    {
        std::lock_guard lock(dataMutex_);
        if (data_ && index < data_->size()) data_->erase(data_->begin() + int64_t(index));
    }
    if (sectionRemoved) *sectionRemoved = false;
}

// Stores an empty list instead of no value, so the state reads as loaded with no rows. The health
// store is not touched here.
void QVSampleListStatisticsDataProvider::deleteAllData() { setData(std::vector<XJStatisticsRef>{}); }

// Builds the page for one period by asking for the non-hierarchical provider of the display type
// and narrowing it to the period plus the list's own predicate. The predicate is set before the
// page receives the provider. Null comes back without a profile or when there is no provider for
// the type.
std::shared_ptr<UXViewController> QVDayDrillDownPage(const XJDisplayTypeRef& displayType, const std::shared_ptr<QVProfile>& profile,
                                                     const KQDate& start, const KQDate& end, const KQOptionalPredicate& listPredicate) {
    if (!profile) return nullptr;
    auto provider = qv_listViewControllerDataProviderWithProfileUnitControllerIsHierarchical(displayType, profile, profile->unitController(), false);
    if (!provider) return nullptr;
    provider->setDefaultQueryPredicate(XJUIPredicateMatchingPredicates(periodPredicate(start, end), listPredicate));
    return QVDataListViewController::initWithDisplayTypeProfileDataProvider(displayType, profile, provider);
}

// Gives null when the row no longer exists, for example after new results shortened the list.
std::shared_ptr<UXViewController> QVSampleListStatisticsDataProvider::viewControllerForItemAtIndexPath(UXIndexPath indexPath) {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    auto statistics = _statisticsAtIndexPath(indexPath);
    if (!statistics) return nullptr;
    return QVDayDrillDownPage(displayType_, profile_, statistics->startDate(), statistics->endDate(), defaultPredicate_);
}

std::string QVDayRowDateString(const KQDate& day) { return XJDateStringWithTemplate(day, "yMMMd"); }

// Any missing piece, including a display type without a unit, gives the no-data text instead of a
// zero that would look like a reading.
std::string QVQuantityValueString(const XJDisplayType* displayType, const XJUnitPreferenceController* units,
                                  const XJQuantityRef& quantity) {
    if (!quantity || !units || !displayType) return XJNoDataString();
    auto unit = units->unitForDisplayType(*displayType);
    if (!unit) return XJNoDataString();
    // The order matters: the quantity is first converted to the preferred unit, then adjusted from
    // the stored scale to the displayed one, and only that result is formatted.
    const double value = displayType->adjustedValueForDaemonValue(quantity->doubleValueForUnit(*unit));
    return XJFormattedStringFromValueForContext(value, *displayType, *units, false, nullptr, XJValueFormattingContextList);
}

std::string QVSampleListStatisticsDataProvider::_valueString(const XJQuantityRef& quantity) const {
    return QVQuantityValueString(displayType_.get(), unitController_.get(), quantity);
}

// ---- quantities

std::shared_ptr<QVQuantityListStatisticsDataProvider> QVQuantityListStatisticsDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    auto made = std::shared_ptr<QVQuantityListStatisticsDataProvider>(new QVQuantityListStatisticsDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), std::move(profile));
    return made;
}

// At most one type, so collection runs a single chain of partial and full query. Without a display
// type or sample type the list is empty and no query starts.
std::vector<XJSampleTypeRef> QVQuantityListStatisticsDataProvider::sampleTypes() {
    auto type = displayType() ? displayType()->sampleType() : nullptr;
    return type ? std::vector<XJSampleTypeRef>{type} : std::vector<XJSampleTypeRef>{};
}

// The heading is dropped when the formatter already puts the unit into each value, which would
// otherwise show it twice. Without a display type or unit controller that can't be determined, so
// the given title is kept.
std::string QVQuantityListSectionTitle(const XJDisplayType* displayType, const XJUnitPreferenceController* units, std::string unitTitle) {
    if (displayType && units && XJFormatterIncludesUnitForDisplayTypeInContext(*displayType, XJValueFormattingContextList, *units)) return "";
    return unitTitle;
}

std::string QVQuantityListStatisticsDataProvider::titleForSection(uint64_t section) {
    return QVQuantityListSectionTitle(displayType().get(), unitController().get(), QVSampleListStatisticsDataProvider::titleForSection(section));
}

// A day of discrete readings 58, 72 and 110 shows 58 and 110 in the localized range format, while
// cumulative amounts 200, 300 and 500 show their sum, 1000. If the display type's object type is
// not a quantity type, the sum is used.
std::string QVQuantityListStatisticsDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto statistics = std::dynamic_pointer_cast<const XJStatistics>(object);
    if (!statistics) return "";
    auto type = std::dynamic_pointer_cast<const XJQuantityType>(displayType() ? displayType()->objectType() : nullptr);
    if (type && type->aggregationStyle() != XJQuantityAggregationStyle::Cumulative)
        return KQFormat(QVLocalizedString("SHOW_ALL_DATA_MIN_MAX"), _valueString(statistics->minimumQuantity()),
                        _valueString(statistics->maximumQuantity()));
    return _valueString(statistics->sumQuantity());
}
