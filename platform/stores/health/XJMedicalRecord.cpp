/*
 * Implements medical records, their codings and dates, and the store operations that put names to
 * codings. A record is built by its class's factory, which stores the fields and derives the
 * sample's date from them. The names come from one process-wide table, guarded by a mutex and
 * filled through XJHealthRecordsStoreKeepConcept and the test functions. Concept and raw-source
 * requests answer on the store's queue, while search texts are returned directly. Predicates
 * compare key paths that valueForKey resolves on each record.
 */
#include "platform/stores/health/XJMedicalRecord.h"

#include "platform/intl/KQLocalizedDate.h"

#include <algorithm>
#include <ctime>
#include <map>
#include <mutex>
#include <utility>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/stores/health/XJMakeObject.h"
#include "platform/stores/health/XJAuthorization.h"
#include "platform/stores/health/XJCharacteristics.h"
#include "platform/stores/health/XJQuery.h"
#include "platform/intl/KQTimeZone.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"

KQ_REGISTER_CLASS(XJMedicalCoding)
KQ_REGISTER_CLASS(XJMedicalCodingCollection)
KQ_REGISTER_CLASS(XJMedicalConcept)
KQ_REGISTER_CLASS(XJMedicalCodingTask)
KQ_REGISTER_CLASS(XJMedicalCodingTaskResult)
KQ_REGISTER_CLASS(XJMedicalDate)
KQ_REGISTER_CLASS(XJMedicalRecord)
KQ_REGISTER_CLASS(XJMedicationOrder)
KQ_REGISTER_CLASS(XJMedicationDispenseRecord)
KQ_REGISTER_CLASS(XJMedicationRecord)
KQ_REGISTER_CLASS(XJDiagnosticTestReport)
KQ_REGISTER_CLASS(XJDiagnosticTestResult)
KQ_REGISTER_CLASS(XJConditionRecord)
KQ_REGISTER_CLASS(XJAllergyRecord)
KQ_REGISTER_CLASS(XJProcedureRecord)
KQ_REGISTER_CLASS(XJVaccinationRecord)
KQ_REGISTER_CLASS(XJUnknownRecord)

namespace {


// The mutex guards all the other members. Names are keyed by coding system and code, raw source
// texts by the record's UUID, and the error is used up by the next batch of coding tasks.
struct Seeds {
    std::mutex mutex;
    std::map<std::pair<std::string, std::string>, std::string> concepts;
    std::map<KQUUID, std::string> rawSources;
    KQErrorRef nextTaskError;
};

// Made once, on first use, and never destroyed, so work still queued while the process exits can
// lock it. The reset hook is registered in the same step and must not run during it, because
// reset() calls back into this function.
Seeds& seeds() {
    static Seeds* s = [] {
        auto* made = new Seeds();
        kq::detail::addTestResetHook([] { XJHealthRecordsStoreTesting::reset(); });
        return made;
    }();
    return *s;
}

// Takes the lock itself, and the mutex is not recursive, so a caller must not hold it already. The
// name is returned as a copy and stays valid after the lock is released.
std::optional<std::string> lookUp(const XJMedicalCodingRef& coding) {
    if (!coding) return std::nullopt;
    auto& s = seeds();
    std::lock_guard lock(s.mutex);
    // Only system and code are matched; the coding's own display string plays no part, and it is
    // not used as a substitute when the table has no name.
    auto found = s.concepts.find({coding->codingSystem(), coding->code()});
    if (found == s.concepts.end()) return std::nullopt;
    return found->second;
}

// The order of the preferred systems outranks the order of the codings. With codings A:1 and B:2
// and the preference B, a known B:2 wins although it comes second. If the table has no name for
// B:2, the second loop goes through the codings in their own order and A:1 is used.
XJMedicalConceptRef bestConcept(const std::vector<XJMedicalCodingRef>& codings, const std::vector<std::string>& preferred) {
    for (const auto& system : preferred) {
        for (const auto& coding : codings) {
            if (coding && coding->codingSystem() == system) {
                if (auto text = lookUp(coding)) return XJMedicalConcept::conceptWithDisplayString(*text);
            }
        }
    }
    for (const auto& coding : codings) {
        if (auto text = lookUp(coding)) return XJMedicalConcept::conceptWithDisplayString(*text);
    }
    // No coding has a known name; callers get null and must supply their own fallback text.
    return nullptr;
}

}  // namespace

