#pragma once

// Test face of the health-records store: the code-to-text table that coding
// tasks and concepts resolve against, the providers' raw record texts, and
// scripted failures. Reset between tests.

#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQUUID.h"
#include "platform/stores/health/XJClinicalAccount.h"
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

// ---- accounts (reset between tests too)
void seedAccount(XJClinicalAccountRef account);
// The store's accounts, in its own order.
std::vector<XJClinicalAccountRef> accounts();
void failNextAccountFetch(KQErrorRef error);
void failNextLoginSession(KQErrorRef error);
// The next pruning of authentication data fails with this error.
void failNextPrune(KQErrorRef error);
// The next ingestion (either kind) fails with this error.
void failNextIngestion(KQErrorRef error);
// How the next login session that ends with a valid state ends. Unscripted, a
// relogin refreshes its account and a first login brings none.
struct LoginEnd {
    XJClinicalAccountRef account;
    std::optional<std::string> alternateCredentialPersistentID;
    KQErrorRef error;
};
void scriptLoginEnd(LoginEnd end);
std::vector<std::string> openLoginStates();
struct IngestedDocument {
    KQUUID account;
    std::vector<std::string> resourceTypes;
    std::string bytes;
};
std::vector<IngestedDocument> ingestedDocuments();
void resetAccounts();
// A gateway with a brand "brand-<id>" and an https login page.
XJClinicalGatewayRef gateway(const std::string& externalID, int64_t status = XJClinicalGatewayStatusActive, std::string loginURL = {});
// An account with its own private source; a gateway of its title when none is given.
XJClinicalAccountRef account(const std::string& title, const std::string& subtitle = {}, std::optional<KQDate> lastFetchDate = {},
                             int64_t state = XJClinicalAccountStateGateway, XJClinicalGatewayRef gateway = nullptr);
}  // namespace XJHealthRecordsStoreTesting
