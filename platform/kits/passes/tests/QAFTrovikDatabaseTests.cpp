/*
 * Checks the pass database on files of its own: hashes of the library, reading passes back,
 * rebuilding, and the values kept beside each pass. Some tests open databases by path to compare
 * or reopen them, while others use the shared one at QAFTrovikDatabasePath. Saving and removing
 * take effect at once, so no test here drains a queue, and the fixture counts the change
 * notifications that go with them.
 */
#include <gtest/gtest.h>

#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class TrovikDatabaseTest : public KQTestEnvironment {
protected:
    // Returns a payment pass through the base type. Apart from id and description everything is
    // fixed, so two calls with equal arguments give equal manifest hashes, which the hash test
    // relies on. The archive holds one image and one text file, so that leaving out images can be
    // told from losing all files.
    static std::shared_ptr<QKPass> pass(const std::string& id, const std::string& description = "Pass") {
        auto p = QKPaymentPass::init();
        p->uniqueID = id;
        p->localizedDescription = description;
        p->style = 3;
        p->devicePaymentApplications = KQArray{KQDictionary{{"applicationIdentifier", "A0000000031010"}}};
        p->setDataAccessor(QKArchiveDataAccessor::initWithFiles({{"logo.png", {1, 2, 3}}, {"extra.txt", {4}}}));
        return p;
    }
    int changes = 0;
    KQObserverToken token;
    void SetUp() override {
        // The base comes first here and last in TearDown. The observer captures this, so it has to
        // be removed before the fixture goes away.
        KQTestEnvironment::SetUp();
        token = KQNotificationCenter::defaultCenter().addObserverForName(
            QAFTrovikDatabaseChangedNotificationName, nullptr, nullptr, [this](const KQNotification&) { ++changes; });
    }
    void TearDown() override {
        KQNotificationCenter::defaultCenter().removeObserver(token);
        KQTestEnvironment::TearDown();
    }
};

TEST_F(TrovikDatabaseTest, LibraryHashIsNilWhenEmptyAndFollowsContentsNotOrder) {
    auto a = QAFTrovikDatabase::initWithPath(root() + "/a.sqlite");
    auto b = QAFTrovikDatabase::initWithPath(root() + "/b.sqlite");
    ASSERT_TRUE(a && b);
    EXPECT_FALSE(a->libraryHashForBriselMajorVersion(2));
    EXPECT_TRUE(a->manifestHashesForBriselMajorVersion(2).empty());

    ASSERT_TRUE(a->savePassIsLocalPass(pass("P1"), false));
    ASSERT_TRUE(a->savePassIsLocalPass(pass("P2"), false));
    ASSERT_TRUE(b->savePassIsLocalPass(pass("P2"), false));
    ASSERT_TRUE(b->savePassIsLocalPass(pass("P1"), false));
    // Two saves in each of two databases make four. The observer names no sender, so it hears
    // both.
    EXPECT_EQ(changes, 4);
    // One database saved P1 then P2, the other P2 then P1. Equal hashes for either version show
    // that the order of saving has no influence.
    for (int64_t version : {1, 2}) {
        ASSERT_TRUE(a->libraryHashForBriselMajorVersion(version));
        EXPECT_EQ(a->libraryHashForBriselMajorVersion(version), b->libraryHashForBriselMajorVersion(version));
        EXPECT_EQ(a->manifestHashesForBriselMajorVersion(version).size(), 2u);
    }
    EXPECT_NE(a->libraryHashForBriselMajorVersion(1), a->libraryHashForBriselMajorVersion(2));
    // For version 1 the stored value is the pass's own manifest hash. The two versions hash
    // differently, so hashes can be compared just within one version.
    EXPECT_EQ(a->manifestHashesForBriselMajorVersion(1)["P1"], pass("P1")->manifestHash());

    const auto before = a->libraryHashForBriselMajorVersion(2);
    a->savePassIsLocalPass(pass("P1", "changed"), false);
    EXPECT_NE(a->libraryHashForBriselMajorVersion(2), before);
    EXPECT_TRUE(a->removePassWithUniqueID("P1"));
    EXPECT_FALSE(a->removePassWithUniqueID("P1"));
    // Four from before, one for saving the changed P1 and one for removing it. The second removal
    // finds nothing, returns false and posts no notification.
    EXPECT_EQ(changes, 6);
    EXPECT_TRUE(a->removePassWithUniqueID("P2"));
    // Empty again means no hash at all, not the hash of an empty list.
    EXPECT_FALSE(a->libraryHashForBriselMajorVersion(2));
}

TEST_F(TrovikDatabaseTest, PassesReadBackAndDescriptionsKeepTheFirstIngestionDate) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    ASSERT_TRUE(db);
    EXPECT_EQ(db->path(), QAFTrovikDatabasePath());
    db->savePassIsLocalPass(pass("P1"), true);
    // Read right after the first save, while the test clock stands still, so it equals the
    // ingestion date exactly. The advance that follows would expose a second save that replaced
    // the date.
    const KQDate first = KQDate::now();
    advance(100);
    db->savePassIsLocalPass(pass("P1", "again"), true);

    auto back = db->passForUniqueID("P1");
    ASSERT_TRUE(kq::as<QKPaymentPass>(back));
    EXPECT_EQ(back->localizedDescription, "again");
    EXPECT_EQ(*back->dataAccessor()->dataForFileNamed("logo.png"), (KQData{1, 2, 3}));
    EXPECT_FALSE(db->passForUniqueID("NONE"));

    auto descriptions = db->passDescriptions();
    ASSERT_EQ(descriptions.size(), 1u);
    EXPECT_EQ(descriptions[0]->uniqueID, "P1");
    EXPECT_EQ(descriptions[0]->style, 3);
    EXPECT_EQ(descriptions[0]->ingestionDate, first);
    EXPECT_EQ(descriptions[0]->devicePaymentApplications.count(), 1u);

    int seen = 0;
    // With image sets left out, logo.png is missing from the pass that is handed over, while
    // extra.txt stays.
    db->enumerateAllPassesWithBlockIncludeImageSets(
        [&](const std::shared_ptr<QKPass>& p, bool*) {
            ++seen;
            EXPECT_FALSE(p->dataAccessor()->dataForFileNamed("logo.png"));
            EXPECT_TRUE(p->dataAccessor()->dataForFileNamed("extra.txt"));
        },
        false);
    EXPECT_EQ(seen, 1);
}

