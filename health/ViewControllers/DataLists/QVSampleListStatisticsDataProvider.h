#pragma once

// Lists of one row per day with data: the store's day statistics of the
// display type's quantity types, first over the last month, then over all
// time. A row opens the day's samples in the type's sample list. Collecting,
// stopping and the drill-down on the main queue; results are stored and the
// update handler called on the store's queue.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "health/ViewControllers/DataLists/QVDataListViewControllerDataProvider.h"
#include "platform/kits/healthinterface/XJDisplayType.h"
#include "platform/stores/health/XJQuery.h"

class QVProfile;
class XJUnitPreferenceController;

// A quantity as a list row shows it: in the unit preferred for the display
// type, adjusted as the type shows it, in the list's formatting context; the
// no-data string without a unit.
std::string QVQuantityValueString(const XJDisplayType* displayType, const XJUnitPreferenceController* units,
                                  const XJQuantityRef& quantity);
// The day a row of day totals stands for, without a time of day.
std::string QVDayRowDateString(const KQDate& day);
// A quantity list's section title: none where its row texts already name their unit, else `unitTitle`.
std::string QVQuantityListSectionTitle(const XJDisplayType* displayType, const XJUnitPreferenceController* units, std::string unitTitle);
// The page of one day's samples that a day row opens: the type's flat list, narrowed to the day and to `listPredicate`.
std::shared_ptr<UXViewController> QVDayDrillDownPage(const XJDisplayTypeRef& displayType, const std::shared_ptr<QVProfile>& profile,
                                                     const KQDate& start, const KQDate& end, const KQOptionalPredicate& listPredicate);

// A start and end date with value semantics.
class QVTimePeriod : public KQObject {
    KQ_CLASS(QVTimePeriod, KQObject)

public:
    static std::shared_ptr<QVTimePeriod> timePeriodWithStartDateEndDate(KQDate start, KQDate end);
    static std::shared_ptr<QVTimePeriod> timePeriodWithSample(const XJSample& sample);
    const KQDate& startDate() const { return start_; }
    const KQDate& endDate() const { return end_; }
    void setStartDate(KQDate date) { start_ = date; }
    void setEndDate(KQDate date) { end_ = date; }
    // A new period sharing the dates.
    std::shared_ptr<QVTimePeriod> copyPeriod() const { return timePeriodWithStartDateEndDate(start_, end_); }
    uint64_t hash() const override;
    // Of this class or a subclass, with equal dates.
    bool isEqual(const KQObject& other) const override;
    // "<start> - <end>".
    std::string description() const override;
    // The night's title of a sleep list.
    std::string sleep_titleString() const;

protected:
    QVTimePeriod() = default;

private:
    KQDate start_, end_;
};

