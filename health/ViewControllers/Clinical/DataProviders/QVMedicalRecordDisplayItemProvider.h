#pragma once

// Feeds the records timeline: counts the records of its types, then pages
// them in from the store going back from today in windows that widen while
// pages come back empty, groups them by day and source into day summaries
// and hands finished groups to the main thread. The class side is the
// registry of record categories and sample types.

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordCategory.h"
#include "health/ViewControllers/Clinical/DataProviders/QVMedicalRecordDaySummary.h"
#include "platform/core/KQDate.h"
#include "platform/core/KQPredicate.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJQuery.h"

class QVProfile;

// Bit of the display item options: the rows belong to one category, so its headers are minimized.
inline constexpr int64_t QVMedicalRecordDisplayItemOptionSingleCategory = 2;

class QVMedicalRecordPagingContext : public KQObject {
    KQ_CLASS(QVMedicalRecordPagingContext, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordPagingContext>;
    static Ref init();

    bool shouldQueryForNextBatch() const;
    int64_t totalExpectedRecords() const;
    // Also starts a new generation, so work of the old one is recognised and dropped.
    void resetPagingContext();

    // Year, month and day in the Gregorian calendar and the local time zone.
    static XJDateComponents sortDateComponentsOfDate(const KQDate& date);
    static XJDateComponents sortDateComponentsOfDateComponentsWithDayOffset(const XJDateComponents& components, int64_t days);

    std::atomic<bool> shouldClearDisplayItemGroups = true;  // cleared on the main thread
    std::atomic<bool> hasMoreData = true;      // read on the main thread
    bool fetchingCurrentPage = false;
    bool pagingContextIsLoading = false;
    bool pagingContextReady = false;
    int64_t numberOfEmptyPages = 0;
    std::map<std::string, int64_t> expectedRecordCounts;     // by sample type identifier
    std::map<std::string, int64_t> accumulatedRecordCounts;  // by sample type identifier
    std::map<const QVMedicalRecordDaySummary*, QVMedicalRecordDaySummaryRef> computingDaySummaries;
    // Every day summary made since the reset: a later rebuild of one of them commits again.
    std::set<const QVMedicalRecordDaySummary*> daySummaries;
    std::vector<XJMedicalRecordRef> unprocessedRecords;
    std::vector<std::function<void()>> contextDependentBlockQueue;
    std::optional<XJDateComponents> currentPageEndDate;
    uint64_t generation = 0;

protected:
    QVMedicalRecordPagingContext() = default;
};
using QVMedicalRecordPagingContextRef = QVMedicalRecordPagingContext::Ref;

class QVMedicalRecordDisplayItemProvider : public KQObject, public QVMedicalRecordDaySummaryDelegate {
    KQ_CLASS(QVMedicalRecordDisplayItemProvider, KQObject)

public:
    // ---- the category registry; each answer is made once per process, on
    // first use (also under concurrent first use), and then only read.
    // One category per table row, numbers 1 to 8 in order.
    static const std::vector<QVMedicalRecordCategoryRef>& allSupportedRecordCategories();
    static const std::map<int64_t, QVMedicalRecordCategoryRef>& supportedRecordCategoriesByCategoryType();
    static const std::vector<int64_t>& allSupportedRecordCategoryTypes();
    // The ten record types, medications first, unknown records last.
    static const std::vector<XJObjectTypeRef>& allSupportedSampleTypes();
    static const QVMedicalRecordCategoryRef& unknownRecordCategory();
    // The table the categories are made from, one dictionary per row.
    static std::vector<KQDictionary> categoryTable();

