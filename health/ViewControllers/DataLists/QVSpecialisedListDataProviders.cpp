/*
 * Supplies the rows of the health data lists whose types need their own texts, grouping, queries
 * or deletion. Each provider is made through its initWithDisplayTypeProfile, directly or by name
 * through a factory registered at start-up, and the shared base collects the samples that most
 * overrides here read back through samples(). Simple lists only turn one sample into text and a
 * section title. The sleep and stand hour lists regroup all samples in _callUpdateHandler before
 * passing the call to the base, so their section and row lookups are valid just for the grouping
 * last built. Heart event lists instead enrich the query results before the base receives them,
 * storing a heart rate range in each event's metadata that the row text later reads. Removing a
 * row has to change both the grouping and samples(), or the next rebuild brings the row back.
 */
#include "health/ViewControllers/DataLists/QVSpecialisedListDataProviders.h"

#include <algorithm>
#include <limits>

#include "health/Models/Categories/XJDisplayType+QVDataProviders.h"
#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/Views/TableView Cells/QVDataTableViewCell.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/core/KQException.h"
#include "platform/intl/KQDateComponentsFormatter.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/kits/healthinterface/XJDurationFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJHealthInterfaceViewControllers.h"
#include "platform/kits/healthinterface/XJSleepDates.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJEntryMetadataKeys.h"
#include "platform/stores/health/XJHeartRateVariabilityUtilities.h"
#include "platform/stores/health/_XJQueryUtilities.h"
#include "platform/stores/health/XJObjectType.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/stores/health/XJUIStrings.h"

KQ_REGISTER_CLASS(QVQuantityListDataProvider)
KQ_REGISTER_CLASS(QVCategoryListDataProvider)
KQ_REGISTER_CLASS(QVOrvaneStandHourStatisticsListDataProvider)
KQ_REGISTER_CLASS(QVHeartRateVariabilityDataProvider)
KQ_REGISTER_CLASS(QVHeartRateVariabilityListStatisticsDataProvider)
KQ_REGISTER_CLASS(QVSexualActivityListDataProvider)
KQ_REGISTER_CLASS(QVBloodPressureListDataProvider)
KQ_REGISTER_CLASS(QVSleepListDataProvider)
KQ_REGISTER_CLASS(QVHeartEventListDataProvider)
KQ_REGISTER_CLASS(QVWorkoutListDataProvider)
KQ_REGISTER_CLASS(QVMindfulSessionListDataProvider)
KQ_REGISTER_CLASS(QVInsulinDeliveryListDataProvider)
KQ_REGISTER_CLASS(QVTachycardiaListDataProvider)
KQ_REGISTER_CLASS(QVBradycardiaListDataProvider)

namespace {

// The lambda captures nothing: the class to make is fixed by the template argument, so each
// instantiation gives its own factory under its own name. The made pointer converts to the common
// provider reference on return.
template <class Provider>
void registerNamed(const char* name) {
    QVDisplayTypeFactories::registerProvider(name, [](const XJDisplayTypeRef& type, const QVProfileRef& profile) -> QVDataProviderRef {
        return Provider::initWithDisplayTypeProfile(type, profile);
    });
}

// The constant exists for its initializer, which runs the registrations while this file's static
// objects are set up; nothing reads its value. A further provider that should be found by name
// needs a line here as well. The common heart event class has no entry, since its own
// _heartEventType raises and just its two subclasses can run a query.
const bool kRegistered = [] {
    registerNamed<QVQuantityListDataProvider>("QVQuantityListDataProvider");
    registerNamed<QVCategoryListDataProvider>("QVCategoryListDataProvider");
    registerNamed<QVOrvaneStandHourStatisticsListDataProvider>("QVOrvaneStandHourStatisticsListDataProvider");
    registerNamed<QVHeartRateVariabilityDataProvider>("QVHeartRateVariabilityDataProvider");
    registerNamed<QVHeartRateVariabilityListStatisticsDataProvider>("QVHeartRateVariabilityListStatisticsDataProvider");
    registerNamed<QVSexualActivityListDataProvider>("QVSexualActivityListDataProvider");
    registerNamed<QVBloodPressureListDataProvider>("QVBloodPressureListDataProvider");
    registerNamed<QVSleepListDataProvider>("QVSleepListDataProvider");
    registerNamed<QVTachycardiaListDataProvider>("QVTachycardiaListDataProvider");
    registerNamed<QVWorkoutListDataProvider>("QVWorkoutListDataProvider");
    registerNamed<QVMindfulSessionListDataProvider>("QVMindfulSessionListDataProvider");
    registerNamed<QVInsulinDeliveryListDataProvider>("QVInsulinDeliveryListDataProvider");
    registerNamed<QVBradycardiaListDataProvider>("QVBradycardiaListDataProvider");
    return true;
}();

}  // namespace

// Makes a provider in two steps, because the initializer must run on a finished object: virtual
// calls made from it then reach the overrides of Provider, which they would not do from a base
// constructor. The shared pointer also owns the object before the initializer starts. Quantity
// lists don't come through here, as they need the type check of _initQuantityList.
struct QVSpecialisedListMaker {
    template <class Provider>
    static std::shared_ptr<Provider> make(XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
        std::shared_ptr<Provider> made(new Provider());
        made->_initWithDisplayTypeProfile(std::move(displayType), profile);
        return made;
    }
};

