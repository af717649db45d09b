#include <gtest/gtest.h>

#include <string>

#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/core/KQDate.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class OutstandingDeletionStoreTest : public KQTestEnvironment {
protected:
    KQValue stored(const char* key) { return KQPreferences::init()->valueForKey(QAFDefaultsDomain, key); }
    void seedRecords(const KQDictionary& records) {
        KQPreferences::sharedInstance()->setValueForKey(QAFDefaultsDomain, QAFOutstandingDeletionsKey, records);
    }
    static KQDictionary record(const std::string& message, const std::string& uid, KQValue date) {
        KQDictionary r{{"messageID", message}, {"uniqueID", uid}};
        if (!date.isNil()) r.set("deletionDate", date);
        return r;
    }
    double now() { return KQDate::now().timeIntervalSinceReferenceDate(); }
};

TEST_F(OutstandingDeletionStoreTest, RecordsAndPendingIDsSurviveARestart) {
    {
        auto store = QAWOutstandingPassDeletionStore::init();
        store->noteDeletionPendingForUniqueID("CARD-1");
        store->noteDeletionSentForUniqueIDMessageID("CARD-2", "MSG-2");
        runUntilIdle();
    }
    EXPECT_EQ(stored(QAFPendingDeletionsKey), KQValue(KQArray{"CARD-1"}));
    const KQDictionary written = stored(QAFOutstandingDeletionsKey).dictionaryValue();
    EXPECT_EQ(written["MSG-2"].dictionaryValue()["uniqueID"], KQValue("CARD-2"));
    EXPECT_DOUBLE_EQ(written["MSG-2"].dictionaryValue()["deletionDate"].doubleValue(), now());

    auto again = QAWOutstandingPassDeletionStore::init();
    runUntilIdle();
    EXPECT_TRUE(again->isDeletionPendingForUniqueID("CARD-1"));  // through the list
    EXPECT_TRUE(again->isDeletionPendingForUniqueID("CARD-2"));  // through a record
    EXPECT_FALSE(again->isDeletionPendingForUniqueID("CARD-3"));
    again->noteDeliveryForMessageID("MSG-2");
    EXPECT_FALSE(again->isDeletionPendingForUniqueID("CARD-2"));
    again->noteDeliveryForMessageID("NO-SUCH-MESSAGE");
    EXPECT_TRUE(again->isDeletionPendingForUniqueID("CARD-1"));
}

TEST_F(OutstandingDeletionStoreTest, WrongTypedValuesLoadEmpty) {
    KQPreferences::sharedInstance()->setValueForKey(QAFDefaultsDomain, QAFOutstandingDeletionsKey, KQArray{"x"});
    KQPreferences::sharedInstance()->setValueForKey(QAFDefaultsDomain, QAFPendingDeletionsKey, "CARD-1");
    auto store = QAWOutstandingPassDeletionStore::init();
    EXPECT_TRUE(store->outstandingMessageRecords().empty());
    EXPECT_TRUE(store->pendingDeletionUniqueIDs().empty());
    EXPECT_FALSE(store->isDeletionPendingForUniqueID("CARD-1"));
    // A non-dictionary record is skipped by the look-up.
    seedRecords(KQDictionary{{"M", "CARD-1"}});
    EXPECT_FALSE(QAWOutstandingPassDeletionStore::init()->isDeletionPendingForUniqueID("CARD-1"));
}

TEST_F(OutstandingDeletionStoreTest, CleanupAtCreationAndDailyDropsRecordsOutsideSevenDays) {
    const double week = QAWOutstandingPassDeletionStore::kRecordLifetime;
    seedRecords(KQDictionary{
        {"OLD", record("OLD", "U-OLD", now() - week - 1)},
        {"FUTURE", record("FUTURE", "U-FUTURE", now() + week + 1)},
        {"EXACT", record("EXACT", "U-EXACT", now() - week)},
        {"EXACT-AHEAD", record("EXACT-AHEAD", "U-AHEAD", now() + week)},
        {"NODATE", record("NODATE", "U-NODATE", KQValue())},
        {"TEXTDATE", record("TEXTDATE", "U-TEXT", "yesterday")},
        {"FRESH", record("FRESH", "U-FRESH", now())},
    });
    auto store = QAWOutstandingPassDeletionStore::init();
    runUntilIdle();
    auto keys = [&] {
        std::vector<std::string> out;
        for (const auto& [k, v] : store->outstandingMessageRecords()) out.push_back(k.stringValue());
        std::sort(out.begin(), out.end());
        return out;
    };
    EXPECT_EQ(keys(), (std::vector<std::string>{"EXACT", "EXACT-AHEAD", "FRESH"}));
    EXPECT_EQ(stored(QAFOutstandingDeletionsKey).dictionaryValue().count(), 3u);

    // One virtual day later "EXACT" is more than a week old; the others stay
    // inside the window, the one ahead now only six days ahead.
    advance(QAWOutstandingPassDeletionStore::kCleanupInterval - 1);
    EXPECT_EQ(keys().size(), 3u);
    advance(1);
    EXPECT_EQ(keys(), (std::vector<std::string>{"EXACT-AHEAD", "FRESH"}));
}

TEST_F(OutstandingDeletionStoreTest, ClearStoreKeepsThePendingListAndReconcilingEmptiesIt) {
    auto store = QAWOutstandingPassDeletionStore::init();
    store->noteDeletionPendingForUniqueID("CARD-1");
    store->noteDeletionPendingForUniqueID("CARD-1");
    store->noteDeletionSentForUniqueIDMessageID("CARD-2", "MSG");
    store->clearStore();
    EXPECT_TRUE(store->isDeletionPendingForUniqueID("CARD-1"));
    EXPECT_FALSE(store->isDeletionPendingForUniqueID("CARD-2"));
    EXPECT_EQ(store->pendingDeletionUniqueIDs().count(), 2u);
    store->notePassDatabaseReconciled();
    EXPECT_FALSE(store->isDeletionPendingForUniqueID("CARD-1"));
    EXPECT_EQ(stored(QAFPendingDeletionsKey), KQValue(KQArray{}));
}

TEST_F(OutstandingDeletionStoreTest, NotesFromTwoQueuesLoseNothing) {
    auto store = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
    EXPECT_EQ(store, QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore());
    auto database = KQQueue::serial("database");
    for (int i = 0; i < 20; ++i) {
        database->async([store, i] { store->noteDeletionPendingForUniqueID("P" + std::to_string(i)); });
        KQQueue::main()->async(
            [store, i] { store->noteDeletionSentForUniqueIDMessageID("S" + std::to_string(i), "M" + std::to_string(i)); });
    }
    runUntilIdle();
    EXPECT_EQ(store->pendingDeletionUniqueIDs().count(), 20u);
    EXPECT_EQ(store->outstandingMessageRecords().count(), 20u);
    EXPECT_EQ(stored(QAFPendingDeletionsKey).arrayValue().count(), 20u);
    EXPECT_EQ(stored(QAFOutstandingDeletionsKey).dictionaryValue().count(), 20u);
}

}  // namespace
