/*
 * Shows one day's health summaries as a sectioned table and keeps it current while its queries
 * run. Each load starts two queries whose results are brought to the main queue, turned into a
 * dictionary from display type to summary item, and then grouped into sections by favourite or
 * category. A generation number ties asynchronous work to the load that started it, so results
 * arriving after a date change are dropped. The table methods read the derived sections, so new
 * rows appear only once _updateIfFavoritesAndDataAvailable has rebuilt them.
 */
#include "health/ViewControllers/Today/QVTodayDayViewController.h"

#include <algorithm>
#include <cmath>

#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Today/QVActivityTodayWidgetTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(QVTodayDayViewController)

namespace {

// The two blood pressure numbers are of different kinds: 80 is a data type code, resolved through
// its object type, while 13 is a display type identifier, passed straight to the display type
// controller. They can't be swapped.
constexpr int64_t kBloodPressureCorrelationTypeCode = 80;
constexpr int64_t kBloodPressureDisplayType = 13;
constexpr const char kActivityCellIdentifier[] = "ActivityCell";
constexpr const char kValueCellIdentifier[] = "Cell";
constexpr const char kHeaderIdentifier[] = "SectionHeader";

// Halves away from zero.
double roundPoint(double value) { return std::round(value); }

// An internal-consistency report that the page survives.
void reportInconsistency(const char* description) {
    KQLogFault(XJLogQuillmere(), "Invalid parameter not satisfying: %{public}@", description);
}

// Gives the first summary with this code, skipping null entries, or null. It is used to take an
// existing blood pressure item apart, so that one half can be replaced and the other kept.
XJSummaryRef summaryOfCode(const QVDashboardSummaryItem& item, int64_t code) {
    for (const auto& summary : item.summaries())
        if (summary && summary->typeCode() == code) return summary;
    return nullptr;
}

}  // namespace

// The page must already be owned by a shared_ptr when _loadData runs, because that method calls
// shared_from_this. The activity indicator must exist by then as well, since _loadData starts it
// even though the view has not been loaded.
std::shared_ptr<QVTodayDayViewController> QVTodayDayViewController::initWithProfileDate(std::shared_ptr<QVProfile> profile, KQDate date) {
    std::shared_ptr<QVTodayDayViewController> page(new QVTodayDayViewController());
    page->_initWithStyle(UXTableViewStyle::Plain);
    page->currentDate_ = date;
    page->profile_ = std::move(profile);
    page->activityIndicator_ = UXActivityIndicatorView::initWithFrame({});
    page->activityIndicator_->setTranslatesAutoresizingMaskIntoConstraints(false);
    page->activityIndicator_->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::Gray);
    page->activityIndicator_->setHidesWhenStopped(true);
    if (auto& favorites = page->profile_->favoriteDisplayTypesController()) favorites->addObserver(page);
    std::weak_ptr<QVTodayDayViewController> weak = page;
    // Both notifications only reload the table: the rows are drawn again from the items already
    // held, and no query is restarted.
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification,
                             XJUnitPreferenceControllerUnitPreferencesDidChangeNotification})
        page->observers_.push_back(center.addObserver<QVTodayDayViewController>(
            weak, name, nullptr, KQQueue::main(), [](QVTodayDayViewController& self, const KQNotification&) { self._reloadTableIfLoaded(); }));
    page->_loadData();
    return page;
}

// Raises instead of returning, as does initWithStyle below: a page needs a profile and a date, so
// initWithProfileDate is the way to make one.
std::shared_ptr<QVTodayDayViewController> QVTodayDayViewController::initWithLayoutNameBundle() {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:", "QVTodayDayViewController");
}

std::shared_ptr<QVTodayDayViewController> QVTodayDayViewController::initWithStyle(UXTableViewStyle) {
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithStyle:", "QVTodayDayViewController");
}

// The queries are stopped here because nothing else ends them when the page goes away. This needs
// profile_, which is still alive while the destructor body runs.
QVTodayDayViewController::~QVTodayDayViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    _stopQueries();
}

std::string QVTodayDayViewController::_dateText() const { return currentDate_.description(); }

