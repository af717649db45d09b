/*
 * Turns clinical records into localized title, value and group rows for display.
 * QVMedicalRecordDisplayableForRecord picks an adapter by the record's class, and the adapter's
 * overrides decide the category, titles, codings and rows, with the QVMedicalRecordDisplayable
 * versions as defaults. A detail fetch gathers the record's coding tasks, hands them to the store
 * in one call, then builds its rows from the results and delivers them on the global queue. Value
 * rows of test results are built first, with _SerialQueue as the meeting point of their steps.
 * Fetches also complete without a store, with fallback text or fewer rows. Callbacks hold the
 * record by shared reference, so they don't depend on the adapter staying alive.
 */
#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthInterfaceFormatters.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/stores/health/XJLogs.h"

namespace {

// Looks a key up among the clinical strings. Strings that come from the general health interface
// table, such as the date range format, are fetched with XJHealthInterfaceLocalizedString instead.
std::string L(const std::string& key) { return XJHealthInterfaceClinicalLocalizedString(key); }

// Bridges a nullable date to the optional text that Rows::add takes: a null date becomes nullopt,
// and the row is then left out without a check at the call site.
std::optional<std::string> displayOf(const XJMedicalDateRef& date) {
    return date ? std::optional<std::string>(date->displayString()) : std::nullopt;
}

// Rows in order; a nil row (a condition that failed) is left out, and so is a field with nothing to show. A
// performer list is shown whenever the record has one, an empty list as an empty line.
struct Rows {
    // Insertion order is display order. The struct stays an aggregate so that it can be started
    // from an existing list, as the test result adapter does with its value rows.
    QVMedicalRecordDisplayItems items;
    // Takes the null that _periodDisplayItem, conditionValueRow or DisplayItemForConcept return
    // when they have nothing to show, so callers can pass their result straight in.
    void add(QVMedicalRecordDisplayItemRef item) {
        if (item) items.push_back(std::move(item));
    }
    // The key is localized only once the text is known to be present and non-empty. The text is
    // shown as given, so a fixed value such as "yes" must be localized by the caller.
    void add(const std::string& key, const std::optional<std::string>& text) {
        if (text && !text->empty()) items.push_back(DisplayItem(L(key), *text));
    }
    // Same filter as the optional overload, for record fields that are plain strings and mark a
    // missing value by being empty.
    void addNonEmpty(const std::string& key, const std::string& text) {
        if (!text.empty()) items.push_back(DisplayItem(L(key), text));
    }
    // Tests only whether the list is present, not whether it has names: nullopt gives no row,
    // while two names give one row with the second name on a new line.
    void addPerformers(const std::string& key, const std::optional<std::vector<std::string>>& performers) {
        if (performers) items.push_back(DisplayItem(L(key), NewlineJoinedStrings(*performers)));
    }
    // Picks the row's text from the results of the given tasks. The tasks must be among those sent
    // to the store for this fetch, otherwise the results hold nothing for them.
    void addConcepts(const std::string& key, const XJCodingTasks& tasks, const XJHealthRecordsStore::CodingTaskResults& results) {
        add(DisplayItemForConcept(L(key), tasks, results));
    }
};

// Concatenates task lists so that one store call covers all of a record's coded fields. The order
// has no bearing on the rows, as results are later found by task and not by position. The pointers
// need to stay valid only for the duration of the call; the returned list is a copy, and
// duplicates are kept.
XJCodingTasks joined(std::initializer_list<const XJCodingTasks*> lists) {
    XJCodingTasks all;
    for (const auto* list : lists) all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Detail rows built in the callback of one coding-task call, delivered on the global queue.
void detailRowsAfterTasks(const QVMedicalRecordDisplayable::StoreRef& store, XJCodingTasks tasks,
                          std::function<QVMedicalRecordDisplayItems(const XJHealthRecordsStore::CodingTaskResults&)> build,
                          QVMedicalRecordDisplayable::ItemsCompletion completion) {
    // The build function runs on the caller's thread here, but the completion is still posted, so
    // a caller sees it arrive asynchronously with or without a store.
    if (!store) {
        // Without a store nothing resolves; the plain rows still come.
        auto rows = build({});
        // The completion is tested inside the block, so an empty function is accepted and the rows
        // are simply dropped.
        QVDeliverOnGlobalQueue([rows = std::move(rows), completion = std::move(completion)] { if (completion) completion(rows); });
        return;
    }
    // Both functions are moved into the callback because the call may return before the results
    // arrive. The error is not looked at: rows are built from whatever results came, and a concept
    // that didn't resolve costs only its own row.
    store->performCodingTasksCompletion(tasks, [build = std::move(build), completion = std::move(completion)](
                                                   XJHealthRecordsStore::CodingTaskResults results, KQErrorRef) {
        // Runs wherever the store calls back. A build function must therefore rely on what it
        // captured, the shared record, and not on the adapter or the caller's locals.
        auto rows = build(results);
        QVDeliverOnGlobalQueue([rows = std::move(rows), completion = std::move(completion)] { if (completion) completion(rows); });
    });
}

// ---- medications

// The adapter of one record class: its record as that class.
template <class Kind>
class KindDisplayable : public QVMedicalRecordDisplayable {
public:
    using QVMedicalRecordDisplayable::QVMedicalRecordDisplayable;
    // The cast is unchecked. It holds because adapterTable pairs each record class with the
    // adapter of the same Kind, so an adapter built for a record of another class would read the
    // wrong fields. The returned reference lives as long as the record.
    const typename Kind::Fields& kind() const { return static_cast<const Kind&>(*record()).fields(); }

protected:
    // Gives callbacks a typed, owning reference. Capturing it, instead of the adapter or a
    // reference from kind(), keeps the fields alive until the rows are built.
    std::shared_ptr<const Kind> record_ref() const { return std::static_pointer_cast<const Kind>(record()); }
};

// What the three medication adapters share: category, codings and dosage groups. The using
// declarations are needed because the base depends on Kind, and unqualified names are not looked
// up in a dependent base class.
template <class Kind>
class MedicationDisplayable : public KindDisplayable<Kind> {
public:
    using KindDisplayable<Kind>::KindDisplayable;
    using KindDisplayable<Kind>::kind;
    using KindDisplayable<Kind>::record_ref;
    using StoreRef = QVMedicalRecordDisplayable::StoreRef;
    using GroupsCompletion = QVMedicalRecordDisplayable::GroupsCompletion;
    int64_t recordCategoryType() const override { return 1; }
    // Points into the record rather than at a copy, so the pointer must not outlive the record.
    const XJCodings* codings() const override { return &kind().medicationCodings; }
    // Dosages need no concept lookup, so the store is ignored. Sorting and row building both
    // happen inside the posted block, which owns the record and thereby keeps the dosage list
    // valid. A record without dosages completes with nullopt, not with an empty list.
    void fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef&, GroupsCompletion completion) const override {
        auto record = record_ref();
        QVDeliverOnGlobalQueue([record, completion = std::move(completion)] {
            auto groups = QVMedicalRecordDisplayable::_sortedDisplayItemsForDosages(record->fields().dosages);
            if (completion) completion(std::move(groups));
        });
    }
};

// Prescription rows. The reason, reason-ended and status concepts are resolved in one store call,
// while the dates, prescriber, fills and note come straight from the record.
class MedicationOrderDisplayable : public MedicationDisplayable<XJMedicationOrder> {
public:
    using MedicationDisplayable::MedicationDisplayable;
    std::optional<std::string> title() const override { return L("MEDICATION_PRESCRIPTION_DETAIL_TITLE"); }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        // The outer k serves only to collect the tasks before the call. The callback reads the
        // fields again from the captured record, since a reference taken here would not keep them
        // alive.
        detailRowsAfterTasks(store, joined({&k.reasonCodingsTasks, &k.reasonEndedCodingsTasks, &k.statusCodingTasks}),
                             [record](const auto& results) {
                                 const auto& k = record->fields();
                                 Rows rows;
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_EARLIEST_DOSAGE_DATE", displayOf(k.earliestDosageDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_PRESCRIBED", displayOf(k.writtenDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_ENDED", displayOf(k.endedDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_PRESCRIBER", k.prescriber);
                                 // Zero is treated as "not stated" and gives no row, so a
                                 // prescription with no fills looks the same as one that doesn't
                                 // say. A count of 3 is shown as a localized number.
                                 if (k.numberOfFills != 0) {
                                     rows.add("MEDICAL_RECORD_DETAIL_TITLE_REFILLS_ALLOWED", XJLocalizedStringForNumberWithTemplate(k.numberOfFills, 0));
                                 }
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON", k.reasonCodingsTasks, results);
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_ENDED", k.reasonEndedCodingsTasks, results);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
};

// Rows for a dispensed medication. Status is the only coded field, so its task list is passed as
// it is, without joining.
class MedicationDispenseDisplayable : public MedicationDisplayable<XJMedicationDispenseRecord> {
public:
    using MedicationDisplayable::MedicationDisplayable;
    std::optional<std::string> title() const override { return L("MEDICATION_FILL_DETAIL_TITLE"); }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        detailRowsAfterTasks(store, kind().statusCodingTasks,
                             [record](const auto& results) {
                                 const auto& k = record->fields();
                                 Rows rows;
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_QUANTITY", k.quantityDispensed);
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_EARLIEST_DOSAGE_DATE", displayOf(k.earliestDosageDate));
                                 // Hand-over and preparation are separate dates with separate
                                 // rows; either can be missing without affecting the other.
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_DISPENSED", displayOf(k.handOverDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_PREPARED", displayOf(k.preparationDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_DAYS_SUPPLY", k.daysSupplyQuantity);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
};

// Rows for a medication statement, which may also say that the medication was not taken. That flag
// changes the title of the sort date and adds a row of its own.
class MedicationRecordDisplayable : public MedicationDisplayable<XJMedicationRecord> {
public:
    using MedicationDisplayable::MedicationDisplayable;
    std::optional<std::string> title() const override { return L("MEDICATION_STATEMENT_DETAIL_TITLE"); }
    std::string meaningfulDateTitle() const override {
        // Only the label depends on the flag; the date itself still comes from the base class's
        // sort date. Without the flag the record's own title is used.
        return kind().notTaken ? L("MEDICATION_RECORD_SORT_DATE_TITLE_NOT_TAKEN") : QVMedicalRecordDisplayable::meaningfulDateTitle();
    }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        detailRowsAfterTasks(
            store, joined({&k.reasonForUseCodingsTasks, &k.reasonsNotTakenCodingsTasks, &k.statusCodingTasks}),
            [record](const auto& results) {
                const auto& k = record->fields();
                Rows rows;
                // The row appears only when the flag is set; there is no "no" row for the opposite
                // case.
                if (k.notTaken) rows.add("MEDICAL_RECORD_DETAIL_TITLE_NOT_TAKEN", L("MEDICAL_RECORD_DETAIL_VALUE_YES"));
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                const std::string started = "MEDICAL_RECORD_DETAIL_TITLE_STARTED", ended = "MEDICAL_RECORD_DETAIL_TITLE_ENDED";
                // With a start date only, or with equal start and end dates, the row carries the
                // started title. An end date alone carries the ended title, and with neither date
                // there is no row.
                rows.add(_periodDisplayItem(k.effectiveStartDate, k.effectiveEndDate, started, ended, started,
                                            KQFormat(XJHealthInterfaceLocalizedString("DATE_RANGE %@ %@"), L(started), L(ended))));
                rows.add("MEDICAL_RECORD_DETAIL_TITLE_EARLIEST_DOSAGE_DATE", displayOf(k.earliestDosageDate));
                rows.add("MEDICAL_RECORD_DETAIL_TITLE_DOCUMENTED", displayOf(k.assertionDate));
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_REPORTED_BY", k.asserter);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON", k.reasonForUseCodingsTasks, results);
                // Both kinds of reason are requested whatever the notTaken flag says; a kind
                // without a resolved concept yields no row.
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_NOT_TAKEN", k.reasonsNotTakenCodingsTasks, results);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                return rows.items;
            },
            std::move(completion));
    }
};

// ---- results, reports, conditions, allergies, procedures, vaccinations, unknown records

std::string valueJoint(const std::string& value, const std::optional<std::string>& unit) {
    // The value is the first format argument and the unit the second, and the localized pattern
    // decides their order and spacing. Only a missing unit skips the pattern: a unit that is
    // present but empty still goes through it.
    return unit ? KQFormat(L("MEDICAL_RECORD_VALUE_UNIT_JOINT_%1$@_%2$@"), value, *unit) : value;
}

// Appends two rows, a value row saying that the data is absent and a row with the reason. In this
// case the parser's text argument holds the reason and not a value, which is why callers pass it
// on as such.
void addDataAbsentRows(QVMedicalRecordDisplayItems& rows, const std::string& reason) {
    rows.push_back(DisplayItem(L("MEDICAL_RECORD_DETAIL_TITLE_VALUE"), L("MEDICAL_RECORD_DETAIL_VALUE_DATA_ABSENT")));
    rows.push_back(DisplayItem(L("MEDICAL_RECORD_DETAIL_TITLE_DATA_ABSENT_REASON"), reason));
}

// The rows of a coded-value collection; completes on _SerialQueue after the last row.
void _queue_displayItemsForCodedValueCollection(const std::vector<XJCodedValueRef>& codedValues,
                                                const QVMedicalRecordDisplayable::StoreRef& store,
                                                QVMedicalRecordDisplayable::ItemsCompletion completion) {
    // Callers have to hop onto _SerialQueue first; the assertion catches a direct call from
    // elsewhere.
    KQ_ASSERT_ON_QUEUE(_SerialQueue());
    XJCodingTasks tasks;
    // Runs parallel to tasks: entry i is the value whose codings made task i. Both lists grow
    // together after the skip, so for input A, null, B without codings, C, the pairs are 0 for A
    // and 1 for C. Adding to one list alone would put titles on the wrong values.
    std::vector<XJCodedValueRef> valuesOfTasks;
    for (const auto& coded : codedValues) {
        if (!coded || coded->codings().empty()) continue;
        tasks.push_back(XJMedicalCodingTask::taskWithCodingsPreferredSystems(coded->codings(), XJDiagnosticTestCodingsPreferredSystems()));
        valuesOfTasks.push_back(coded);
    }
    // Captures copies of both lists, as the store may answer after this function has returned. The
    // completion is shared by the direct call and the store callback below, only one of which
    // happens.
    auto build = [tasks, valuesOfTasks, completion = std::move(completion)](const XJHealthRecordsStore::CodingTaskResults& results) {
        QVMedicalRecordDisplayItems rows;
        for (size_t i = 0; i < tasks.size(); ++i) {
            const auto& coded = valuesOfTasks[i];
            // Wraps the one coded value as a collection so that the ordinary parser can format it
            // along with its reference ranges.
            auto single = XJInspectableValueCollection::inspectableValueCollectionSingleWithValue(coded->value());
            XJInspectableValueCollection::parseUncodedValueCollection(
                single, coded->referenceRanges(),
                [&](XJInspectableValueInRangeRef, std::string text, std::optional<std::string> unit, bool absent) {
                    // An absent value isn't expected here, so it is logged, but its two rows are
                    // still shown rather than dropping the entry.
                    if (absent) {
                        KQLogError(XJLogQuillmere(), "Encountered unexpected data absent reason in coded value collection.");
                        addDataAbsentRows(rows, text);
                        return;
                    }
                    // The row's title is the name of the test. The default stands unless the
                    // lookup gave a result with a concept whose name is not empty; each link is
                    // tested because any of them may be missing.
                    std::string title = XJDiagnosticTestResultDefaultDisplayString();
                    auto found = results.find(tasks[i]);
                    if (found != results.end() && found->second && found->second->medicalConcept() &&
                        !found->second->medicalConcept()->displayString().empty()) {
                        title = found->second->medicalConcept()->displayString();
                    }
                    rows.push_back(DisplayItem(title, valueJoint(text, unit)));
                });
        }
        // The store may call back on another queue, so the rows are posted to _SerialQueue to keep
        // the completion on the queue that callers expect.
        _SerialQueue()->async([rows = std::move(rows), completion] { if (completion) completion(rows); });
    };
    // Already on _SerialQueue here, but the completion is still posted by build and comes after
    // this function returns. The value rows then all carry the default title.
    if (!store) return build({});
    store->performCodingTasksCompletion(tasks, [build](XJHealthRecordsStore::CodingTaskResults results, KQErrorRef) { build(results); });
}

// The value rows of a result; completes on _SerialQueue.
void _queue_displayItemsForValuePreferRangeView(const std::shared_ptr<const XJDiagnosticTestResult>& record, bool preferRangeView,
                                                const QVMedicalRecordDisplayable::StoreRef& store,
                                                QVMedicalRecordDisplayable::ItemsCompletion completion) {
    // Same rule as the coded-value version, which this function may call directly and which makes
    // the same assertion.
    KQ_ASSERT_ON_QUEUE(_SerialQueue());
    const auto& k = record->fields();
    // A result may have no value at all; the null is carried through the test below, and the
    // function then completes with an empty list.
    const XJInspectableValueRef value = k.value ? k.value->inspectableValue() : nullptr;
    // A coded collection takes its own path because each of its rows is titled by a concept that
    // must be looked up, while the rows below share one fixed value title.
    if (value && value->valueType() == XJInspectableValue::ValueTypeCodedValueCollection) {
        return _queue_displayItemsForCodedValueCollection(value->codedValues(), store, std::move(completion));
    }
    QVMedicalRecordDisplayItems rows;
    if (k.value) {
        XJInspectableValueCollection::parseValueCollection(
            k.value, k.referenceRanges, store,
            [&](XJInspectableValueInRangeRef inRange, std::string text, std::optional<std::string> unit, bool absent) {
                // The range row needs all three: a value with range, something in it to draw, and
                // a caller that prefers it. It is tested before absent, so a drawable range wins.
                // Anything else falls through to text, so a value without a usable range is still
                // shown.
                if (inRange && inRange->hasRenderableContent() && preferRangeView) {
                    auto row = QVMedicalRecordDisplayItem::timelineSummaryReferenceRangeItem();
                    // The row carries the value and its record instead of text, so whoever draws
                    // it has the data at hand. The record reference is shared and keeps the record
                    // alive as long as the row.
                    row->chartValueWithRange = inRange;
                    row->medicalRecord = record;
                    rows.push_back(row);
                } else if (absent) {
                    addDataAbsentRows(rows, text);
                } else {
                    rows.push_back(DisplayItem(L("MEDICAL_RECORD_DETAIL_TITLE_VALUE"), valueJoint(text, unit)));
                }
            });
    }
    // Posted even when there are no rows, since the detail fetch waits for this completion before
    // it builds the rest.
    _SerialQueue()->async([rows = std::move(rows), completion = std::move(completion)] { if (completion) completion(rows); });
}

// Rows for a single test result. Unlike the other adapters it works in two stages, value rows and
// then coded rows, and its category and title depend on the record's category string.
class DiagnosticTestResultDisplayable : public KindDisplayable<XJDiagnosticTestResult> {
public:
    using KindDisplayable::KindDisplayable;
    // The strings are compared exactly. A category other than these two gives 0 here and no title
    // in title(), so a new category has to be added in both places.
    int64_t recordCategoryType() const override {
        if (kind().category == "laboratory") return 2;
        if (kind().category == "vital-signs") return 3;
        return 0;
    }
    std::optional<std::string> title() const override {
        if (kind().category == "laboratory") return L("LAB_DETAIL_TITLE");
        if (kind().category == "vital-signs") return L("VITAL_DETAIL_TITLE");
        return std::nullopt;
    }
    const XJCodings* codings() const override { return &kind().diagnosticTestCodings; }
    // May be null, for a result recorded without a value.
    XJInspectableValueCollectionRef chartValue() const override { return kind().value; }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        // Value rows first, then the coded rows; chained rather than awaited, as both complete on this queue.
        _SerialQueue()->async([record, store, completion = std::move(completion)]() mutable {
            // The surrounding hop is needed because the callee asserts _SerialQueue. The
            // completion is captured by copy at this level, as it is handed on once more when the
            // second stage starts.
            _queue_displayItemsForValuePreferRangeView(record, true, store, [record, store, completion](QVMedicalRecordDisplayItems valueRows) {
                const auto& k = record->fields();
                // The second stage starts only when the value rows are in hand and lets go of
                // _SerialQueue while the store works. Blocking here for the results would hold up
                // the very queue on which value rows are completed.
                detailRowsAfterTasks(
                    store, joined({&k.bodySiteCodingsTasks, &k.interpretationCodingsTasks, &k.methodCodingsTasks, &k.statusCodingTasks}),
                    [record, valueRows](const auto& results) {
                        const auto& k = record->fields();
                        // Starts from the value rows, so they come first and the rows added below
                        // follow them.
                        Rows rows{valueRows};
                        rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                        const std::string collected = "MEDICAL_RECORD_DETAIL_TITLE_COLLECTED";
                        // The same key is passed for start, end, instance and range, so the row is
                        // titled "collected" whichever dates exist. The key goes in unlocalized,
                        // as _periodDisplayItem does the lookup.
                        rows.add(_periodDisplayItem(k.effectiveStartDate, k.effectiveEndDate, collected, collected, collected, collected));
                        rows.add("MEDICAL_RECORD_DETAIL_TITLE_RELEASED", displayOf(k.issueDate));
                        rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_INTERPRETATION", k.interpretationCodingsTasks, results);
                        rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_BODY_SITE", k.bodySiteCodingsTasks, results);
                        rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_METHOD", k.methodCodingsTasks, results);
                        rows.addPerformers("MEDICAL_RECORD_DETAIL_TITLE_CONFIRMED_BY", k.performers);
                        rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_COMMENTS", k.comments);
                        rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                        return rows.items;
                    },
                    completion);
            });
        });
    }
};

// Rows for a panel of tests. It shares category 2 with laboratory results but has its own title,
// and it shows the panel's name and dates, not the values of its tests.
class DiagnosticTestReportDisplayable : public KindDisplayable<XJDiagnosticTestReport> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 2; }
    std::optional<std::string> title() const override { return L("LAB_PANEL_DETAIL_TITLE"); }
    const XJCodings* codings() const override { return &kind().diagnosticTestCodings; }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        detailRowsAfterTasks(store, kind().statusTasks,
                             [record](const auto& results) {
                                 const auto& k = record->fields();
                                 Rows rows;
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusTasks, results);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_TEST_PANEL", k.panelName);
                                 const std::string collected = "MEDICAL_RECORD_DETAIL_TITLE_COLLECTED";
                                 // One row whatever dates are set: a span if the end is later than
                                 // the start, otherwise a single date under the same title.
                                 rows.add(_periodDisplayItem(k.effectiveStartDate, k.effectiveEndDate, collected, collected, collected, collected));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_RELEASED", displayOf(k.issueDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
};

// An onset or abatement: the period row of an interval (none without dates), else the value's text.
QVMedicalRecordDisplayItemRef conditionValueRow(const std::optional<XJMedicalRecordValue>& value, const std::string& intervalTitle,
                                                const std::string& valueTitle) {
    // The null is meant for Rows::add, which skips it.
    if (!value) return nullptr;
    // An interval has start and end dates instead of one text, so it goes through the period
    // logic. All four titles are the interval title, so a lone end date is labelled like a start.
    if (value->valueType == XJMedicalRecordValueTypeDateInterval) {
        return QVMedicalRecordDisplayable::_periodDisplayItem(value->intervalStartDate, value->intervalEndDate, intervalTitle,
                                                              intervalTitle, intervalTitle, intervalTitle);
    }
    return DisplayItem(L(valueTitle), value->displayString());
}

// Rows for a condition. Five coded fields are resolved in one call; onset and abatement may each
// be an interval or another kind of value and go through conditionValueRow.
class ConditionDisplayable : public KindDisplayable<XJConditionRecord> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 4; }
    std::optional<std::string> title() const override { return L("CONDITION_DETAIL_TITLE"); }
    const XJCodings* codings() const override { return &kind().conditionCodings; }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        detailRowsAfterTasks(
            store,
            joined({&k.bodySitesCodingsTasks, &k.categoryCodingsTasks, &k.severityCodingsTasks, &k.clinicalStatusCodingTasks,
                    &k.verificationStatusCodingTasks}),
            [record](const auto& results) {
                const auto& k = record->fields();
                Rows rows;
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.clinicalStatusCodingTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_VERIFICATION_STATUS", k.verificationStatusCodingTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_CATEGORY", k.categoryCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_SEVERITY", k.severityCodingsTasks, results);
                rows.add("MEDICAL_RECORD_DETAIL_TITLE_DOCUMENTED", displayOf(k.recordedDate));
                // The label follows the kind of value: an onset given as an interval is titled
                // "started", any other onset "observed". An abatement has the same title in both
                // cases.
                rows.add(conditionValueRow(k.onset, "MEDICAL_RECORD_DETAIL_TITLE_STARTED", "MEDICAL_RECORD_DETAIL_TITLE_OBSERVED"));
                rows.add(conditionValueRow(k.abatement, "MEDICAL_RECORD_DETAIL_TITLE_ALLEVIATED", "MEDICAL_RECORD_DETAIL_TITLE_ALLEVIATED"));
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_BODY_SITE", k.bodySitesCodingsTasks, results);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_REPORTED_BY", k.asserter);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                return rows.items;
            },
            std::move(completion));
    }
};