// ---- codings

std::shared_ptr<const XJMedicalCoding> XJMedicalCoding::codingWithSystemCodeDisplayString(std::string system, std::string code,
                                                                                          std::string displayString) {
    auto coding = XJMakeObject<XJMedicalCoding>();
    coding->system_ = std::move(system);
    coding->code_ = std::move(code);
    coding->display_ = std::move(displayString);
    return coding;
}

std::string XJMedicalCoding::formattedTitle() const { return system_ + " " + code_; }

bool XJMedicalCoding::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const XJMedicalCoding*>(&other);
    return o && o->system_ == system_ && o->code_ == code_ && o->display_ == display_;
}

// Leaves out the display string, which isEqual compares: equal codings still hash alike, and two
// that differ only in display merely collide. The line break keeps pairs such as "ab" with "c" and
// "a" with "bc" from joining into the same text.
uint64_t XJMedicalCoding::hash() const { return std::hash<std::string>{}(system_ + '\n' + code_); }

std::shared_ptr<const XJMedicalCodingCollection> XJMedicalCodingCollection::collectionWithCodings(std::vector<XJMedicalCodingRef> codings) {
    auto collection = XJMakeObject<XJMedicalCodingCollection>();
    collection->codings_ = std::move(codings);
    return collection;
}

std::shared_ptr<const XJMedicalConcept> XJMedicalConcept::conceptWithDisplayString(std::string displayString) {
    auto made = XJMakeObject<XJMedicalConcept>();
    made->display_ = std::move(displayString);
    return made;
}

std::shared_ptr<const XJMedicalCodingTask> XJMedicalCodingTask::taskWithCodingsPreferredSystems(std::vector<XJMedicalCodingRef> codings,
                                                                                               std::vector<std::string> preferredSystems) {
    auto task = XJMakeObject<XJMedicalCodingTask>();
    task->codings_ = std::move(codings);
    task->preferred_ = std::move(preferredSystems);
    return task;
}

std::shared_ptr<const XJMedicalCodingTaskResult> XJMedicalCodingTaskResult::resultWithConcept(XJMedicalConceptRef medicalConcept) {
    auto result = XJMakeObject<XJMedicalCodingTaskResult>();
    result->concept_ = std::move(medicalConcept);
    return result;
}

// ---- dates

std::shared_ptr<const XJMedicalDate> XJMedicalDate::medicalDateWithDateForUTCForm(KQDate dateForUTC, int64_t form) {
    auto date = XJMakeObject<XJMedicalDate>();
    date->date_ = dateForUTC;
    date->form_ = form;
    return date;
}

// As a person reads it, in the locale's order, on the UTC day the date names: "Dec 3, 2023", "Dec 2023", "2023",
// "Dec 3, 2023, 9:41 AM".
std::string XJMedicalDate::displayStringWithForm(int64_t form) const {
    const char* dateTemplate = form == 2 ? "yMMM" : form == 3 ? "y" : form == 4 ? "yMMMdjmm" : "yMMMd";  // 1, and 0 counted as 1
    // The zone has to be UTC because the date is an instant standing for a UTC day: midnight UTC
    // on Dec 3 would read as Dec 2 in a zone west of it.
    return KQLocalizedStringFromDateWithTemplate(date_, dateTemplate, {}, "UTC");
}

bool XJMedicalDate::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const XJMedicalDate*>(&other);
    return o && o->date_ == date_ && o->form_ == form_;
}

// The form is left out although isEqual compares it: the same instant as a day and as a month
// shares a hash but is not equal.
uint64_t XJMedicalDate::hash() const { return std::hash<double>{}(date_.timeIntervalSinceReferenceDate()); }

// ---- records

void XJMedicalRecord::setRecord(const XJClinicalTypeRef& type, RecordFields fields) {
    // The fields must be in place first, since sortKQDate() reads them and the argument is empty
    // after the move. Start and end of the sample get the same date, so a record counts as a
    // moment, not a span.
    fields_ = std::move(fields);
    const KQDate date = sortKQDate();
    setSample(type, date, date, fields_.common);
}