// Logs before assigning, so that the message shows both the old and the new date. Setting the same
// date again still clears the page and runs a full load.
void QVTodayDayViewController::setCurrentDate(KQDate date) {
    KQLogDefault(XJLogQuillmere(), "[VC for date: %@] Setting Today tab view controller date: %@", currentDate_.description(),
                 date.description());
    currentDate_ = date;
    _loadData();
}

// Can be called before any query exists, as the first load does. The two queries stop differently:
// the latest-summaries query stops itself, while the activity query is stopped through the store
// that ran it.
void QVTodayDayViewController::_stopQueries() {
    const auto& store = profile_->healthStore();
    if (currentLongRunningQuery_) currentLongRunningQuery_->stop();
    if (currentActivitySummaryQuery_ && store) store->stopQuery(currentActivitySummaryQuery_);
}

void QVTodayDayViewController::_reloadTableIfLoaded() {
    if (isViewLoaded()) tableView()->reloadData();
}

// Wraps the activity summary as an ordinary summary with its own type code, dated with the page's
// day, so that it passes through the same dictionary and section code as the other data. Null when
// the day has no activity summary.
XJSummaryRef QVTodayDayViewController::_wrappedActivitySummary() const {
    if (!activitySummary_) return nullptr;
    return _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(QVActivitySummaryTypeCode, activitySummary_, currentDate_,
                                                                  KQGregorianCalendar::currentCalendar());
}

// The last summary wins, and an empty result clears the one held. The activity update handler
// differs: it ignores empty results and keeps what is there.
void QVTodayDayViewController::_setActivitySummaries(const std::vector<XJActivitySummaryRef>& summaries) {
    activitySummary_ = summaries.empty() ? nullptr : summaries.back();
    KQLogDefault(XJLogQuillmere(), "[VC for date: %@] Returning from XJActivitySummaryQuery resultsHandler with %ld result(s)", _dateText(),
                 static_cast<long>(summaries.size()));
}