// Rows for an allergy. The detail fetch covers the record as a whole, while the structured fetch
// yields one group for each reaction, with its manifestation, severity and onset.
class AllergyDisplayable : public KindDisplayable<XJAllergyRecord> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 7; }
    std::optional<std::string> title() const override { return L("ALLERGY_DETAIL_TITLE"); }
    const XJCodings* codings() const override { return &kind().allergyCodings; }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        detailRowsAfterTasks(store, kind().criticalityCodingTasks,
                             [record](const auto& results) {
                                 const auto& k = record->fields();
                                 Rows rows;
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_CLINICAL_RISK", k.criticalityCodingTasks, results);
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_DOCUMENTED", displayOf(k.recordedDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_OBSERVED", displayOf(k.onsetDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_OCCURRED", displayOf(k.lastOccurenceDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_REPORTED_BY", k.asserter);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
    void fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef& store, GroupsCompletion completion) const override {
        auto record = record_ref();
        // Both maps are keyed by the reaction's index in the record's list, which the build step
        // uses to bring tasks and reactions together again.
        const auto manifestations = QVAllergyRecordDisplayItemAdditions::manifestationTasksFromReactions(kind().reactions);
        const auto severities = QVAllergyRecordDisplayItemAdditions::severityTasksFromReactions(kind().reactions);
        XJCodingTasks all;
        // Severity has at most one task for a reaction and manifestations a list, hence the two
        // loops. Their order in the combined list is irrelevant, since results are found by task.
        for (const auto& [index, task] : severities) all.push_back(task);
        for (const auto& [index, tasks] : manifestations) all.insert(all.end(), tasks.begin(), tasks.end());
        // The maps are captured by copy so that the build step looks up the same task objects that
        // were sent to the store.
        auto build = [record, manifestations, severities, completion = std::move(completion)](const XJHealthRecordsStore::CodingTaskResults& results) {
            std::vector<QVMedicalRecordDisplayItems> groups;
            const auto& reactions = record->fields().reactions;
            for (size_t i = 0; i < reactions.size(); ++i) {
                // Calling at(i) cannot throw: manifestationTasksFromReactions makes an entry for
                // every index, if need be an empty list. Without a resolved name the row falls
                // back to "unknown reaction", so each group keeps its heading.
                auto reaction = DisplayItemForConcept(L("MEDICAL_RECORD_DETAIL_TITLE_REACTION"), manifestations.at(i), results);
                if (!reaction) reaction = DisplayItem(L("MEDICAL_RECORD_DETAIL_TITLE_REACTION"), L("MEDICAL_RECORD_DETAIL_TEXT_UNKNOWN_REACTION"));
                // Marks the first row of each group, so that successive reactions are set apart.
                reaction->extraTopPadding = true;
                std::string severity = L("MEDICAL_RECORD_DETAIL_TEXT_UNKNOWN_SEVERITY");
                // Severities are sparse: a reaction without a severity coding has no entry, so
                // find is used and the unknown text stays in place.
                if (auto found = severities.find(i); found != severities.end()) {
                    auto result = results.find(found->second);
                    if (result != results.end() && result->second && result->second->medicalConcept()) {
                        severity = result->second->medicalConcept()->displayString();
                    }
                }
                // The date line is a title with an empty value. With an onset, the title joins the
                // "observed" label and the date; without one it is the "no date" text.
                const auto& onset = reactions[i].onsetDate;
                std::string dateTitle = onset ? KQFormat(L("MEDICAL_RECORD_TIMELINE_SUMMARY_TITLE_DATE_FORMAT_%@_%@"),
                                                         L("MEDICAL_RECORD_DETAIL_TITLE_OBSERVED"), onset->displayString())
                                              : L("MEDICAL_RECORD_DETAIL_TEXT_NO_DATE");
                // Each group has exactly three rows in fixed order: reaction, severity, date.
                // Missing data is replaced by placeholder text above, so no row is dropped.
                groups.push_back({reaction, DisplayItem(L("MEDICAL_RECORD_DETAIL_TITLE_SEVERITY"), severity), DisplayItem(dateTitle, std::string())});
            }
            // A record without reactions delivers an empty list, which differs from the nullopt
            // that the base class sends for records with no structured fields.
            QVDeliverOnGlobalQueue([groups = std::move(groups), completion] { if (completion) completion(groups); });
        };
        if (!store) return build({});
        store->performCodingTasksCompletion(all, [build](XJHealthRecordsStore::CodingTaskResults results, KQErrorRef) { build(results); });
    }
};

