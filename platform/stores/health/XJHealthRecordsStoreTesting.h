#pragma once

// Test face of the health-records store: the code-to-text table that coding
// tasks and concepts resolve against, the providers' raw record texts, and
// scripted failures. Reset between tests.

#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJMedicalRecord.h"

namespace XJHealthRecordsStoreTesting {
void seedConcept(const std::string& system, const std::string& code, const std::string& displayString);
void seedRawSourceString(const KQUUID& record, const std::string& text);
// The next coding-task request answers with no results and this error.
void failNextCodingTasks(KQErrorRef error);
void reset();

// Builders.
XJMedicalCodingRef coding(const std::string& system, const std::string& code, const std::string& display = {});
XJMedicalCodingTaskRef task(std::vector<XJMedicalCodingRef> codings, std::vector<std::string> preferredSystems = {});
// A day-form clinical date at midnight UTC of the day.
XJMedicalDateRef day(int year, int month, int dayOfMonth, int64_t form = 1);
// The common fields of a record sorted by `sortDate` under `keyPath` (nil
// date: a date-less record, sorted by its modified date).
XJMedicalRecord::RecordFields recordFields(XJMedicalDateRef sortDate, std::string keyPath = "effectiveStartDate",
                                           std::optional<KQUUID> account = std::nullopt);
}  // namespace XJHealthRecordsStoreTesting