// Starts over for currentDate_. The old queries are stopped and all derived state is emptied
// before the table reloads, so the table sees no sections rather than the previous day's rows.
// haveQueriesReturned_ must be false before the update calls below, since they read it to choose
// the loading state.
void QVTodayDayViewController::_loadData() {
    _stopQueries();
    haveQueriesReturned_ = false;
    displayTypesToSummaryItems_.clear();
    sectionIDsToOrderedDisplayTypes_.clear();
    orderedSectionIDs_.clear();
    activitySummary_.reset();
    rowHeights_.clear();
    _reloadTableIfLoaded();
    _updateScrollability();
    _updateActivityIndicatorVisibility();
    _updateNoContentViewVisibility();

    // Marks this load. If a handler captured generation 4 and the date changes, generation_
    // becomes 5, and the handler's main-queue block finds the mismatch and leaves the page alone.
    // Stopping a query is not enough for this, as a block may already be queued.
    const uint64_t generation = ++generation_;
    const KQDate day = currentDate_;
    auto calendar = KQGregorianCalendar::currentCalendar();
    auto group = KQGroup::create();
    // One enter for each query, made before notify is registered; a group with no pending enter
    // would run its completion at once.
    group->enter();
    group->enter();
    // Shared by the handlers of this load. Each first-call flag is written by its own query's thread only.
    struct Shared {
        std::optional<std::vector<XJSummaryRef>> latest;
        bool latestSeen = false, activitySeen = false;
    };
    auto shared = std::make_shared<Shared>();
    // The handlers hold the page weakly, so a running query does not keep it alive and the
    // destructor can stop the queries.
    std::weak_ptr<QVTodayDayViewController> weak = std::static_pointer_cast<QVTodayDayViewController>(shared_from_this());
    // Runs `work` on the main queue for a page that still exists and still shows this load.
    auto onMain = [weak, generation](std::function<void(QVTodayDayViewController&)> work) {
        KQQueue::main()->async([weak, generation, work = std::move(work)] {
            auto self = weak.lock();
            if (self && self->generation_ == generation) work(*self);
        });
    };

    currentLongRunningQuery_ = _XJLatestSummariesQuery::initWithDateCalendarResultsHandler(
        day, calendar,
        [weak, generation, group, shared](const std::shared_ptr<_XJLatestSummariesQuery>&,
                                          std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef) {
            bool initial = false;
            if (!shared->latestSeen) {
                shared->latestSeen = true;
                initial = true;
            }
            // The error is not looked at: missing results count as an empty list. A failed first
            // call therefore still leaves the group and lets the load finish, with no summaries
            // from this query.
            auto list = summaries.value_or(std::vector<XJSummaryRef>{});
            // The group is left only after the first summaries are stored, so the
            // completion never builds an empty page for a day that has data.
            KQQueue::main()->async([weak, generation, group, shared, list, initial] {
                auto self = weak.lock();
                const bool current = self && self->generation_ == generation;
                if (current) {
                    shared->latest = list;
                    KQLogDefault(XJLogQuillmere(),
                                 initial ? "[VC for date: %@] Returning from XJLatestSummariesQuery resultsHandler (initial call) with %ld result(s)"
                                         : "[VC for date: %@] Returning from XJLatestSummariesQuery resultsHandler with %ld result(s)",
                                 self->_dateText(), static_cast<long>(list.size()));
                }
                // Runs for an outdated load or a vanished page too, so that this query's enter is
                // matched. Later calls must not leave again, hence the initial flag.
                if (initial) group->leave();
                // Until both queries have returned, storing the list is enough, because the
                // group's completion builds the page from it. After that, each call has to rebuild
                // the page itself.
                if (!current || !self->haveQueriesReturned_) return;
                auto all = list;
                if (auto wrapped = self->_wrappedActivitySummary()) all.push_back(wrapped);
                // Built without an existing dictionary, so a type that is absent from the new list
                // loses its row. That is why the activity summary has to be appended again first.
                self->displayTypesToSummaryItems_ =
                    _displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(all, nullptr, self->profile_);
                self->_updateIfFavoritesAndDataAvailable();
            });
        });
    currentLongRunningQuery_->setUpdateHandler(
        [weak, onMain](const std::shared_ptr<_XJLatestSummariesQuery>&, std::optional<std::vector<XJSummaryRef>> summaries, KQErrorRef) {
            if (weak.expired()) return;
            auto list = summaries.value_or(std::vector<XJSummaryRef>{});
            onMain([list](QVTodayDayViewController& self) {
                KQLogDefault(XJLogQuillmere(), "[VC for date: %@] Returning from XJLatestSummariesQuery updateHandler with %ld result(s)",
                             self._dateText(), static_cast<long>(list.size()));
                // Merges instead of replacing: types in the list get new items and the others keep
                // theirs. Passing the member in while assigning to it works because the callee
                // edits its own copy.
                self.displayTypesToSummaryItems_ = _displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(
                    list, &self.displayTypesToSummaryItems_, self.profile_);
                self._updateIfFavoritesAndDataAvailable();
            });
        });

    // The activity query is matched by calendar day, not by a time range, so the day is split into
    // components in the calendar's time zone. Despite its name, the helper is given the page's
    // date here.
    auto components = XJDateOfBirthComponentsFromDate(day, calendar->timeZone());
    currentActivitySummaryQuery_ = XJActivitySummaryQuery::initWithPredicateResultsHandler(
        XJQuery::predicateForActivitySummaryWithDateComponents(components),
        [weak, group, shared, onMain](const std::shared_ptr<XJActivitySummaryQuery>&,
                                      std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef) {
            if (weak.expired()) return;
            auto list = summaries.value_or(std::vector<XJActivitySummaryRef>{});
            // The order matters: storing the summary is queued on the main queue before the group
            // is left, so the completion, queued there later, already finds activitySummary_ set.
            onMain([list](QVTodayDayViewController& self) { self._setActivitySummaries(list); });
            if (!shared->activitySeen) {
                shared->activitySeen = true;
                group->leave();
            }
        });
    currentActivitySummaryQuery_->setUpdateHandler([weak, onMain](const std::shared_ptr<XJActivitySummaryQuery>&,
                                                                  std::optional<std::vector<XJActivitySummaryRef>> summaries, KQErrorRef) {
        if (weak.expired() || !summaries || summaries->empty()) return;
        auto last = summaries->back();
        const long count = static_cast<long>(summaries->size());
        onMain([last, count](QVTodayDayViewController& self) {
            // activitySummary_ is set before it is wrapped, because _wrappedActivitySummary reads
            // the member. The wrapped summary is then merged alone, leaving the other items as
            // they were.
            self.activitySummary_ = last;
            KQLogDefault(XJLogQuillmere(), "[VC for date: %@] Returning from XJActivitySummaryQuery updateHandler with %ld result(s)",
                         self._dateText(), count);
            self.displayTypesToSummaryItems_ = _displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(
                {self._wrappedActivitySummary()}, &self.displayTypesToSummaryItems_, self.profile_);
            self._updateIfFavoritesAndDataAvailable();
        });
    });

    // Both queries are started only after their results and update handlers are in place, so no
    // early result can be missed.
    if (const auto& store = profile_->healthStore()) {
        store->executeQuery(currentActivitySummaryQuery_);
        currentLongRunningQuery_->executeOnHealthStore(store);
    }
    group->notify(KQQueue::main(), [weak, generation, shared] {
        auto self = weak.lock();
        if (!self || self->generation_ != generation) return;
        std::vector<XJSummaryRef> list;
        if (shared->latest) {
            list = *shared->latest;
            if (auto wrapped = self->_wrappedActivitySummary()) list.push_back(wrapped);
        }
        // Set before the update below, which reads it to stop the indicator, allow scrolling and
        // decide whether to show the no-content view. It also lets later results handler calls
        // rebuild the page directly.
        self->haveQueriesReturned_ = true;
        self->displayTypesToSummaryItems_ = _displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(list, nullptr, self->profile_);
        self->_updateIfFavoritesAndDataAvailable();
    });
}

