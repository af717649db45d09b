/*
 * Sorts the display types of a health category into table sections by the date of their latest
 * sample, and keeps the table in step as samples, favourites and the day change. A refresh builds
 * one dated summary per type, compares the section it belongs in with the one holding it in
 * units_, moves the differences, and derives sections_ and rows_ from the result. The table
 * callbacks answer from these three, so they have to agree whenever the table asks. Around this
 * the page plays the category's video, runs the activity summary query, offers store apps and
 * pushes detail pages.
 */
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryViewController.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "health/InteractiveCharts/QVChartHosts.h"
#include "health/InteractiveCharts/QVSelectedTimeScopeController.h"
#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/Models/Data/QVDashboardChartItem.h"
#include "health/Models/QVStoreDataProvider.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/Today/QVActivityTodayWidgetTableViewCell.h"
#include "health/ViewControllers/ZeroruZata/QVZeroruZataCategoryVideoPlayerViewController.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryTitleTableViewCell.h"
#include "health/Views/TableView Cells/QVZeroruZataCategoryVideoTableViewCell.h"
#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/kits/healthinterface/XJDisplayCategory+Names.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJProfileBarButtonItem.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXScreen.h"
#include "platform/notify/KQSystemTimeNotifications.h"
#include "platform/ui/UXTableViewBatchCheck.h"
#include "platform/ui/UXTableAppearance.h"

namespace {

// The order here is the order on screen: _setupRowsInUse walks this list and appends each section
// that has units. Moving an entry moves its section in the table.
constexpr QVCategorySection kDatedSections[] = {QVCategorySectionFavorites, QVCategorySectionToday,    QVCategorySectionThisWeek,
                                                QVCategorySectionThisMonth, QVCategorySectionThisYear, QVCategorySectionOlder};
// The sections whose units take part in the empty-section steps of an animated update.
constexpr QVCategorySection kCountedSections[] = {QVCategorySectionFavorites, QVCategorySectionToday,    QVCategorySectionThisWeek,
                                                  QVCategorySectionThisMonth, QVCategorySectionThisYear, QVCategorySectionOlder,
                                                  QVCategorySectionNoRecordedData};
// The heart-rate types the heart room charts itself.
constexpr int64_t kHeartRateTypeCodes[] = {5, 118, 137};

// The chart and info sections fall to the empty default: the chart section has no title row, and
// the info section's title is the video's description, set in _configureCellAtIndexPath.
const char* titleKey(QVCategorySection section) {
    switch (section) {
    case QVCategorySectionFavorites: return "FAVORITES";
    case QVCategorySectionToday: return "TODAY";
    case QVCategorySectionThisWeek: return "THIS_WEEK";
    case QVCategorySectionThisMonth: return "THIS_MONTH";
    case QVCategorySectionThisYear: return "THIS_YEAR";
    case QVCategorySectionOlder: return "OLDER";
    case QVCategorySectionApps: return "RECOMMENDED_APPS";
    case QVCategorySectionNoRecordedData: return "NO_RECORDED_DATA";
    case QVCategorySectionHidden: return "HIDDEN";
    default: return "";
    }
}

// The names have to match those under which the cells are created, or dequeuing finds nothing to
// reuse. The video and app cells spell theirs out again in _makeVideoCell and _appSwooshCell, so a
// change here has to be made there too.
const char* reuseIdentifierOf(QVCategoryRowKind kind) {
    switch (kind) {
    case QVCategoryRowTitle: return "TitleTableViewCell";
    case QVCategoryRowTallTitle: return "TitleTallTableViewCell";
    case QVCategoryRowChart: return "ChartTableViewCell";
    case QVCategoryRowVideo: return "VideoTableViewCell";
    case QVCategoryRowActivityRing: return "ActivityRingTableViewCell";
    case QVCategoryRowDashboardChartless: return "DashboardChartlessTableViewCell";
    case QVCategoryRowAppSwoosh: return "AppSwooshTableViewCell";
    case QVCategoryRowNoRecordedData: return "NoRecordedDataTableViewCell";
    }
    return "";
}

// Rows stand by name in the order of the user's language, case ignored.
int byName(const std::string& a, const std::string& b) { return KQLocalizedCaseInsensitiveCompare(a, b); }

// A type without an object type answers -1, so several such types cannot be told apart by code.
int64_t typeCodeOf(const XJDisplayType& type) { return type.objectType() ? type.objectType()->code() : -1; }
bool isActivityType(const XJDisplayType& type) { return typeCodeOf(type) == QVZeroruZataCategoryViewController::kActivitySummaryTypeCode; }

// Lookups return references, so a missing section needs an empty list that outlives the call; a
// static one does.
const std::vector<XJDisplayTypeRef>& noUnits() {
    static const std::vector<XJDisplayTypeRef> none;
    return none;
}

}  // namespace

// ---- creation

std::shared_ptr<QVZeroruZataCategoryViewController> QVZeroruZataCategoryViewController::initWithLayoutNameBundle(
    std::optional<std::string>, std::shared_ptr<KQObject>) {
    // Raises on every call, and neither argument is read. A page is made through
    // initWithDisplayTypesProfileTitleCategory, which runs the underscored base initializer
    // instead of this one.
    KQ_RAISE(KQInvalidArgumentException, "The -%@ method is not available on %@", "initWithLayoutName:bundle:",
             "QVZeroruZataCategoryViewController");
}

std::shared_ptr<QVZeroruZataCategoryViewController> QVZeroruZataCategoryViewController::initWithDisplayTypesProfileTitleCategory(
    std::vector<XJDisplayTypeRef> displayTypes, std::shared_ptr<QVProfile> profile, std::string title, XJDisplayCategoryRef category) {
    // Creation has two stages because the setup calls self(), which uses shared_from_this. That
    // works only once a shared pointer owns the object, so the setup cannot move into the
    // constructor.
    auto page = std::shared_ptr<QVZeroruZataCategoryViewController>(new QVZeroruZataCategoryViewController());
    page->_initWithDisplayTypesProfileTitleCategory(std::move(displayTypes), std::move(profile), std::move(title), std::move(category));
    return page;
}

// Runs on a page already owned by a shared pointer. The steps at the end build on each other: the
// rows need the default units and the video flag, and the observers come after the model they
// refresh.
void QVZeroruZataCategoryViewController::_initWithDisplayTypesProfileTitleCategory(std::vector<XJDisplayTypeRef> displayTypes,
                                                                                   std::shared_ptr<QVProfile> profile, std::string title,
                                                                                   XJDisplayCategoryRef category) {
    auto* page = this;
    page->_initWithLayoutNameBundle(std::nullopt, nullptr);
    // Null entries have to go before the sort, because the comparison and the later loops
    // dereference each type without a check.
    std::erase(displayTypes, nullptr);
    // This name order carries through the page: the section for types without data starts as a
    // copy of the list, and the insertion pass later looks for its place in lists already ordered
    // by name.
    std::sort(displayTypes.begin(), displayTypes.end(),
              [](const XJDisplayTypeRef& a, const XJDisplayTypeRef& b) { return byName(a->displayName(), b->displayName()) < 0; });
    page->displayTypes_ = std::move(displayTypes);
    page->profile_ = std::move(profile);
    page->category_ = std::move(category);
    page->navigationItem()->setTitle(std::move(title));
    page->selectedDate_ = KQDate::now();
    // Decides showingVideoCell_, which _setupRowsInUse reads to put the info section above or
    // below the dated ones, so it has to run before that step.
    page->_setupFirstTimeExperience();
    page->_setupDisplayTypesByTypeCodes();
    page->_setupDefaultUnitSections();
    page->_setupRowsInUse();
    page->_setupObservers();
    page->_loadStoreData();
}

QVZeroruZataCategoryViewController::~QVZeroruZataCategoryViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    // The date cache, favourites and date-range controllers hold the page weakly: a freed page has left them.
    if (activitySummaryQuery_ && profile_) profile_->healthStore()->stopQuery(activitySummaryQuery_);
}

// Needs a live shared owner: it throws in a constructor or destructor, which is why the destructor
// above does not use it.
std::shared_ptr<QVZeroruZataCategoryViewController> QVZeroruZataCategoryViewController::self() {
    return std::static_pointer_cast<QVZeroruZataCategoryViewController>(shared_from_this());
}

// Answers two dictionaries: an empty one, then one holding the locator at start under the key that
// _handlePushDisplayTypeActivity reads. For the locators [a, b] and start 1 the result is an empty
// dictionary and one with b. The start has to lie inside the array.
KQArray QVZeroruZataCategoryViewController::activitiesForLevelLocatorsStartAt(const KQArray& levelLocators, size_t start) {
    KQ_ASSERT(start < levelLocators.count());
    return KQArray{KQDictionary(), KQDictionary{{QVDisplayCategoryPushDataActivityKey, levelLocators[start]}}};
}