// The record's own sort date is used only if it is present and its key path is not the modified
// date. Otherwise the modified date stands in, so a record always has a date to sort by.
KQDate XJMedicalRecord::sortKQDate() const {
    if (fields_.sortDate.keyPath != XJMedicalRecordModifiedDateKeyPath && fields_.sortDate.date) {
        return fields_.sortDate.date->dateForUTC();
    }
    return fields_.modifiedDate;
}

std::string XJMedicalRecord::sortDateTitle() const {
    static const std::map<std::string, std::string> titles{
        {"effectiveStartDate", "Effective"}, {"issueDate", "Issued"},       {"onsetDate", "Onset"},
        {"recordedDate", "Recorded"},        {"executionStartDate", "Performed"}, {"administrationDate", "Administered"},
        {"writtenDate", "Prescribed"},       {"handOverDate", "Dispensed"},  {"assertionDate", "Documented"},
    };
    // The same test as in sortKQDate(), turned round, so the title matches the date that is really
    // used. A record that names "onsetDate" but has no date there is titled "Updated", not
    // "Onset".
    if (fields_.sortDate.keyPath == XJMedicalRecordModifiedDateKeyPath || !fields_.sortDate.date) return "Updated";
    auto found = titles.find(fields_.sortDate.keyPath);
    // A key path without an entry still has a date to show, so it gets a neutral title.
    return found == titles.end() ? "Date" : found->second;
}

std::string XJMedicalRecord::sortDateDisplayStringWithPreferredForm(int64_t form) const {
    if (fields_.sortDate.keyPath != XJMedicalRecordModifiedDateKeyPath && fields_.sortDate.date) {
        const auto& date = fields_.sortDate.date;
        // Form 0 asks for the precision the date was recorded with. A date kept with form 2 reads
        // "Dec 2023" for 0 and "2023" for 3.
        return date->displayStringWithForm(form == 0 ? date->form() : form);
    }
    // The modified date has no recorded precision of its own and is shown as a full day, whatever
    // form was asked for.
    return XJMedicalDate::medicalDateWithDateForUTCForm(fields_.modifiedDate, 1)->displayString();
}

KQValue XJMedicalRecord::valueForKey(const std::string& keyPath) const {
    if (keyPath == XJMedicalRecordModifiedDateKeyPath) return fields_.modifiedDate;
    if (keyPath == XJMedicalRecordSortDateKeyPath) return sortKQDate();
    if (keyPath == "FHIRIdentifier") return fields_.FHIRIdentifier;
    // Only test results have a category. Any other record answers with an empty value here instead
    // of passing the key on to the sample.
    if (keyPath == XJMedicalRecordCategoryKeyPath) {
        auto* result = dynamic_cast<const XJDiagnosticTestResult*>(this);
        return result ? KQValue(result->fields().category) : KQValue();
    }
    if (keyPath == XJMedicalRecordClinicalAccountKeyPath) {
        return fields_.clinicalAccountIdentifier ? KQValue(*fields_.clinicalAccountIdentifier) : KQValue();
    }
    return XJSample::valueForKey(keyPath);
}

// Defines the factory of one record class. The fields of its kind go into a shared const object,
// and setRecord() then stores the common fields and gives the sample its clinical type and dates.
// The type function is what ties a class to its type, so a wrong pairing below would still
// compile.
#define XJ_MEDICAL_RECORD_MAKE(Name, typeFunction)                                             \
    std::shared_ptr<const Name> Name::make(RecordFields record, Fields fields) {              \
        auto made = XJMakeObject<Name>();                                                       \
        made->kind_ = std::make_shared<const Fields>(std::move(fields));                      \
        made->setRecord(XJClinicalType::typeFunction(), std::move(record));                   \
        return made;                                                                          \
    }