// Rows for a procedure, including one recorded as not performed. That flag changes the title of
// the sort date and adds a row, while the other rows depend only on their own data.
class ProcedureDisplayable : public KindDisplayable<XJProcedureRecord> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 5; }
    std::optional<std::string> title() const override { return L("PROCEDURE_DETAIL_TITLE"); }
    const XJCodings* codings() const override { return &kind().procedureCodings; }
    std::string meaningfulDateTitle() const override {
        return kind().notPerformed ? L("PROCEDURE_RECORD_SORT_DATE_TITLE_NOT_PERFORMED") : QVMedicalRecordDisplayable::meaningfulDateTitle();
    }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        detailRowsAfterTasks(
            store,
            joined({&k.bodySitesCodingsTasks, &k.complicationsCodingsTasks, &k.followUpsCodingsTasks, &k.outcomeCodingsTasks,
                    &k.categoryCodingsTasks, &k.reasonCodingsTasks, &k.reasonsNotPerformedCodingsTasks, &k.statusCodingTasks}),
            [record](const auto& results) {
                const auto& k = record->fields();
                Rows rows;
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_PERFORMED", k.reasonCodingsTasks, results);
                if (k.notPerformed) {
                    const std::string notPerformed = L("MEDICAL_RECORD_DETAIL_TITLE_NOT_PERFORMED");
                    // The text serves as title and as value. It is localized once beforehand, so
                    // this uses the row overload of add, which does no lookup.
                    rows.add(DisplayItem(notPerformed, notPerformed));
                }
                const std::string performed = "MEDICAL_RECORD_DETAIL_TITLE_DATE_PERFORMED";
                // A procedure with start and end at the same moment shows a single date, a longer
                // one a range, both under the same title.
                rows.add(_periodDisplayItem(k.executionStartDate, k.executionEndDate, performed, performed, performed, performed));
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_BODY_SITE", k.bodySitesCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_OUTCOME", k.outcomeCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_COMPLICATION", k.complicationsCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_NOT_PERFORMED", k.reasonsNotPerformedCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                rows.addPerformers("MEDICAL_RECORD_DETAIL_TITLE_PERFORMED_BY", k.performers);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_CATEGORY", k.categoryCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_FOLLOW_UP", k.followUpsCodingsTasks, results);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                return rows.items;
            },
            std::move(completion));
    }
};