// ---- model

XJDisplayTypeRef QVTodayDayViewController::_displayTypeForTypeCodeProfile(int64_t code, const QVProfile& profile) {
    // Null when the code has no data type or the profile has no display type controller. Callers
    // skip such summaries, so an unknown code gives no row instead of an error.
    auto type = XJObjectType::dataTypeWithCode(code);
    if (!type || !profile.displayTypeController()) return nullptr;
    return profile.displayTypeController()->displayTypeForObjectType(type);
}

// Turns summaries into items keyed by display type, starting from a copy of the existing
// dictionary if there is one. A later summary of the same type replaces the earlier one. Systolic
// and diastolic summaries are held back and joined into a single item.
QVTodayDayViewController::Items QVTodayDayViewController::_displayTypesToSummaryItemsDictionaryForSummariesExistingDictionaryProfile(
    const std::vector<XJSummaryRef>& summaries, const Items* existing, const std::shared_ptr<QVProfile>& profile) {
    Items result = existing ? *existing : Items{};
    if (!existing) result.reserve(summaries.size());
    // Seeded from the existing pair, so an update may bring only one half. With 120 and 80 shown,
    // a new systolic summary of 125 alone gives an item of 125 and 80.
    XJSummaryRef systolic, diastolic;
    if (auto pairType = _displayTypeForTypeCodeProfile(kBloodPressureCorrelationTypeCode, *profile)) {
        auto found = result.find(pairType);
        if (found != result.end() && found->second) {
            systolic = summaryOfCode(*found->second, QVSystolicBloodPressureTypeCode);
            diastolic = summaryOfCode(*found->second, QVDiastolicBloodPressureTypeCode);
        }
    }
    bool bloodPressureChanged = false;
    for (const auto& summary : summaries) {
        if (!summary) continue;
        if (summary->typeCode() == QVSystolicBloodPressureTypeCode) {
            systolic = summary;
            bloodPressureChanged = true;
        } else if (summary->typeCode() == QVDiastolicBloodPressureTypeCode) {
            diastolic = summary;
            bloodPressureChanged = true;
        } else if (auto type = _displayTypeForTypeCodeProfile(summary->typeCode(), *profile)) {
            result[type] = QVDashboardSummaryItem::initWithSummaryProfile(summary, profile);
        }
    }
    // Rebuilt only when this batch brought a half and both halves are known. A lone half with no
    // earlier partner gives no row, and a batch without blood pressure leaves the existing item
    // untouched.
    if (bloodPressureChanged && systolic && diastolic)
        if (auto type = profile->displayTypeController()->displayTypeWithIdentifier(kBloodPressureDisplayType))
            result[type] = QVDashboardSummaryItem::initWithSystolicSummaryDiastolicSummaryProfile(systolic, diastolic, profile);
    return result;
}