    // ---- paging
    using Ref = std::shared_ptr<QVMedicalRecordDisplayItemProvider>;
    using Groups = std::vector<QVMedicalRecordDisplayItemGroupRef>;
    using Predicates = QVMedicalRecordCategory::Predicates;
    // Starts counting and paging at once.
    static Ref initWithProfileDisplayItemOptionsSampleTypesFilterAdditionalPredicatesSortDescriptors(
        std::shared_ptr<QVProfile> profile, int64_t displayItemOptions, std::optional<std::vector<XJObjectTypeRef>> sampleTypes,
        KQOptionalPredicate filter, std::optional<Predicates> additionalPredicates, std::vector<KQSortDescriptor> sortDescriptors);
    ~QVMedicalRecordDisplayItemProvider() override;

    // Not on the data queue. The same non-nil filter is a no-op; any other restarts paging.
    void setFilter(KQOptionalPredicate filter);
    // Main thread; called after every commit.
    void startCollectingDataWithUpdateHandler(std::function<void()> handler);
    void stopCollectingData();
    void requestDataOfNextPage();
    // Main thread; committed groups only, date-less ones once paging has ended.
    int64_t numberOfGroups();
    int64_t numberOfDisplayItemsForGroupAtIndex(int64_t index);
    QVMedicalRecordDisplayItemRef displayItemForIndexPath(int64_t section, int64_t row);
    std::optional<std::string> titleForGroupAtIndex(int64_t index);
    std::optional<std::string> subtitleForGroupAtIndex(int64_t index);

    void daySummaryHasDisplayItemUpdate(QVMedicalRecordDaySummary& summary) override;

    // ---- the steps, on the data queue
    void _resetPagingInformation();
    void _populateExpectedRecordCountsIfNeededWithCompletion(std::function<void()> block);
    std::vector<KQPredicate> _queue_synthesizedPredicatesForMedicalType(const XJObjectTypeRef& type) const;
    void _queue_pagingPredicateShouldPageForCurrentPage(bool shouldPage,
                                                        const std::function<void(KQPredicate, XJDateComponents)>& completion);
    bool _queue_currentDisplayItemProviderShouldPage() const;
    QVMedicalRecordDisplayItemGroupRef _displayItemGroupAtIndex(int64_t index) const;
    void _commitPendingGroupsAndCallUpdateHandler();
    void _queryForNextBatchOfData();
    // Groups what has gathered; the commit follows when its day summaries have built.
    void _queue_groupUnprocessedRecords(uint64_t generation);
    void _displayItemGroupsForSummaryOfRecords(std::vector<XJMedicalRecordRef> records, std::function<void(Groups, Groups)> completion);
    Groups _sortedDisplayItemGroupWithDateDisplay(const std::optional<std::string>& date,
                                                  const std::vector<std::pair<XJSourceRef, QVMedicalRecordDaySummaryRef>>& mapping);

    const std::vector<XJObjectTypeRef>& sampleTypes() const { return sampleTypes_; }
    const KQQueueRef& dataQueryQueue() const { return dataQueryQueue_; }
    const QVMedicalRecordPagingContextRef& pagingContext() const { return context_; }
    int64_t displayItemOptions() const { return options_; }
    const KQOptionalPredicate& filter() const { return filter_; }

protected:
    QVMedicalRecordDisplayItemProvider() = default;

private:
    Ref self();
    std::shared_ptr<QVProfile> profile_;
    Groups medicalRecordGroups_;  // main thread
    Groups dateLessGroups_;       // main thread
    std::optional<Groups> pendingMedicalRecordGroups_;
    std::optional<Groups> pendingDateLessGroups_;
    std::vector<XJObjectTypeRef> sampleTypes_;
    std::map<std::string, std::weak_ptr<XJQuery>> activeQueries_;
    std::vector<KQSortDescriptor> sortDescriptors_;
    std::function<void()> updateHandler_;  // main thread
    KQQueueRef dataQueryQueue_;
    QVMedicalRecordPagingContextRef context_;
    int64_t options_ = 0;
    Predicates additionalPredicates_;
    KQOptionalPredicate filter_;
};
using QVMedicalRecordDisplayItemProviderRef = QVMedicalRecordDisplayItemProvider::Ref;