// ---- quantities

std::shared_ptr<QVQuantityListDataProvider> QVQuantityListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    std::shared_ptr<QVQuantityListDataProvider> made(new QVQuantityListDataProvider());
    made->_initQuantityList(std::move(displayType), profile);
    return made;
}

// Common to the plain quantity list and the heart rate variability list. The display type is
// copied into the base initializer, not moved, because the check below still reads it. A missing
// display type, or one whose sample type is not a quantity type, raises instead of giving a list
// whose rows could never show a value.
void QVQuantityListDataProvider::_initQuantityList(XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    _initWithDisplayTypeProfile(displayType, profile);
    if (!displayType || !std::dynamic_pointer_cast<const XJQuantityType>(displayType->sampleType()))
        KQ_RAISE(KQInvalidArgumentException, "Attempt to create a quantity list provider with a non-quantity data group");
}

std::string QVQuantityListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    // An object that is not a quantity sample gives a null quantity, and the shared value function
    // is left to decide the text for it, so the rule for rows without a value stays in one place.
    auto sample = std::dynamic_pointer_cast<const XJQuantitySample>(object);
    return QVQuantityValueString(displayType().get(), unitController().get(), sample ? sample->quantity() : nullptr);
}

std::string QVQuantityListDataProvider::titleForSection(uint64_t section) {
    // The base title is worked out first and handed over as the fallback; it is dropped when the
    // row texts already name their unit, so the unit isn't shown twice.
    return QVQuantityListSectionTitle(displayType().get(), unitController().get(), QVSampleListDataProvider::titleForSection(section));
}

// ---- heart rate variability

namespace {
// Of the list page's deletion options only the value-2 bit is the store's: its value-1 bit (delete the
// associated samples too) stays with the page.
constexpr uint64_t kStoreDeletionOptions = 2;

// Reports a deletion that could not even start, because the row, the store or the display type is
// missing. The caller still gets its completion, with false and an error, so a page waiting for
// the answer is not left hanging. An empty completion is allowed.
void failNoStore(const QVDataListViewControllerDataProvider::Completion& completion) {
    if (completion) completion(false, KQError::errorWithDomain("XJErrorDomain", 3));
}
}  // namespace

std::shared_ptr<QVHeartRateVariabilityDataProvider> QVHeartRateVariabilityDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    std::shared_ptr<QVHeartRateVariabilityDataProvider> made(new QVHeartRateVariabilityDataProvider());
    made->_initQuantityList(std::move(displayType), profile);
    return made;
}

void QVHeartRateVariabilityDataProvider::deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath,
                                                                                              const std::shared_ptr<XJHealthStore>& healthStore,
                                                                                              uint64_t options, Completion completion) {
    // The row is resolved through the virtual lookup, so the sample deleted is the one the list
    // shows at that path. A path without a sample ends in the failure completion.
    auto sample = std::dynamic_pointer_cast<const XJSample>(objectAtIndexForSection(uint64_t(indexPath.row), uint64_t(indexPath.section)));
    if (!sample || !healthStore) return failNoStore(completion);
    // The list's own predicate goes along, so the deletion works under the same filter as the
    // list. The mask keeps one option bit: options 3 becomes 2, and options 1 becomes 0.
    XJHeartRateVariabilityUtilities::deleteHRVSampleHealthStorePredicateOptionsCompletion(
        sample, *healthStore, defaultQueryPredicate(), options & kStoreDeletionOptions, std::move(completion));
}

std::shared_ptr<QVHeartRateVariabilityListStatisticsDataProvider> QVHeartRateVariabilityListStatisticsDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile) {
    std::shared_ptr<QVHeartRateVariabilityListStatisticsDataProvider> made(new QVHeartRateVariabilityListStatisticsDataProvider());
    made->_initWithDisplayTypeProfile(std::move(displayType), std::move(profile));
    return made;
}

void QVHeartRateVariabilityListStatisticsDataProvider::deleteObjectsAtIndexPathHealthStoreOptionsCompletion(
    UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore, uint64_t options, Completion completion) {
    // A row here is a day's statistics and not a sample, so there is no single object to delete.
    // The start and end dates of the statistics mark out the range, and the samples in it that
    // match the list's predicate are deleted together.
    auto statistics = _statisticsAtIndexPath(indexPath);
    if (!statistics || !healthStore) return failNoStore(completion);
    XJHeartRateVariabilityUtilities::deleteHRVSamplesFromStartDateEndDatePredicateOptionsHealthStoreCompletion(
        statistics->startDate(), statistics->endDate(), defaultQueryPredicate(), options & kStoreDeletionOptions, *healthStore,
        std::move(completion));
}

// ---- categories

std::shared_ptr<QVCategoryListDataProvider> QVCategoryListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVCategoryListDataProvider>(std::move(displayType), profile);
}

