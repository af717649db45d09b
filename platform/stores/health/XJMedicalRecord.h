#pragma once

// Clinical records as the health store keeps them: one sample class per
// record kind, their codings (resolved to texts by the health-records store),
// coded values and clinical dates. Records are immutable once made; the test
// face (XJHealthRecordsStoreTesting.h) builds them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQDate.h"
#include "platform/core/KQObject.h"
#include "platform/stores/health/XJObject.h"
#include "platform/stores/health/XJObjectType.h"

// One code of one coding system, with the provider's own text for it.
class XJMedicalCoding : public KQObject {
    KQ_CLASS(XJMedicalCoding, KQObject)

public:
    static std::shared_ptr<const XJMedicalCoding> codingWithSystemCodeDisplayString(std::string system, std::string code,
                                                                                     std::string displayString = {});
    const std::string& codingSystem() const { return system_; }
    const std::string& code() const { return code_; }
    const std::string& displayString() const { return display_; }
    // Names the coding system and code: "<system> <code>".
    std::string formattedTitle() const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return formattedTitle(); }

protected:
    XJMedicalCoding() = default;

private:
    std::string system_;
    std::string code_;
    std::string display_;
};
using XJMedicalCodingRef = std::shared_ptr<const XJMedicalCoding>;

class XJMedicalCodingCollection : public KQObject {
    KQ_CLASS(XJMedicalCodingCollection, KQObject)

public:
    static std::shared_ptr<const XJMedicalCodingCollection> collectionWithCodings(std::vector<XJMedicalCodingRef> codings);
    const std::vector<XJMedicalCodingRef>& codings() const { return codings_; }

protected:
    XJMedicalCodingCollection() = default;

private:
    std::vector<XJMedicalCodingRef> codings_;
};
using XJMedicalCodingCollectionRef = std::shared_ptr<const XJMedicalCodingCollection>;

// What a coding stands for, as the store's code tables name it.
class XJMedicalConcept : public KQObject {
    KQ_CLASS(XJMedicalConcept, KQObject)

public:
    static std::shared_ptr<const XJMedicalConcept> conceptWithDisplayString(std::string displayString);
    const std::string& displayString() const { return display_; }

protected:
    XJMedicalConcept() = default;

private:
    std::string display_;
};
using XJMedicalConceptRef = std::shared_ptr<const XJMedicalConcept>;

// A request to resolve some codings; results are keyed by the task's
// identity (the object), so two tasks over equal codings stay apart.
class XJMedicalCodingTask : public KQObject {
    KQ_CLASS(XJMedicalCodingTask, KQObject)

public:
    static std::shared_ptr<const XJMedicalCodingTask> taskWithCodingsPreferredSystems(std::vector<XJMedicalCodingRef> codings,
                                                                                      std::vector<std::string> preferredSystems);
    const std::vector<XJMedicalCodingRef>& codings() const { return codings_; }
    const std::vector<std::string>& preferredSystems() const { return preferred_; }

protected:
    XJMedicalCodingTask() = default;

private:
    std::vector<XJMedicalCodingRef> codings_;
    std::vector<std::string> preferred_;
};
using XJMedicalCodingTaskRef = std::shared_ptr<const XJMedicalCodingTask>;

class XJMedicalCodingTaskResult : public KQObject {
    KQ_CLASS(XJMedicalCodingTaskResult, KQObject)

public:
    static std::shared_ptr<const XJMedicalCodingTaskResult> resultWithConcept(XJMedicalConceptRef medicalConcept);
    // Nil when the codings resolved to nothing.
    const XJMedicalConceptRef& medicalConcept() const { return concept_; }

protected:
    XJMedicalCodingTaskResult() = default;

private:
    XJMedicalConceptRef concept_;
};
using XJMedicalCodingTaskResultRef = std::shared_ptr<const XJMedicalCodingTaskResult>;

// A clinical date at the precision the provider gave it. Forms: 1 day,
// 2 month, 3 year, 4 day and time; 0 (unset) counts as 1. Texts never carry
// a time zone: the date is shown as the provider wrote it (in UTC).
class XJMedicalDate : public KQObject {
    KQ_CLASS(XJMedicalDate, KQObject)

public:
    static std::shared_ptr<const XJMedicalDate> medicalDateWithDateForUTCForm(KQDate dateForUTC, int64_t form = 1);
    const KQDate& dateForUTC() const { return date_; }
    int64_t form() const { return form_; }
    std::string displayString() const { return displayStringWithForm(form_); }
    std::string displayStringWithForm(int64_t form) const;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override { return displayString(); }

protected:
    XJMedicalDate() = default;

private:
    KQDate date_;
    int64_t form_ = 1;
};
using XJMedicalDateRef = std::shared_ptr<const XJMedicalDate>;

// Key paths of a record's sort date.
inline constexpr const char XJMedicalRecordModifiedDateKeyPath[] = "modifiedDate";
inline constexpr const char XJMedicalRecordSortDateKeyPath[] = "sortDate.date";
inline constexpr const char XJMedicalRecordCategoryKeyPath[] = "category";
inline constexpr const char XJMedicalRecordClinicalAccountKeyPath[] = "clinicalAccount";