// The index that the merge uses to get from a summary back to its type. Two types with the same
// code share one entry, and the later one in name order stays.
void QVZeroruZataCategoryViewController::_setupDisplayTypesByTypeCodes() {
    displayTypesByTypeCodes_.clear();
    for (const auto& type : displayTypes_) displayTypesByTypeCodes_[typeCodeOf(*type)] = type;
}

// Puts every type in the section without recorded data, so each has a place before any date is
// known. The merge relies on this: it moves a type from the section that holds it, and
// _currentIndexPathForXJDataTypeCode asserts when no section does.
void QVZeroruZataCategoryViewController::_setupDefaultUnitSections() {
    units_.clear();
    for (auto section : {QVCategorySectionChart, QVCategorySectionFavorites, QVCategorySectionToday, QVCategorySectionThisWeek,
                         QVCategorySectionThisMonth, QVCategorySectionThisYear, QVCategorySectionOlder, QVCategorySectionHidden})
        units_[section] = {};
    units_[QVCategorySectionNoRecordedData] = displayTypes_;
}

void QVZeroruZataCategoryViewController::_setupObservers() {
    auto page = self();
    profile_->dateCache()->registerObserver(page);
    profile_->favoriteDisplayTypesController()->addObserver(page);
    profile_->sampleTypeDateRangeController()->addObserver(page);
    using Self = QVZeroruZataCategoryViewController;
    auto& center = KQNotificationCenter::defaultCenter();
    // The centre gets a weak reference, and the actions receive the page as an argument instead of
    // capturing it, so the registrations do not keep the page alive.
    std::weak_ptr<Self> weak = page;
    // Each token goes into observers_, which the destructor walks. A registration made outside
    // this helper would not be removed there.
    auto observe = [&](const char* name, KQQueueRef queue, std::function<void(Self&, const KQNotification&)> action) {
        observers_.push_back(center.addObserver<Self>(weak, name, nullptr, std::move(queue), std::move(action)));
    };
    observe(XJUnitPreferenceControllerUnitPreferencesDidChangeNotification, KQQueue::main(), [](Self& p, const KQNotification&) { p._reloadTable(); });
    observe(KQCurrentLocaleDidChangeNotification, KQQueue::main(), [](Self& p, const KQNotification&) { p._reloadTable(); });
    // A new day moves the boundaries that _targetSectionForSummary compares with, so types can
    // change section although no sample has arrived. A reload alone would leave them where they
    // were.
    observe(KQSignificantTimeChangeNotification, KQQueue::main(),
            [](Self& p, const KQNotification&) { p._setupSummariesAnimated(true); });
    // The provider posts while it stores: the main queue hears it once the data is in.
    observe(QVStoreDataProviderTrunksetDataIsAvailableNotification, KQQueue::main(), [](Self& p, const KQNotification&) { p._loadStoreData(); });
    observe(QVStoreDataProviderReceivedStoreDataNotification, KQQueue::main(),
            [](Self& p, const KQNotification& n) { p._showAppsRowIfNecessary(n); });
    observe(XJDisplayTypeControllerDisplayTypeStringValuesChangedNotification, nullptr,
            [](Self& p, const KQNotification&) { p._reloadTable(); });
    observe(UXContentSizeCategoryDidChangeNotification, nullptr, [](Self& p, const KQNotification&) {
        if (p.swooshCell_ && p.tableView_) p.swooshCell_->setDirectionalLayoutMargins(p.tableView_->directionalLayoutMargins());
        p._reloadTable();
    });
}

// The notifications can arrive before loadView has made the table, so a missing table is passed
// over; it will read the current model when it first loads.
void QVZeroruZataCategoryViewController::_reloadTable() {
    if (tableView_) tableView_->reloadData();
}

// ---- names and tests

bool QVZeroruZataCategoryViewController::_isActivityCategory() const { return category_ && category_->categoryID() == XJDisplayCategoryIdentifierFitness; }
bool QVZeroruZataCategoryViewController::_isHeartCategory() const { return category_ && category_->categoryID() == XJDisplayCategoryIdentifierHeart; }
std::string QVZeroruZataCategoryViewController::_categoryName() const { return category_ ? xj_categoryName(*category_) : std::string(); }
bool QVZeroruZataCategoryViewController::_shouldShowInfoSection() const { return category_ && xj_isTopLevelCategory(*category_); }

// Both conditions are needed: store data for the category already held locally, and a device that
// allows app installation. Data arriving later brings the section in through
// _showAppsRowIfNecessary.
bool QVZeroruZataCategoryViewController::_shouldShowAppsSection() const {
    return category_ && QVStoreDataProvider::sharedInstance()->hasLocalStoreDataForXJDisplayCategory(*category_) &&
           KQDeviceManagement::sharedConnection()->isOnDeviceAppInstallationAllowed();
}

// Holds the units without the title row, so unit n stands in table row n + 1. A section that was
// never set up, such as the apps section, answers an empty list.
const std::vector<XJDisplayTypeRef>& QVZeroruZataCategoryViewController::unitsInSection(QVCategorySection section) const {
    auto found = units_.find(section);
    return found == units_.end() ? noUnits() : found->second;
}

// The kinds of all rows of a section, the title included. An empty answer also means that the
// section is not in use, which the chart and apps toggles use as their test.
const std::vector<QVCategoryRowKind>& QVZeroruZataCategoryViewController::rowsForSection(QVCategorySection section) const {
    static const std::vector<QVCategoryRowKind> none;
    auto found = rows_.find(section);
    return found == rows_.end() ? none : found->second;
}

// Read afresh from the favourites controller on each call and limited to this page's types, so no
// copy has to be kept up to date.
std::set<int64_t> QVZeroruZataCategoryViewController::_favoritedTypeCodesForCurrentCategory() const {
    std::set<int64_t> codes;
    auto favorites = profile_->favoriteDisplayTypesController();
    for (const auto& type : displayTypes_)
        if (favorites->displayTypeIsFavorited(type)) codes.insert(typeCodeOf(*type));
    return codes;
}

// Applies to the heart category only, and only once there is data: a heart-rate type whose date is
// the distant past is not hidden and falls through to the section for types without data.
bool QVZeroruZataCategoryViewController::_isSummaryTypeCodeInHiddenSection(int64_t typeCode, const KQDate& latestSampleDate) const {
    return _isHeartCategory() && std::find(std::begin(kHeartRateTypeCodes), std::end(kHeartRateTypeCodes), typeCode) != std::end(kHeartRateTypeCodes) &&
           latestSampleDate != KQDate::distantPast();
}

// The order of the tests decides. Hidden comes before favourite, so a heart-rate type with data
// stays hidden even when favourited. Favourite comes before the dates, so a favourite without any
// data still stands among the favourites. The date boundaries then run from newest to oldest, and
// the first one reached wins.
QVCategorySection QVZeroruZataCategoryViewController::_targetSectionForSummary(const _XJSummary& summary) const {
    const KQDate d = summary.latestSampleDate();
    if (_isSummaryTypeCodeInHiddenSection(summary.typeCode(), d)) return QVCategorySectionHidden;
    if (_favoritedTypeCodesForCurrentCategory().count(summary.typeCode())) return QVCategorySectionFavorites;
    const auto& cache = *profile_->dateCache();
    // A boundary equal to the date counts as reached.
    if (d >= cache.startOfTodayMidnight())
        return summary.typeCode() == kSleepAnalysisTypeCode ? QVCategorySectionThisWeek : QVCategorySectionToday;
    if (d >= cache.startOfRollingWeekMidnight()) return QVCategorySectionThisWeek;
    if (d >= cache.startOfRollingMonthMidnight()) return QVCategorySectionThisMonth;
    if (d >= cache.startOfRollingYearMidnight()) return QVCategorySectionThisYear;
    // The distant past is the mark for no sample. It lies before all boundaries, so it has to be
    // caught here or such types would be listed as older data.
    if (d == KQDate::distantPast()) return QVCategorySectionNoRecordedData;
    return QVCategorySectionOlder;
}

// ---- summaries and the merge

std::optional<KQDate> QVZeroruZataCategoryViewController::_latestActivityCacheDate() const {
    // The rings are built from the day's active energy: its latest sample stands for the activity cache.
    auto range = profile_->sampleTypeDateRangeController()->dateRangeForSampleType(
        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierActiveEnergyBurned));
    // Without a range, or with an upper bound that is not a date, there is no activity day, and
    // the caller leaves the activity type without recorded data.
    if (!range || !range->maxValue().isDate()) return std::nullopt;
    return range->maxValue().dateValue();
}