// Rows for a vaccination. The notGiven flag affects the sort date's title, the title of the
// administration date and a separate row; the rest is shown as far as the record has it.
class VaccinationDisplayable : public KindDisplayable<XJVaccinationRecord> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 6; }
    std::optional<std::string> title() const override { return L("IMMUNIZATION_DETAIL_TITLE"); }
    const XJCodings* codings() const override { return &kind().vaccinationCodings; }
    std::string meaningfulDateTitle() const override {
        return kind().notGiven ? L("VACCINATION_RECORD_SORT_DATE_TITLE_NOT_ADMINISTERED") : QVMedicalRecordDisplayable::meaningfulDateTitle();
    }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        detailRowsAfterTasks(
            store,
            joined({&k.bodySiteCodingTasks, &k.reasonsCodingsTasks, &k.reasonsNotGivenCodingsTasks, &k.routeCodingsTasks,
                    &k.statusCodingTasks}),
            [record](const auto& results) {
                const auto& k = record->fields();
                Rows rows;
                // There is one date field for both cases and only its title changes. A record
                // without the date gets no row here, which is why the flag also has its own row
                // below.
                rows.add(k.notGiven ? "MEDICAL_RECORD_DETAIL_TITLE_NOT_ADMINISTERED" : "MEDICAL_RECORD_DETAIL_TITLE_ADMINISTERED",
                         displayOf(k.administrationDate));
                if (k.notGiven) rows.add("MEDICAL_RECORD_DETAIL_TITLE_NOT_GIVEN", L("MEDICAL_RECORD_DETAIL_VALUE_YES"));
                if (k.patientReported) rows.add("MEDICAL_RECORD_DETAIL_TITLE_PATIENT_REPORTED", L("MEDICAL_RECORD_DETAIL_VALUE_YES"));
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_BODY_SITE", k.bodySiteCodingTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_ROUTE", k.routeCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_GIVEN", k.reasonsCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_NOT_GIVEN", k.reasonsNotGivenCodingsTasks, results);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_REACTION", k.reaction);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_CLINICIAN", k.performer);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                return rows.items;
            },
            std::move(completion));
    }
};

