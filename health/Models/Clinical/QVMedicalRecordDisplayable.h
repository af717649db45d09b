#pragma once

// The one interface every screen reads a clinical record through. An adapter
// per record class holds the record; the adapter is chosen by the record's
// class (most-derived first), and the base adapter gives the defaults.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "health/Models/Clinical/QVMedicalRecordDisplayItem.h"
#include "platform/core/KQDate.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJInspectableValue.h"
#include "platform/stores/health/XJMedicalRecord.h"

class QVMedicalRecordDisplayable {
public:
    using StoreRef = std::shared_ptr<const XJHealthRecordsStore>;
    using ItemsCompletion = std::function<void(QVMedicalRecordDisplayItems)>;
    using GroupsCompletion = std::function<void(std::optional<std::vector<QVMedicalRecordDisplayItems>>)>;

    explicit QVMedicalRecordDisplayable(XJMedicalRecordRef record) : record_(std::move(record)) {}
    virtual ~QVMedicalRecordDisplayable() = default;
    const XJMedicalRecordRef& record() const { return record_; }

    // Every fetch completes exactly once.
    // The concept of the record's codings, else its fallback text; on the store's queue.
    virtual void fetchTitleWithHealthRecordsStore(const StoreRef& store, std::function<void(std::string)> completion) const;
    // Built on _SerialQueue, delivered on the global queue: the date row, then the note.
    virtual void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const;
    // One row per coding: its formatted title and its text (the no-text text when empty).
    virtual void fetchDisplayNameItemWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const;
    virtual void fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef& store, GroupsCompletion completion) const;
    virtual void fetchChartValueWithRangeWithHealthStore(const StoreRef& store,
                                                        std::function<void(XJInspectableValueInRangeRef)> completion) const;

    virtual std::optional<std::string> title() const { return std::nullopt; }
    virtual std::string subtitle() const { return {}; }
    virtual std::string meaningfulDateTitle() const;
    virtual std::optional<std::string> meaningfulDateString() const;
    virtual std::optional<KQDate> meaningfulDate() const;
    virtual bool isDisplayable() const { return true; }
    virtual bool isDateLess() const;
    virtual int64_t recordCategoryType() const { return 0; }
    // The value to chart (test results' value), or nil.
    virtual XJInspectableValueCollectionRef chartValue() const { return nullptr; }
    // Nil: the kind has no codings of its own.
    virtual const XJCodings* codings() const { return nullptr; }

    // The period row of two dates; nil when neither is set. Titles are keys.
    static QVMedicalRecordDisplayItemRef _periodDisplayItem(const XJMedicalDateRef& start, const XJMedicalDateRef& end,
                                                           const std::string& startTitle, const std::string& endTitle,
                                                           const std::string& instanceTitle, const std::string& rangeTitle);
    // One group of two rows per dosage, open-ended first, then by end date; nil without dosages.
    static std::optional<std::vector<QVMedicalRecordDisplayItems>> _sortedDisplayItemsForDosages(const std::vector<XJMedicationDosage>& dosages);

private:
    XJMedicalRecordRef record_;
};
using QVMedicalRecordDisplayableRef = std::shared_ptr<const QVMedicalRecordDisplayable>;

// The adapter of a record (the base adapter for a class without its own).
QVMedicalRecordDisplayableRef QVMedicalRecordDisplayableForRecord(const XJMedicalRecordRef& record);

// Delivers on the global concurrent queue of default quality of service.
void QVDeliverOnGlobalQueue(std::function<void()> block);

// The title of a coded value inside a result: its concept, else the default
// text of test results; on the store's queue.
void QVCodedValueFetchTitleWithHealthRecordsStore(const XJCodedValueRef& codedValue, const QVMedicalRecordDisplayable::StoreRef& store,
                                                  std::function<void(std::string)> completion);

// The coding tasks of allergy reactions, keyed by reaction index: one task per
// manifestation (every reaction has an entry, maybe empty); one severity task
// per reaction that has a severity coding.
struct QVAllergyRecordDisplayItemAdditions {
    static std::map<size_t, XJCodingTasks> manifestationTasksFromReactions(const std::vector<XJAllergyReaction>& reactions);
    static std::map<size_t, XJMedicalCodingTaskRef> severityTasksFromReactions(const std::vector<XJAllergyReaction>& reactions);
};