std::string QVCategoryListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJCategorySample>(object);
    if (!sample || !displayType()) return "";
    // Values are translated through the display type's own label table. A value the table doesn't
    // know gives an empty text instead of a wrong label, and so does an object that isn't a
    // category sample.
    const auto& labels = displayType()->xj_enumeratedValueLabels();
    auto label = labels.find(sample->value());
    return label == labels.end() ? "" : label->second;
}

// ---- sexual activity

std::shared_ptr<QVSexualActivityListDataProvider> QVSexualActivityListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVSexualActivityListDataProvider>(std::move(displayType), profile);
}

std::vector<XJSampleTypeRef> QVSexualActivityListDataProvider::sampleTypes() {
    return {XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierSexualActivity)};
}

std::string QVSexualActivityListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    // Three cases are kept apart: no entry in the metadata shows the no-data string, while a
    // stored true or false shows used or not used. Testing for nil first matters, because a
    // missing entry must not be read as false and shown as "not used".
    const KQValue used = sample ? sample->metadata().get(XJMetadataKeySexualActivityProtectionUsed) : KQValue();
    if (used.isNil()) return XJNoDataString();
    return QVLocalizedString(used.boolValue() ? "PROTECTION_USED" : "PROTECTION_NOT_USED");
}

// ---- blood pressure

XJQuantitySampleRef qv_quantitySampleForType(const std::shared_ptr<const KQObject>& object, const XJQuantityType& type) {
    // Finds the reading of one type in a list object, which may be the quantity sample itself or a
    // correlation holding it. A quantity sample of another type gives null at once and is not
    // looked at any further.
    if (auto quantity = std::dynamic_pointer_cast<const XJQuantitySample>(object))
        return quantity->quantityType() && quantity->quantityType()->isEqual(type) ? quantity : nullptr;
    if (auto correlation = std::dynamic_pointer_cast<const XJCorrelation>(object)) {
        // Only the first member of the type is used; further ones in the same correlation are
        // ignored. A correlation without a member of this type gives null, which the caller shows
        // as no data.
        const auto members = correlation->objectsForType(type);
        return members.empty() ? nullptr : std::dynamic_pointer_cast<const XJQuantitySample>(members.front());
    }
    return nullptr;
}

std::shared_ptr<QVBloodPressureListDataProvider> QVBloodPressureListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    auto made = QVSpecialisedListMaker::make<QVBloodPressureListDataProvider>(std::move(displayType), profile);
    // The order matters: textForObject walks this list from front to back, so the systolic value
    // stands before the slash. The types are set after the common initializer has returned, so
    // code that runs during it still finds the list empty.
    made->systolicAndDiastolicTypes_ = {XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureSystolic),
                                        XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierBloodPressureDiastolic)};
    return made;
}

std::vector<XJSampleTypeRef> QVBloodPressureListDataProvider::sampleTypes() {
    return {XJCorrelationType::correlationTypeForIdentifier(XJCorrelationTypeIdentifierBloodPressure)};
}

KQOptionalPredicate QVBloodPressureListDataProvider::predicateForType(const XJSampleTypeRef& type) {
    // Correlations are fetched without a restriction. Any other type is limited to samples that
    // belong to no correlation, since a reading inside a correlation already appears in that
    // correlation's row and would otherwise be listed twice.
    if (std::dynamic_pointer_cast<const XJCorrelationType>(type)) return std::nullopt;
    return XJQuery::predicateForObjectsWithNoCorrelation();
}

std::string QVBloodPressureListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    std::string text;
    // Each half falls back to the no-data string by itself, so the slash stays even when one
    // reading is missing. Readings of 120 and 80 give "120/80"; with the diastolic one missing,
    // the text is "120/" followed by the no-data string.
    for (size_t i = 0; i < systolicAndDiastolicTypes_.size(); ++i) {
        auto member = systolicAndDiastolicTypes_[i] ? qv_quantitySampleForType(object, *systolicAndDiastolicTypes_[i]) : nullptr;
        text += member ? QVQuantityValueString(displayType().get(), unitController().get(), member->quantity()) : XJNoDataString();
        if (i + 1 < systolicAndDiastolicTypes_.size()) text += "/";
    }
    return text;
}

// ---- sleep

const KQDateComponentsFormatter& qv_sleepTimeFormatter() {
    // Built on first use and then shared by all rows, as a formatter is costly to make for each
    // one. It must not be changed after this point. With hours and minutes as the only units, a
    // night from 23:10 to 06:40 is given as 7 hours and 30 minutes.
    static const std::shared_ptr<const KQDateComponentsFormatter> formatter = [] {
        auto made = KQDateComponentsFormatter::init();
        made->setUnitsStyle(KQDateComponentsFormatterUnitsStyle::Brief);
        made->setAllowedUnits(KQCalendarUnitHour | KQCalendarUnitMinute);
        return made;
    }();
    return *formatter;
}

std::string qv_sleepDisplayString(const XJSample& sample) {
    const auto& times = *XJTimeFormatter();
    // The localized format takes three texts in this order: the duration, the start time and the
    // end time. A duration the formatter can't express becomes an empty text, and the two times
    // are still shown.
    return KQFormat(XJHealthFrameworkLocalizedString("SLEEP_SHOW_ALL_DATA_FORMAT"),
                    qv_sleepTimeFormatter().stringFromDateToDate(sample.startDate(), sample.endDate()).value_or(""),
                    times.stringFromDate(sample.startDate()), times.stringFromDate(sample.endDate()));
}

