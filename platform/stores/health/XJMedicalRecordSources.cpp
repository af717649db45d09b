/*
 * Walks a parsed FHIR JSON document depth first and turns the resources it recognises into health
 * records. One list is passed down the whole recursion, so records come out in the order the walk
 * meets them. A table keyed by resource type says which record kind to make and which fields hold
 * the code and the dates. Input that does not fit is skipped without an error, and concept display
 * names are handed to the store's code table along the way.
 */
#include "platform/stores/health/XJMedicalRecordSources.h"

#include <cstdio>
#include <map>

#include "platform/stores/health/XJHealthRecordsStoreTesting.h"

namespace {

// "YYYY-MM-DD", alone or before a time: that day.
XJMedicalDateRef dayOf(const std::string& text) {
    int year = 0, month = 0, day = 0;
    // Partial dates such as "2021" or "2021-03" are too short and give null.
    // "2021-03-04T09:30:00Z" gives 4 March 2021: the time and zone are not read, so the day is
    // never shifted.
    if (text.size() < 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d", &year, &month, &day) != 3) return nullptr;
    if (text.size() > 10 && text[10] != 'T') return nullptr;
    if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
    return XJHealthRecordsStoreTesting::day(year, month, day);
}

std::string stringAt(const nlohmann::json& object, const char* key) {
    auto found = object.find(key);
    return found != object.end() && found->is_string() ? found->get<std::string>() : std::string();
}

// dateKeys is in order of preference, and collect takes the first one that holds a readable day.
struct Resource {
    const char* kind;
    const char* codeKey;
    std::vector<const char*> dateKeys;
};

const std::map<std::string, Resource>& resources() {
    static const std::map<std::string, Resource> table{
        {"Condition", {"condition", "code", {"onsetDateTime", "recordedDate"}}},
        {"AllergyIntolerance", {"allergy", "code", {"onsetDateTime", "recordedDate"}}},
        {"Procedure", {"procedure", "code", {"performedDateTime"}}},
        {"Immunization", {"vaccination", "vaccineCode", {"occurrenceDateTime", "date"}}},
        {"Observation", {"result", "code", {"effectiveDateTime", "issued"}}},
        {"MedicationStatement", {"medication", "medicationCodeableConcept", {"effectiveDateTime", "dateAsserted"}}},
    };
    return table;
}

void collect(const nlohmann::json& json, const XJClinicalAccount& account, std::vector<XJMedicalRecordRef>& records) {
    if (json.is_array()) {
        for (const auto& value : json) collect(value, account, records);
        return;
    }
    if (!json.is_object()) return;
    auto found = resources().find(stringAt(json, "resourceType"));
    // An object without a known resourceType, such as the enclosing bundle, is only a container to
    // search. A recognised resource is not searched further, so resources nested inside it yield
    // no records.
    if (found == resources().end()) {
        for (const auto& [key, value] : json.items())
            if (value.is_structured()) collect(value, account, records);
        return;
    }
    const Resource& resource = found->second;
    auto code = json.find(resource.codeKey);
    if (code == json.end() || !code->is_object()) return;
    XJMedicalDateRef date;
    for (const char* key : resource.dateKeys)
        if (!date) date = dayOf(stringAt(json, key));
    if (!date) return;
    XJMedicalRecord::RecordFields fields;
    fields.FHIRIdentifier = stringAt(json, "id");
    // The time of reading, not a date taken from the resource.
    fields.modifiedDate = KQDate::now();
    fields.clinicalAccountIdentifier = account.identifier();
    fields.common.source = account.clinicalSource();
    fields.fallbackDisplayString = stringAt(*code, "text");
    if (auto codings = code->find("coding"); codings != code->end() && codings->is_array()) {
        for (const auto& coding : *codings) {
            if (!coding.is_object()) continue;
            const std::string system = stringAt(coding, "system"), value = stringAt(coding, "code"), display = stringAt(coding, "display");
            // A coding needs a code to be kept; a display name alone is dropped with it.
            if (value.empty()) continue;
            fields.medicalRecordCodings.push_back(XJMedicalCoding::codingWithSystemCodeDisplayString(system, value, display));
            if (!display.empty()) XJHealthRecordsStoreKeepConcept(system, value, display);
        }
    }
    if (fields.fallbackDisplayString.empty() && fields.medicalRecordCodings.empty()) return;
    std::string kind = resource.kind;
    // Searching the dumped text finds the code at whatever depth the category nests it, and the
    // quotes stop a longer code from matching. The contains test must come first, because
    // operator[] on a const object requires the key to exist.
    if (kind == "result" && json.contains("category") && json["category"].dump().find("\"vital-signs\"") != std::string::npos) kind = "vital";
    if (auto record = XJMakeMedicalRecordOfKind(kind, std::move(fields), date)) records.push_back(std::move(record));
}

}  // namespace

std::vector<XJMedicalRecordRef> XJMedicalRecordsFromFHIRDocument(const nlohmann::json& document, const XJClinicalAccount& account) {
    std::vector<XJMedicalRecordRef> records;
    collect(document, account, records);
    return records;
}