// Follows one pass that is kept, one that is dropped and one that is new through a rebuild, then
// reopens the file to see what was really written.
TEST_F(TrovikDatabaseTest, RebuildReplacesPassesAndTheRestoreBlockBringsVolatileDataBack) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    db->savePassIsLocalPass(pass("KEEP"), false);
    db->savePassIsLocalPass(pass("GONE"), false);
    db->insertOrUpdateTransactionForPassWithUniqueID(KQDictionary{{"identifier", "T1"}, {"amount", "1.00"}}, "KEEP");
    db->insertOrUpdateTransactionForPassWithUniqueID(KQDictionary{{"identifier", "T2"}}, "KEEP");
    // Saving T1 again replaces the earlier entry and keeps its place: there are still two
    // transactions, and the first now has the amount 2.00.
    db->insertOrUpdateTransactionForPassWithUniqueID(KQDictionary{{"identifier", "T1"}, {"amount", "2.00"}}, "KEEP");
    db->setTransitStateForPassWithUniqueID(KQDictionary{{"blacklisted", false}}, "KEEP");
    db->setBalancesForPassWithUniqueID(KQArray{KQDictionary{{"amount", "5"}}}, "KEEP");
    db->setPreferredPaymentApplicationForPassWithUniqueID("A0000000031010", "KEEP");
    db->setBalancesForPassWithUniqueID(KQArray{"x"}, "GONE");

    const KQArray transactions = db->transactionsForPassWithUniqueID("KEEP");
    ASSERT_EQ(transactions.count(), 2u);
    EXPECT_EQ(transactions[0].dictionaryValue()["amount"], KQValue("2.00"));

    // Has to be taken before the rebuild, while the old values are there to be collected, and run
    // after it. What belonged to GONE doesn't return, since that pass isn't in the rebuilt set.
    auto restore = db->restoreBlockForVolatilePassData();
    ASSERT_TRUE(db->rebuildDatabaseWithPasses({pass("KEEP"), pass("NEW")}));
    restore();
    EXPECT_FALSE(db->passForUniqueID("GONE"));
    EXPECT_TRUE(db->balancesForPassWithUniqueID("GONE").empty());

    // Per-pass values survive a reopen.
    auto reopened = QAFTrovikDatabase::initWithPath(QAFTrovikDatabasePath());
    // A second object reads the same path, so these values come from the file and not from what
    // the first object holds in memory.
    EXPECT_EQ(reopened->transactionsForPassWithUniqueID("KEEP"), transactions);
    EXPECT_EQ(reopened->transitStateForPassWithUniqueID("KEEP"), (KQDictionary{{"blacklisted", false}}));
    EXPECT_EQ(reopened->balancesForPassWithUniqueID("KEEP").count(), 1u);
    EXPECT_EQ(reopened->preferredPaymentApplicationForPaymentPass(kq::as<QKPaymentPass>(reopened->passForUniqueID("KEEP"))),
              "A0000000031010");
    EXPECT_EQ(reopened->passDescriptions().size(), 2u);

    reopened->removeTransactionWithIdentifierForPassWithUniqueID("T1", "KEEP");
    EXPECT_EQ(reopened->transactionsForPassWithUniqueID("KEEP").count(), 1u);

    // This time no restore block is run, so the rebuild with an empty list clears the passes and
    // the transactions kept for KEEP as well.
    EXPECT_TRUE(reopened->rebuildDatabaseWithPasses({}));
    EXPECT_TRUE(reopened->passDescriptions().empty());
    EXPECT_FALSE(reopened->libraryHashForBriselMajorVersion(2));
    EXPECT_TRUE(reopened->transactionsForPassWithUniqueID("KEEP").empty());
}

// Uses an ID that would end the statement and drop a table if it were pasted into the SQL text.
TEST_F(TrovikDatabaseTest, UniqueIDsAreBoundNotSpliced) {
    auto db = QAFTrovikDatabase::sharedDatabase();
    const std::string hostile = "x'); DROP TABLE passes; --";
    auto p = pass("SAFE");
    ASSERT_TRUE(db->savePassIsLocalPass(p, false));
    EXPECT_FALSE(db->passForUniqueID(hostile));
    // Balances can be stored under an ID that no pass has. Reading one entry back shows that the
    // whole string served as the key, and finding SAFE afterwards shows that the passes table is
    // still there.
    db->setBalancesForPassWithUniqueID(KQArray{"1"}, hostile);
    EXPECT_EQ(db->balancesForPassWithUniqueID(hostile).count(), 1u);
    EXPECT_TRUE(db->passForUniqueID("SAFE"));
}

}  // namespace