std::shared_ptr<QVSleepListDataProvider> QVSleepListDataProvider::initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                             const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVSleepListDataProvider>(std::move(displayType), profile);
}

// Groups samples into nights by their start date alone, so a sample running past the end of its
// night still counts wholly for the night it began in. Null samples are skipped.
QVSleepListDataProvider::SleepData QVSleepListDataProvider::_sleepDataDictionaryFromSamples(const std::vector<XJSampleRef>& samples) {
    SleepData data;
    auto calendar = KQGregorianCalendar::currentCalendar();
    // A night's samples mostly come together: its start is worked out once per night met, not per sample.
    std::shared_ptr<QVTimePeriod> night;
    for (const auto& sample : samples) {
        if (!sample) continue;
        // The night is worked out again when the sample starts outside the half-open range from
        // its start to its end; a sample starting exactly at the end opens the next night. If the
        // samples come back to an earlier night, a new period object with equal dates is made, so
        // the dictionary has to compare its keys by their dates and not by pointer for both groups
        // to meet in one entry.
        if (!night || sample->startDate() < night->startDate() || !(sample->startDate() < night->endDate())) {
            const KQDate start = XJSleepStartDateForDate(sample->startDate());
            night = QVTimePeriod::timePeriodWithStartDateEndDate(start, calendar->dateByAddingUnit(KQCalendarUnitDay, 1, start).value_or(start));
        }
        data[night].push_back(sample);
    }
    // Within a night the rows run from earliest to latest, the opposite of the order of the
    // nights. The stable sort keeps samples with the same start in the order they were collected.
    for (auto& [period, night] : data)
        std::stable_sort(night.begin(), night.end(), [](const XJSampleRef& a, const XJSampleRef& b) { return a->startDate() < b->startDate(); });
    return data;
}

// Rebuilds the nights and their order from all samples at each update, which also drops nights
// left empty by removals. The base is called last, so that whoever it notifies finds the new
// sections already in place.
void QVSleepListDataProvider::_callUpdateHandler() {
    sleepData_ = _sleepDataDictionaryFromSamples(samples()->allSamples());
    orderedKeys_.clear();
    for (const auto& [period, night] : sleepData_) orderedKeys_.push_back(period);
    // Puts the newest night first. A section number is an index into this vector, so every lookup
    // goes from section to period here and from there to the samples in sleepData_.
    std::sort(orderedKeys_.begin(), orderedKeys_.end(), [](const auto& a, const auto& b) { return b->startDate() < a->startDate(); });
    QVSampleListDataProvider::_callUpdateHandler();
}

std::string QVSleepListDataProvider::titleForSection(uint64_t section) {
    if (section >= orderedKeys_.size()) return "";
    return orderedKeys_[section]->sleep_titleString();
}

uint64_t QVSleepListDataProvider::numberOfObjectsForSection(uint64_t section) {
    if (section >= orderedKeys_.size()) return 0;
    auto night = sleepData_.find(orderedKeys_[section]);
    return night == sleepData_.end() ? 0 : night->second.size();
}

// The one place that turns a path into a sleep sample; rows and the detail page both use it. A
// section or index beyond the grouping gives null, which covers a path kept from before a removal.
XJSampleRef QVSleepListDataProvider::_sleepSampleAtIndexSection(uint64_t index, uint64_t section) const {
    if (section >= orderedKeys_.size()) return nullptr;
    auto night = sleepData_.find(orderedKeys_[section]);
    return night == sleepData_.end() || index >= night->second.size() ? nullptr : night->second[index];
}

std::shared_ptr<const KQObject> QVSleepListDataProvider::objectAtIndexForSection(uint64_t index, uint64_t section) {
    return _sleepSampleAtIndexSection(index, section);
}

std::string QVSleepListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    return sample ? qv_sleepDisplayString(*sample) : "";
}

std::string QVSleepListDataProvider::secondaryTextForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJCategorySample>(object);
    const int64_t value = sample ? sample->value() : 0;
    // Value 1 is asleep and 2 is awake. All other values, and an object that isn't a category
    // sample, read as in bed.
    return XJHealthFrameworkLocalizedString(value == 1 ? "ASLEEP" : value == 2 ? "AWAKE" : "IN_BED");
}

void QVSleepListDataProvider::removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) {
    if (sectionRemoved) *sectionRemoved = false;
    if (section >= orderedKeys_.size()) return;
    auto night = sleepData_.find(orderedKeys_[section]);
    if (night == sleepData_.end() || index >= night->second.size()) return;
    // The sample leaves the collected samples first, because the erase on the next line destroys
    // the element being passed. Without this call, the next _callUpdateHandler would group the
    // sample again and the row would return.
    samples()->removeSample(night->second[index]);
    night->second.erase(night->second.begin() + std::ptrdiff_t(index));
    // The last row of a night takes its section with it, and the caller is told so through
    // sectionRemoved. Later sections then move up: of sections 0, 1 and 2, emptying 1 turns the
    // old 2 into the new 1.
    if (night->second.empty()) {
        // The empty night stays in the dictionary until the next rebuild.
        orderedKeys_.erase(orderedKeys_.begin() + std::ptrdiff_t(section));
        if (sectionRemoved) *sectionRemoved = true;
    }
}

