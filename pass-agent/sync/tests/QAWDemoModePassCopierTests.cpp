/*
 * Checks how a copier moves payment passes from the phone's pass library into a companion database
 * while a demo mode is on. A table test covers the static rule that decides whether a stored pass
 * gives way to the phone's, and the fixture tests drive the copier through its two entry points, a
 * full sync and the news of a single pass. The fixture hands the copier the same database the
 * tests read, so results are judged by what is stored. The copying is queued work: a test must
 * call runUntilIdle() before it looks at the database or the log.
 */
#include "pass-agent/sync/QAWDemoModePassCopier.h"

#include <gtest/gtest.h>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/VXPairedWatchTest.h"

namespace {

// Builds the pass in memory only. Until phone() writes its bundle, the library has no files for
// it, a difference the single-pass test depends on.
std::shared_ptr<QKPaymentPass> card(const std::string& id, std::optional<int64_t> counter, const std::string& description) {
    auto pass = QKPaymentPass::init();
    pass->uniqueID = id;
    pass->sequenceCounter = counter;
    pass->localizedDescription = description;
    return pass;
}

// The rule cases differ in the counter alone, so ID and description stay fixed.
std::shared_ptr<QKPaymentPass> counted(std::optional<int64_t> counter) { return card("c", counter, ""); }

TEST(DemoModePassCopierRuleTest, AStoredPassIsReplacedOnlyByAFresherOne) {
    struct Case {
        const char* name;
        std::shared_ptr<QKPaymentPass> existing, phone;
        bool replace;
    };
    // With both passes present and both counters set, the phone's must be strictly higher: 4 over
    // 3 replaces, 3 over 3 and 2 over 3 do not. A counter missing on either side means replace,
    // and a missing phone pass means keep.
    const std::vector<Case> cases = {
        {"nothing stored", nullptr, counted(1), true},
        {"no phone pass", counted(1), nullptr, false},
        {"stored without counter", counted(std::nullopt), counted(1), true},
        {"phone without counter", counted(3), counted(std::nullopt), true},
        {"equal counter", counted(3), counted(3), false},
        {"higher counter", counted(3), counted(4), true},
        {"lower counter", counted(3), counted(2), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QAWDemoModePassCopier::_shouldReplaceExistingPaymentPassWithCompanionPass(c.existing, c.phone), c.replace)
            << c.name;
}

class DemoModePassCopierTest : public VXPairedWatchTest {
protected:
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        capture = std::make_unique<KQLogCapture>();
        database = QAWCompanionPaymentPassDatabase::init();
        copier = QAWDemoModePassCopier::initWithCompanionPaymentPassDatabase(database);
    }
    // Queued copies finish while the log capture and the paired-watch environment still exist;
    // both go afterwards, in the reverse order of SetUp.
    void TearDown() override {
        runUntilIdle();
        capture.reset();
        VXPairedWatchTest::TearDown();
    }
    // A phone pass: a bundle in the library's Cards.
    void phone(const std::shared_ptr<QKPass>& pass) { ASSERT_TRUE(QKPassWriteBundle(*pass, QKCardsDirectoryPath())); }
    // "(none)" tells a pass that is not stored from one stored with an empty description.
    std::string stored(const std::string& id) {
        auto pass = database->paymentPassWithUniqueID(id);
        return pass ? pass->localizedDescription : "(none)";
    }

    std::unique_ptr<KQLogCapture> capture;
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database;
    std::shared_ptr<QAWDemoModePassCopier> copier;
};

TEST_F(DemoModePassCopierTest, InDemoModeAFullCopyIntoAnEmptyDatabaseSavesEveryPaymentPassAndNothingElse) {
    // The copier already exists by now, so the mode has to be looked up when a copy is asked for,
    // not when the copier is made.
    KQDeviceTesting::setAnswer("StoreDemoMode", true);
    phone(card("card-1", 1, "One"));
    phone(card("card-2", std::nullopt, "Two"));
    // A plain QKPass rather than a payment pass: it lies in the same Cards directory but must not
    // appear among the stored IDs.
    auto ticket = QKPass::init();
    ticket->uniqueID = "ticket";
    phone(ticket);
    copier->performFullSyncWithPassLibrary(QKPassLibrary::sharedInstance());
    runUntilIdle();
    EXPECT_EQ(database->uniqueIDs(), (std::set<std::string>{"card-1", "card-2"}));
    EXPECT_EQ(capture->count("Notice: DEMO MODE: save pass with unique ID card-1 success 1 didSave 1"), 1u);

    // A later copy replaces only the fresher pass.
    phone(card("card-1", 1, "One again"));
    phone(card("card-3", 7, "Three"));
    copier->performFullSyncWithPassLibrary(QKPassLibrary::sharedInstance());
    runUntilIdle();
    // Counter 1 against stored counter 1 is not fresher, so the rewritten bundle is ignored;
    // card-3 was not stored before and comes in whatever its counter.
    EXPECT_EQ(stored("card-1"), "One");
    EXPECT_EQ(stored("card-3"), "Three");
    // A stored pass without a counter is always replaced.
    EXPECT_EQ(capture->count("Notice: DEMO MODE: saving pass with unique ID card-2 from companion pass library"), 2u);
}

TEST_F(DemoModePassCopierTest, ASinglePassIsCopiedWhenFresherAndOnlyWhenPayment) {
    KQDeviceTesting::setAnswer("UIOnlyDemoMode", true);
    copier->noteCompanionPassAddedOrUpdated(card("card-1", 2, "Two"));
    runUntilIdle();
    copier->noteCompanionPassAddedOrUpdated(card("card-1", 2, "Same counter"));
    auto ticket = QKPass::init();
    ticket->uniqueID = "ticket";
    copier->noteCompanionPassAddedOrUpdated(ticket);
    runUntilIdle();
    EXPECT_EQ(stored("card-1"), "(none)");  // a pass outside any bundle is not saved
    phone(card("card-4", 2, "Four"));
    copier->noteCompanionPassAddedOrUpdated(QKPassLibrary::sharedInstance().passWithUniqueID("card-4"));
    runUntilIdle();
    EXPECT_EQ(stored("card-4"), "Four");
    EXPECT_EQ(database->uniqueIDs(), (std::set<std::string>{"card-4"}));

    // Over a stored card only a higher counter replaces it.
    for (const auto& [counter, description, kept] :
         std::vector<std::tuple<int64_t, std::string, std::string>>{{2, "Same counter", "Four"}, {3, "Three", "Three"}}) {
        // Rewrites the bundle under the same ID. The first round offers 2 against the stored 2 and
        // "Four" stays; the second offers 3 and "Three" takes its place.
        phone(card("card-4", counter, description));
        copier->noteCompanionPassAddedOrUpdated(QKPassLibrary::sharedInstance().passWithUniqueID("card-4"));
        runUntilIdle();
        EXPECT_EQ(stored("card-4"), kept) << description;
    }
}

TEST_F(DemoModePassCopierTest, OutsideDemoModeNothingIsReadOrSaved) {
    phone(card("card-1", 1, "One"));
    // Writing the bundle may itself leave recorded calls, so the record is emptied here and what
    // follows comes from the copier's two entry points.
    QKPassesTesting::clearCalls();
    copier->performFullSyncWithPassLibrary(QKPassLibrary::sharedInstance());
    copier->noteCompanionPassAddedOrUpdated(card("card-1", 1, "One"));
    runUntilIdle();
    EXPECT_TRUE(QKPassesTesting::calls().empty());
    EXPECT_TRUE(database->uniqueIDs().empty());
    EXPECT_EQ(capture->count("DEMO MODE"), 0u);
}

}  // namespace
