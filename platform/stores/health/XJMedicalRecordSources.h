#pragma once

// Where the health-records store's records come from besides tests: the
// resources of a provider's FHIR batch document. Each resource of a kind the
// store keeps becomes one record of the account, its title the resource's
// code text and its codings the code's, whose display names the store's code
// table keeps (XJHealthRecordsStoreKeepConcept).

#include <nlohmann/json.hpp>
#include <vector>

#include "platform/stores/health/XJClinicalAccount.h"
#include "platform/stores/health/XJMedicalRecord.h"

// Resources: Condition, AllergyIntolerance, Procedure, Immunization,
// Observation, MedicationStatement; others (the patient's own) are skipped,
// as is a resource without a code or a readable date.
std::vector<XJMedicalRecordRef> XJMedicalRecordsFromFHIRDocument(const nlohmann::json& document, const XJClinicalAccount& account);
