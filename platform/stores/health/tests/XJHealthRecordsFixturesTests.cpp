// Seeding health-records accounts, records, the provider directory and the
// answers of logins from a fixture file: what it makes, and what it refuses
// while keeping the rest.

#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthRecordsFixtures.h"
#include "platform/stores/health/XJHealthRecordsStore+ProviderDirectory.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

// Drives the fixture loader end to end: JSON is written under the test root, loaded into the
// health-records state, and read back through the store, the health store and the testing
// accessors. Refused entries show up as a count of captured error lines, so the log capture is set
// up before the load. Store answers arrive later through callbacks that fill local variables, so
// the tests call runUntilIdle before reading them.
class XJHealthRecordsFixturesTest : public KQTestEnvironment {
protected:
    // Uses one fixed file name, so a later call within a test writes to the same path again. The
    // returned path is what the loader is given.
    std::string write(const std::string& text) {
        const std::string path = root() + "/health-records.json";
        KQFileManager::defaultManager()->writeData(KQData(text.begin(), text.end()), path);
        return path;
    }
};

// Four entries are refused, one error line for each: the "scan" kind, the procedure whose coding
// has no code, the allergy date that is not year-month-day, and the account without a title. North
// Clinic stays although three of its five records are dropped.
TEST_F(XJHealthRecordsFixturesTest, AccountsAndTheirRecordsAreSeededAndBadEntriesRefusedAlone) {
    KQLogCapture log;
    const auto path = write(R"({"accounts": [
        {"title": "North Clinic", "subtitle": "Springfield", "records": [
            {"kind": "condition", "title": "Asthma", "date": "2025-12-03",
             "codings": [{"system": "clinical-terms", "code": "195967001", "concept": "Reactive airway disease"}]},
            {"kind": "scan", "title": "Pulse", "date": "2025-12-03"},
            {"kind": "procedure", "title": "Spirometry", "date": "2025-12-03", "codings": [{"system": "clinical-terms"}]},
            {"kind": "allergy", "title": "Pollen", "date": "12/03/2025"},
            {"kind": "unknown", "title": "Note", "date": "2025-11-30"}]},
        {"subtitle": "no title"},
        {"title": "South Clinic", "state": 3}]})");
    // The return value counts seeded accounts, not records: North Clinic and South Clinic make 2.
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(path), 2u);
    const auto accounts = XJHealthRecordsStoreTesting::accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->title(), "North Clinic");
    EXPECT_EQ(accounts[0]->subtitle(), "Springfield");
    // The fixture's "state": 3 is what puts this account into an error state; the entry is still
    // seeded and counted.
    EXPECT_TRUE(accounts[1]->hasErrorState());
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 4u);

    std::vector<std::string> titles;
    auto records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());
    auto store = XJHealthStore::init();
    // A sample query takes one type, so collecting the records of an account means one query per
    // clinical type.
    for (const auto& type : XJClinicalType::allTypes()) {
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {}, [&](const auto&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
                for (const auto& sample : results.value_or(std::vector<XJSampleRef>{})) {
                    auto record = std::dynamic_pointer_cast<const XJMedicalRecord>(sample);
                    // Inside the handler a failed ASSERT leaves only the handler, not the test; it
                    // keeps the lines below from dereferencing a null record.
                    ASSERT_TRUE(record);
                    EXPECT_EQ(record->clinicalAccountIdentifier(), accounts[0]->identifier());
                    titles.push_back(record->fallbackDisplayString());
                    if (record->fallbackDisplayString() == "Asthma") {
                        // The coding's concept comes before the record's own title in the search
                        // texts, so the fixture's "concept" must have reached the code table.
                        EXPECT_EQ(records->searchTextsForRecord(*record), (std::vector<std::string>{"Reactive airway disease", "Asthma"}));
                        EXPECT_EQ(record->sortDateTitle(), "Onset");
                    }
                }
            });
        store->executeQuery(query);
        // The handler holds references to locals, so each query is drained before the next one
        // starts.
        runUntilIdle();
    }
    // Sorting makes the comparison independent of the order in which the types were queried.
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Asthma", "Note"}));

    // JSON that is not an object and a path with no file both give 0 rather than a failure the
    // caller must catch.
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(write("[1]")), 0u);
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(path + ".missing"), 0u);
}

