/*
 * Checks how blocks get hold of the contact store and how the iterator walks all contacts, against
 * a test store that each walk test seeds first. Blocks passed to accessSync have run by the time
 * it returns, while those passed to accessAsync wait for runUntilIdle. The walk tests go through
 * one helper that records every visit with its progress. They then compare those visits with the
 * journal of fetches kept by the test store.
 */
#include <gtest/gtest.h>

#include "contacts-sync/ZNTContactsInterface.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/log/KQTransmissionLogger.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ZNTContactsInterfaceTest : public KQTestEnvironment {
protected:
    // Numbers start at 1000 so that each has four digits and text order equals numeric order:
    // seed(450) gives c1000 to c1449, with family names F1000 to F1449 in the same order.
    static void seed(int count) {
        std::vector<PCMutableContactRef> contacts;
        for (int i = 0; i < count; ++i) {
            auto c = PCMutableContact::initWithIdentifier("c" + std::to_string(1000 + i));
            c->setFamilyName("F" + std::to_string(1000 + i));
            contacts.push_back(c);
        }
        PCContactStoreTesting::seedContacts(contacts);
    }
    struct Visit {
        std::string identifier;
        double progress;
    };
    std::vector<Visit> enumerate(std::function<bool(const Visit&)> stopAt = nullptr) {
        std::vector<Visit> visits;
        auto iterator = ZNTContactsIterator::init();
        iterator->enumerateAllContactsWithKeysBlock({PCContactFamilyNameKey}, [&](const PCContactRef& c, double p) {
            visits.push_back({c->identifier(), p});
            // Returning true asks the iterator to stop. Without a stopAt the && ends early with
            // false, so the walk runs to its end.
            return stopAt && stopAt(visits.back());
        });
        return visits;
    }
};

TEST_F(ZNTContactsInterfaceTest, NestedUsesShareOneStoreAndEachOutermostUseGetsItsOwn) {
    auto interface = ZNTContactsInterface::sharedInstance();
    PCContactStoreRef outer, inner, later;
    interface->accessSync([&](const PCContactStoreRef& store) {
        outer = store;
        interface->accessSync([&](const PCContactStoreRef& nested) { inner = nested; });
        // The nested use has already ended here, so the count is back to 1 for the outer one still
        // running.
        EXPECT_EQ(interface->inUse(), 1);
    });
    interface->accessSync([&](const PCContactStoreRef& store) { later = store; });
    ASSERT_NE(outer, nullptr);
    EXPECT_EQ(inner, outer);
    EXPECT_NE(later, outer);
    EXPECT_EQ(interface->inUse(), 0);
}

TEST_F(ZNTContactsInterfaceTest, AsyncUsesRunInTurnEachWithItsOwnStoreAndTransaction) {
    auto interface = ZNTContactsInterface::sharedInstance();
    std::vector<PCContactStoreRef> stores;
    for (int i = 0; i < 2; ++i) interface->accessAsync([&](const PCContactStoreRef& s) { stores.push_back(s); });
    // Taken before any block has run: both transactions exist from the moment of the accessAsync
    // calls, so queued work is already covered.
    auto live = KQOSTransaction::liveNames();
    EXPECT_EQ(std::count(live.begin(), live.end(), "accessAsync"), 2);
    runUntilIdle();
    ASSERT_EQ(stores.size(), 2u);
    EXPECT_NE(stores[0], stores[1]);
    live = KQOSTransaction::liveNames();
    EXPECT_EQ(std::count(live.begin(), live.end(), "accessAsync"), 0);
}

TEST_F(ZNTContactsInterfaceTest, ContactsAreReadInBatchesOf200WithTheirProgress) {
    seed(450);
    auto visits = enumerate();
    ASSERT_EQ(visits.size(), 450u);
    EXPECT_EQ(visits.front().identifier, "c1000");
    // Progress is the contact's index over the total count, not its place within a batch. Index
    // 400 opens the third batch, and the last contact gets 449/450, so a walk never reports 1.
    EXPECT_DOUBLE_EQ(visits[400].progress, 400.0 / 450.0);
    EXPECT_DOUBLE_EQ(visits[449].progress, 449.0 / 450.0);
    const auto journal = PCContactStoreTesting::fetchJournal();
    // 450 contacts need three ranges, starting at 0, 200 and 400. The last still asks for 200
    // although 50 remain.
    ASSERT_EQ(journal.size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(journal[size_t(i)],
                  "keys=familyName predicate=range=" + std::to_string(200 * i) + "+200 sort=3 unify=1");
    EXPECT_EQ(KQTransmissionLoggerTesting::lineCount("watch.contactsync"), 3u);
}

TEST_F(ZNTContactsInterfaceTest, LinkedContactsAreVisitedOneByOneAndAStopFinishesTheirUnifiedContact) {
    seed(3);
    auto last = PCMutableContact::initWithIdentifier("z");
    last->setFamilyName(std::string("Zz"));  // sorts after the linked ones
    PCContactStoreTesting::seedContacts({last});
    PCContactStoreTesting::linkContacts({"c1000", "c1001", "c1002"}, "L");
    // The stop is asked for at c1001, yet c1002 still follows, because the three are parts of one
    // unified contact. That is also why they share one progress value.
    auto visits = enumerate([](const Visit& v) { return v.identifier == "c1001"; });
    std::vector<std::string> ids;
    for (const auto& v : visits) ids.push_back(v.identifier);
    EXPECT_EQ(ids, (std::vector<std::string>{"c1000", "c1001", "c1002"}));  // "z" is never reached
    EXPECT_EQ(visits[0].progress, visits[2].progress);
}

TEST_F(ZNTContactsInterfaceTest, AnEmptyStoreOrAFailedCountVisitsNothing) {
    EXPECT_TRUE(enumerate().empty());
    EXPECT_TRUE(PCContactStoreTesting::fetchJournal().empty());  // the count was the only use

    // With two contacts present, an empty result can come from the failed count alone.
    seed(2);
    PCContactStoreTesting::failNextCount(KQError::make("test", 3));
    EXPECT_TRUE(enumerate().empty());
    EXPECT_TRUE(log().contains("Failure to fetch contact count:"));
}

}  // namespace