// Being a favourite comes before the category, so a type is listed in one section only, and its
// section changes when the user marks or unmarks it. The display type must be owned by a
// shared_ptr, as the favourites check needs a reference to it.
uint64_t QVTodayDayViewController::_sectionIDForDisplayTypeProfile(const XJDisplayType& displayType, const QVProfile& profile) {
    const auto& favorites = profile.favoriteDisplayTypesController();
    if (favorites && favorites->displayTypeIsFavorited(std::static_pointer_cast<const XJDisplayType>(displayType.shared_from_this())))
        return QVTodaySectionFavorites;
    switch (displayType.categoryIdentifier()) {
    case XJDisplayCategoryIdentifierVitalSigns: return QVTodaySectionVitalSigns;
    case XJDisplayCategoryIdentifierFitness: return QVTodaySectionFitness;
    case XJDisplayCategoryIdentifierResults: return QVTodaySectionResults;
    case XJDisplayCategoryIdentifierNutrition: return QVTodaySectionNutrition;
    case XJDisplayCategoryIdentifierSleep: return QVTodaySectionSleep;
    case XJDisplayCategoryIdentifierBodyMeasurements: return QVTodaySectionBodyMeasurements;
    case XJDisplayCategoryIdentifierMe:
        reportInconsistency("Me types should not be appearing in the Today tab.");
        return QVTodaySectionOther;
    case XJDisplayCategoryIdentifierReproductiveHealth: return QVTodaySectionReproductiveHealth;
    case XJDisplayCategoryIdentifierHealthRecords: return QVTodaySectionClinicalDocuments;
    case XJDisplayCategoryIdentifierMindfulness: return QVTodaySectionMindfulness;
    case XJDisplayCategoryIdentifierOther: return QVTodaySectionOther;
    // Takes each category without a case above, so a newly added category would land in Heart
    // until it gets its own case.
    default: return QVTodaySectionHeart;
    }
}

QVTodayDayViewController::Sections QVTodayDayViewController::_sectionIDsToOrderedDisplayTypesDictionaryForDisplayTypesToSummaryItemsDictionaryProfile(
    const Items& items, const QVProfile& profile) {
    Sections sections;
    for (const auto& [type, item] : items) sections[_sectionIDForDisplayTypeProfile(*type, profile)].push_back(type);
    for (auto& [id, types] : sections) {
        // The activity summary comes first in its section, then the most recently updated items.
        // An item with no update date counts as the distant past and sorts last. Two activity
        // items compare as equal, which keeps the ordering valid for the sort.
        std::stable_sort(types.begin(), types.end(), [&items](const XJDisplayTypeRef& a, const XJDisplayTypeRef& b) {
            const auto& ia = items.at(a);
            const auto& ib = items.at(b);
            if (ia->containsActivitySummary()) return !ib->containsActivitySummary();
            if (ib->containsActivitySummary()) return false;
            return ia->lastUpdated().value_or(KQDate::distantPast()) > ib->lastUpdated().value_or(KQDate::distantPast());
        });
    }
    return sections;
}

// Sections appear by ascending ID, so the numeric values of the section constants set their order
// on the page.
std::vector<uint64_t> QVTodayDayViewController::_orderedSectionIDs(const std::vector<uint64_t>& sectionIDs) {
    auto ordered = sectionIDs;
    std::sort(ordered.begin(), ordered.end());
    return ordered;
}

std::string QVTodayDayViewController::_sectionTitleForSectionID(uint64_t sectionID) {
    // Indexed by the section ID itself, so the keys must stay in the order of the section
    // constants, with one for each ID below Other. Favourites uses the app's own string table; the
    // others use the health interface's.
    static const char* const kKeys[] = {"FAVORITES", "FITNESS", "MINDFULNESS", "SLEEP", "NUTRITION", "HEART", "BODY_MEASUREMENTS",
                                        "CLINICAL_DOCUMENTS", "REPRODUCTIVE_HEALTH", "RESULTS", "VITAL_SIGNS"};
    if (sectionID == QVTodaySectionFavorites) return QVLocalizedString(kKeys[0]);
    if (sectionID < QVTodaySectionOther) return XJHealthInterfaceLocalizedString(kKeys[sectionID]);
    reportInconsistency("Display types should not be showing up in Other on the Today tab.");
    return "Other";
}