void QVSleepListDataProvider::deleteAllData() {
    // The base clears the collected samples; the nights derived from them must go too, or the list
    // would still answer with rows for samples it no longer holds.
    QVSampleListDataProvider::deleteAllData();
    sleepData_.clear();
    orderedKeys_.clear();
}

std::shared_ptr<UXViewController> QVSleepListDataProvider::viewControllerForItemAtIndexPath(UXIndexPath indexPath) {
    // The page gets this provider as a weak delegate, so an open detail page doesn't keep the
    // provider alive.
    return XJDataMetadataViewController::initWithSampleDelegate(_sleepSampleAtIndexSection(uint64_t(indexPath.row), uint64_t(indexPath.section)),
                                                                kq::weakAs<XJDataMetadataViewControllerDelegate>(this));
}

// ---- heart events

XJCategoryTypeRef QVHeartEventListDataProvider::_heartEventType() const {
    // Subclasses name the event type that the query below fetches. The base has none and raises,
    // so a subclass that forgets the override fails at its first query instead of listing the
    // wrong type.
    KQ_RAISE(KQInternalInconsistencyException, "-%@ only defined for abstract class. Define -[%@ %@]!", "_heartEventType", className(),
             "_heartEventType");
}

// Gives the lowest and highest rate as one localized text, or an empty string when no usable rate
// is found, which the caller takes as "leave the event unchanged". Samples that aren't quantities
// or can't be expressed per minute are skipped. Rates of 118, 131 and 124 give 118 and 131; a
// single rate of 118 gives 118 for both.
std::string QVHeartEventListDataProvider::_minMaxHeartStringForHeartRates(const std::vector<XJSampleRef>& heartRates) {
    auto perMinute = XJUnit::unitFromString("count/min");
    double minimum = std::numeric_limits<double>::max(), maximum = 0;
    bool any = false;
    for (const auto& sample : heartRates) {
        auto rate = std::dynamic_pointer_cast<const XJQuantitySample>(sample);
        if (!rate || !rate->quantity() || !rate->quantity()->isCompatibleWithUnit(*perMinute)) continue;
        const double value = rate->quantity()->doubleValueForUnit(*perMinute);
        minimum = std::min(minimum, value);
        maximum = std::max(maximum, value);
        any = true;
    }
    if (!any) return "";
    auto types = displayTypeController();
    auto heartRate = types ? types->displayTypeWithIdentifier(6) : nullptr;
    auto units = unitController();
    // The two values are measured per minute but shown as a heart rate row would show them, so
    // they are turned back into quantities and formatted with the display type looked up above,
    // not with the event list's own.
    auto text = [&](double value) {
        return QVQuantityValueString(heartRate.get(), units.get(), XJQuantity::quantityWithUnitDoubleValue(perMinute, value));
    };
    return KQFormat(QVLocalizedString("SHOW_ALL_DATA_MIN_MAX"), text(minimum), text(maximum));
}

// Fetches the events and then, for each one, the heart rates recorded during it; the handler sees
// the events when all these queries have answered. The sample type passed in is ignored in favour
// of _heartEventType. The provider is captured weakly, so a running query doesn't keep a closed
// list alive.
XJQueryRef QVHeartEventListDataProvider::createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(
    const XJSampleTypeRef&, KQOptionalPredicate predicate, int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
    XJSampleQuery::ResultsHandler handler) {
    auto weak = kq::weakSelf(this);
    return XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
        _heartEventType(), std::move(predicate), limit, std::move(sortDescriptors),
        [weak, handler](const std::shared_ptr<XJSampleQuery>& query, std::optional<std::vector<XJSampleRef>> results, KQErrorRef error) {
            auto self = weak.lock();
            auto profile = self ? self->profile() : nullptr;
            // Without results, or when the provider, its profile or the store is gone, the results
            // and error are passed on as they came. The handler then runs directly on the thread
            // of this callback, while the normal path below calls it from a global queue, so it
            // must not rely on one particular queue.
            if (!results || !self || !profile || !profile->healthStore()) {
                if (handler) handler(query, std::move(results), error);
                return;
            }
            // Events are immutable: each enriched one is a copy with the same identifier, written only by its own query.
            auto events = std::make_shared<std::vector<XJSampleRef>>(std::move(*results));
            auto group = KQGroup::create();
            auto heartRate = XJQuantityType::quantityTypeForIdentifier(XJQuantityTypeIdentifierHeartRate);
            for (size_t i = 0; i < events->size(); ++i) {
                auto event = std::dynamic_pointer_cast<const XJCategorySample>((*events)[i]);
                if (!event) continue;
                // Entered before the query is started: a query that answered quickly could
                // otherwise let the group finish while later events are still waiting. Entries
                // that aren't category samples are skipped before this point and stay in the
                // results as they are.
                group->enter();
                auto rates = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
                    heartRate, XJQuery::predicateForSamplesWithStartDateEndDateInclusiveEndDatesOptions(event->startDate(), event->endDate(), true, 3),
                    0, {},
                    [weak, events, i, event, group](const std::shared_ptr<XJSampleQuery>&, std::optional<std::vector<XJSampleRef>> found, KQErrorRef) {
                        // The provider may have gone by now. In that case, or when the query found
                        // nothing usable, the event keeps its original form and its row later
                        // shows the no-value text.
                        auto self = weak.lock();
                        const std::string range = self && found ? self->_minMaxHeartStringForHeartRates(*found) : "";
                        if (!range.empty()) {
                            // The metadata is copied and extended, so the event's other entries
                            // survive. The formatted text itself is stored, not the numbers, which
                            // means a later change of unit doesn't alter it until the events are
                            // fetched again.
                            KQDictionary metadata = event->metadata();
                            metadata.set(XJPrivateMetadataKeyHeartRateEventMinMaxHeartRates, range);
                            (*events)[i] = XJCategorySample::categorySampleWithTypeValueStartDateEndDate(
                                event->categoryType(), event->value(), event->startDate(), event->endDate(),
                                {event->device(), std::move(metadata), event->source(), event->UUID()});
                        }
                        // Stands outside the conditions so that every answer, also a failed one,
                        // balances its enter. One missed leave would keep the group open, and the
                        // handler would never be called.
                        group->leave();
                    });
                profile->healthStore()->executeQuery(rates);
            }
            // Runs once all range queries have left the group, so nothing writes to the events any
            // more when they are handed on. The error passed is that of the event query; errors of
            // the single heart rate queries are dropped.
            group->notify(KQQueue::global(), [query, events, error, handler] {
                if (handler) handler(query, *events, error);
            });
        });
}