class QVSampleListStatisticsDataProvider : public KQObject, public QVDataListViewControllerDataProvider {
    KQ_CLASS(QVSampleListStatisticsDataProvider, KQObject)

public:
    static std::shared_ptr<QVSampleListStatisticsDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                          std::shared_ptr<QVProfile> profile);
    // None here; subclasses answer the display type's sample type.
    virtual std::vector<XJSampleTypeRef> sampleTypes();
    XJStatisticsRef _statisticsAtIndexPath(UXIndexPath path) const;
    // 12 (minimum and maximum) for discrete types, else 16 (sum).
    static uint64_t _statisticsOptionsForSampleType(const XJQuantityType& type);
    // From one month before now (without wrapping, so never in the future) to now.
    static KQPredicate _predicateForTheLastMonth();

    std::string titleForSection(uint64_t section) override;
    uint64_t numberOfObjectsForSection(uint64_t) override;
    std::shared_ptr<const KQObject> objectAtIndexForSection(uint64_t index, uint64_t section) override;
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    std::string secondaryTextForObject(const std::shared_ptr<const KQObject>& object) override;
    void customizeTableView(UXTableView&) override {}
    std::shared_ptr<UXTableViewCell> customCellForObjectIndexPathTableView(const std::shared_ptr<const KQObject>&, UXIndexPath,
                                                                          UXTableView&) override;
    void startCollectingDataWithUpdateHandler(std::function<void()> handler) override;
    void stopCollectingData() override;
    void deleteObjectsAtIndexPathHealthStoreOptionsCompletion(UXIndexPath indexPath, const std::shared_ptr<XJHealthStore>& healthStore,
                                                              uint64_t options, Completion completion) override;
    void removeObjectAtIndexForSectionSectionRemoved(uint64_t index, uint64_t section, bool* sectionRemoved) override;
    void deleteAllData() override;
    void viewControllerIsNearEndOfScreen() override {}
    std::shared_ptr<UXViewController> viewControllerForItemAtIndexPath(UXIndexPath indexPath) override;
    std::optional<KQPredicate> defaultQueryPredicate() const override { return defaultPredicate_; }
    void setDefaultQueryPredicate(std::optional<KQPredicate> predicate) override { defaultPredicate_ = std::move(predicate); }
    int64_t cellStyle() const override { return QVDataListCellStyleValue; }
    uint64_t numberOfSections() const override { return 1; }
    bool textAdjustsFontSizeToFitWidth() const override { return true; }
    double customCellHeight() const override;
    double customEstimatedCellHeight() const override;
    std::optional<bool> hasCompleteDataSet() const override { return hasCompleteDataSet_.load(); }
    void setHasCompleteDataSet(bool complete) { hasCompleteDataSet_ = complete; }

    // Nil until the first results.
    std::optional<std::vector<XJStatisticsRef>> data() const;
    void setData(std::optional<std::vector<XJStatisticsRef>> data);
    const std::vector<std::shared_ptr<XJStatisticsCollectionQuery>>& activeDataQueries() const { return activeQueries_; }
    const XJDisplayTypeRef& displayType() const { return displayType_; }
    const std::shared_ptr<QVProfile>& profile() const { return profile_; }
    const std::shared_ptr<XJUnitPreferenceController>& unitController() const { return unitController_; }

    void _handleResultsCollection(const XJStatisticsCollectionRef& collection, const std::shared_ptr<XJStatisticsCollectionQuery>& query,
                                  bool areComplete, const KQErrorRef& error, const std::function<void()>& updateHandler);

protected:
    QVSampleListStatisticsDataProvider() = default;
    void _initWithDisplayTypeProfile(XJDisplayTypeRef displayType, std::shared_ptr<QVProfile> profile);
    // The value rule of the quantity rows: in the preferred unit, adjusted as the type shows it.
    std::string _valueString(const XJQuantityRef& quantity) const;

private:
    std::weak_ptr<QVSampleListStatisticsDataProvider> weakSelf();
    void _startPartialDataStatisticsCollectionQueryForSampleType(const XJQuantityTypeRef& type, std::function<void()> handler);
    void _startCompleteDataStatisticsCollectionQueryForSampleType(const XJQuantityTypeRef& type, std::function<void()> handler);
    void _forgetQuery(const std::shared_ptr<XJStatisticsCollectionQuery>& query);

    XJDisplayTypeRef displayType_;
    std::shared_ptr<QVProfile> profile_;
    std::shared_ptr<XJUnitPreferenceController> unitController_;
    std::optional<KQPredicate> defaultPredicate_;
    std::atomic<bool> hasCompleteDataSet_{false};
    mutable std::mutex dataMutex_;
    std::optional<std::vector<XJStatisticsRef>> data_;
    std::vector<std::shared_ptr<XJStatisticsCollectionQuery>> activeQueries_;
    // Raised by stopping, lowered by collecting: a query that arrives after a stop is stopped at once.
    bool stopped_ = false;
};

class QVQuantityListStatisticsDataProvider : public QVSampleListStatisticsDataProvider {
    KQ_CLASS(QVQuantityListStatisticsDataProvider, QVSampleListStatisticsDataProvider)

public:
    static std::shared_ptr<QVQuantityListStatisticsDataProvider> initWithDisplayTypeProfile(XJDisplayTypeRef displayType,
                                                                                            std::shared_ptr<QVProfile> profile);
    std::vector<XJSampleTypeRef> sampleTypes() override;
    // "SHOW_ALL_DATA_MIN_MAX" with the minimum and maximum for discrete types, the sum for cumulative ones.
    std::string textForObject(const std::shared_ptr<const KQObject>& object) override;
    // None ("") when the row texts already name their unit, else the unit's long name.
    std::string titleForSection(uint64_t section) override;

protected:
    QVQuantityListStatisticsDataProvider() = default;
};
