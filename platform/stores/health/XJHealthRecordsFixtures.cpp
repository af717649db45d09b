/*
 * Reads a JSON file of accounts, records, providers and logins and turns each entry into objects
 * for the stores' testing interfaces. Accounts are seeded one by one while their records are
 * gathered and added together at the end; after them come the directory's providers and the
 * scripted logins. Each entry is checked on its own, so a refused one costs a log line and the
 * loop goes on. The once-per-process entry point only wraps the path-taking one, which seeds again
 * on every call.
 */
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
#include "platform/stores/health/XJProviderDirectoryTesting.h"
#include "platform/stores/health/XJMedicalRecord.h"

namespace {

namespace T = XJHealthRecordsStoreTesting;

// The trailing %c makes the whole text count: "2025-12-03" fills three fields and passes, while
// "2025-12-03T08" also fills the fourth, so sscanf returns 4 and the text is refused. Empty text
// fills nothing and gives null as well.
XJMedicalDateRef dayOf(const std::string& text) {
    int year = 0, month = 0, day = 0;
    char tail = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &year, &month, &day, &tail) != 3) return nullptr;
    if (month < 1 || month > 12 || day < 1 || day > 31) return nullptr;
    return T::day(year, month, day);
}

// {"kind", "title", "date", "codings": [{"system", "code", "display", "concept"}]}: a
// coding's "concept" joins the store's code table.
XJSampleRef recordOf(const KQDictionary& entry, const XJClinicalAccountRef& account, std::string& why) {
    // The date comes first, so that an entry without a usable one is refused before any of its
    // concepts reach the store's code table.
    auto date = dayOf(entry.get("date").stringValue());
    if (!date) {
        why = "no valid date";
        return nullptr;
    }
    auto fields = T::recordFields(nullptr, {}, account->identifier());
    fields.fallbackDisplayString = entry.get("title").stringValue();
    fields.common.source = account->clinicalSource();
    for (const auto& value : entry.get("codings").arrayValue()) {
        // A list element that is no object is read as an empty dictionary, which lets the check
        // for a code below deal with it instead of a separate branch.
        const KQDictionary coding = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        const std::string system = coding.get("system").stringValue(), code = coding.get("code").stringValue();
        // One coding without a code refuses the whole record, not just that coding.
        if (code.empty()) {
            why = "a coding without a code";
            return nullptr;
        }
        fields.medicalRecordCodings.push_back(T::coding(system, code, coding.get("display").stringValue()));
        // The concept is stored under system and code together as soon as its coding is read,
        // before the record itself is made.
        if (coding.get("concept").isString()) XJHealthRecordsStoreKeepConcept(system, code, coding.get("concept").stringValue());
    }
    // The kind is judged by the factory alone: a null record is taken to mean that it does not
    // know the name, and the caller logs the reason left in why.
    auto record = XJMakeMedicalRecordOfKind(entry.get("kind").stringValue(), std::move(fields), date);
    if (!record) why = "an unknown record kind";
    return record;
}

// Every gateway made here is active and of the portal type; only the ID and the two texts vary.
// The brand's ID is derived from the gateway's, so "cedar-portal" gets the brand
// "brand-cedar-portal".
XJClinicalGatewayRef gatewayOf(const std::string& externalID, const std::string& title, const std::string& subtitle) {
    return XJClinicalGateway::gatewayWithFields({externalID, title, subtitle, XJClinicalGatewayStatusActive,
                                                 "https://login.example.test/authorize?client=rivora",
                                                 XJClinicalBrand::brandWithExternalIDTitle("brand-" + externalID, title), "",
                                                 XJClinicalGatewayTypePortal});
}

// The index is the entry's zero-based position in its JSON array. It is cast because %lu expects
// an unsigned long, which size_t need not be on every platform.
void refuse(const char* what, size_t index, const std::string& why) {
    KQLogError(XJLogHealthRecords(), "Refusing %{public}s %{public}lu of fixtures/health-records.json: %{public}@", what,
               static_cast<unsigned long>(index), why);
}

// Gives no value for an absent or non-numeric key rather than 0, since 0 is a real coordinate. The
// directory's nearby search passes over providers that lack either coordinate.
std::optional<double> coordinate(const KQDictionary& entry, const char* key) {
    const KQValue value = entry.get(key);
    return value.isNumber() ? std::optional<double>(value.doubleValue()) : std::nullopt;
}