XJ_MEDICAL_RECORD_MAKE(XJMedicationOrder, medicationOrderType)
XJ_MEDICAL_RECORD_MAKE(XJMedicationDispenseRecord, medicationDispenseRecordType)
XJ_MEDICAL_RECORD_MAKE(XJMedicationRecord, medicationRecordType)
XJ_MEDICAL_RECORD_MAKE(XJDiagnosticTestReport, diagnosticTestReportType)
XJ_MEDICAL_RECORD_MAKE(XJDiagnosticTestResult, diagnosticTestResultType)
XJ_MEDICAL_RECORD_MAKE(XJConditionRecord, conditionRecordType)
XJ_MEDICAL_RECORD_MAKE(XJAllergyRecord, allergyRecordType)
XJ_MEDICAL_RECORD_MAKE(XJProcedureRecord, procedureRecordType)
XJ_MEDICAL_RECORD_MAKE(XJVaccinationRecord, vaccinationRecordType)
XJ_MEDICAL_RECORD_MAKE(XJUnknownRecord, unknownRecordType)
#undef XJ_MEDICAL_RECORD_MAKE

std::string XJMedicalRecordValue::displayString() const {
    // An interval with one end shows just that end, and one with neither shows an empty string;
    // its date and text members are not consulted. For other types a date goes before the text.
    if (valueType == XJMedicalRecordValueTypeDateInterval) {
        if (intervalStartDate && intervalEndDate) return intervalStartDate->displayString() + " – " + intervalEndDate->displayString();
        if (intervalStartDate) return intervalStartDate->displayString();
        return intervalEndDate ? intervalEndDate->displayString() : std::string();
    }
    return date ? date->displayString() : text;
}

std::vector<std::string> XJAllergyReaction::manifestationCodingsPreferredSystems() { return {"clinical-terms"}; }
std::vector<std::string> XJAllergyReaction::severityCodingPreferredSystems() { return {"allergy-severity"}; }

std::vector<std::string> XJDiagnosticTestCodingsPreferredSystems() { return {"lab-test-codes"}; }

std::string XJDiagnosticTestResultDefaultDisplayString() { return "Test result"; }

// ---- record predicates

KQPredicate XJQuery::predicateForDiagnosticTestResultCategory(const std::string& category) {
    // Relies on valueForKey() to supply the category, which it does for test results alone.
    return KQPredicate::comparison(XJMedicalRecordCategoryKeyPath, KQPredicate::Operator::Equal, category);
}

KQPredicate XJQuery::predicateForRecordsWithSortDateFromStartDateComponentsEndDateComponents(const XJDateComponents& start,
                                                                                            const XJDateComponents& end) {
    // Half open, so a record on the day two windows share is found by one of them only.
    static const auto utc = KQTimeZone::timeZoneWithName("UTC");
    // Both bounds are read in UTC, as medical dates are, so the device's time zone does not move a
    // record across a boundary. From 1 December 2023 to 1 January 2024, a record of 31 December is
    // in and one of 1 January is out.
    return KQPredicate::andPredicateWithSubpredicates({
        KQPredicate::comparison(XJMedicalRecordSortDateKeyPath, KQPredicate::Operator::GreaterOrEqual, XJDateFromDateComponents(start, utc)),
        KQPredicate::comparison(XJMedicalRecordSortDateKeyPath, KQPredicate::Operator::Less, XJDateFromDateComponents(end, utc)),
    });
}

KQPredicate XJQuery::predicateForRecordsFromClinicalAccountIdentifier(const KQUUID& account) {
    return KQPredicate::comparison(XJMedicalRecordClinicalAccountKeyPath, KQPredicate::Operator::Equal, account);
}

// ---- the store's record operations

void XJHealthRecordsStore::conceptForCodingsPreferredSystemsCompletion(const XJMedicalCodingCollectionRef& codings,
                                                                       const std::vector<std::string>& preferredSystems,
                                                                       ConceptCompletion completion) const {
    // The list is copied before the work is queued, so the block does not depend on the caller's
    // collection. A null collection acts as an empty one and ends in a null concept.
    auto list = codings ? codings->codings() : std::vector<XJMedicalCodingRef>{};
    queue_->async([list = std::move(list), preferredSystems, completion = std::move(completion)] {
        // Finding no name is not an error: the completion then gets null for both the concept and
        // the error.
        if (completion) completion(bestConcept(list, preferredSystems), nullptr);
    });
}

