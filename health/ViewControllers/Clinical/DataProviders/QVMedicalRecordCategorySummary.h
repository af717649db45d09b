#pragma once

// The rows of one record category, one source and one day: a header, rows per
// record (reports right before their results), and past eight counted records
// a show-more row that hides all but the first five. Rows are built on the
// summary queue from store lookups; every field lives on the resource queue.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/stores/health/XJMedicalRecord.h"

class QVProfile;
class QVMedicalRecordCategorySummary;

class QVMedicalRecordCategorySummaryDelegate {
public:
    virtual ~QVMedicalRecordCategorySummaryDelegate() = default;
    // On the summary's resource queue, after every build that ran to its end.
    virtual void categorySummaryDidFinishRecompute(QVMedicalRecordCategorySummary& summary) = 0;
};

// Visible while collapsed, and the count from which a summary truncates.
inline constexpr int64_t QVMedicalRecordCategorySummaryVisibleRecords = 5;
inline constexpr int64_t QVMedicalRecordCategorySummaryTruncationThreshold = 8;

class QVMedicalRecordCategorySummary : public KQObject {
    KQ_CLASS(QVMedicalRecordCategorySummary, KQObject)

public:
    using Ref = std::shared_ptr<QVMedicalRecordCategorySummary>;
    using ItemsCompletion = std::function<void(QVMedicalRecordDisplayItems)>;

    static Ref initWithProfileCategoryTypeShowCategoryTitleDelegate(std::shared_ptr<QVProfile> profile, int64_t categoryType,
                                                                    bool showCategoryTitle,
                                                                    std::weak_ptr<QVMedicalRecordCategorySummaryDelegate> delegate);

    // Asynchronous; a record of another category is an internal inconsistency.
    void addMedicalRecord(const XJMedicalRecordRef& record);
    void showTruncatedRecords();
    void recomputeIfNeeded();
    // Synchronous; each starts a build when dirty and answers from the last finished one.
    int64_t additionalDisplayItemCount();
    int64_t additionalRecordCount();
    QVMedicalRecordDisplayItems displayItems();
    int64_t categoryType() const { return categoryType_; }
    // The source title row of the first record's account; builds nothing.
    QVMedicalRecordDisplayItemRef sourceDisplayItem();

    bool _shouldConsiderRecordTruncation(const XJMedicalRecordRef& record) const;
    void _rqueue_setNeedsCompute();
    void _rqueue_recomputeIfNeeded();
    void _rqueue_rearrangeAllRecordsBasedOnPanels();
    void _displayItemsForRecord(const XJMedicalRecordRef& record, ItemsCompletion completion);
    void _displayItemsForObservation(const std::shared_ptr<const XJDiagnosticTestResult>& result, ItemsCompletion completion);
    void _displayItemsForPanel(const std::shared_ptr<const XJDiagnosticTestReport>& panel, ItemsCompletion completion);
    void _displayItemsForTitle(std::optional<std::string> title, int64_t categoryType, const XJMedicalRecordRef& record,
                               const XJInspectableValueInRangeRef& valueWithRange, const XJInspectableValueCollectionRef& chartValue,
                               bool separateTitleItem, ItemsCompletion completion);
    void _squeue_displayItemsForChartValue(const XJInspectableValueCollectionRef& chartValue,
                                           const std::shared_ptr<const XJDiagnosticTestResult>& observation, int64_t categoryType,
                                           std::optional<std::string> title, ItemsCompletion completion);
    QVMedicalRecordDisplayItemRef _squeue_displayItemWithAbsentValueWithCategoryType(int64_t categoryType,
                                                                                     const XJMedicalRecordRef& observation);
    QVMedicalRecordDisplayItemRef _squeue_displayItemWithValueInRange(const XJInspectableValueInRangeRef& valueInRange,
                                                                      const XJMedicalRecordRef& observation,
                                                                      std::optional<std::string> valueTitle,
                                                                      std::optional<std::string> valueString, int64_t categoryType,
                                                                      std::optional<std::string> unitString);
    QVMedicalRecordDisplayItemRef _appendixItemForCount(int64_t count);

    // Field reads for the resource queue's owner (tests read them after the queues drained).
    const KQQueueRef& summaryQueue() const { return summaryQueue_; }
    const KQQueueRef& resourceQueue() const { return resourceQueue_; }
    bool showCategoryTitle() const { return showCategoryTitle_; }
    bool displayingTruncatedRecords() const { return displayingTruncated_; }
    bool dirty() const { return dirty_; }
    uint64_t truncationDisplayItemOffset() const { return truncationOffset_; }
    const std::vector<XJMedicalRecordRef>& records() const { return records_; }
    const std::optional<QVMedicalRecordDisplayItems>& truncatedDisplayItems() const { return truncated_; }

protected:
    QVMedicalRecordCategorySummary() = default;

private:
    Ref self();
    std::shared_ptr<const XJHealthRecordsStore> store() const;

    std::shared_ptr<QVProfile> profile_;
    std::weak_ptr<QVMedicalRecordCategorySummaryDelegate> delegate_;
    std::vector<XJMedicalRecordRef> records_;
    std::vector<std::shared_ptr<const XJDiagnosticTestReport>> panels_;
    bool showCategoryTitle_ = false;
    int64_t categoryType_ = 0;
    QVMedicalRecordDisplayItems all_;
    QVMedicalRecordDisplayItems visible_;
    std::optional<QVMedicalRecordDisplayItems> truncated_;
    uint64_t truncationOffset_ = 0;
    int64_t truncatedRecordCount_ = 0;
    bool displayingTruncated_ = false;
    bool dirty_ = false;
    KQQueueRef summaryQueue_;
    KQQueueRef resourceQueue_;
};
using QVMedicalRecordCategorySummaryRef = QVMedicalRecordCategorySummary::Ref;