// Supplies only a category and a title. Rows, names and dates come from the base class, whose
// codings() decides whether there are display names to list.
class UnknownRecordDisplayable : public KindDisplayable<XJUnknownRecord> {
public:
    using KindDisplayable::KindDisplayable;
    int64_t recordCategoryType() const override { return 8; }
    std::optional<std::string> title() const override { return L("UNKNOWN_DETAIL_TITLE"); }
};

// The adapter table, most-derived classes first.
using Factory = QVMedicalRecordDisplayableRef (*)(const XJMedicalRecordRef&);
// Gives every adapter the same plain function signature, so that they fit in one table. It relies
// on each adapter inheriting the constructor that takes a record.
template <class Adapter>
QVMedicalRecordDisplayableRef makeAdapter(const XJMedicalRecordRef& record) {
    return std::make_shared<const Adapter>(record);
}

// Searched from the top, so the entry for XJMedicalRecord has to stay last or it would take
// records meant for the specific adapters. A new record class needs its entry above it, paired
// with an adapter of the same Kind, because kind() casts without a check. The table is built on
// first use and not changed afterwards.
const std::vector<std::pair<const KQClass*, Factory>>& adapterTable() {
    static const std::vector<std::pair<const KQClass*, Factory>> table{
        {XJMedicationOrder::kqClass(), &makeAdapter<MedicationOrderDisplayable>},
        {XJMedicationDispenseRecord::kqClass(), &makeAdapter<MedicationDispenseDisplayable>},
        {XJMedicationRecord::kqClass(), &makeAdapter<MedicationRecordDisplayable>},
        {XJDiagnosticTestResult::kqClass(), &makeAdapter<DiagnosticTestResultDisplayable>},
        {XJDiagnosticTestReport::kqClass(), &makeAdapter<DiagnosticTestReportDisplayable>},
        {XJConditionRecord::kqClass(), &makeAdapter<ConditionDisplayable>},
        {XJAllergyRecord::kqClass(), &makeAdapter<AllergyDisplayable>},
        {XJProcedureRecord::kqClass(), &makeAdapter<ProcedureDisplayable>},
        {XJVaccinationRecord::kqClass(), &makeAdapter<VaccinationDisplayable>},
        {XJUnknownRecord::kqClass(), &makeAdapter<UnknownRecordDisplayable>},
        {XJMedicalRecord::kqClass(), &makeAdapter<QVMedicalRecordDisplayable>},
    };
    return table;
}

}  // namespace

