#include "health/Models/Clinical/QVMedicalRecordDisplayable.h"

#include <algorithm>
#include <map>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/healthinterface/XJHealthUIStrings.h"

namespace {

std::string L(const std::string& key) { return XJHealthUIClinicalLocalizedString(key); }

std::optional<std::string> displayOf(const XJMedicalDateRef& date) {
    return date ? std::optional<std::string>(date->displayString()) : std::nullopt;
}

// Rows in order; a nil row (a condition that failed) is left out.
struct Rows {
    QVMedicalRecordDisplayItems items;
    void add(QVMedicalRecordDisplayItemRef item) {
        if (item) items.push_back(std::move(item));
    }
    void add(const std::string& key, const std::optional<std::string>& text) {
        if (text) items.push_back(DisplayItem(L(key), *text));
    }
    void addNonEmpty(const std::string& key, const std::string& text) {
        if (!text.empty()) items.push_back(DisplayItem(L(key), text));
    }
    void addConcepts(const std::string& key, const XJCodingTasks& tasks, const XJHealthRecordsStore::CodingTaskResults& results) {
        add(DisplayItemForConcept(L(key), tasks, results));
    }
};

XJCodingTasks joined(std::initializer_list<const XJCodingTasks*> lists) {
    XJCodingTasks all;
    for (const auto* list : lists) all.insert(all.end(), list->begin(), list->end());
    return all;
}

// Detail rows built in the callback of one coding-task call, delivered on the global queue.
void detailRowsAfterTasks(const QVMedicalRecordDisplayable::StoreRef& store, XJCodingTasks tasks,
                          std::function<QVMedicalRecordDisplayItems(const XJHealthRecordsStore::CodingTaskResults&)> build,
                          QVMedicalRecordDisplayable::ItemsCompletion completion) {
    if (!store) {
        // Without a store nothing resolves; the plain rows still come.
        auto rows = build({});
        QVDeliverOnGlobalQueue([rows = std::move(rows), completion = std::move(completion)] { if (completion) completion(rows); });
        return;
    }
    store->performCodingTasksCompletion(tasks, [build = std::move(build), completion = std::move(completion)](
                                                   XJHealthRecordsStore::CodingTaskResults results, KQErrorRef) {
        auto rows = build(results);
        QVDeliverOnGlobalQueue([rows = std::move(rows), completion = std::move(completion)] { if (completion) completion(rows); });
    });
}

// ---- medications

template <class Kind>
class MedicationDisplayable : public QVMedicalRecordDisplayable {
public:
    using QVMedicalRecordDisplayable::QVMedicalRecordDisplayable;
    const typename Kind::Fields& kind() const { return static_cast<const Kind&>(*record()).fields(); }
    int64_t recordCategoryType() const override { return 1; }
    const XJCodings* codings() const override { return &kind().medicationCodings; }
    void fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef&, GroupsCompletion completion) const override {
        auto record = record_ref();
        QVDeliverOnGlobalQueue([record, completion = std::move(completion)] {
            auto groups = _sortedDisplayItemsForDosages(static_cast<const Kind&>(*record).fields().dosages);
            if (completion) completion(std::move(groups));
        });
    }

protected:
    std::shared_ptr<const Kind> record_ref() const { return std::static_pointer_cast<const Kind>(record()); }
};

class MedicationOrderDisplayable : public MedicationDisplayable<XJMedicationOrder> {
public:
    using MedicationDisplayable::MedicationDisplayable;
    std::optional<std::string> title() const override { return L("MEDICATION_PRESCRIPTION_DETAIL_TITLE"); }
    void fetchDetailItemsWithHealthRecordsStore(const StoreRef& store, ItemsCompletion completion) const override {
        auto record = record_ref();
        const auto& k = kind();
        detailRowsAfterTasks(store, joined({&k.reasonCodingsTasks, &k.reasonEndedCodingsTasks, &k.statusCodingTasks}),
                             [record](const auto& results) {
                                 const auto& k = record->fields();
                                 Rows rows;
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_EARLIEST_DOSAGE_DATE", displayOf(k.earliestDosageDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_PRESCRIBED", displayOf(k.writtenDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_ENDED", displayOf(k.endedDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_PRESCRIBER", k.prescriber);
                                 if (k.numberOfFills != 0) {
                                     rows.add("MEDICAL_RECORD_DETAIL_TITLE_REFILLS_ALLOWED", std::to_string(k.numberOfFills));
                                 }
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON", k.reasonCodingsTasks, results);
                                 rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_ENDED", k.reasonEndedCodingsTasks, results);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
};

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
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_DISPENSED", displayOf(k.handOverDate));
                                 rows.add("MEDICAL_RECORD_DETAIL_TITLE_PREPARED", displayOf(k.preparationDate));
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_DAYS_SUPPLY", k.daysSupplyQuantity);
                                 rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                                 return rows.items;
                             },
                             std::move(completion));
    }
};