// The date a record is sorted by: the clinical date of its kind, or the
// record's modified date when it has none.
struct XJMedicalRecordSortDate {
    std::string keyPath = XJMedicalRecordModifiedDateKeyPath;
    XJMedicalDateRef date;
};

struct XJMedicationDosage {
    struct TimingPeriod {
        XJMedicalDateRef startDate;
        XJMedicalDateRef endDate;
    };
    std::optional<TimingPeriod> timingPeriod;
    std::string instruction;
    int64_t sequence = 0;
};

class XJInspectableValueCollection;

class XJMedicalRecord : public XJSample {
    KQ_CLASS(XJMedicalRecord, XJSample)

public:
    // What every record is made with.
    struct RecordFields {
        std::string FHIRIdentifier;
        std::vector<XJMedicalCodingRef> medicalRecordCodings;
        std::vector<std::string> medicalRecordPreferredSystems;
        std::string fallbackDisplayString;
        std::string note;
        KQDate modifiedDate;
        XJMedicalRecordSortDate sortDate;
        std::optional<KQUUID> clinicalAccountIdentifier;
        XJObject::Common common;
    };

    const std::string& FHIRIdentifier() const { return fields_.FHIRIdentifier; }
    const std::vector<XJMedicalCodingRef>& medicalRecordCodings() const { return fields_.medicalRecordCodings; }
    const std::vector<std::string>& medicalRecordPreferredSystems() const { return fields_.medicalRecordPreferredSystems; }
    const std::string& fallbackDisplayString() const { return fields_.fallbackDisplayString; }
    const std::string& note() const { return fields_.note; }
    const KQDate& modifiedDate() const { return fields_.modifiedDate; }
    const XJMedicalRecordSortDate& sortDate() const { return fields_.sortDate; }
    const std::optional<KQUUID>& clinicalAccountIdentifier() const { return fields_.clinicalAccountIdentifier; }
    // The sort date as a plain date (its medical date's, else the modified date).
    KQDate sortKQDate() const;
    // The caption of the sort date, by its key path ("Updated" when date-less).
    std::string sortDateTitle() const;
    // The sort date's text in `form` (0: the date's own form); a date-less
    // record shows its modified date as a day.
    std::string sortDateDisplayStringWithPreferredForm(int64_t form) const;
    // "modifiedDate", "sortDate.date", "FHIRIdentifier", "clinicalAccount" and the sample's own.
    KQValue valueForKey(const std::string& keyPath) const override;

protected:
    XJMedicalRecord() = default;
    void setRecord(const XJClinicalTypeRef& type, RecordFields fields);

private:
    RecordFields fields_;
};
using XJMedicalRecordRef = std::shared_ptr<const XJMedicalRecord>;

// Kind-specific fields sit in one struct per kind; `make` builds a record
// of the kind on its sample type.
#define XJ_MEDICAL_RECORD_KIND(Name)                                                      \
    class Name : public XJMedicalRecord {                                                 \
        KQ_CLASS(Name, XJMedicalRecord)                                                   \
                                                                                          \
    public:                                                                               \
        struct Fields;                                                                    \
        static std::shared_ptr<const Name> make(RecordFields record, Fields fields);      \
        const Fields& fields() const { return *kind_; }                                   \
                                                                                          \
    protected:                                                                            \
        Name() = default;                                                                 \
                                                                                          \
    private:                                                                              \
        std::shared_ptr<const Fields> kind_;                                              \
    };

XJ_MEDICAL_RECORD_KIND(XJMedicationOrder)
XJ_MEDICAL_RECORD_KIND(XJMedicationDispenseRecord)
XJ_MEDICAL_RECORD_KIND(XJMedicationRecord)
XJ_MEDICAL_RECORD_KIND(XJDiagnosticTestReport)
XJ_MEDICAL_RECORD_KIND(XJDiagnosticTestResult)
XJ_MEDICAL_RECORD_KIND(XJConditionRecord)
XJ_MEDICAL_RECORD_KIND(XJAllergyRecord)
XJ_MEDICAL_RECORD_KIND(XJProcedureRecord)
XJ_MEDICAL_RECORD_KIND(XJVaccinationRecord)
XJ_MEDICAL_RECORD_KIND(XJUnknownRecord)
#undef XJ_MEDICAL_RECORD_KIND

using XJCodings = std::vector<XJMedicalCodingRef>;
using XJCodingTasks = std::vector<XJMedicalCodingTaskRef>;