// Gives one summary per type, in the order given. The value is left null because placement needs
// only the type code and the date; a type without a dated range keeps the distant past.
std::vector<std::shared_ptr<const _XJSummary>> QVZeroruZataCategoryViewController::_createSummariesFromDisplayTypes(
    const std::vector<XJDisplayTypeRef>& types) const {
    std::vector<std::shared_ptr<const _XJSummary>> summaries;
    auto calendar = KQGregorianCalendar::currentCalendar();
    for (const auto& type : types) {
        KQDate date = KQDate::distantPast();
        if (type->isActivitySummary()) {
            // The activity type is not looked up by sample range. Its date comes from the summary
            // query, or from the estimate made in viewDidLoad until the query has answered.
            if (latestActivitySummaryDate_) date = *latestActivitySummaryDate_;
        } else if (auto range = profile_->sampleTypeDateRangeController()->dateRangeForSampleType(type->objectType());
                   range && range->maxValue().isDate()) {
            date = range->maxValue().dateValue();
        }
        summaries.push_back(_XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(typeCodeOf(*type), nullptr, date, calendar));
    }
    return summaries;
}

std::map<int64_t, std::shared_ptr<const _XJSummary>> QVZeroruZataCategoryViewController::_summaryDictionaryByTypeCodes(
    const std::vector<std::shared_ptr<const _XJSummary>>& summaries) {
    std::map<int64_t, std::shared_ptr<const _XJSummary>> byCode;
    // When two summaries carry the same type code, the later one in the list replaces the earlier.
    for (const auto& summary : summaries) byCode[summary->typeCode()] = summary;
    return byCode;
}

// The common way into a refresh, used on appearing, on a new day, and after changes of dates or
// favourites. The chart items follow the placement and are created only the first time, so
// repeated calls cost little there.
void QVZeroruZataCategoryViewController::_setupSummariesAnimated(bool animated) {
    if (displayTypes_.empty()) return;
    _updateTableViewFromSummariesAnimated(_createSummariesFromDisplayTypes(displayTypes_), animated);
    _setupDashboardChartItems();
}

void QVZeroruZataCategoryViewController::_updateTableViewFromSummariesAnimated(
    const std::vector<std::shared_ptr<const _XJSummary>>& summaries, bool animated) {
    // Without summaries and without favourites nothing could leave the section it stands in, so
    // the pass is skipped.
    if (summaries.empty() && _favoritedTypeCodesForCurrentCategory().empty()) return;
    _filterSummariesIntoSectionsAnimated(_summaryDictionaryByTypeCodes(summaries), animated);
}

// Completes the set so that each type of the page has a summary. A type missing from the new
// summaries gets the distant past, which moves it back to the section without data, or keeps it
// among the favourites; otherwise it would stay under its last date.
void QVZeroruZataCategoryViewController::_updateLatestSummariesWithNewSummaries(
    const std::map<int64_t, std::shared_ptr<const _XJSummary>>& summaries) {
    latestSummaries_ = summaries;
    auto calendar = KQGregorianCalendar::currentCalendar();
    for (const auto& type : displayTypes_) {
        const int64_t code = typeCodeOf(*type);
        if (!latestSummaries_.count(code))
            latestSummaries_[code] = _XJSummary::initWithTypeCodeValueSampleDateUsingCalendar(code, nullptr, KQDate::distantPast(), calendar);
    }
}

// Answers the section and the index within units_, not table positions. The code has to belong to
// a type of this page, so the callers check displayTypesByTypeCodes_ first; an unknown code
// asserts and then answers kNotFound twice.
QVZeroruZataCategoryViewController::IndexPath QVZeroruZataCategoryViewController::_currentIndexPathForXJDataTypeCode(int64_t typeCode) const {
    for (const auto& [section, units] : units_)
        for (size_t row = 0; row < units.size(); ++row)
            if (typeCodeOf(*units[row]) == typeCode) return {int64_t(section), int64_t(row)};
    KQ_ASSERT_MSG(false, "Invalid type code not present in current XJDisplayTypes for this category");
    return {kNotFound, kNotFound};
}

// Takes each type that no longer belongs in its section out of units_ and answers the table rows
// it occupied. It has to run before _setupRowsInUse, because the section positions come from
// sections_ as the table still shows it.
std::vector<UXIndexPath> QVZeroruZataCategoryViewController::_tableViewIndexPathsToDeleteFromLatestSummaries(
    const std::vector<std::shared_ptr<const _XJSummary>>& summaries) {
    auto ordered = summaries;
    auto nameOf = [&](const _XJSummary& s) {
        auto found = displayTypesByTypeCodes_.find(s.typeCode());
        return found == displayTypesByTypeCodes_.end() ? std::string() : found->second->displayName();
    };
    // Bottom-up in the old table: each recorded row stays valid for the table as it was.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        const bool aActivity = a->typeCode() == kActivitySummaryTypeCode, bActivity = b->typeCode() == kActivitySummaryTypeCode;
        if (aActivity != bActivity) return bActivity;
        return byName(nameOf(*a), nameOf(*b)) > 0;
    });
    std::vector<UXIndexPath> rows;
    for (const auto& summary : ordered) {
        if (!displayTypesByTypeCodes_.count(summary->typeCode())) continue;
        const IndexPath current = _currentIndexPathForXJDataTypeCode(summary->typeCode());
        const auto currentSection = QVCategorySection(current.section);
        // A type already in its target section is left alone, so a refresh that changes nothing
        // produces no rows to delete.
        if (_targetSectionForSummary(*summary) == currentSection) continue;
        auto& units = units_[currentSection];
        units.erase(units.begin() + current.row);
        // The index is one less than the table row, because row 0 of the section is its title.
        rows.push_back({_tableViewSectionForCategoryDetailSection(currentSection), current.row + 1});
    }
    return rows;
}

// Puts the types removed by the deletion pass into their new sections and answers where. It looks
// at all summaries, not just the moved ones, and finds the unmoved types already present. The
// answer is in model positions, since a target section may not have a table position until
// _setupRowsInUse has run.
std::vector<QVZeroruZataCategoryViewController::IndexPath> QVZeroruZataCategoryViewController::_modelIndexPathsToAddFromLatestSummaries(
    const std::vector<std::shared_ptr<const _XJSummary>>& summaries) {
    auto ordered = summaries;
    auto nameOf = [&](int64_t code) {
        auto found = displayTypesByTypeCodes_.find(code);
        return found == displayTypesByTypeCodes_.end() ? std::string() : found->second->displayName();
    };
    // Inserting in ascending order keeps the recorded indexes final. With B in place, adding A and
    // then C records 0 and 2. Adding C first would record 1, and A going in front would then push
    // C to 2, leaving its record wrong.
    std::stable_sort(ordered.begin(), ordered.end(), [&](const auto& a, const auto& b) {
        const bool aActivity = a->typeCode() == kActivitySummaryTypeCode, bActivity = b->typeCode() == kActivitySummaryTypeCode;
        if (aActivity != bActivity) return aActivity;
        return byName(nameOf(a->typeCode()), nameOf(b->typeCode())) < 0;
    });
    std::vector<IndexPath> added;
    for (const auto& summary : ordered) {
        auto typeFound = displayTypesByTypeCodes_.find(summary->typeCode());
        if (typeFound == displayTypesByTypeCodes_.end()) continue;
        const XJDisplayTypeRef& type = typeFound->second;
        const QVCategorySection target = _targetSectionForSummary(*summary);
        auto& units = units_[target];
        const std::string& name = type->displayName();
        const bool activity = summary->typeCode() == kActivitySummaryTypeCode;
        std::optional<size_t> at;
        bool present = false;
        for (size_t i = 0; i < units.size(); ++i) {
            // Presence is judged by name, ignoring case, so a type whose name equals that of a
            // unit already in the section is not inserted.
            if (byName(units[i]->displayName(), name) == 0) {
                present = true;
                break;
            }
            // Outside the section without data, the activity type goes in front of the first unit.
            // The other types stop at the first name that sorts after theirs but step over the
            // activity type, so it keeps the top place whatever its name.
            if ((activity && target != QVCategorySectionNoRecordedData) ||
                (!isActivityType(*units[i]) && byName(units[i]->displayName(), name) > 0)) {
                at = i;
                break;
            }
        }
        if (present) continue;
        // With no later name found, or in an empty section, the type goes to the end.
        const size_t index = at.value_or(units.size());
        units.insert(units.begin() + std::ptrdiff_t(index), type);
        added.push_back({int64_t(target), int64_t(index)});
    }
    return added;
}

// To be called after _setupRowsInUse, when a section that has just gained its first unit has a
// position. The added 1 makes room for the title row.
std::vector<UXIndexPath> QVZeroruZataCategoryViewController::_tableViewIndexPathsFromModelIndexPaths(const std::vector<IndexPath>& paths) const {
    std::vector<UXIndexPath> rows;
    for (const auto& path : paths) rows.push_back({_tableViewSectionForCategoryDetailSection(QVCategorySection(path.section)), path.row + 1});
    return rows;
}