std::shared_ptr<UXTableViewCell> QVHeartEventListDataProvider::customCellForObjectIndexPathTableView(
    const std::shared_ptr<const KQObject>& object, UXIndexPath, UXTableView& tableView) {
    auto cell = std::dynamic_pointer_cast<QVDataTableViewCell>(tableView.dequeueReusableCellWithIdentifier("CellIdentifier"));
    if (!cell) cell = QVDataTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Value1, "CellIdentifier");
    // A dequeued cell still carries the contents of the row it last showed, so value and date are
    // both set on every pass, the date to an empty text when the object isn't a sample.
    cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    cell->setDisplayValue(textForObject(object));
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    cell->setDateString(sample ? XJFormattedStringForDate(sample->endDate()) : "");
    return cell;
}

std::string QVHeartEventListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    // Reads the text that the query stored under the same key. Events that were not enriched have
    // no string there and show the no-value text.
    const KQValue range = sample ? sample->metadata().get(XJPrivateMetadataKeyHeartRateEventMinMaxHeartRates) : KQValue();
    return range.isString() ? range.stringValue() : QVLocalizedString("HEART_RATE_NO_VALUE");
}

std::string QVHeartEventListDataProvider::titleForSection(uint64_t) {
    return samples()->count() == 0 ? "" : XJHealthFrameworkLocalizedString("LONG_BEATS_PER_MINUTE");
}

std::shared_ptr<QVTachycardiaListDataProvider> QVTachycardiaListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVTachycardiaListDataProvider>(std::move(displayType), profile);
}
XJCategoryTypeRef QVTachycardiaListDataProvider::_heartEventType() const {
    return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierHighHeartRateEvent);
}

std::shared_ptr<QVBradycardiaListDataProvider> QVBradycardiaListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVBradycardiaListDataProvider>(std::move(displayType), profile);
}
XJCategoryTypeRef QVBradycardiaListDataProvider::_heartEventType() const {
    return XJCategoryType::categoryTypeForIdentifier(XJCategoryTypeIdentifierLowHeartRateEvent);
}

// ---- workouts, mindful sessions, insulin

std::shared_ptr<QVWorkoutListDataProvider> QVWorkoutListDataProvider::initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                                 const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVWorkoutListDataProvider>(std::move(displayType), profile);
}

std::vector<XJSampleTypeRef> QVWorkoutListDataProvider::sampleTypes() { return {XJWorkoutType::workoutType()}; }

std::string QVWorkoutListDataProvider::titleForSection(uint64_t) {
    return samples()->count() == 0 ? "" : QVLocalizedString("WORKOUTS");
}

const XJWorkoutDurationNumberFormatter& QVWorkoutListDataProvider::timePeriodFormatter() {
    // Allocated once and never freed, so the reference handed out stays valid even while other
    // static objects are being destroyed at exit.
    static const auto* formatter = new std::shared_ptr<XJWorkoutDurationNumberFormatter>(XJWorkoutDurationNumberFormatter::init());
    return **formatter;
}

std::string QVWorkoutListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto workout = std::dynamic_pointer_cast<const XJWorkout>(object);
    return workout ? timePeriodFormatter().stringFromNumberDisplayTypeUnitController(workout->duration(), nullptr, nullptr) : "";
}

std::shared_ptr<QVMindfulSessionListDataProvider> QVMindfulSessionListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVMindfulSessionListDataProvider>(std::move(displayType), profile);
}