// Rebuilds the sections from displayTypesToSummaryItems_ and refreshes everything that depends on
// them. It does not check haveQueriesReturned_, so a favourites change during a load may run it
// early; the page then still counts as loading.
void QVTodayDayViewController::_updateIfFavoritesAndDataAvailable() {
    KQ_ASSERT(KQQueue::current() == KQQueue::main());
    const auto& favorites = profile_->favoriteDisplayTypesController();
    // Grouping depends on the favourites, so nothing is rebuilt until they are loaded. The items
    // stay stored, and a later call can still use them. Asking also makes the favourites
    // controller retry a failed load.
    if (!favorites || !favorites->hasLoadedInitialState()) return;
    KQLogDefault(XJLogQuillmere(), "[VC for date: %@] New computed summary item count: %ld", _dateText(),
                 static_cast<long>(displayTypesToSummaryItems_.size()));
    sectionIDsToOrderedDisplayTypes_ =
        _sectionIDsToOrderedDisplayTypesDictionaryForDisplayTypesToSummaryItemsDictionaryProfile(displayTypesToSummaryItems_, *profile_);
    std::vector<uint64_t> ids;
    for (const auto& [id, types] : sectionIDsToOrderedDisplayTypes_) ids.push_back(id);
    orderedSectionIDs_ = _orderedSectionIDs(ids);
    // Heights are stored by index path, and after regrouping the same path may belong to another
    // row.
    rowHeights_.clear();
    _updateScrollability();
    _updateActivityIndicatorVisibility();
    _updateNoContentViewVisibility();
    _reloadTableIfLoaded();
}

// The rebuild waits for a later turn of the main queue instead of running inside the favourites
// controller's notification. The weak reference lets the page go away in the meantime.
void QVTodayDayViewController::favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) {
    std::weak_ptr<QVTodayDayViewController> weak = std::static_pointer_cast<QVTodayDayViewController>(shared_from_this());
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->_updateIfFavoritesAndDataAvailable();
    });
}

// ---- index paths

std::shared_ptr<QVDashboardSummaryItem> QVTodayDayViewController::_summaryItemForIndexPath(UXIndexPath path) const {
    // The negative check has to come first: cast to size_t, -1 would become a huge number. A path
    // outside the current sections gives null, which row selection relies on.
    if (path.section < 0 || static_cast<size_t>(path.section) >= orderedSectionIDs_.size()) return nullptr;
    auto rows = sectionIDsToOrderedDisplayTypes_.find(orderedSectionIDs_[path.section]);
    if (rows == sectionIDsToOrderedDisplayTypes_.end() || path.row < 0 || static_cast<size_t>(path.row) >= rows->second.size())
        return nullptr;
    auto item = displayTypesToSummaryItems_.find(rows->second[path.row]);
    return item == displayTypesToSummaryItems_.end() ? nullptr : item->second;
}

// The reverse of _summaryItemForIndexPath. It works out the section again from the current
// favourites, then looks for the row by object type code, not by pointer. With ordered IDs {0, 2,
// 5}, a type in section ID 5 gets table section 2.
std::optional<UXIndexPath> QVTodayDayViewController::_indexPathForDisplayType(const XJDisplayTypeRef& displayType) const {
    if (!displayType) return std::nullopt;
    const uint64_t id = _sectionIDForDisplayTypeProfile(*displayType, *profile_);
    auto rows = sectionIDsToOrderedDisplayTypes_.find(id);
    if (rows == sectionIDsToOrderedDisplayTypes_.end() || rows->second.empty()) return std::nullopt;
    const auto code = displayType->objectType() ? displayType->objectType()->code() : -1;
    for (size_t row = 0; row < rows->second.size(); ++row) {
        const auto& type = rows->second[row]->objectType();
        if (type && type->code() == code) {
            auto at = std::find(orderedSectionIDs_.begin(), orderedSectionIDs_.end(), id);
            int64_t section = at == orderedSectionIDs_.end() ? 0 : at - orderedSectionIDs_.begin();
            return UXIndexPath{section, static_cast<int64_t>(row)};
        }
    }
    return std::nullopt;
}