// Counts units, not rows: 0 means that the section has no title row either and is absent from the
// table. The animated update compares such a count from before the merge with one from after it.
std::map<QVCategorySection, int64_t> QVZeroruZataCategoryViewController::_rowCountPerSectionForCategorySections() const {
    std::map<QVCategorySection, int64_t> counts;
    for (auto section : kCountedSections) counts[section] = int64_t(unitsInSection(section).size());
    counts[QVCategorySectionHidden] = int64_t(unitsInSection(QVCategorySectionHidden).size());
    return counts;
}

// A copy of the positions, needed because sections_ is rebuilt during the update while the
// deletions still have to name the old places. Sections not in the table are kNotFound.
std::map<QVCategorySection, int64_t> QVZeroruZataCategoryViewController::_tableViewSectionsFromCategoryDetailSections() const {
    std::map<QVCategorySection, int64_t> positions;
    for (auto section : kCountedSections) positions[section] = _tableViewSectionForCategoryDetailSection(section);
    positions[QVCategorySectionHidden] = _tableViewSectionForCategoryDetailSection(QVCategorySectionHidden);
    return positions;
}

// The inverse of _tableViewSectionForCategoryDetailSection. The table knows sections by position,
// and a position outside the list answers kNotFound instead of reading past the end.
int64_t QVZeroruZataCategoryViewController::_categoryDetailSectionForTableViewSection(int64_t section) const {
    return section >= 0 && section < int64_t(sections_.size()) ? int64_t(sections_[size_t(section)]) : kNotFound;
}

int64_t QVZeroruZataCategoryViewController::_tableViewSectionForCategoryDetailSection(QVCategorySection section) const {
    auto found = std::find(sections_.begin(), sections_.end(), section);
    return found == sections_.end() ? kNotFound : int64_t(found - sections_.begin());
}

// Rebuilds sections_ and rows_ from units_ and the current conditions; it does not touch the
// table. After a call the table has to be given a matching update or a reload, or its row counts
// no longer agree with the answers of the data source.
void QVZeroruZataCategoryViewController::_setupRowsInUse() {
    sections_.clear();
    rows_.clear();
    auto unitRows = [&](QVCategorySection section, QVCategoryRowKind title, bool noData) {
        std::vector<QVCategoryRowKind> rows{title};
        for (const auto& unit : unitsInSection(section))
            rows.push_back(noData ? QVCategoryRowNoRecordedData
                                  : (isActivityType(*unit) ? QVCategoryRowActivityRing : QVCategoryRowDashboardChartless));
        sections_.push_back(section);
        rows_[section] = std::move(rows);
    };
    // The info section is listed even when it has no rows, as for a category that is not top
    // level, so its position is taken in both cases.
    const auto info = [&] {
        sections_.push_back(QVCategorySectionInfo);
        rows_[QVCategorySectionInfo] =
            _shouldShowInfoSection() ? std::vector<QVCategoryRowKind>{QVCategoryRowTallTitle, QVCategoryRowVideo} : std::vector<QVCategoryRowKind>{};
    };
    if (_shouldShowChartSection()) {
        sections_.push_back(QVCategorySectionChart);
        rows_[QVCategorySectionChart] = {QVCategoryRowChart};
    }
    // With the video on show and units in today and older, the order is info, today, older, both
    // dated ones with plain titles. Without it the order is today with a tall title, older with a
    // plain one, then info.
    if (showingVideoCell_) info();
    // The first dated section's title is tall unless the video stands above it.
    bool tallTitle = !(showingVideoCell_ && _shouldShowInfoSection());
    for (auto section : kDatedSections) {
        // An empty dated section is left out together with its title, which is why gaining a first
        // unit or losing the last one means inserting or deleting a whole section.
        if (unitsInSection(section).empty()) continue;
        unitRows(section, tallTitle ? QVCategoryRowTallTitle : QVCategoryRowTitle, false);
        tallTitle = false;
    }
    if (!showingVideoCell_) info();
    if (_shouldShowAppsSection()) {
        sections_.push_back(QVCategorySectionApps);
        rows_[QVCategorySectionApps] = {QVCategoryRowTallTitle, QVCategoryRowAppSwoosh};
    }
    // These rows are of the kind without data, even for the activity type, which therefore gets no
    // ring while it stands here.
    for (auto section : {QVCategorySectionNoRecordedData, QVCategorySectionHidden})
        if (!unitsInSection(section).empty()) unitRows(section, QVCategoryRowTallTitle, true);
}

// Mirrors tableViewNumberOfRowsInSection, including the 0 for the hidden section. The two have to
// agree, since the batch check compares these counts in place of the table's own.
std::vector<int64_t> QVZeroruZataCategoryViewController::_tableRowCounts() const {
    std::vector<int64_t> counts;
    for (auto section : sections_) counts.push_back(section == QVCategorySectionHidden ? 0 : int64_t(rowsForSection(section).size()));
    return counts;
}

// The merge itself. The simple path moves the units and reloads. The animated path takes counts
// and positions first, moves the units, rebuilds the rows, and describes the difference as a
// batch. The order is fixed: old positions are lost with _setupRowsInUse, and new ones do not
// exist before it.
void QVZeroruZataCategoryViewController::_filterSummariesIntoSectionsAnimated(
    const std::map<int64_t, std::shared_ptr<const _XJSummary>>& summaries, bool animated) {
    _updateLatestSummariesWithNewSummaries(summaries);
    std::vector<std::shared_ptr<const _XJSummary>> list;
    for (const auto& [code, summary] : latestSummaries_) list.push_back(summary);

    bool crossesHidden = false;
    for (const auto& summary : list) {
        // Summaries for types outside this page are passed over, because the position lookup below
        // asserts on them.
        if (!displayTypesByTypeCodes_.count(summary->typeCode())) continue;
        const bool nowHidden = _currentIndexPathForXJDataTypeCode(summary->typeCode()).section == QVCategorySectionHidden;
        // The hidden section has units but shows 0 rows, so a move into or out of it cannot be
        // described as rows deleted or inserted there. One such move turns the whole update into a
        // reload.
        if (nowHidden != (_targetSectionForSummary(*summary) == QVCategorySectionHidden)) crossesHidden = true;
    }
    // Without a table shown there is nothing to animate.
    const bool tableShown = tableView_ && tableView_->window();
    if (!animated || crossesHidden || !tableShown) {
        // Both passes are called for what they do to units_; their answers matter only for
        // animation.
        _tableViewIndexPathsToDeleteFromLatestSummaries(list);
        _modelIndexPathsToAddFromLatestSummaries(list);
        _setupRowsInUse();
        _reloadTable();
        return;
    }

    // Three snapshots of the old state: units per section, section positions, and rows per table
    // section. All have to be taken before the deletion pass, which already changes units_.
    const auto oldCounts = _rowCountPerSectionForCategorySections();
    const auto oldPositions = _tableViewSectionsFromCategoryDetailSections();
    const auto oldRows = _tableRowCounts();
    const auto deleted = _tableViewIndexPathsToDeleteFromLatestSummaries(list);
    const auto addedModel = _modelIndexPathsToAddFromLatestSummaries(list);
    _setupRowsInUse();
    const auto inserted = _tableViewIndexPathsFromModelIndexPaths(addedModel);
    const auto newCounts = _rowCountPerSectionForCategorySections();

    // If Steps is the one unit of today and moves to this week, which was empty, the batch deletes
    // row 1 of today and then today itself by its old position. It then inserts this week at its
    // new position, its title as row 0, and Steps as row 1.
    std::vector<UXTableViewUpdate> batch;
    using Kind = UXTableViewUpdate::Kind;
    const auto automatic = UXTableViewRowAnimation::Automatic;
    if (!deleted.empty()) {
        batch.push_back({Kind::DeleteRows, deleted, {}, automatic});
        for (auto section : kCountedSections)
            if (oldCounts.at(section) >= 1 && newCounts.at(section) == 0 && oldPositions.at(section) != kNotFound)
                batch.push_back({Kind::DeleteSections, {}, {oldPositions.at(section)}, automatic});
    }
    if (!inserted.empty()) {
        for (auto section : kCountedSections)
            if (oldCounts.at(section) == 0 && newCounts.at(section) > 0) {
                const int64_t position = _tableViewSectionForCategoryDetailSection(section);
                batch.push_back({Kind::InsertSections, {}, {position}, automatic});
                // The inserted unit rows start at 1, so the title row of a new section has to be
                // added separately.
                batch.push_back({Kind::InsertRows, {{position, 0}}, {}, automatic});
            }
        batch.push_back({Kind::InsertRows, inserted, {}, automatic});
    }
    // No type changed its section, so the table is left as it is, without a reload.
    if (batch.empty()) return;
    // A batch the table would refuse (rows the model moved outside the counted sections) becomes a reload.
    if (auto problem = UXTableViewBatchInconsistency(oldRows, _tableRowCounts(), batch)) {
        KQLogError(XJLogQuillmere(), "Reloading the category page instead of an inconsistent update: %{public}@", *problem);
        _reloadTable();
        return;
    }
    tableView_->beginUpdates();
    for (const auto& update : batch) {
        switch (update.kind) {
        case Kind::DeleteRows: tableView_->deleteRowsAtIndexPathsWithRowAnimation(update.indexPaths, update.animation); break;
        case Kind::DeleteSections: tableView_->deleteSectionsWithRowAnimation(update.sections, update.animation); break;
        case Kind::InsertSections: tableView_->insertSectionsWithRowAnimation(update.sections, update.animation); break;
        case Kind::InsertRows: tableView_->insertRowsAtIndexPathsWithRowAnimation(update.indexPaths, update.animation); break;
        default: break;
        }
    }
    tableView_->endUpdates();
}