// Returns null only for a null record. The first entry that matches the record's class wins, and a
// record matching no entry still gets the base adapter, so callers needn't handle an unsupported
// class.
QVMedicalRecordDisplayableRef QVMedicalRecordDisplayableForRecord(const XJMedicalRecordRef& record) {
    if (!record) return nullptr;
    for (const auto& [cls, factory] : adapterTable()) {
        if (record->isKindOfClass(cls)) return factory(record);
    }
    return makeAdapter<QVMedicalRecordDisplayable>(record);
}

// Posts the block instead of running it, so a completion never runs inside the call that requested
// it.
void QVDeliverOnGlobalQueue(std::function<void()> block) { KQQueue::global(KQQoS::Default)->async(std::move(block)); }

// ---- defaults

void QVMedicalRecordDisplayable::fetchTitleWithHealthRecordsStore(const StoreRef& store, std::function<void(std::string)> completion) const {
    // The blocks below capture the record and not this, so a title request outlives the adapter
    // that started it.
    auto record = record_;
    // One place for both outcomes: a concept with a name gives the title, while a missing concept
    // or an empty name gives the record's own fallback text.
    auto fallback = [record, completion](const XJMedicalConceptRef& found) {
        if (!completion) return;
        if (found && !found->displayString().empty()) {
            completion(found->displayString());
        } else {
            completion(record->fallbackDisplayString());
        }
    };
    if (!store) {
        QVDeliverOnGlobalQueue([fallback] { fallback(nullptr); });
        return;
    }
    // The completion then runs wherever the store calls back; only the path without a store goes
    // through the global queue. A lookup error is treated like a missing concept.
    store->conceptForCodingsPreferredSystemsCompletion(XJMedicalCodingCollection::collectionWithCodings(record->medicalRecordCodings()),
                                                       record->medicalRecordPreferredSystems(),
                                                       [fallback](XJMedicalConceptRef found, KQErrorRef) { fallback(found); });
}

