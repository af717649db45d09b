// Seeding health-records accounts and records from a fixture file: what it
// makes, and what it refuses while keeping the rest.

#include <gtest/gtest.h>

#include "platform/fs/KQFileManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/stores/health/XJHealthRecordsFixtures.h"
#include "platform/stores/health/XJHealthRecordsStoreTesting.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJMedicalRecord.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class XJHealthRecordsFixturesTest : public KQTestEnvironment {
protected:
    std::string write(const std::string& text) {
        const std::string path = root() + "/health-records.json";
        KQFileManager::defaultManager()->writeData(KQData(text.begin(), text.end()), path);
        return path;
    }
};

TEST_F(XJHealthRecordsFixturesTest, AccountsAndTheirRecordsAreSeededAndBadEntriesRefusedAlone) {
    KQLogCapture log;
    const auto path = write(R"({"accounts": [
        {"title": "North Clinic", "subtitle": "Springfield", "records": [
            {"kind": "condition", "title": "Asthma", "date": "2025-12-03"},
            {"kind": "vital", "title": "Pulse", "date": "2025-12-03"},
            {"kind": "allergy", "title": "Pollen", "date": "12/03/2025"},
            {"kind": "unknown", "title": "Note", "date": "2025-11-30"}]},
        {"subtitle": "no title"},
        {"title": "South Clinic", "state": 3}]})");
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(path), 2u);
    const auto accounts = XJHealthRecordsStoreTesting::accounts();
    ASSERT_EQ(accounts.size(), 2u);
    EXPECT_EQ(accounts[0]->title(), "North Clinic");
    EXPECT_EQ(accounts[0]->subtitle(), "Springfield");
    EXPECT_TRUE(accounts[1]->hasErrorState());
    EXPECT_EQ(log.linesAtLevel(KQLogLevel::Error).size(), 3u);

    std::vector<std::string> titles;
    auto store = XJHealthStore::init();
    for (const auto& type : XJClinicalType::allTypes()) {
        auto query = XJSampleQuery::initWithSampleTypePredicateLimitSortDescriptorsResultsHandler(
            type, std::nullopt, 0, {}, [&](const auto&, std::optional<std::vector<XJSampleRef>> results, KQErrorRef) {
                for (const auto& sample : results.value_or(std::vector<XJSampleRef>{})) {
                    auto record = std::dynamic_pointer_cast<const XJMedicalRecord>(sample);
                    ASSERT_TRUE(record);
                    EXPECT_EQ(record->clinicalAccountIdentifier(), accounts[0]->identifier());
                    titles.push_back(record->fallbackDisplayString());
                }
            });
        store->executeQuery(query);
        runUntilIdle();
    }
    std::sort(titles.begin(), titles.end());
    EXPECT_EQ(titles, (std::vector<std::string>{"Asthma", "Note"}));

    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(write("[1]")), 0u);
    EXPECT_EQ(XJHealthRecordsStoreLoadFixturesAtPath(path + ".missing"), 0u);
}

}  // namespace