// Brings one whole section in or out after its condition has changed. The caller has to make sure
// that the condition really differs from what is shown, and that the table exists.
void QVZeroruZataCategoryViewController::_toggleSectionRows(QVCategorySection section, bool show, const std::function<void()>& afterInsert) {
    if (!show) {
        // The position has to be read before the rebuild, after which the section is no longer
        // listed. When showing, it is the other way round and the rebuild comes first.
        const int64_t position = _tableViewSectionForCategoryDetailSection(section);
        _setupRowsInUse();
        if (position == kNotFound) return _reloadTable();
        tableView_->beginUpdates();
        tableView_->deleteSectionsWithRowAnimation({position}, UXTableViewRowAnimation::Automatic);
        tableView_->endUpdates();
        return;
    }
    _setupRowsInUse();
    const int64_t position = _tableViewSectionForCategoryDetailSection(section);
    if (position == kNotFound) return _reloadTable();
    tableView_->beginUpdates();
    tableView_->insertSectionsWithRowAnimation({position}, UXTableViewRowAnimation::Automatic);
    tableView_->endUpdates();
    // Runs only after an animated insertion, not when the section could not be found and the table
    // was reloaded instead.
    if (afterInsert) afterInsert();
}

void QVZeroruZataCategoryViewController::_showChartRowIfNecessary() {
    if (!tableView_) return;
    const bool show = _shouldShowChartSection();
    // Rows present means that the section is shown. When this already matches the wish there is
    // nothing to do, and a second insertion would put the table out of step.
    if (show == !rowsForSection(QVCategorySectionChart).empty()) return;
    _toggleSectionRows(QVCategorySectionChart, show, nullptr);
}

void QVZeroruZataCategoryViewController::_showAppsRowIfNecessary(const KQNotification& notification) {
    if (!tableView_ || !category_) return;
    const auto identifier = QVStoreDataProvider::typeIdentifierForXJDisplayCategory(*category_);
    // The provider is shared between categories, so data for another category is ignored here.
    if (!identifier || notification.userInfo.get(QVStoreDataProviderTypeIdentifierKey).stringValue() != *identifier) return;
    const bool show = _shouldShowAppsSection();
    if (show == !rowsForSection(QVCategorySectionApps).empty()) return;
    std::vector<KQDictionary> items;
    for (const auto& item : notification.userInfo.get(QVStoreDataProviderStoreDataKey).arrayValue())
        if (item.isDictionary()) items.push_back(item.dictionaryValue());
    // The items travel with the notification and go straight to the app cell once its section is
    // in the table. Entries that are not dictionaries have been dropped above.
    _toggleSectionRows(QVCategorySectionApps, show, [this, items] { _appSwooshCell()->setStoreItems(items); });
}

void QVZeroruZataCategoryViewController::_setupDashboardChartItems() {
    // The items are made once and kept, keyed by display type identifier. They do not depend on
    // the section a type stands in, so later moves need no new ones.
    if (!chartItems_.empty()) return;
    for (const auto& [section, units] : units_)
        for (const auto& type : units) {
            // The activity type is shown by the ring cell, which takes the summary directly, so it
            // needs no chart item.
            if (isActivityType(*type)) continue;
            auto category = profile_->displayCategoryController()->categoryWithID(type->categoryIdentifier());
            chartItems_[type->displayTypeIdentifier()] = QVDashboardChartItem::initWithDisplayTypeUseAlternateCurrentValueDisplayCategoryProfileHealthStore(
                type, true, category, profile_, profile_->healthStore());
        }
}

// ---- lifecycle

void QVZeroruZataCategoryViewController::loadView() {
    tableView_ = UXTableView::initWithFrameStyle(UXScreen::mainScreen()->bounds(), UXTableViewStyle::Plain);
    tableView_->setBackgroundColor(UXColor::whiteColor());
    auto header = UXView::initWithFrame({});
    header->setHidden(true);
    tableView_->setTableHeaderView(header);
    tableView_->metrics().estimatedRowHeight = kEstimatedRowHeight;
    tableView_->metrics().automaticRowHeight = true;
    tableView_->metrics().separatorInset = {0, 20, 0, 0};
    tableView_->setDirectionalLayoutMargins({8, 20, 8, 20});
    tableView_->setDataSource(self());
    tableView_->setDelegate(self());
    setView(tableView_);
}

void QVZeroruZataCategoryViewController::viewDidLoad() {
    XJViewController::viewDidLoad();
    navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
    auto footer = UXView::initWithFrame({0, 0, tableView_->bounds().width(), 40});
    footer->setOpaque(true);
    footer->setBackgroundColor(tableView_->backgroundColor());
    tableView_->setTableFooterView(footer);
    // Gives the activity type a provisional date from the energy samples, so that the first
    // placement in viewWillAppear does not have to wait for the query. The query's answer replaces
    // it later.
    if (_isActivityCategory()) {
        latestActivitySummaryDate_.reset();
        latestActivitySummaryDate_ = _activitySummaryDayOfInterest(_latestActivityCacheDate(), KQDate::now());
    }
}

void QVZeroruZataCategoryViewController::willMoveToParentViewController(const std::shared_ptr<UXViewController>& parent) {
    XJViewController::willMoveToParentViewController(parent);
    // A null parent means that the page is being removed; the bar button is left alone then.
    if (!parent) return;
    if (auto navigation = kq::as<XJNavigationController>(parent.get()))
        navigationItem()->setRightBarButtonItemAnimated(XJCommonProfileBarButtonItem(*navigation), false);
    else if (kq::as<XJProfileBarButtonItem>(navigationItem()->rightBarButtonItem().get()))
        navigationItem()->setRightBarButtonItemAnimated(nullptr, false);
}

void QVZeroruZataCategoryViewController::viewWillAppear(bool animated) {
    XJViewController::viewWillAppear(animated);
    _setupSummariesAnimated(false);
    // The query stays active across appearances, so it is started only when there is none. Its
    // completion captures the page weakly, since the page holds the query and the query holds the
    // completion.
    if (_isActivityCategory() && !activitySummaryQuery_) {
        std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
        _setupActivitySummaryQueryWithCompletion([weak] {
            if (auto page = weak.lock()) page->_reloadTable();
        });
    }
}

void QVZeroruZataCategoryViewController::viewDidAppear(bool animated) {
    profile_->userActivityManager()->changeActivityForResponderActivityDictionaryTitleKeywords(self(), std::nullopt,
                                                                                               navigationItem()->title(), std::nullopt);
    XJViewController::viewDidAppear(animated);
}

void QVZeroruZataCategoryViewController::viewWillDisappear(bool animated) {
    XJViewController::viewWillDisappear(animated);
    // Runs only when the page itself is leaving, not when the player or a sheet covers it. The
    // film's progress is then judged one last time and the time observer removed.
    if (isBeingDismissed() || isMovingFromParentViewController()) _stopVideoObserver();
}

// ---- table

int64_t QVZeroruZataCategoryViewController::tableViewNumberOfRowsInSection(UXTableView&, int64_t section) {
    const int64_t kind = _categoryDetailSectionForTableViewSection(section);
    // The hidden section is listed but shows none of its rows.
    if (kind == kNotFound || kind == QVCategorySectionHidden) return 0;
    return int64_t(rowsForSection(QVCategorySection(kind)).size());
}

// Checks both section and row against the model and answers nothing for a path outside it, so the
// callers need no range checks of their own.
std::optional<QVCategoryRowKind> QVZeroruZataCategoryViewController::_rowKindAtIndexPath(UXIndexPath path) const {
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    if (section == kNotFound) return std::nullopt;
    const auto& rows = rowsForSection(QVCategorySection(section));
    if (path.row < 0 || path.row >= int64_t(rows.size())) return std::nullopt;
    return rows[size_t(path.row)];
}

std::string QVZeroruZataCategoryViewController::_reuseIdentifierForIndexPath(UXIndexPath path) const {
    auto kind = _rowKindAtIndexPath(path);
    return kind ? reuseIdentifierOf(*kind) : std::string();
}