std::vector<XJSampleTypeRef> QVMindfulSessionListDataProvider::sampleTypes() {
    // The lookup by code answers a general object type, which is cast because only sample types
    // can be queried. If the cast fails, the list has no types to collect.
    auto type = std::dynamic_pointer_cast<const XJSampleType>(XJObjectType::dataTypeWithCode(99));
    return type ? std::vector<XJSampleTypeRef>{type} : std::vector<XJSampleTypeRef>{};
}

std::string QVMindfulSessionListDataProvider::titleForSection(uint64_t) {
    return samples()->count() == 0 ? "" : XJUILocalizedString("MINDFUL_MINUTES");
}

std::string QVMindfulSessionListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJSample>(object);
    if (!sample) return "";
    // The duration is the time between start and end in seconds: a session from 08:00 to 08:10
    // passes 600 to the formatter.
    return XJTimePeriodNumberFormatter::init()->stringFromNumberDisplayTypeUnitController(
        sample->endDate().timeIntervalSinceDate(sample->startDate()), nullptr, nullptr);
}

std::shared_ptr<QVInsulinDeliveryListDataProvider> QVInsulinDeliveryListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVInsulinDeliveryListDataProvider>(std::move(displayType), profile);
}

std::string QVInsulinDeliveryListDataProvider::titleForSection(uint64_t section) {
    if (numberOfObjectsForSection(section) == 0 || !displayType()) return "";
    return displayType()->displayName();
}

std::string QVInsulinDeliveryListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    auto sample = std::dynamic_pointer_cast<const XJQuantitySample>(object);
    auto units = unitController();
    auto unit = units && displayType() ? units->unitForDisplayType(*displayType()) : nullptr;
    // A unit can only be found when both the unit controller and the display type exist, so this
    // one check also covers their use further down. The compatibility test has to come before the
    // conversion to that unit.
    if (!sample || !sample->quantity() || !unit || !sample->quantity()->isCompatibleWithUnit(*unit)) return XJNoDataString();
    // Without the daemon-value adjustment the other lists apply.
    const double value = sample->quantity()->doubleValueForUnit(*unit);
    // The reason's number becomes part of the string key: a stored 1 looks up
    // INSULIN_DELIVERY_REASON_1. Another reason value therefore needs a string of its own, not a
    // change here.
    const int64_t reason = sample->metadata().get(XJMetadataKeyInsulinDeliveryReason).integerValue();
    return XJFormattedNumber(value, displayType()->decimalPrecision()) + " " +
           units->localizedLongDisplayNameForUnit(*unit, *displayType(), value) + " " +
           XJHealthFrameworkLocalizedString("INSULIN_DELIVERY_REASON_" + std::to_string(reason));
}

// ---- stand hours

std::shared_ptr<QVOrvaneStandHourStatisticsListDataProvider> QVOrvaneStandHourStatisticsListDataProvider::initWithDisplayTypeProfile(
    XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile) {
    return QVSpecialisedListMaker::make<QVOrvaneStandHourStatisticsListDataProvider>(std::move(displayType), profile);
}

// Ascending by start date. _callUpdateHandler depends on this order, as it takes the first sample
// as the earliest one.
KQSortDescriptor QVOrvaneStandHourStatisticsListDataProvider::_samplesSortDescriptor() { return {XJSampleSortIdentifierStartDate, true}; }

KQOptionalPredicate QVOrvaneStandHourStatisticsListDataProvider::predicateForType(const XJSampleTypeRef&) {
    // Limits the list to category samples of value 0, whatever type is asked for. Samples of other
    // values would add their durations to the day totals and so inflate the hour count.
    return XJQuery::predicateForCategorySamplesWithOperatorTypeValue(XJPredicateOperatorType::EqualTo, 0);
}

// Turns the samples into one row per day with its total seconds. Both containers are cleared
// first, so a list that has lost its last sample ends up empty. The base is called at the end,
// once the rows are complete.
void QVOrvaneStandHourStatisticsListDataProvider::_callUpdateHandler() {
    orderedTimePeriods_.clear();
    totalsByTimePeriod_.clear();
    const auto all = samples()->allSamples();
    if (!all.empty()) {
        auto calendar = KQGregorianCalendar::currentCalendar();
        const KQDate start = calendar->startOfDayForDate(all.front()->startDate());
        KQDate end = start;
        // The samples are ordered by start, so the latest end has to be searched for. The range is
        // then widened to whole days: with a first sample at 09:00 on the 3rd and a latest end at
        // 15:00 on the 5th, it runs from 00:00 on the 3rd to 00:00 on the 6th.
        for (const auto& sample : all) end = std::max(end, sample->endDate());
        end = calendar->dateByAddingUnit(KQCalendarUnitDay, 1, calendar->startOfDayForDate(end)).value_or(end);
        for (const auto& [day, seconds] : _XJQueryUtilities::totalDurationsByDay(all, start, end)) {
            auto period = QVTimePeriod::timePeriodWithStartDateEndDate(day.first, day.second);
            // The same period object serves as key of the total and as the row's object, so
            // textForObject can get from a row back to its total. The rows are then sorted with
            // the newest day first.
            totalsByTimePeriod_[period] = seconds;
            orderedTimePeriods_.push_back(period);
        }
        std::sort(orderedTimePeriods_.begin(), orderedTimePeriods_.end(), [](const auto& a, const auto& b) { return b->endDate() < a->endDate(); });
    }
    QVSampleListDataProvider::_callUpdateHandler();
}