// The activity row has no fixed place: making it a favourite or gaining another section moves it.
// Its path is therefore looked up on each call and compared.
bool QVTodayDayViewController::_isActivitySummaryIndexPath(UXIndexPath path) const {
    auto type = _displayTypeForTypeCodeProfile(QVActivitySummaryTypeCode, *profile_);
    if (!type) return false;
    auto at = _indexPathForDisplayType(type);
    return at && *at == path;
}

// ---- view and states

void QVTodayDayViewController::viewDidLoad() {
    XJTableViewController::viewDidLoad();
    const auto& table = tableView();
    table->metrics().separatorStyle = 0;
    table->metrics().automaticRowHeight = true;
    auto background = UXView::initWithFrame({});
    // The indicator must be inside the table's background before its constraints are activated,
    // since both ends of a constraint need a common ancestor.
    table->setBackgroundView(background);
    background->addSubview(activityIndicator_);
    activityIndicatorCenterYConstraint_ =
        activityIndicator_->centerYAnchor().constraintEqualToAnchor(table->centerYAnchor(), _activityIndicatorCenterYOffset());
    UXLayoutConstraint::activateConstraints({
        activityIndicator_->centerXAnchor().constraintEqualToAnchor(table->centerXAnchor()),
        activityIndicatorCenterYConstraint_,
    });
    // The first load ran before the view existed, when the scrolling and no-content updates had
    // nothing to act on, so the current state is applied again here.
    _updateScrollability();
    _updateActivityIndicatorVisibility();
    _updateNoContentViewVisibility();
}

void QVTodayDayViewController::_updateActivityIndicatorVisibility() {
    if (haveQueriesReturned_) activityIndicator_->stopAnimating();
    else activityIndicator_->startAnimating();
}

void QVTodayDayViewController::_updateScrollability() {
    if (isViewLoaded()) tableView()->setScrollEnabled(haveQueriesReturned_ && !displayTypesToSummaryItems_.empty());
}

// The view shows in one case only: the queries have returned and there are no items. During a load
// it stays hidden, so an empty page is not announced too soon.
void QVTodayDayViewController::_updateNoContentViewVisibility() {
    isNoContentViewHidden_ = !displayTypesToSummaryItems_.empty() || !haveQueriesReturned_;
    // Never made only to be hidden.
    if (isNoContentViewHidden_ && !noContentView_) return;
    if (auto view = noContentView()) {
        view->setHidden(isNoContentViewHidden_);
        view->setTitleBaselineOffset(_noContentViewTitleBaselineOffset());
    }
}

// Made on first use and then kept. Returns null until the page's view is loaded, because the new
// view is added to it at once and pinned to its size and centre.
std::shared_ptr<QVTodayDayNoContentView> QVTodayDayViewController::noContentView() {
    if (!noContentView_ && isViewLoaded()) {
        noContentView_ = QVTodayDayNoContentView::initWithFrameHealthStore({}, profile_->healthStore());
        noContentView_->setTranslatesAutoresizingMaskIntoConstraints(false);
        const auto& root = view();
        root->addSubview(noContentView_);
        UXLayoutConstraint::activateConstraints({
            noContentView_->widthAnchor().constraintEqualToAnchor(root->widthAnchor()),
            noContentView_->heightAnchor().constraintEqualToAnchor(root->heightAnchor()),
            noContentView_->centerXAnchor().constraintEqualToAnchor(root->centerXAnchor()),
            noContentView_->centerYAnchor().constraintEqualToAnchor(root->centerYAnchor()),
        });
    }
    return noContentView_;
}

// Half the height left between the insets. For a frame 600 high with insets of 64 and 49, 487 / 2
// = 243.5 rounds to 244.
double QVTodayDayViewController::_noContentViewTitleBaselineOffset() {
    const auto& table = tableView();
    const auto insets = table->contentInset();
    return roundPoint((table->frame().size.height - insets.bottom - insets.top) / 2);
}