// Row 1 is unit 0, and the title row has no unit. The answer points into units_, so it is good
// only until the next merge; a caller that goes on to do more should copy the reference.
const XJDisplayTypeRef* QVZeroruZataCategoryViewController::_unitAtIndexPath(UXIndexPath path) const {
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    if (section == kNotFound || path.row < 1) return nullptr;
    const auto& units = unitsInSection(QVCategorySection(section));
    return size_t(path.row - 1) < units.size() ? &units[size_t(path.row - 1)] : nullptr;
}

// Looks for a reusable cell under the row kind's identifier, creates one if there is none, and
// configures it in either case, because a reused cell still shows its former row.
std::shared_ptr<UXTableViewCell> QVZeroruZataCategoryViewController::tableViewCellForRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const std::string identifier = _reuseIdentifierForIndexPath(path);
    auto cell = identifier.empty() ? nullptr : table.dequeueReusableCellWithIdentifier(identifier);
    if (!cell) cell = _cellForRowAtIndexPath(path);
    if (cell) _configureCellAtIndexPath(*cell, path);
    return cell;
}

std::shared_ptr<UXTableViewCell> QVZeroruZataCategoryViewController::_makeVideoCell() {
    // There is one video cell per page, kept so that the playback code can change its state later
    // without searching the table.
    if (videoCell_) return videoCell_;
    UXImageRef poster;
    if (videoDataProvider_ && !videoDataProvider_->videoPosterImageName().empty())
        poster = UXImage::imageNamedInBundleScale(videoDataProvider_->videoPosterImageName(), nullptr, UXScreen::mainScreen()->scale());
    videoCell_ = QVZeroruZataCategoryVideoTableViewCell::initWithVideoImageReuseIdentifier(poster, "VideoTableViewCell");
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    // The page owns the cell and the cell owns the block, so a strong capture would tie the two
    // together and neither would be freed.
    videoCell_->setPlayButtonTappedBlock([weak] {
        if (!QVVideoURLManager::isVideoPlaybackEnabled()) return;
        if (auto page = weak.lock()) page->_beginVideoPlayback();
    });
    videoCell_->setTag(QVCategoryRowVideo);
    videoCell_->setState(0);
    return videoCell_;
}

// Also a single kept cell. It dereferences category_, so it may be called only when there is a
// category; the apps section and its notification handler both check that first.
std::shared_ptr<QVAppSwooshTableViewCell> QVZeroruZataCategoryViewController::_appSwooshCell() {
    if (swooshCell_) return swooshCell_;
    swooshCell_ = QVAppSwooshTableViewCell::initWithCategoryReuseIdentifier(category_, "AppSwooshTableViewCell");
    swooshCell_->setTag(QVCategoryRowAppSwoosh);
    swooshCell_->setDelegate(self());
    auto page = self();
    QVStoreDataProvider::sharedInstance()->storeDataForXJDisplayCategoryOnLoadingCompletion(
        *category_, [page](const std::vector<KQDictionary>& items, KQErrorRef) {
            // The items go to whatever cell the page holds when the answer arrives, and nothing
            // happens if there is none.
            if (page->swooshCell_) page->swooshCell_->setStoreItems(items);
        });
    return swooshCell_;
}

// Creates the cell and tags it with its row kind. The tag is what _configureCellAtIndexPath and
// the display callback go by, so a new kind of cell without a tag would not be filled in.
std::shared_ptr<UXTableViewCell> QVZeroruZataCategoryViewController::_cellForRowAtIndexPath(UXIndexPath path) {
    auto kind = _rowKindAtIndexPath(path);
    if (!kind) return nullptr;
    std::shared_ptr<UXTableViewCell> cell;
    switch (*kind) {
    case QVCategoryRowTitle:
    case QVCategoryRowTallTitle:
        cell = QVZeroruZataCategoryTitleTableViewCell::initWithHeaderTypeReuseIdentifier(*kind, reuseIdentifierOf(*kind));
        cell->setTag(*kind);
        break;
    case QVCategoryRowChart: {
        auto chart = QVInteractiveChartTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, reuseIdentifierOf(*kind));
        if (contextChart_) chart->setHostedView(contextChart_->view());
        chart->setMarginMode(1);
        chart->setTag(QVCategoryRowChart);
        cell = chart;
        break;
    }
    case QVCategoryRowVideo: cell = _makeVideoCell(); break;
    case QVCategoryRowActivityRing: {
        auto ring = QVActivityTodayWidgetTableViewCell::initWithStyleReuseIdentifierProfile(UXTableViewCellStyle::Default,
                                                                                           reuseIdentifierOf(*kind), profile_);
        ring->setMarginMode(1);
        ring->setTag(QVCategoryRowActivityRing);
        cell = ring;
        break;
    }
    case QVCategoryRowDashboardChartless: {
        auto summary = QVCurrentValueTableViewCell::initWithReuseIdentifierDateCacheDelegate(reuseIdentifierOf(*kind), profile_->dateCache(), self());
        summary->setMarginMode(1);
        summary->setTag(QVCategoryRowDashboardChartless);
        cell = summary;
        break;
    }
    case QVCategoryRowAppSwoosh: cell = _appSwooshCell(); break;
    case QVCategoryRowNoRecordedData:
        cell = QVZeroruZataCategoryNoDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, reuseIdentifierOf(*kind));
        cell->setTag(QVCategoryRowNoRecordedData);
        break;
    }
    return cell;
}

// Chooses by the cell's tag, and the tag is what makes the static casts below valid: it has to
// name the class the cell was created with. Chart, video and app cells need no content per row and
// fall to the default.
void QVZeroruZataCategoryViewController::_configureCellAtIndexPath(UXTableViewCell& cell, UXIndexPath path) {
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    const XJDisplayTypeRef* unit = _unitAtIndexPath(path);
    switch (cell.tag()) {
    case QVCategoryRowTitle:
    case QVCategoryRowTallTitle: {
        auto& title = static_cast<QVZeroruZataCategoryTitleTableViewCell&>(cell);
        title.setLastBaselineToBottomDistance(8);
        if (section == QVCategorySectionInfo) {
            // The title of the info section is the description of the video, or empty text when
            // there is none.
            title.setTitleText(videoDataProvider_ && videoDataProvider_->descriptionText() ? *videoDataProvider_->descriptionText() : std::string());
        } else if (section == QVCategorySectionNoRecordedData) {
            title.setTitleText(QVLocalizedString("NO_RECORDED_DATA"));
            // Replaces the distance of 8 set above. Since 8 is set first each time, a reused title
            // cell does not keep the 13 from this section.
            title.setLastBaselineToBottomDistance(13);
        } else {
            title.setTitleText(QVLocalizedString(titleKey(QVCategorySection(section))));
        }
        break;
    }
    case QVCategoryRowActivityRing:
        static_cast<QVActivityTodayWidgetTableViewCell&>(cell).setActivitySummaryAnimated(activitySummary_, false);
        break;
    case QVCategoryRowDashboardChartless:
        // The path may have no unit, in which case the cell is left as it is.
        if (unit) {
            auto& summary = static_cast<QVCurrentValueTableViewCell&>(cell);
            auto item = chartItems_.find((*unit)->displayTypeIdentifier());
            // A type without a chart item clears the source, so a reused cell does not go on
            // showing the value of another type.
            summary.setPrimaryValueSource(item == chartItems_.end() ? nullptr : item->second);
            summary.setDisplayCategory(category_);
        }
        break;
    case QVCategoryRowNoRecordedData:
        if (unit) {
            auto& noData = static_cast<QVZeroruZataCategoryNoDataTableViewCell&>(cell);
            noData.setDisplayTypeText((*unit)->displayName());
            noData.setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
        }
        break;
    default: break;
    }
}

void QVZeroruZataCategoryViewController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView& table, UXTableViewCell& cell,
                                                                                   UXIndexPath path) {
    (void)table;
    // No separator of the row's own (the toolkit keeps no separator colour).
    UXTableViewCellSetSeparators(cell, {.sectionLocation = 1, .hidden = true});
    if (cell.tag() == QVCategoryRowDashboardChartless) {
        // Configured again just before display, which picks up a chart item created after the cell
        // was first filled in.
        _configureCellAtIndexPath(cell, path);
    } else if (_categoryDetailSectionForTableViewSection(path.section) == QVCategorySectionNoRecordedData) {
        // A single-line separator in the light grouped-table colour.
        UXTableViewCellSetSeparators(cell, {.sectionLocation = 1});
        cell.setSeparatorInset({0, 20, 0, 0});
    }
}

std::optional<double> QVZeroruZataCategoryViewController::tableViewEstimatedHeightForRowAtIndexPath(UXTableView&, UXIndexPath path) {
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    // Has to agree with the row count of 0 for this section, so that it takes up no height in the
    // estimates.
    if (section == QVCategorySectionHidden) return 0;
    auto kind = _rowKindAtIndexPath(path);
    // The app cell and the hosted chart know their own height. Until they exist, the default at
    // the end is used, as it is for a path that matches no row.
    if (kind == QVCategoryRowAppSwoosh && swooshCell_) return swooshCell_->contentHeight();
    if (kind == QVCategoryRowDashboardChartless) return kEstimatedRowHeight;
    if (kind == QVCategoryRowChart && contextChart_) {
        if (auto* chart = kq::as<QVContextChartViewController>(contextChart_.get())) return chart->preferredHeight();
    }
    return XJTableViewDefaultRowHeight;
}