class MedicationRecordDisplayable : public MedicationDisplayable<XJMedicationRecord> {
public:
    using MedicationDisplayable::MedicationDisplayable;
    std::optional<std::string> title() const override { return L("MEDICATION_STATEMENT_DETAIL_TITLE"); }
    std::string meaningfulDateTitle() const override {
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
                if (k.notTaken) rows.add("MEDICAL_RECORD_DETAIL_TITLE_NOT_TAKEN", L("MEDICAL_RECORD_DETAIL_VALUE_YES"));
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_STATUS", k.statusCodingTasks, results);
                const std::string started = "MEDICAL_RECORD_DETAIL_TITLE_STARTED", ended = "MEDICAL_RECORD_DETAIL_TITLE_ENDED";
                rows.add(_periodDisplayItem(k.effectiveStartDate, k.effectiveEndDate, started, ended, started,
                                            KQFormat(XJHealthUILocalizedString("DATE_RANGE %@ %@"), L(started), L(ended))));
                rows.add("MEDICAL_RECORD_DETAIL_TITLE_EARLIEST_DOSAGE_DATE", displayOf(k.earliestDosageDate));
                rows.add("MEDICAL_RECORD_DETAIL_TITLE_DOCUMENTED", displayOf(k.assertionDate));
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_REPORTED_BY", k.asserter);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON", k.reasonForUseCodingsTasks, results);
                rows.addConcepts("MEDICAL_RECORD_DETAIL_TITLE_REASON_NOT_TAKEN", k.reasonsNotTakenCodingsTasks, results);
                rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", record->note());
                return rows.items;
            },
            std::move(completion));
    }
};

// The adapter table, most-derived classes first.
using Factory = QVMedicalRecordDisplayableRef (*)(const XJMedicalRecordRef&);
template <class Adapter>
QVMedicalRecordDisplayableRef makeAdapter(const XJMedicalRecordRef& record) {
    return std::make_shared<const Adapter>(record);
}

const std::vector<std::pair<const KQClass*, Factory>>& adapterTable() {
    static const std::vector<std::pair<const KQClass*, Factory>> table{
        {XJMedicationOrder::kqClass(), &makeAdapter<MedicationOrderDisplayable>},
        {XJMedicationDispenseRecord::kqClass(), &makeAdapter<MedicationDispenseDisplayable>},
        {XJMedicationRecord::kqClass(), &makeAdapter<MedicationRecordDisplayable>},
        {XJMedicalRecord::kqClass(), &makeAdapter<QVMedicalRecordDisplayable>},
    };
    return table;
}

}  // namespace

QVMedicalRecordDisplayableRef QVMedicalRecordDisplayableForRecord(const XJMedicalRecordRef& record) {
    if (!record) return nullptr;
    for (const auto& [cls, factory] : adapterTable()) {
        if (record->isKindOfClass(cls)) return factory(record);
    }
    return makeAdapter<QVMedicalRecordDisplayable>(record);
}

void QVDeliverOnGlobalQueue(std::function<void()> block) { KQQueue::global(KQQoS::Default)->async(std::move(block)); }

// ---- defaults

void QVMedicalRecordDisplayable::fetchTitleWithHealthRecordsStore(const StoreRef& store, std::function<void(std::string)> completion) const {
    auto record = record_;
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
    store->conceptForCodingsPreferredSystemsCompletion(XJMedicalCodingCollection::collectionWithCodings(record->medicalRecordCodings()),
                                                       record->medicalRecordPreferredSystems(),
                                                       [fallback](XJMedicalConceptRef found, KQErrorRef) { fallback(found); });
}

void QVMedicalRecordDisplayable::fetchDetailItemsWithHealthRecordsStore(const StoreRef&, ItemsCompletion completion) const {
    auto self = QVMedicalRecordDisplayableForRecord(record_);
    _SerialQueue()->async([self, completion = std::move(completion)] {
        Rows rows;
        if (self->meaningfulDate()) rows.add(DisplayItem(self->meaningfulDateTitle(), self->meaningfulDateString()));
        rows.addNonEmpty("MEDICAL_RECORD_DETAIL_TITLE_NOTE", self->record()->note());
        QVDeliverOnGlobalQueue([items = std::move(rows.items), completion] { if (completion) completion(items); });
    });
}

void QVMedicalRecordDisplayable::fetchDisplayNameItemWithHealthRecordsStore(const StoreRef&, ItemsCompletion completion) const {
    auto self = QVMedicalRecordDisplayableForRecord(record_);
    _SerialQueue()->async([self, completion = std::move(completion)] {
        QVMedicalRecordDisplayItems items;
        if (const auto* codings = self->codings()) {
            for (const auto& coding : *codings) {
                if (!coding) continue;
                const std::string& text = coding->displayString();
                items.push_back(DisplayItem(coding->formattedTitle(), text.empty() ? L("MEDICAL_RECORD_DETAIL_TEXT_NO_TEXT") : text));
            }
        }
        QVDeliverOnGlobalQueue([items = std::move(items), completion] { if (completion) completion(items); });
    });
}