std::string QVOrvaneStandHourStatisticsListDataProvider::titleForSection(uint64_t) {
    auto units = unitController();
    if (orderedTimePeriods_.empty() || !units || !displayType()) return "";
    return units->localizedDisplayNameForDisplayType(*displayType());
}

std::shared_ptr<const KQObject> QVOrvaneStandHourStatisticsListDataProvider::objectAtIndexForSection(uint64_t index, uint64_t) {
    return index < orderedTimePeriods_.size() ? orderedTimePeriods_[index] : nullptr;
}

std::string QVOrvaneStandHourStatisticsListDataProvider::textForObject(const std::shared_ptr<const KQObject>& object) {
    // The const is cast away just because the dictionary's keys are pointers to non-const periods;
    // the period isn't changed. An object that isn't a period takes the same no-data path as a day
    // without a total.
    auto period = std::dynamic_pointer_cast<QVTimePeriod>(std::const_pointer_cast<KQObject>(object));
    auto total = period ? totalsByTimePeriod_.find(period) : totalsByTimePeriod_.end();
    if (total == totalsByTimePeriod_.end()) return XJNoDataString();
    // Each stood hour is one hour-long sample: the day's count of them.
    return XJFormattedNumber(total->second / 3600, 0);
}

std::string QVOrvaneStandHourStatisticsListDataProvider::secondaryTextForObject(const std::shared_ptr<const KQObject>& object) {
    auto period = std::dynamic_pointer_cast<const QVTimePeriod>(object);
    return period ? QVDayRowDateString(period->startDate()) : "";
}

void QVOrvaneStandHourStatisticsListDataProvider::_removeSamplesInDateRange(const QVTimePeriod& period) {
    std::set<KQUUID> inside;
    // A sample belongs to the day it starts in: one starting exactly at the period's end is part
    // of the next day and stays. The identifiers are gathered first and removed in one call
    // afterwards, so the samples aren't changed while they are being walked.
    for (const auto& sample : samples()->allSamples())
        if (!(sample->startDate() < period.startDate()) && sample->startDate() < period.endDate()) inside.insert(sample->UUID());
    samples()->removeSamplesWithUUIDs(inside);
}

void QVOrvaneStandHourStatisticsListDataProvider::removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t, bool*) {
    if (index >= orderedTimePeriods_.size()) return;
    // This copy of the pointer keeps the period alive after it is erased from both containers, as
    // its dates are still needed to remove the day's samples. Those must go too, or the next
    // update would build the day's row again.
    auto period = orderedTimePeriods_[index];
    orderedTimePeriods_.erase(orderedTimePeriods_.begin() + std::ptrdiff_t(index));
    totalsByTimePeriod_.erase(period);
    _removeSamplesInDateRange(*period);
}

std::shared_ptr<UXViewController> QVOrvaneStandHourStatisticsListDataProvider::viewControllerForItemAtIndexPath(UXIndexPath indexPath) {
    // The negative check comes first, because the conversion to unsigned would turn -1 into a huge
    // number. A path without a row opens no page.
    if (indexPath.row < 0 || uint64_t(indexPath.row) >= orderedTimePeriods_.size()) return nullptr;
    const auto& period = orderedTimePeriods_[size_t(indexPath.row)];
    return QVDayDrillDownPage(displayType(), profile(), period->startDate(), period->endDate(), defaultQueryPredicate());
}

// The day rows are derived from the samples, so they are cleared together with them.
void QVOrvaneStandHourStatisticsListDataProvider::deleteAllData() {
    QVSampleListDataProvider::deleteAllData();
    orderedTimePeriods_.clear();
    totalsByTimePeriod_.clear();
}

void QVOrvaneStandHourStatisticsListDataProvider::deleteObjectsAtIndexPathHealthStoreOptionsCompletion(
    UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore, uint64_t options, Completion completion) {
    // A negative row converts to a very large unsigned number, fails the comparison and ends as a
    // missing period, which reports failure through the completion.
    auto period = uint64_t(indexPath.row) < orderedTimePeriods_.size() ? orderedTimePeriods_[size_t(indexPath.row)] : nullptr;
    if (!period || !healthStore || !displayType()) return failNoStore(completion);
    // The day's range is combined with the list's own predicate, so samples the list filters out
    // are not deleted along with the day. This only deletes in the store; the row itself is taken
    // away by removeObjectAtIndexForSectionSectionRemoved.
    const KQOptionalPredicate predicate = QVPredicateMatchingPredicates(
        defaultQueryPredicate(), XJQuery::predicateForSamplesWithStartDateEndDateOptions(period->startDate(), period->endDate(), 1));
    // The store also reports a count, which the page's completion has no place for, so the lambda
    // passes on the result and the error alone.
    healthStore->deleteObjectsOfTypePredicateOptionsWithCompletion(displayType()->sampleType(), predicate, options & kStoreDeletionOptions,
                                                                   [completion](bool ok, int64_t, KQErrorRef error) {
                                                                       if (completion) completion(ok, error);
                                                                   });
}