void QVZeroruZataCategoryViewController::updateHeightForCell(double height, QVCurrentValueTableViewCell& cell) {
    if (!tableView_) return;
    if (auto path = tableView_->indexPathForCell(cell)) {
        (void)path;
        tableView_->metrics().rowHeight = height;
    }
}

// Titles are in row 0 and cannot be selected. In the info section only the video row can be. The
// chart and apps sections have no units, so the last test excludes them.
bool QVZeroruZataCategoryViewController::_canSelectRowAtIndexPath(UXIndexPath path) const {
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    if (section == kNotFound) return false;
    if (section == QVCategorySectionInfo) return _rowKindAtIndexPath(path) == QVCategoryRowVideo;
    return path.row > 0 && !unitsInSection(QVCategorySection(section)).empty();
}

std::optional<UXIndexPath> QVZeroruZataCategoryViewController::tableViewWillSelectRowAtIndexPath(UXTableView&, UXIndexPath path) {
    if (!_canSelectRowAtIndexPath(path)) return std::nullopt;
    return path;
}

bool QVZeroruZataCategoryViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) {
    return _canSelectRowAtIndexPath(path);
}

// Picks the time scope that a detail page opens with. Only sections with units can get here; the
// others assert. A type without data opens on the day, one without charting rules on the week, and
// the rest on their preferred scope.
int64_t QVZeroruZataCategoryViewController::_detailTimeScopeForSectionDisplayType(QVCategorySection section, const XJDisplayType& type) const {
    switch (section) {
    case QVCategorySectionNoRecordedData: return XJTimeScopeDay;
    case QVCategorySectionChart:
    case QVCategorySectionInfo:
    case QVCategorySectionApps: KQ_ASSERT_MSG(false, "Invalid time scope for category section"); return XJTimeScopeDay;
    default: {
        if (!type.chartingRules()) return XJTimeScopeWeek;
        // The rules keep styles per scope; the scope a type opens with is its row's, else the day.
        const KQValue preferred = type.dictionaryRepresentation().get("preferredTimeScope");
        // The stored preference is used only when it is an integer between the year and hour
        // scopes, both included, because the caller casts the result to the scope type.
        return preferred.isInteger() && preferred.integerValue() >= XJTimeScopeYear && preferred.integerValue() <= XJTimeScopeHour
                   ? preferred.integerValue()
                   : XJTimeScopeDay;
    }
    }
}

void QVZeroruZataCategoryViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    table.deselectRowAtIndexPathAnimated(path, true);
    const int64_t section = _categoryDetailSectionForTableViewSection(path.section);
    // The info section has no units. Its video row can be highlighted and selected, but a tap here
    // does not push a page.
    if (section == kNotFound || section == QVCategorySectionInfo) return;
    const XJDisplayTypeRef* unit = _unitAtIndexPath(path);
    if (!unit) return;
    // Copied because the pointer leads into units_, while setting the scope and pushing a page run
    // other code before the type is used for the last time.
    const XJDisplayTypeRef type = *unit;
    // The selected scope is shared through the profile, so it is set before the detail page is
    // created and pushed.
    profile_->selectedTimeScopeController()->setSelectedTimeScope(
        XJTimeScope(_detailTimeScopeForSectionDisplayType(QVCategorySection(section), *type)));
    _pushControllerForDisplayTypeDisplayDateAnimated(type, std::nullopt, true);
}

// ---- navigation

std::shared_ptr<UXViewController> QVZeroruZataCategoryViewController::_pushControllerForDisplayTypeDisplayDateAnimated(
    const XJDisplayTypeRef& type, std::optional<KQDate> displayDate, bool animated) {
    auto page = qv_detailViewControllerWithProfileDisplayDate(type, profile_, displayDate);
    if (!page) return nullptr;
    page->navigationItem()->setLargeTitleDisplayMode(2);
    // When the detail page has the same title as this one, the back button gets the general word
    // for going back instead of repeating it. The other branch clears a button left from an
    // earlier push.
    if (page->navigationItem()->title() == navigationItem()->title())
        navigationItem()->setBackBarButtonItem(UXBarButtonItem::initWithTitleStyleAction(QVLocalizedString("BACK"), UXBarButtonItemStyle::Plain, nullptr));
    else
        navigationItem()->setBackBarButtonItem(nullptr);
    if (auto navigation = navigationController()) navigation->pushViewControllerAnimated(page, animated);
    _addActivityForDisplayTypeNewResponder(*type, page);
    return page;
}

void QVZeroruZataCategoryViewController::_addActivityForDisplayTypeNewResponder(const XJDisplayType& type,
                                                                                const std::shared_ptr<UXViewController>& page) {
    profile_->userActivityManager()->transitionActivityForResponderNewResponderTransitionDictionary(
        self(), QVAsUserActivityResponder(page), KQDictionary{{QVDisplayCategoryPushDataActivityKey, type.displayTypeIdentifier()}});
}

std::shared_ptr<QVUserActivityResponder> QVZeroruZataCategoryViewController::applyTransitionActivity(const KQDictionary& activity) {
    return _handlePushDisplayTypeActivity(activity);
}

std::shared_ptr<QVUserActivityResponder> QVZeroruZataCategoryViewController::_handlePushDisplayTypeActivity(const KQDictionary& activity) {
    // Reads the key that _addActivityForDisplayTypeNewResponder writes, so a recorded activity
    // leads back to the same type. The push is not animated.
    const KQValue identifier = activity.get(QVDisplayCategoryPushDataActivityKey);
    if (identifier.isInteger()) {
        if (auto type = profile_->displayTypeController()->displayTypeWithIdentifier(identifier.integerValue())) {
            auto page = _pushControllerForDisplayTypeDisplayDateAnimated(type, std::nullopt, false);
            if (auto responder = page ? QVAsUserActivityResponder(page) : nullptr) return responder;
        }
    }
    // A missing or non-integer identifier, an unknown type and a page that is no responder all end
    // here, so the caller always gets an object and not null.
    return QVEmptyUserActivityResponder::emptyUserActivityResponder();
}

// ---- video

void QVZeroruZataCategoryViewController::_setupFirstTimeExperience() {
    // The category name is part of the stored key, so without a name there would be no separate
    // record for this category, and the video is left unset.
    if (!category_ || _categoryName().empty()) return;
    firstTimeExperienceCompleted_ = KQUserDefaults::standardUserDefaults()->boolForKey(QVFirstTimeExperiencedKeyPrefix + _categoryName());
    // The video stands above the data until it has been watched once. The flag is taken here and
    // not changed by _userCompletedVideo, so finishing the film does not move the section while
    // the page is open.
    showingVideoCell_ = !firstTimeExperienceCompleted_;
    videoDataProvider_ = QVZeroruZataCategoryVideoDataProvider::initWithCategory(category_);
}

// The point at which the film counts as watched: a fixed share of its duration, cut to whole units
// of the duration's own timescale. A duration that is not numeric, or no item at all, counts as
// zero.
MDTime QVZeroruZataCategoryViewController::_videoCompletionTime() const {
    MDTime duration = kMDTimeZero;
    if (player_ && player_->currentItem() && MDTimeIsNumeric(player_->currentItem()->duration())) duration = player_->currentItem()->duration();
    return MDTimeMake(int64_t(std::trunc(double(duration.value) * kVideoCompletionFactor)), duration.timescale);
}

