#include "platform/stores/health/XJHealthRecordsFixtures.h"

#include <cstdio>
#include <mutex>

#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQJSON.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/stores/health/XJMedicalRecord.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

XJMedicalDateRef dayOf(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) return nullptr;
    if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
    return T::day(year, month, day);
}

XJSampleRef recordOf(const KQDictionary& entry, const XJClinicalAccountRef& account, std::string& why) {
    const std::string kind = entry.get("kind").stringValue();
    auto date = dayOf(entry.get("date").stringValue());
    if (!date) {
        why = "no valid date";
        return nullptr;
    }
    auto fields = T::recordFields(date, kind == "condition" || kind == "allergy" ? "onsetDate" : "effectiveStartDate", account->identifier());
    fields.fallbackDisplayString = entry.get("title").stringValue();
    fields.common.source = account->clinicalSource();
    if (kind == "condition") return XJConditionRecord::make(fields, {});
    if (kind == "allergy") return XJAllergyRecord::make(fields, {});
    if (kind == "procedure") return XJProcedureRecord::make(fields, {});
    if (kind == "unknown") return XJUnknownRecord::make(fields, {});
    why = "an unknown record kind";
    return nullptr;
}

}  // namespace

size_t XJHealthRecordsStoreLoadFixturesAtPath(const std::string& path) {
    auto data = KQFileManager::defaultManager()->contentsAtPath(path);
    if (!data) return 0;
    KQErrorRef error;
    const KQValue root = KQJSON::valueWithData(*data, &error);
    if (!root.isDictionary()) {
        KQLogError(XJLogHealthRecords(), "Refusing fixtures/health-records.json: not a JSON object");
        return 0;
    }
    std::vector<XJObjectRef> records;
    size_t index = 0;
    for (const auto& value : root.dictionaryValue().get("accounts").arrayValue()) {
        const KQDictionary entry = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        const std::string title = entry.get("title").stringValue();
        if (title.empty()) {
            KQLogError(XJLogHealthRecords(), "Refusing account %{public}lu of fixtures/health-records.json: no title", static_cast<unsigned long>(index++));
            continue;
        }
        const KQValue state = entry.get("state");
        const std::string subtitle = entry.get("subtitle").stringValue();
        const std::string externalID = "fixture-" + std::to_string(index);
        auto gateway = XJClinicalGateway::gatewayWithFields({externalID, title, subtitle, XJClinicalGatewayStatusActive,
                                                             "https://login.example.test/authorize?client=rivora",
                                                             XJClinicalBrand::brandWithExternalIDTitle("brand-" + externalID, title), "",
                                                             XJClinicalGatewayTypePortal});
        auto account = T::account(title, subtitle, KQDate::now(), state.isInteger() ? state.integerValue() : XJClinicalAccountStateGateway,
                                  gateway);
        T::seedAccount(account);
        size_t recordIndex = 0;
        for (const auto& record : entry.get("records").arrayValue()) {
            std::string why = record.isDictionary() ? std::string() : std::string("not an object");
            auto made = why.empty() ? recordOf(record.dictionaryValue(), account, why) : nullptr;
            if (made) records.push_back(made);
            else
                KQLogError(XJLogHealthRecords(), "Refusing record %{public}lu of account %{public}lu of fixtures/health-records.json: %{public}@",
                           static_cast<unsigned long>(recordIndex), static_cast<unsigned long>(index), why);
            ++recordIndex;
        }
        ++index;
    }
    XJHealthStoreTesting::addObjects(records);
    return records.size();
}

void XJHealthRecordsStoreLoadFixtures() {
    static std::once_flag once;
    std::call_once(once, [] { XJHealthRecordsStoreLoadFixturesAtPath(KQRoot::resolve("/fixtures/health-records.json")); });
}