void XJHealthRecordsStore::performCodingTasksCompletion(const std::vector<XJMedicalCodingTaskRef>& tasks,
                                                        std::function<void(CodingTaskResults, KQErrorRef)> completion) const {
    KQErrorRef failure;
    {
        auto& s = seeds();
        std::lock_guard lock(s.mutex);
        // Taken and cleared in one step under the lock, at the time of the call and not when the
        // block runs. If a failure is set and two batches follow, the first call gets it even if
        // neither block has started, and the second runs normally.
        failure = std::exchange(s.nextTaskError, nullptr);
    }
    queue_->async([tasks, failure, completion = std::move(completion)] {
        CodingTaskResults results;
        if (!failure) {
            for (const auto& task : tasks) {
                if (!task) continue;
                // A task without a known name gets no entry, so callers must expect fewer results
                // than tasks and look each one up by its task.
                if (auto found = bestConcept(task->codings(), task->preferredSystems())) {
                    results[task] = XJMedicalCodingTaskResult::resultWithConcept(found);
                }
            }
        }
        // On a failure no task was tried, so the results are empty and the error explains why.
        if (completion) completion(std::move(results), failure);
    });
}

void XJHealthRecordsStore::fetchRawSourceStringForHealthRecordCompletion(
    const XJMedicalRecordRef& record, std::function<void(std::optional<std::string>, KQErrorRef)> completion) const {
    std::optional<std::string> text;
    // The text is looked up now and only delivered on the queue, so a change to the table in
    // between does not alter this answer. A null record and a record without a text both end in
    // the not-found error.
    if (record) {
        auto& s = seeds();
        std::lock_guard lock(s.mutex);
        auto found = s.rawSources.find(record->UUID());
        if (found != s.rawSources.end()) text = found->second;
    }
    queue_->async([text = std::move(text), completion = std::move(completion)] {
        if (!completion) return;
        if (text) {
            completion(text, nullptr);
        } else {
            completion(std::nullopt, KQError::make(XJHealthRecordsErrorDomain, XJHealthRecordsErrorNotFound));
        }
    });
}

// A second name for the same system and code replaces the first, and later lookups see the new
// one.
void XJHealthRecordsStoreKeepConcept(const std::string& system, const std::string& code, const std::string& name) {
    auto& s = seeds();
    std::lock_guard lock(s.mutex);
    s.concepts[{system, code}] = name;
}

std::vector<std::string> XJHealthRecordsStore::searchTextsForRecord(const XJMedicalRecord& record) const {
    std::vector<std::string> texts;
    // Skips empty texts and exact repeats, keeping the first occurrence. The comparison is
    // case-sensitive, so "Asthma" and "asthma" both stay.
    auto add = [&texts](const std::string& text) {
        if (!text.empty() && std::find(texts.begin(), texts.end(), text) == texts.end()) texts.push_back(text);
    };
    const auto& codings = record.medicalRecordCodings();
    auto title = bestConcept(codings, record.medicalRecordPreferredSystems());
    // The title comes first, then the fallback, then the names and display strings of the codings
    // in their order. Without a known name the fallback is itself the title, and the next line
    // adds nothing.
    add(title ? title->displayString() : record.fallbackDisplayString());
    add(record.fallbackDisplayString());
    for (const auto& coding : codings) {
        if (auto name = lookUp(coding)) add(*name);
        if (coding) add(coding->displayString());
    }
    return texts;
}