// Asks for the address, builds the player and presents it. The cell stays in state 1 meanwhile and
// returns to 0 once the player page is up or when there is no address, so every outcome of the
// answer frees the cell.
void QVZeroruZataCategoryViewController::_beginVideoPlayback() {
    if (!videoCell_) return;
    videoCell_->setState(1);
    const auto identifier = videoDataProvider_ ? videoDataProvider_->videoURLManagerIdentifier() : std::nullopt;
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    auto answer = [weak](std::optional<KQURL> url, KQErrorRef) {
        // The address may arrive after the page has gone; then no player is made.
        auto page = weak.lock();
        if (!page) return;
        // No address: nothing to play, the row is ready again (an empty player would only show an error).
        if (!url) {
            if (page->videoCell_) page->videoCell_->setState(0);
            return;
        }
        KQLogDefault(XJLogQuillmere(), "Creating player with vdeo URL %{public}@", url->absoluteString());
        page->player_ = MDPlayer::playerWithURL(*url);
        // Progress matters only until the category's video has been completed once; after that no
        // observer is added.
        if (!page->firstTimeExperienceCompleted_) {
            const MDTime at = page->_videoCompletionTime();
            if (at.value > 0) {
                std::weak_ptr<QVZeroruZataCategoryViewController> weakPage = page;
                page->playerObserver_ = page->player_->addBoundaryTimeObserverForTimesQueueUsingBlock({at}, KQQueue::main(), [weakPage] {
                    if (auto held = weakPage.lock()) held->_stopVideoObserver();
                });
            }
        }
        auto playerPage = QVZeroruZataCategoryVideoPlayerViewController::init();
        playerPage->setPlayer(page->player_);
        std::weak_ptr<QVZeroruZataCategoryVideoPlayerViewController> weakPlayer = playerPage;
        page->presentViewControllerAnimatedCompletion(playerPage, true, [weak, weakPlayer] {
            if (auto held = weak.lock(); held && held->videoCell_) held->videoCell_->setState(0);
            // Playback starts when the presentation has finished, not before. The player page is
            // held weakly because it may be gone by then.
            if (auto shown = weakPlayer.lock()) shown->playbackController().autoplay();
        });
    };
    // A missing identifier takes the same way as a failed fetch, so the cell is reset in one
    // place.
    if (!identifier) return answer(std::nullopt, nullptr);
    QVVideoURLManager::fetchURLForVideoWithIdentifierHandler(*identifier, answer);
}

void QVZeroruZataCategoryViewController::_stopVideoObserver() {
    // Called both from the time observer and when the page leaves. Clearing the token makes the
    // second call do nothing, so completion is judged once per observer.
    if (!playerObserver_) return;
    player_->removeTimeObserver(playerObserver_);
    playerObserver_ = nullptr;
    const MDTime at = _videoCompletionTime();
    const MDTime now = player_->currentTime();
    // Compared in seconds, because the two times may have different timescales. Leaving before the
    // completion point records nothing, and the video is offered again by the next page.
    if (MDTimeGetSeconds(now) >= MDTimeGetSeconds(at)) _userCompletedVideo();
}

void QVZeroruZataCategoryViewController::_userCompletedVideo() {
    // In store demo mode nothing is recorded, so the video keeps its place for the next viewer.
    if (XJBehavior::isRunningStoreDemoMode() || _categoryName().empty()) return;
    KQUserDefaults::standardUserDefaults()->setObjectForKey(true, QVFirstTimeExperiencedKeyPrefix + _categoryName());
    firstTimeExperienceCompleted_ = true;
}

// ---- activity

std::optional<KQDate> QVZeroruZataCategoryViewController::_activitySummaryDayOfInterest(const std::optional<KQDate>& latest,
                                                                                         const KQDate& now) {
    if (!latest) return std::nullopt;
    return *latest < now ? KQDate(latest->timeIntervalSinceReferenceDate() - 12 * 3600) : now;
}

// Replaces a running query by one for the current day of interest. The completion may run more
// than once: directly when there is no day, otherwise after the first results and again after each
// update, so it has to bear repetition.
void QVZeroruZataCategoryViewController::_setupActivitySummaryQueryWithCompletion(std::function<void()> completion) {
    if (activitySummaryQuery_) {
        profile_->healthStore()->stopQuery(activitySummaryQuery_);
        activitySummaryQuery_ = nullptr;
    }
    const auto day = _activitySummaryDayOfInterest(_latestActivityCacheDate(), KQDate::now());
    if (!day) {
        // Without a day there is no query, but the completion still runs, so a caller that
        // refreshes the table in it is not left waiting.
        if (completion) completion();
        return;
    }
    auto calendar = KQGregorianCalendar::currentCalendar();
    const KQDateComponents parts = calendar->componentsFromDate(KQCalendarUnitYear | KQCalendarUnitMonth | KQCalendarUnitDay, *day);
    const XJDateComponents components{parts.year.value_or(0), parts.month.value_or(0), parts.day.value_or(0)};
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    auto handler = [weak, completion](const std::shared_ptr<XJActivitySummaryQuery>&, std::optional<std::vector<XJActivitySummaryRef>> summaries,
                                      KQErrorRef) {
        auto list = summaries.value_or(std::vector<XJActivitySummaryRef>{});
        // The results are moved to the main queue before the page is touched, since the table
        // reads the same fields there. If the page has gone by then, the completion is not called
        // either.
        KQQueue::main()->async([weak, completion, list] {
            auto page = weak.lock();
            if (!page) return;
            // The last summary of the list is the one shown. An error or an empty answer gives
            // none and so clears the ring.
            page->activitySummary_ = list.empty() ? nullptr : list.back();
            // No summary for the day of interest: the row has no recorded data, not that day's empty ring.
            page->latestActivitySummaryDate_.reset();
            if (page->activitySummary_) {
                const auto& c = page->activitySummary_->dateComponents();
                KQDateComponents parts;
                parts.year = c.year;
                parts.month = c.month;
                parts.day = c.day;
                // The summary carries calendar parts, not a moment, so they are turned into a date
                // that can be compared with the section boundaries.
                page->latestActivitySummaryDate_ = KQGregorianCalendar::currentCalendar()->dateFromComponents(parts);
            }
            if (completion) completion();
        });
    };
    auto query = XJActivitySummaryQuery::initWithPredicateResultsHandler(XJQuery::predicateForActivitySummaryWithDateComponents(components), handler);
    // The same handler serves the first results and the later updates, so both keep the summary
    // and its date in step.
    query->setUpdateHandler(handler);
    activitySummaryQuery_ = query;
    profile_->healthStore()->executeQuery(query);
}

// ---- apps, calendar, observers

void QVZeroruZataCategoryViewController::_loadStoreData() {
    if (category_) QVStoreDataProvider::sharedInstance()->downloadStoreDataForXJCategoryIfNecessary(*category_);
}

void QVZeroruZataCategoryViewController::appsCellShowStorePageWithStoreID(QVAppSwooshTableViewCell&, int64_t storeID) {
    auto sheet = KQStoreProductViewController::init();
    sheet->setDelegate(self());
    sheet->setShowsStoreButton(false);
    KQDictionary parameters;
    parameters.set(KQStoreProductParameterItemIdentifier, storeID);
    sheet->loadProductWithParametersCompletionBlock(parameters, nullptr);
    // Kept in a member so that the page holds the sheet while the product loads and is shown.
    storePageViewController_ = sheet;
    presentViewControllerAnimatedCompletion(sheet, true, nullptr);
}

void QVZeroruZataCategoryViewController::productViewControllerDidFinish(KQStoreProductViewController&) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
}

void QVZeroruZataCategoryViewController::currentTimeViewDidTapOnDateSelector() {
    auto month = QVTodayMonthViewController::initWithProfileDate(profile_, selectedDate_);
    month->setDelegate(self());
    monthNavController_ = XJNavigationController::initWithRootViewController(month);
    presentViewControllerAnimatedCompletion(monthNavController_, true, nullptr);
}

void QVZeroruZataCategoryViewController::monthViewControllerDidSelectDate(UXViewController&, const KQDate& date) {
    dismissViewControllerAnimatedCompletion(true, nullptr);
    selectedDate_ = date;
    _reloadTable();
}

// The merge is queued on the main queue, since it changes units_ and the table. The page is held
// weakly, so a refresh waiting in the queue does not keep it alive.
void QVZeroruZataCategoryViewController::dateCacheDidUpdateOnNotification(XJDateCache&, const std::string&) {
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    KQQueue::main()->async([weak] {
        if (auto page = weak.lock()) page->_setupSummariesAnimated(true);
    });
}

void QVZeroruZataCategoryViewController::favoriteDisplayTypesControllerDidUpdate(QVFavoriteDisplayTypesController&) {
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    KQQueue::main()->async([weak] {
        // Not animated: changing a favourite moves the type between sections, and the table is
        // simply reloaded in its new order.
        if (auto page = weak.lock()) page->_setupSummariesAnimated(false);
    });
}

void QVZeroruZataCategoryViewController::sampleTypeDateRangeControllerDidUpdateDateRanges(XJSampleTypeDateRangeController&,
                                                                                        const std::map<std::string, XJValueRangeRef>& changed) {
    // Read before the work is queued, because the map is passed by reference and need not outlive
    // this call.
    const bool activity = changed.count(XJQuantityTypeIdentifierActiveEnergyBurned) > 0;
    std::weak_ptr<QVZeroruZataCategoryViewController> weak = self();
    KQQueue::main()->async([weak, activity] {
        auto page = weak.lock();
        if (!page) return;
        if (activity && page->_isActivityCategory()) {
            // A change in active energy can shift the activity day, so the summary is asked for
            // first and the types are placed in the completion, when the activity type's date is
            // known. Other changes need no query and are placed at once.
            page->_setupActivitySummaryQueryWithCompletion([weak] {
                if (auto held = weak.lock()) held->_setupSummariesAnimated(false);
            });
        } else {
            page->_setupSummariesAnimated(false);
        }
    });
}
