#pragma once

// The sample lists that change the base list: quantities and categories by
// their value, sexual activity by its protection, blood pressure one reading
// per row, and sleep grouped by night. Main thread, as the base.

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "health/ViewControllers/DataLists/QVSampleListDataProvider.h"
#include "health/ViewControllers/DataLists/QVSampleListStatisticsDataProvider.h"

struct QVSpecialisedListMaker;

class QVQuantityListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVQuantityListDataProvider, QVSampleListDataProvider)
public:
    // Raises KQInvalidArgumentException when the display type's sample type is not a quantity type.
    static std::shared_ptr<QVQuantityListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                  const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override { return displayTypeSampleTypes(); }
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    // None where the row texts name their unit (durations, percentages), else the unit's long name.
    std::string titleForSection(uint64_t section) override;

protected:
    QVQuantityListDataProvider() = default;
    void _initQuantityList(XJDisplayTypeRef displayType, const std::shared_ptr<QVProfile>& profile);
};

// Periods as keys by value: their dates, not their addresses.
struct QVTimePeriodKeyHash {
    size_t operator()(const std::shared_ptr<QVTimePeriod>& period) const { return period ? size_t(period->hash()) : 0; }
};
struct QVTimePeriodKeyEqual {
    bool operator()(const std::shared_ptr<QVTimePeriod>& a, const std::shared_ptr<QVTimePeriod>& b) const {
        return a && b ? a->isEqual(*b) : a == b;
    }
};

// One row per day with stood hours: the day's count of stood hours, computed
// from the loaded samples, so paging adds older days.
class QVOrvaneStandHourStatisticsListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVOrvaneStandHourStatisticsListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVOrvaneStandHourStatisticsListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                                   const std::shared_ptr<QVProfile>& profile);
    const std::vector<std::shared_ptr<QVTimePeriod>>& orderedTimePeriods() const { return orderedTimePeriods_; }
    void _callUpdateHandler() override;
    KQSortDescriptor _samplesSortDescriptor() override;
    std::vector<XJSampleTypeRef> sampleTypes() override { return displayTypeSampleTypes(); }
    // Stood hours only.
    KQOptionalPredicate predicateForType(const XJSampleTypeRef& type) override;
    std::string titleForSection(uint64_t section) override;
    uint64_t numberOfObjectsForSection(uint64_t) override { return orderedTimePeriods_.size(); }
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t section) override;
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>& object) override;
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) override;
    void _removeSamplesInDateRange(const QVTimePeriod& period);
    void deleteAllData() override;
    // Every stand sample (stood or idle) starting within the day; options & 3 as the page passes them.
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore,
                                                              uint64_t options, Completion completion) override;
    // The day's stand samples in the type's flat list.
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVOrvaneStandHourStatisticsListDataProvider() = default;

private:
    std::vector<std::shared_ptr<QVTimePeriod>> orderedTimePeriods_;
    std::unordered_map<std::shared_ptr<QVTimePeriod>, double, QVTimePeriodKeyHash, QVTimePeriodKeyEqual> totalsByTimePeriod_;
};

// Deleting a reading also deletes the heartbeat series it came from.
class QVHeartRateVariabilityDataProvider : public QVQuantityListDataProvider {
    KQ_CLASS(QVHeartRateVariabilityDataProvider, QVQuantityListDataProvider)
public:
    static std::shared_ptr<QVHeartRateVariabilityDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                          const std::shared_ptr<QVProfile>& profile);
    // The options keep the associated-samples bits (options & 3), as the data list page passes them.
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore,
                                                              uint64_t options, Completion completion) override;

protected:
    QVHeartRateVariabilityDataProvider() = default;
};

// Day rows of readings; deleting a day also deletes its heartbeat series.
class QVHeartRateVariabilityListStatisticsDataProvider : public QVQuantityListStatisticsDataProvider {
    KQ_CLASS(QVHeartRateVariabilityListStatisticsDataProvider, QVQuantityListStatisticsDataProvider)
public:
    static std::shared_ptr<QVHeartRateVariabilityListStatisticsDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                                        std::shared_ptr<QVProfile> profile);
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore,
                                                              uint64_t options, Completion completion) override;

protected:
    QVHeartRateVariabilityListStatisticsDataProvider() = default;
};

class QVCategoryListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVCategoryListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVCategoryListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                  const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override { return displayTypeSampleTypes(); }
    // The display type's label for the sample's value; empty when it has none.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVCategoryListDataProvider() = default;
};

class QVSexualActivityListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVSexualActivityListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVSexualActivityListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                        const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override;
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVSexualActivityListDataProvider() = default;
};

// One row per reading (the correlation); deleting a row deletes its members too.
class QVBloodPressureListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVBloodPressureListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVBloodPressureListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                       const std::shared_ptr<QVProfile>& profile);
    const std::vector<XJQuantityTypeRef>& systolicAndDiastolicTypes() const { return systolicAndDiastolicTypes_; }
    std::vector<XJSampleTypeRef> sampleTypes() override;
    KQOptionalPredicate predicateForType(const XJSampleTypeRef& type) override;
    // Systolic, separator, diastolic; the no-data string for a missing member.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVBloodPressureListDataProvider() = default;

private:
    std::vector<XJQuantityTypeRef> systolicAndDiastolicTypes_;
};