struct XJMedicationOrder::Fields {
    XJCodings medicationCodings;
    XJCodingTasks reasonCodingsTasks, reasonEndedCodingsTasks, statusCodingTasks;
    XJMedicalDateRef earliestDosageDate, writtenDate, endedDate;
    std::string prescriber;
    int64_t numberOfFills = 0;
    std::vector<XJMedicationDosage> dosages;
};
struct XJMedicationDispenseRecord::Fields {
    XJCodings medicationCodings;
    XJCodingTasks statusCodingTasks;
    XJMedicalDateRef earliestDosageDate, preparationDate, handOverDate;
    // Quantities as the provider's display strings ("30 tablets", "30 days").
    std::string quantityDispensed, daysSupplyQuantity;
    std::vector<XJMedicationDosage> dosages;
};
struct XJMedicationRecord::Fields {
    XJCodings medicationCodings;
    XJCodingTasks reasonForUseCodingsTasks, reasonsNotTakenCodingsTasks, statusCodingTasks;
    XJMedicalDateRef earliestDosageDate, assertionDate, effectiveStartDate, effectiveEndDate;
    std::string asserter;
    bool notTaken = false;
    std::vector<XJMedicationDosage> dosages;
};
// A reference range of a test value; either end may be missing.
struct XJMedicalReferenceRange {
    std::optional<double> low, high;
};
// A clinical value that is a date, a date interval (value type 3) or text.
struct XJMedicalRecordValue {
    int64_t valueType = 0;
    XJMedicalDateRef date;  // value types other than 3
    XJMedicalDateRef intervalStartDate, intervalEndDate;  // value type 3
    std::string text;
    // The date's text, the interval's "<start> – <end>", else the text.
    std::string displayString() const;
};
inline constexpr int64_t XJMedicalRecordValueTypeDateInterval = 3;

struct XJDiagnosticTestReport::Fields {
    XJCodings diagnosticTestCodings;
    XJCodingTasks statusTasks;
    std::string panelName;
    XJMedicalDateRef issueDate, effectiveStartDate, effectiveEndDate;
    // The FHIR identifiers of the report's result records.
    std::vector<std::string> results;
};
struct XJDiagnosticTestResult::Fields {
    XJCodings diagnosticTestCodings;
    std::string category;  // "laboratory", "vital-signs" or other
    XJCodingTasks statusCodingTasks, interpretationCodingsTasks, bodySiteCodingsTasks, methodCodingsTasks;
    XJMedicalDateRef issueDate, effectiveStartDate, effectiveEndDate;
    std::shared_ptr<const XJInspectableValueCollection> value;
    std::vector<XJMedicalReferenceRange> referenceRanges;
    // Absent when the provider gave none; present but empty is kept apart.
    std::optional<std::vector<std::string>> performers;
    std::string comments;
};
struct XJConditionRecord::Fields {
    XJCodings conditionCodings;
    XJCodingTasks clinicalStatusCodingTasks, verificationStatusCodingTasks, categoryCodingsTasks, severityCodingsTasks,
        bodySitesCodingsTasks;
    std::optional<XJMedicalRecordValue> onset, abatement;
    XJMedicalDateRef recordedDate;
    std::string asserter;
};
struct XJAllergyReaction {
    // One coding list per manifestation (spelled as the provider's schema has it).
    std::vector<XJCodings> manifestionCodings;
    XJMedicalCodingRef severityCoding;
    XJMedicalDateRef onsetDate;
    static std::vector<std::string> manifestationCodingsPreferredSystems();
    static std::vector<std::string> severityCodingPreferredSystems();
};
struct XJAllergyRecord::Fields {
    XJCodings allergyCodings;
    XJCodingTasks criticalityCodingTasks;
    std::vector<XJAllergyReaction> reactions;
    XJMedicalDateRef onsetDate, recordedDate, lastOccurenceDate;
    std::string asserter;
};
struct XJProcedureRecord::Fields {
    XJCodings procedureCodings;
    XJCodingTasks statusCodingTasks, categoryCodingsTasks, reasonCodingsTasks, reasonsNotPerformedCodingsTasks, outcomeCodingsTasks,
        complicationsCodingsTasks, followUpsCodingsTasks, bodySitesCodingsTasks;
    XJMedicalDateRef executionStartDate, executionEndDate;
    bool notPerformed = false;
    std::optional<std::vector<std::string>> performers;
};
struct XJVaccinationRecord::Fields {
    XJCodings vaccinationCodings;
    XJCodingTasks statusCodingTasks, reasonsCodingsTasks, reasonsNotGivenCodingsTasks, routeCodingsTasks, bodySiteCodingTasks;
    XJMedicalDateRef administrationDate, expirationDate;
    bool notGiven = false;
    bool patientReported = false;
    std::string reaction;
    std::string performer;
};
struct XJUnknownRecord::Fields {};

// The preferred coding systems of diagnostic test codings, and the title of a
// result whose codings resolve to nothing.
std::vector<std::string> XJDiagnosticTestCodingsPreferredSystems();
std::string XJDiagnosticTestResultDefaultDisplayString();

// The store's code table gains what a coding stands for, as a provider's
// document or a fixture names it; later codings of that system and code
// resolve to it.
void XJHealthRecordsStoreKeepConcept(const std::string& system, const std::string& code, const std::string& name);

// A record of one of the kinds a provider's document or a fixture names:
// "condition", "allergy", "procedure", "vaccination", "result" (a laboratory
// test result), "vital" (a vital-signs one), "medication" or "unknown", sorted by `date` under the kind's own
// key path, its codings both the record's and the kind's own. Nil for any
// other kind.
XJMedicalRecordRef XJMakeMedicalRecordOfKind(const std::string& kind, XJMedicalRecord::RecordFields fields, XJMedicalDateRef date);