XJMedicalRecordRef XJMakeMedicalRecordOfKind(const std::string& kind, XJMedicalRecord::RecordFields fields, XJMedicalDateRef date) {
    // Sets the sort date and returns a copy of the codings for the kind's own fields. Each branch
    // must call it before it moves the fields into make(), or both would be taken from an emptied
    // object. A null date is allowed: the record then sorts by its modified date.
    auto sortedBy = [&](const char* keyPath) {
        fields.sortDate = {keyPath, date};
        return fields.medicalRecordCodings;
    };
    if (kind == "condition") {
        XJConditionRecord::Fields kindFields;
        kindFields.conditionCodings = sortedBy("onsetDate");
        // The same date serves as the onset and as the sort date, so what a record shows and where
        // it sorts agree.
        kindFields.onset = XJMedicalRecordValue{0, date, nullptr, nullptr, {}};
        return XJConditionRecord::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "allergy") {
        XJAllergyRecord::Fields kindFields;
        kindFields.allergyCodings = sortedBy("onsetDate");
        kindFields.onsetDate = date;
        return XJAllergyRecord::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "procedure") {
        XJProcedureRecord::Fields kindFields;
        kindFields.procedureCodings = sortedBy("executionStartDate");
        kindFields.executionStartDate = date;
        return XJProcedureRecord::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "vaccination") {
        XJVaccinationRecord::Fields kindFields;
        kindFields.vaccinationCodings = sortedBy("administrationDate");
        kindFields.administrationDate = date;
        return XJVaccinationRecord::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "result" || kind == "vital") {
        XJDiagnosticTestResult::Fields kindFields;
        kindFields.diagnosticTestCodings = sortedBy("effectiveStartDate");
        // Results and vitals share one class and differ only in this category, which
        // predicateForDiagnosticTestResultCategory() compares.
        kindFields.category = kind == "vital" ? "vital-signs" : "laboratory";
        kindFields.effectiveStartDate = date;
        return XJDiagnosticTestResult::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "medication") {
        XJMedicationRecord::Fields kindFields;
        kindFields.medicationCodings = sortedBy("assertionDate");
        kindFields.assertionDate = date;
        return XJMedicationRecord::make(std::move(fields), std::move(kindFields));
    }
    if (kind == "unknown") {
        // Called for the sort date alone; the returned codings are dropped because this kind gets
        // empty fields of its own. They remain in the common fields.
        sortedBy("effectiveStartDate");
        return XJUnknownRecord::make(std::move(fields), {});
    }
    // A kind not listed above gives null, so callers must check the result.
    return nullptr;
}

// ---- test face

namespace XJHealthRecordsStoreTesting {

void seedConcept(const std::string& system, const std::string& code, const std::string& displayString) {
    XJHealthRecordsStoreKeepConcept(system, code, displayString);
}

void seedRawSourceString(const KQUUID& record, const std::string& text) {
    auto& s = seeds();
    std::lock_guard lock(s.mutex);
    s.rawSources[record] = text;
}

// Holds for one batch: the next performCodingTasksCompletion() call takes the error and clears it.
// Setting another before then replaces it, and a null error cancels it.
void failNextCodingTasks(KQErrorRef error) {
    auto& s = seeds();
    std::lock_guard lock(s.mutex);
    s.nextTaskError = std::move(error);
}

// Empties the contents but keeps the object and its mutex, which other threads may be using.
void reset() {
    auto& s = seeds();
    std::lock_guard lock(s.mutex);
    s.concepts.clear();
    s.rawSources.clear();
    s.nextTaskError = nullptr;
}

XJMedicalCodingRef coding(const std::string& system, const std::string& code, const std::string& display) {
    return XJMedicalCoding::codingWithSystemCodeDisplayString(system, code, display);
}

XJMedicalCodingTaskRef task(std::vector<XJMedicalCodingRef> codings, std::vector<std::string> preferredSystems) {
    return XJMedicalCodingTask::taskWithCodingsPreferredSystems(std::move(codings), std::move(preferredSystems));
}

XJMedicalDateRef day(int year, int month, int dayOfMonth, int64_t form) {
    std::tm parts{};
    // std::tm counts years from 1900 and months from 0, so 3 December 2023 becomes 123, 11 and 3.
    parts.tm_year = year - 1900;
    parts.tm_mon = month - 1;
    parts.tm_mday = dayOfMonth;
    // timegm reads the parts as UTC, giving midnight UTC whatever the machine's zone, which is the
    // day displayStringWithForm() shows. It also carries days past the end of a month over: 30
    // February 2023 becomes 2 March.
    return XJMedicalDate::medicalDateWithDateForUTCForm(KQDate::dateWithTimeIntervalSince1970(static_cast<double>(timegm(&parts))), form);
}

XJMedicalRecord::RecordFields recordFields(XJMedicalDateRef sortDate, std::string keyPath, std::optional<KQUUID> account) {
    XJMedicalRecord::RecordFields fields;
    // A fixed modified date keeps records the same from run to run; they sort by it when no sort
    // date is given.
    fields.modifiedDate = KQDate::dateWithTimeIntervalSince1970(1600000000);
    // Without a sort date the key path is ignored too, so the two are set together or not at all.
    if (sortDate) fields.sortDate = {std::move(keyPath), std::move(sortDate)};
    fields.clinicalAccountIdentifier = account;
    return fields;
}

}  // namespace XJHealthRecordsStoreTesting