void QVMedicalRecordDisplayable::fetchStructuredFieldItemsWithHealthRecordsStore(const StoreRef&, GroupsCompletion completion) const {
    QVDeliverOnGlobalQueue([completion = std::move(completion)] { if (completion) completion(std::nullopt); });
}

void QVMedicalRecordDisplayable::fetchChartValueWithRangeWithHealthStore(const StoreRef&,
                                                                        std::function<void(XJInspectableValueInRangeRef)> completion) const {
    QVDeliverOnGlobalQueue([completion = std::move(completion)] { if (completion) completion(nullptr); });
}

std::string QVMedicalRecordDisplayable::meaningfulDateTitle() const { return record_->sortDateTitle(); }

std::optional<std::string> QVMedicalRecordDisplayable::meaningfulDateString() const {
    return record_->sortDateDisplayStringWithPreferredForm(0);
}

std::optional<KQDate> QVMedicalRecordDisplayable::meaningfulDate() const {
    const auto& sortDate = record_->sortDate();
    if (sortDate.keyPath == XJMedicalRecordModifiedDateKeyPath) return record_->modifiedDate();
    if (sortDate.date) return sortDate.date->dateForUTC();
    return std::nullopt;
}

bool QVMedicalRecordDisplayable::isDateLess() const { return record_->sortDate().keyPath == XJMedicalRecordModifiedDateKeyPath; }

QVMedicalRecordDisplayItemRef QVMedicalRecordDisplayable::_periodDisplayItem(const XJMedicalDateRef& start, const XJMedicalDateRef& end,
                                                                            const std::string& startTitle, const std::string& endTitle,
                                                                            const std::string& instanceTitle,
                                                                            const std::string& rangeTitle) {
    if (!start && !end) return nullptr;
    if (!start || !end) return DisplayItem(L(start ? startTitle : endTitle), (start ? start : end)->displayString());
    const double seconds = end->dateForUTC().timeIntervalSince1970() - start->dateForUTC().timeIntervalSince1970();
    if (seconds > 2.220446049250313e-16) {
        return DisplayItem(L(rangeTitle), KQFormat(XJHealthUILocalizedString("DATE_RANGE %@ %@"), start->displayString(), end->displayString()));
    }
    return DisplayItem(L(instanceTitle), start->displayString());
}

std::optional<std::vector<QVMedicalRecordDisplayItems>> QVMedicalRecordDisplayable::_sortedDisplayItemsForDosages(
    const std::vector<XJMedicationDosage>& dosages) {
    if (dosages.empty()) return std::nullopt;
    auto endOf = [](const XJMedicationDosage& d) -> XJMedicalDateRef { return d.timingPeriod ? d.timingPeriod->endDate : nullptr; };
    std::vector<const XJMedicationDosage*> sorted;
    for (const auto& d : dosages) sorted.push_back(&d);
    std::stable_sort(sorted.begin(), sorted.end(), [&](const XJMedicationDosage* a, const XJMedicationDosage* b) {
        auto ea = endOf(*a), eb = endOf(*b);
        if (!ea || !eb) return !ea && eb;  // open-ended first; two open-ended keep their order
        return ea->dateForUTC() < eb->dateForUTC();
    });
    std::vector<QVMedicalRecordDisplayItems> groups;
    for (const auto* d : sorted) {
        groups.push_back({DisplayItemWithPadding(L("MEDICAL_RECORD_DETAIL_TITLE_DOSE_INSTRUCTION"),
                                                 d->instruction.empty() ? L("MEDICAL_RECORD_DETAIL_TEXT_NO_TEXT") : d->instruction, true),
                          DisplayItem(StringForDosageTimingPeriod(*d), std::string())});
    }
    return groups;
}

// ---- coded values

void QVCodedValueFetchTitleWithHealthRecordsStore(const XJCodedValueRef& codedValue, const QVMedicalRecordDisplayable::StoreRef& store,
                                                  std::function<void(std::string)> completion) {
    auto finish = [completion](const XJMedicalConceptRef& found) {
        if (!completion) return;
        completion(found && !found->displayString().empty() ? found->displayString() : XJDiagnosticTestResultDefaultDisplayString());
    };
    if (!store || !codedValue) {
        QVDeliverOnGlobalQueue([finish] { finish(nullptr); });
        return;
    }
    store->conceptForCodingsPreferredSystemsCompletion(XJMedicalCodingCollection::collectionWithCodings(codedValue->codings()),
                                                       XJDiagnosticTestCodingsPreferredSystems(),
                                                       [finish](XJMedicalConceptRef found, KQErrorRef) { finish(found); });
}