// One section per night (latest first), its samples earliest first.
class QVSleepListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVSleepListDataProvider, QVSampleListDataProvider)
public:
    using SleepData = std::unordered_map<std::shared_ptr<QVTimePeriod>, std::vector<XJSampleRef>, QVTimePeriodKeyHash, QVTimePeriodKeyEqual>;

    static std::shared_ptr<QVSleepListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                               const std::shared_ptr<QVProfile>& profile);
    const SleepData& sleepData() const { return sleepData_; }
    const std::vector<std::shared_ptr<QVTimePeriod>>& orderedKeys() const { return orderedKeys_; }

    std::vector<XJSampleTypeRef> sampleTypes() override { return displayTypeSampleTypes(); }
    KQOptionalPredicate predicateForType(const XJSampleTypeRef&) override { return std::nullopt; }
    void _callUpdateHandler() override;
    static SleepData _sleepDataDictionaryFromSamples(const std::vector<XJSampleRef>& samples);
    int64_t cellStyle() const override { return QVDataListCellStyleSubtitle; }
    uint64_t numberOfSections() const override { return orderedKeys_.size(); }
    std::string titleForSection(uint64_t section) override;
    uint64_t numberOfObjectsForSection(uint64_t section) override;
    XJSampleRef _sleepSampleAtIndexSection(uint64_t index, uint64_t section) const;
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t section) override;
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>& object) override;
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) override;
    void deleteAllData() override;
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVSleepListDataProvider() = default;

private:
    SleepData sleepData_;
    std::vector<std::shared_ptr<QVTimePeriod>> orderedKeys_;
};

// High or low heart-rate events, each with the range of the heart rates
// measured wholly inside it, found when the page is loaded.
class QVHeartEventListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVHeartEventListDataProvider, QVSampleListDataProvider)
public:
    // Abstract: raises.
    virtual XJCategoryTypeRef _heartEventType() const;
    // "SHOW_ALL_DATA_MIN_MAX" of the smallest and largest rate; empty for no samples.
    std::string _minMaxHeartStringForHeartRates(const std::vector<XJSampleRef>& heartRates);
    std::vector<XJSampleTypeRef> sampleTypes() override { return {_heartEventType()}; }
    int64_t cellStyle() const override { return QVDataListCellStyleCustom; }
    double customCellHeight() const override { return UXTableViewAutomaticDimension; }
    double customEstimatedCellHeight() const override { return UXTableViewAutomaticDimension; }
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>& object,
                                                                          UXIndexPath indexPath, UXTableView& tableView) override;
    std::string titleForSection(uint64_t section) override;
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    XJQueryRef createQueryForSampleTypePredicateLimitSortDescriptorsResultsHandler(const XJSampleTypeRef& type, KQOptionalPredicate predicate,
                                                                                  int64_t limit, std::vector<KQSortDescriptor> sortDescriptors,
                                                                                  XJSampleQuery::ResultsHandler handler) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVHeartEventListDataProvider() = default;
};

class QVTachycardiaListDataProvider : public QVHeartEventListDataProvider {
    KQ_CLASS(QVTachycardiaListDataProvider, QVHeartEventListDataProvider)
public:
    static std::shared_ptr<QVTachycardiaListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                     const std::shared_ptr<QVProfile>& profile);
    XJCategoryTypeRef _heartEventType() const override;

protected:
    friend struct QVSpecialisedListMaker;
    QVTachycardiaListDataProvider() = default;
};

class QVBradycardiaListDataProvider : public QVHeartEventListDataProvider {
    KQ_CLASS(QVBradycardiaListDataProvider, QVHeartEventListDataProvider)
public:
    static std::shared_ptr<QVBradycardiaListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                     const std::shared_ptr<QVProfile>& profile);
    XJCategoryTypeRef _heartEventType() const override;

protected:
    friend struct QVSpecialisedListMaker;
    QVBradycardiaListDataProvider() = default;
};

class XJWorkoutDurationNumberFormatter;

class QVWorkoutListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVWorkoutListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVWorkoutListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                 const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override;
    std::string titleForSection(uint64_t section) override;
    // The workout's duration.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    // One per process, shared by every workout list.
    static const XJWorkoutDurationNumberFormatter& timePeriodFormatter();

protected:
    friend struct QVSpecialisedListMaker;
    QVWorkoutListDataProvider() = default;
};

class QVMindfulSessionListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVMindfulSessionListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVMindfulSessionListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                        const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override;
    std::string titleForSection(uint64_t section) override;
    // The session's length.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVMindfulSessionListDataProvider() = default;
};

class QVInsulinDeliveryListDataProvider : public QVSampleListDataProvider {
    KQ_CLASS(QVInsulinDeliveryListDataProvider, QVSampleListDataProvider)
public:
    static std::shared_ptr<QVInsulinDeliveryListDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                         const std::shared_ptr<QVProfile>& profile);
    std::vector<XJSampleTypeRef> sampleTypes() override { return displayTypeSampleTypes(); }
    // Value, unit and the reason of the delivery.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    // The display type's name; empty while the section has no rows.
    std::string titleForSection(uint64_t section) override;

protected:
    friend struct QVSpecialisedListMaker;
    QVInsulinDeliveryListDataProvider() = default;
};

// Duration, start time and end time of a sleep sample, each as the locale writes it.
std::string qv_sleepDisplayString(const XJSample& sample);
// The brief hours-and-minutes formatter of sleep durations ("7h 5m"), one per process.
const class KQDateComponentsFormatter& qv_sleepTimeFormatter();
// The quantity sample of that type in a row object: itself, or a member of a correlation.
XJQuantitySampleRef qv_quantitySampleForType(const std::shared_ptr<const KQObject>& object, const XJQuantityType& type);