// Directory entries: {"id", "title", "subtitle", "locality", "latitude", "longitude", "gateways": [{"id", "title", "subtitle"}]}.
void seedProviders(const KQArray& providers) {
    size_t index = 0;
    for (const auto& value : providers) {
        const KQDictionary entry = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        const std::string id = entry.get("id").stringValue(), title = entry.get("title").stringValue();
        if (id.empty() || title.empty()) {
            // The index moves on for refused entries too, so that later log lines still give the
            // position in the file.
            refuse("provider", index++, "no id or title");
            continue;
        }
        std::vector<XJClinicalGatewayRef> gateways;
        for (const auto& gateway : entry.get("gateways").arrayValue()) {
            const KQDictionary g = gateway.isDictionary() ? gateway.dictionaryValue() : KQDictionary();
            if (g.get("id").stringValue().empty()) {
                // Only this gateway is dropped and the provider is kept. The index logged is the
                // provider's, not the gateway's.
                refuse("a gateway of provider", index, "no id");
                continue;
            }
            gateways.push_back(gatewayOf(g.get("id").stringValue(), g.get("title").stringValue(), g.get("subtitle").stringValue()));
        }
        XJClinicalProvider::Fields fields;
        fields.externalID = id;
        fields.title = title;
        // An absent key leaves the field at its default, so that "no subtitle" stays distinct from
        // an empty one.
        if (entry.contains("subtitle")) fields.subtitle = entry.get("subtitle").stringValue();
        fields.latitude = coordinate(entry, "latitude");
        fields.longitude = coordinate(entry, "longitude");
        if (entry.contains("locality")) fields.address[XJClinicalProviderAddressLocalityKey] = entry.get("locality").stringValue();
        fields.brand = XJClinicalBrand::brandWithExternalIDTitle("brand-" + id, title);
        fields.gateways = std::move(gateways);
        auto provider = XJClinicalProvider::providerWithFields(std::move(fields));
        // Only the provider is given; the batch ID and the supported flag keep the defaults of the
        // directory's entry type.
        XJProviderDirectoryTesting::seedProvider({provider});
        ++index;
    }
}

// What the provider answers to the next first logins, in order: {"gateway", "title", "subtitle"}.
void scriptLogins(const KQArray& logins) {
    size_t index = 0;
    for (const auto& value : logins) {
        const KQDictionary entry = value.isDictionary() ? value.dictionaryValue() : KQDictionary();
        const std::string gateway = entry.get("gateway").stringValue(), title = entry.get("title").stringValue();
        if (gateway.empty() || title.empty()) {
            refuse("login", index++, "no gateway or title");
            continue;
        }
        const std::string subtitle = entry.get("subtitle").stringValue();
        // The gateway is built anew from the login's own texts. It shares just the external ID
        // with a directory gateway of the same name, so "cedar-portal" here is an equal ID, not
        // the same object.
        T::scriptLoginEnd({T::account(title, subtitle, KQDate::now(), XJClinicalAccountStateGateway, gatewayOf(gateway, title, subtitle)), std::nullopt, nullptr});
        ++index;
    }
}

}  // namespace

// Returns the number of accepted records, not of accounts: two accounts with three records, one of
// them refused, give 2. Zero can therefore also come from a file that seeded only accounts,
// providers or logins.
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
            refuse("account", index++, "no title");
            continue;
        }
        const KQValue state = entry.get("state");
        const std::string subtitle = entry.get("subtitle").stringValue();
        // The gateway ID follows the position in the file, refused accounts included: if the first
        // account has no title, the second still gets "fixture-1".
        auto gateway = gatewayOf("fixture-" + std::to_string(index), title, subtitle);
        auto account = T::account(title, subtitle, KQDate::now(), state.isInteger() ? state.integerValue() : XJClinicalAccountStateGateway,
                                  gateway);
        // The account is seeded before its records are read, so it stays connected even when all
        // of them are refused.
        T::seedAccount(account);
        size_t recordIndex = 0;
        for (const auto& record : entry.get("records").arrayValue()) {
            // The reason doubles as the gate: when it is already set, recordOf is not called, and
            // the text goes straight to the log line below.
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
    seedProviders(root.dictionaryValue().get("providers").arrayValue());
    scriptLogins(root.dictionaryValue().get("logins").arrayValue());
    return records.size();
}

// Concurrent first callers wait in call_once until the seeding has ended. A run that found no file
// counts as done too, so a file that appears later is not read through this function.
void XJHealthRecordsStoreLoadFixtures() {
    static std::once_flag once;
    std::call_once(once, [] { XJHealthRecordsStoreLoadFixturesAtPath(KQRoot::resolve("/fixtures/health-records.json")); });
}