void QVMedicalRecordDisplayable::fetchDetailItemsWithHealthRecordsStore(const StoreRef&, ItemsCompletion completion) const {
    // Makes a fresh adapter for the same record, which the block can own, instead of capturing
    // this. It comes from the factory, so the virtual date methods called below are those of the
    // record's class.
    auto self = QVMedicalRecordDisplayableForRecord(record_);
    _SerialQueue()->async([self, completion = std::move(completion)] {
        Rows rows;
        // The date row depends on meaningfulDate alone. As that also covers the modified date, a
        // record without a clinical date can still show a row here.
        if (self->meaningfulDate()) rows.add(DisplayItem(self->meaningfulDateTitle(), self->meaningfulDateString()));
        rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", self->record()->note());
        QVDeliverOnGlobalQueue([items = std::move(rows.items), completion] { if (completion) completion(items); });
    });
}

void QVMedicalRecordDisplayable::fetchDisplayNameItemWithHealthRecordsStore(const StoreRef&, ItemsCompletion completion) const {
    // As in the detail fetch, the block owns its adapter, and codings() resolves to the override
    // for the record's class.
    auto self = QVMedicalRecordDisplayableForRecord(record_);
    _SerialQueue()->async([self, completion = std::move(completion)] {
        QVMedicalRecordDisplayItems items;
        // Null means that the class has no codings to show; the completion then gets an empty
        // list.
        if (const auto* codings = self->codings()) {
            for (const auto& coding : *codings) {
                if (!coding) continue;
                const std::string& text = coding->displayString();
                // One row for each non-null coding, even without a text: the placeholder keeps the
                // coding's title visible.
                items.push_back(DisplayItem(coding->formattedTitle(), text.empty() ? L("MEDICAL_RECORD_DETAIL_TEXT_NO_TEXT") : text));
            }
        }
        QVDeliverOnGlobalQueue([items = std::move(items), completion] { if (completion) completion(items); });
    });
}

void QVMedicalRecordDisplayable::fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef&, GroupsCompletion completion) const {
    // The nullopt says that this kind of record has no structured fields. Medication and allergy
    // adapters override this.
    QVDeliverOnGlobalQueue([completion = std::move(completion)] { if (completion) completion(std::nullopt); });
}

void QVMedicalRecordDisplayable::fetchChartValueWithRangeWithHealthStore(const StoreRef&,
                                                                        std::function<void(XJInspectableValueInRangeRef)> completion) const {
    // The default is no chart value; the completion is still called, so a caller waiting for it
    // can go on.
    QVDeliverOnGlobalQueue([completion = std::move(completion)] { if (completion) completion(nullptr); });
}

std::string QVMedicalRecordDisplayable::meaningfulDateTitle() const { return record_->sortDateTitle(); }


std::optional<std::string> QVMedicalRecordDisplayable::meaningfulDateString() const {
    return record_->sortDateDisplayStringWithPreferredForm(0);
}

// Picks the date to match the sort date. If the sort date's key path is the modified date, that
// date is returned; otherwise the medical date converted for UTC, or nullopt if there is none.
std::optional<KQDate> QVMedicalRecordDisplayable::meaningfulDate() const {
    const auto& sortDate = record_->sortDate();
    if (sortDate.keyPath == XJMedicalRecordModifiedDateKeyPath) return record_->modifiedDate();
    if (sortDate.date) return sortDate.date->dateForUTC();
    return std::nullopt;
}

// Compares key paths rather than testing for null: a record sorted by its modified date counts as
// dateless, although meaningfulDate returns a value for it.
bool QVMedicalRecordDisplayable::isDateLess() const { return record_->sortDate().keyPath == XJMedicalRecordModifiedDateKeyPath; }