// The load returns 0 because providers and logins are not accounts; the login's account appears
// once a session ends successfully. The three errors are the gateway without an id, the provider
// without an id and the login without a gateway.
TEST_F(XJHealthRecordsFixturesTest, ProvidersAreSearchableAndALoginBringsItsAccountOnlyForTheStateHandedOut) {
    KQLogCapture log;
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(write(R"({
        "providers": [
            {"id": "cedar", "title": "Cedar Clinic", "locality": "Riverton", "gateways": [{"id": "cedar-portal", "title": "Cedar Portal"}, {"title": "no id"}]},
            {"title": "no id"}],
        "logins": [{"gateway": "cedar-portal", "title": "Cedar Clinic", "subtitle": "Riverton"}, {"title": "no gateway"}]})")),
              0u);
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 3u);
    auto records = XJHealthRecordsStore::initWithHealthStore(XJHealthStore::init());

    XJClinicalProviderSearchResultsPageRef page;
    fetchRemoteSearchResultsPageForQueryLatitudeLongitudeFromCompletion(*records, "cedar", std::nullopt, std::nullopt, 0,
                                                                        [&](auto answer, auto) { page = answer; });
    runUntilIdle();
    ASSERT_TRUE(page);
    ASSERT_EQ(page->searchResults().size(), 1u);
    const auto result = page->searchResults()[0];
    XJClinicalProviderRef provider;
    // The search result carries the external and batch IDs that the full provider is fetched by,
    // so the search has to be answered first.
    fetchRemoteProviderWithExternalIDBatchIDCompletion(*records, result->externalID(), result->batchID(), [&](auto answer, auto) { provider = answer; });
    runUntilIdle();
    ASSERT_TRUE(provider);
    EXPECT_EQ(provider->address().at(XJClinicalProviderAddressLocalityKey), "Riverton");
    // The gateway without an id was dropped alone; its provider kept the valid one.
    ASSERT_EQ(provider->gateways().size(), 1u);

    std::optional<KQURL> login;
    records->beginInitialLoginSessionForGatewayCompletion(provider->gateways()[0], [&](auto url, auto) { login = url; });
    runUntilIdle();
    ASSERT_TRUE(login);
    // The state travels percent-encoded in the login URL, and the session is ended with the
    // decoded form.
    const std::string state = KQURL::percentDecode(login->queryValue("state").value_or(""));
    struct Case {
        std::string state;
        bool succeeds, bringsAccount;
    };
    // A wrong state leaves the scripted answer for the right one; a replay finds no session.
    for (const auto& c : {Case{"forged", false, false}, Case{state, true, true}, Case{state, false, false}}) {
        SCOPED_TRACE(c.state);
        std::optional<bool> success;
        XJClinicalAccountRef account;
        records->endLoginSessionWithStateCodeCompletion(c.state, "code", [&](bool ok, XJClinicalLoginResult result, KQErrorRef) {
            success = ok;
            account = result.account;
        });
        runUntilIdle();
        // An optional that was never set does not equal false, so a completion that fails to run
        // is caught in the refused cases too.
        EXPECT_EQ(success, c.succeeds);
        EXPECT_EQ(account != nullptr, c.bringsAccount);
        if (account) { EXPECT_EQ(account->gateway()->externalID(), "cedar-portal"); }
    }
    // Three attempts leave one account: the forged state and the replay added nothing.
    ASSERT_EQ(XJHealthRecordsStoreTesting::accounts().size(), 1u);
    EXPECT_EQ(XJHealthRecordsStoreTesting::accounts()[0]->subtitle(), "Riverton");
}

}  // namespace