// Half the distance between the middle of the full height and half the inset height. With a height
// of 600 and insets of 64 and 49, that is (300 - 244) / 2 = 28.
double QVTodayDayViewController::_activityIndicatorCenterYOffset() {
    const auto& table = tableView();
    const auto insets = table->contentInset();
    const double height = table->bounds().size.height;
    return (roundPoint(height / 2) - roundPoint((height - insets.bottom - insets.top) / 2)) / 2;
}

void QVTodayDayViewController::_updateChartTimeScope() {
    if (const auto& scope = profile_->selectedTimeScopeController()) scope->setSelectedTimeScope(XJTimeScopeDay);
}

// ---- table

int64_t QVTodayDayViewController::numberOfSectionsInTableView(UXTableView&) { return static_cast<int64_t>(orderedSectionIDs_.size()); }

int64_t QVTodayDayViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    if (section < 0 || static_cast<size_t>(section) >= orderedSectionIDs_.size()) return 0;
    auto rows = sectionIDsToOrderedDisplayTypes_.find(orderedSectionIDs_[section]);
    return rows == sectionIDsToOrderedDisplayTypes_.end() ? 0 : static_cast<int64_t>(rows->second.size());
}

// The two row kinds have separate reuse identifiers because their cell classes differ. The
// activity cell is given activitySummary_ directly; the others get their summary item, with the
// page as delegate.
std::shared_ptr<UXTableViewCell> QVTodayDayViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    if (_isActivitySummaryIndexPath(path)) {
        auto cell = std::dynamic_pointer_cast<QVActivityTodayWidgetTableViewCell>(table.dequeueReusableCellWithIdentifier(kActivityCellIdentifier));
        if (!cell)
            cell = QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifierProfile(UXTableViewCellStyle::Default,
                                                                                         kActivityCellIdentifier, profile_);
        cell->setActivitySummaryAnimated(activitySummary_, false);
        return cell;
    }
    auto cell = std::dynamic_pointer_cast<QVCurrentValueTableViewCell>(table.dequeueReusableCellWithIdentifier(kValueCellIdentifier));
    if (!cell)
        cell = QVCurrentValueTableViewCell::initWithReuseIdentifierDateCacheDelegate(
            kValueCellIdentifier, profile_->dateCache(),
            std::static_pointer_cast<QVTodayDayViewController>(shared_from_this()));
    cell->setPrimaryValueSource(_summaryItemForIndexPath(path));
    return cell;
}

std::shared_ptr<UXView> QVTodayDayViewController::tableViewViewForHeaderInSection(UXTableView& table, int64_t section) {
    auto header = std::dynamic_pointer_cast<QVTodayDaySectionHeaderView>(table.dequeueReusableHeaderFooterViewWithIdentifier(kHeaderIdentifier));
    if (!header) header = QVTodayDaySectionHeaderView::initWithReuseIdentifier(kHeaderIdentifier);
    if (section >= 0 && static_cast<size_t>(section) < orderedSectionIDs_.size())
        header->setTitle(_sectionTitleForSectionID(orderedSectionIDs_[section]));
    return header;
}

// Only an estimate from each cell class's preferred height; a measured height, once known, comes
// from rowHeights_ through the next method.
std::optional<double> QVTodayDayViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _isActivitySummaryIndexPath(path) ? QVActivityTodayWidgetTableViewCell::preferredCellHeight()
                                             : QVCurrentValueTableViewCell::preferredHeight();
}

std::optional<double> QVTodayDayViewController::tableViewHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto found = rowHeights_.find(path);
    if (found == rowHeights_.end()) return std::nullopt;
    return found->second;
}

void QVTodayDayViewController::tableViewDidSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto item = _summaryItemForIndexPath(path);
    if (!item) return;
    // Done before the delegate is told, so that whatever it opens for this type finds the day
    // scope already selected.
    _updateChartTimeScope();
    if (auto d = delegate()) d->dayViewControllerDidSelectDisplayType(*this, item->displayType());
}

// Stores the height under the cell's current index path, for tableViewHeightForRowAtIndexPath to
// return. A cell that the table has no path for is ignored. The table isn't reloaded here.
void QVTodayDayViewController::updateHeightForCell(double height, QVCurrentValueTableViewCell& cell) {
    if (!isViewLoaded()) return;
    if (auto path = tableView()->indexPathForCell(cell)) rowHeights_[*path] = height;
}