// Chooses the row from the dates present. None gives null, and one gives a single date under its
// own title. With March 1 and March 10 the difference is 9 days, 777600 seconds, so a range row
// results. Equal dates differ by 0 and give the start date under instanceTitle, as does an end
// before the start. Static, so callbacks can use it without an adapter.
QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayable::_periodDisplayItem(const XJMedicalDateRef& start, const XJMedicalDateRef& end,
                                                                            const std::string& startTitle, const std::string& endTitle,
                                                                            const std::string& instanceTitle,
                                                                            const std::string& rangeTitle) {
    if (!start && !end) return nullptr;
    if (!start || !end) return DisplayItem(L(start ? startTitle : endTitle), (start ? start : end)->displayString());
    const double seconds = end->dateForUTC().timeIntervalSince1970() - start->dateForUTC().timeIntervalSince1970();
    if (seconds > 2.220446049250313e-16) {
        return DisplayItem(L(rangeTitle), KQFormat(XJHealthInterfaceLocalizedString("DATE_RANGE %@ %@"), start->displayString(), end->displayString()));
    }
    return DisplayItem(L(instanceTitle), start->displayString());
}

// Makes one two-row group for each dosage, ordered by the end of its timing period. An empty list
// gives nullopt so that callers can tell "no dosages" from a list of groups.
std::optional<std::vector<QVMedicalRecordDisplayItems>> QVMedicalRecordDisplayable::_sortedDisplayItemsForDosages(
    const std::vector<XJMedicationDosage>& dosages) {
    if (dosages.empty()) return std::nullopt;
    // Null stands for open-ended, whether the timing period is missing or merely its end date.
    auto endOf = [](const XJMedicationDosage& d) -> XJMedicalDateRef { return d.timingPeriod ? d.timingPeriod->endDate : nullptr; };
    // Sorts pointers into the caller's list, so dosages are neither copied nor reordered. They
    // stay valid because the list outlives this call.
    std::vector<const XJMedicationDosage*> sorted;
    for (const auto& d : dosages) sorted.push_back(&d);
    // With end dates June 5, none, March 2, none, the order becomes the second, the fourth, March
    // 2, June 5. Two open-ended entries compare as equal, which a valid ordering requires, and the
    // stable sort then keeps them as they were.
    std::stable_sort(sorted.begin(), sorted.end(), [&](const XJMedicationDosage* a, const XJMedicationDosage* b) {
        auto ea = endOf(*a), eb = endOf(*b);
        if (!ea || !eb) return !ea && eb;  // open-ended first; two open-ended keep their order
        return ea->dateForUTC() < eb->dateForUTC();
    });
    std::vector<QVMedicalRecordDisplayItems> groups;
    for (const auto* d : sorted) {
        // The first row holds the instruction or a placeholder, with padding to open the group.
        // The second puts the timing text in the title and leaves the value empty.
        groups.push_back({DisplayItemWithPadding(L("MEDICAL_RECORD_DETAIL_TITLE_DOSE_INSTRUCTION"),
                                                 d->instruction.empty() ? L("MEDICAL_RECORD_DETAIL_TEXT_NO_TEXT") : d->instruction, true),
                          DisplayItem(StringForDosageTimingPeriod(*d), std::string())});
    }
    return groups;
}

// ---- coded values

void QVCodedValueFetchTitleWithHealthRecordsStore(const XJCodedValueRef& codedValue, const QVMedicalRecordDisplayable::StoreRef& store,
                                                  std::function<void(std::string)> completion) {
    // Falls back to the default test name for a missing concept or an empty one, so the completion
    // gets a title in either case.
    auto finish = [completion](const XJMedicalConceptRef& found) {
        if (!completion) return;
        completion(found && !found->displayString().empty() ? found->displayString() : XJDiagnosticTestResultDefaultDisplayString());
    };
    // A null coded value is handled like a missing store, which keeps the codings call below from
    // being made on null.
    if (!store || !codedValue) {
        QVDeliverOnGlobalQueue([finish] { finish(nullptr); });
        return;
    }
    // Uses the same preferred systems as the coded-value rows, so a value's title is looked up on
    // the same terms in both places. The completion runs wherever the store calls back.
    store->conceptForCodingsPreferredSystemsCompletion(XJMedicalCodingCollection::collectionWithCodings(codedValue->codings()),
                                                       XJDiagnosticTestCodingsPreferredSystems(),
                                                       [finish](XJMedicalConceptRef found, KQErrorRef) { finish(found); });
}

// ---- allergy reaction tasks

std::map<size_t, XJCodingTasks> QVAllergyRecordDisplayItemAdditions::manifestationTasksFromReactions(const std::vector<XJAllergyReaction>& reactions) {
    std::map<size_t, XJCodingTasks> tasks;
    for (size_t i = 0; i < reactions.size(); ++i) {
        // Indexing creates the entry even if the reaction has no manifestations. The allergy
        // adapter counts on this when it calls at(i) for every reaction.
        auto& list = tasks[i];
        for (const auto& codings : reactions[i].manifestionCodings) {
            // One task for each group of codings, so a reaction with three manifestations
            // contributes three tasks to its list.
            list.push_back(XJMedicalCodingTask::taskWithCodingsPreferredSystems(codings, XJAllergyReaction::manifestationCodingsPreferredSystems()));
        }
    }
    return tasks;
}

// Unlike the manifestation map, this one has gaps: with a severity on reactions 0 and 2 only, the
// keys are 0 and 2. Readers must use find and not at.
std::map<size_t, XJMedicalCodingTaskRef> QVAllergyRecordDisplayItemAdditions::severityTasksFromReactions(const std::vector<XJAllergyReaction>& reactions) {
    std::map<size_t, XJMedicalCodingTaskRef> tasks;
    for (size_t i = 0; i < reactions.size(); ++i) {
        if (!reactions[i].severityCoding) continue;
        // A task takes a list of codings, so the single severity coding is wrapped in a list of
        // one.
        tasks[i] = XJMedicalCodingTask::taskWithCodingsPreferredSystems({reactions[i].severityCoding},
                                                                        XJAllergyReaction::severityCodingPreferredSystems());
    }
    return tasks;
}
