/*
 * Drives the call list controllers against an in-memory-style fixture: calls go into the telephony
 * testing store, the run loop is drained, and the list's rows, log lines and journals are read
 * back. The base fixture builds a list whose own search fills its rows; the derived one makes the
 * recents controllers share one history object that the test can also query. Changes to the
 * history reach a list asynchronously, so an assertion on rows is preceded by runUntilIdle.
 * Deletions are checked both in the list and in the stored history, because the two can differ.
 */
#include <gtest/gtest.h>

#include "phone/Ringset/Recents/PHCallsTableViewController.h"
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/shared/tests/PhoneTestBundle.h"
#include "phone/voicemail-views/tests/VoicemailViewsTestBundle.h"
#include "platform/core/KQException.h"
#include "platform/stores/contacts/PCContactStoreTesting.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"

namespace {

// Calls of one UTC day, newest first by their order here.
std::vector<QYRecentCallRef> callsFrom(const std::vector<std::string>& callers, const std::string& prefix = "c",
                                       double hoursEarlier = 0) {
    // Each call is a minute older than the one before it: with no offset, c0 is 60 seconds before
    // the start time and c1 120. An hoursEarlier of 1 puts the first at 3660 seconds before. The
    // prefix keeps the ids of separate batches apart; two batches with the default prefix both
    // begin at c0.
    std::vector<QYRecentCallRef> calls;
    double when = KQTestEnvironment::kStartWallTime - 60 - 3600 * hoursEarlier;
    for (size_t i = 0; i < callers.size(); ++i) {
        auto call = makeRecentCall(prefix + std::to_string(i), callers[i]);
        call->setDate(KQDate(when - 60.0 * i));
        calls.push_back(call);
    }
    return calls;
}

// Sorted, so that a test can compare the ids with a literal list without relying on the store's
// order.
std::vector<std::string> storedIds() {
    std::vector<std::string> ids;
    for (const auto& call : WXTelephonyTesting::storedCalls()) ids.push_back(call->uniqueId());
    std::sort(ids.begin(), ids.end());
    return ids;
}

class Refreshes : public PHCallsTableViewControllerDelegate {
public:
    void callsTableViewControllerDidRefresh(PHCallsTableViewController&) override { ++count; }
    int count = 0;
};

class PHCallsTableViewControllerTest : public PhoneTest {
protected:
    void SetUp() override {
        PhoneTest::SetUp();
        installCallwrightStringTables(root() + "/Applications/Callwright.app");
        // PhoneTest::SetUp made its main bundle before en.lang was there, so the bundle is made
        // again from the same path once the tables are copied.
        KQBundle::setMainBundle(KQBundle::bundleWithPath(root() + "/Applications/Callwright.app"));
    }
    std::shared_ptr<PHCallsTableViewController> searched() {
        auto list = PHCallsTableViewController::init();
        // The delegate is set before the view loads, so that a refresh caused by loading or
        // appearing is counted. Draining the loop then lets the search finish, and callers get a
        // list that already has its rows.
        list->setControllerDelegate(refreshes_);
        list->loadViewIfNeeded();
        list->viewWillAppear(false);
        runUntilIdle();
        return list;
    }
    int64_t rows(const std::shared_ptr<PHCallsTableViewController>& list) {
        // Asks the data source directly, so the count is the controller's own and does not depend
        // on what the table has laid out.
        return list->tableViewNumberOfRowsInSection(*list->tableView(), 0);
    }
    std::shared_ptr<Refreshes> refreshes_ = std::make_shared<Refreshes>();
};

TEST_F(PHCallsTableViewControllerTest, SearchesFillTheSectionsAndAFailedOneKeepsTheOldResults) {
    WXTelephonyTesting::addRecentCalls(callsFrom({"5551111", "5552222"}));
    runUntilIdle();
    auto list = searched();
    ASSERT_TRUE(list->searchResults());
    EXPECT_EQ(list->numberOfSectionsInTableView(*list->tableView()), 1);
    EXPECT_EQ(rows(list), 2);
    EXPECT_EQ(refreshes_->count, 1);
    EXPECT_TRUE(log().contains("Recent calls search completed successfully"));
    // Paths are section, then row. With two rows in one section the valid rows are 0 and 1, so
    // these are one step outside at each end of both parts, and each must give null.
    for (UXIndexPath outside : {UXIndexPath{0, -1}, UXIndexPath{0, 2}, UXIndexPath{1, 0}, UXIndexPath{-1, 0}})
        EXPECT_FALSE(list->searchResultAtIndexPath(outside));

    // Armed before the call is added, since the change in the history is what starts the next
    // search. It fails one search only, so the later change succeeds.
    WXSearchControllerTesting::failNextSearch();
    WXTelephonyTesting::addRecentCalls(callsFrom({"5553333"}));
    runUntilIdle();
    EXPECT_EQ(rows(list), 2) << "the old results stay";
    EXPECT_TRUE(log().contains("Recent calls search failed to complete successfully"));
    WXTelephonyTesting::addRecentCalls({makeRecentCall("late", "5554444")});
    runUntilIdle();
    // A lower bound, because the 5553333 call reuses the id c0: the total is three if it replaced
    // the earlier call and four if it was added beside it.
    EXPECT_GE(rows(list), 3) << "the next change searches again";

    EXPECT_FALSE(list->tableViewCellForRowAtIndexPath(*list->tableView(), {0, 0}));
    EXPECT_TRUE(log().contains("must be overridden by subclass"));
    EXPECT_EQ(list->supportedInterfaceOrientations(), 30);
}

TEST_F(PHCallsTableViewControllerTest, DeletingARowBetweenMergeableNeighboursRemovesTheSuccessorFromTheListOnly) {
    WXTelephonyTesting::addRecentCalls(callsFrom({"5550000", "5551111", "5553333", "5552222", "5553333"}));
    runUntilIdle();
    auto list = searched();
    ASSERT_EQ(rows(list), 5);
    // Drops the updates recorded while the list filled, so the single update checked below is the
    // removal's own.
    list->tableView()->clearUpdates();
    // Row 3 (5552222) sits between rows 2 and 4, both 5553333. Once it goes those two become
    // neighbours with the same caller, so row 4 is folded away too: the set is 3 and 4, in one
    // table update, and five rows become three.
    EXPECT_EQ(list->removeRecentCallsAtIndexPaths({{0, 3}}), (std::set<int64_t>{3, 4}));
    ASSERT_EQ(list->tableView()->updates().size(), 1u);
    EXPECT_EQ(list->tableView()->updates()[0].indexPaths, (std::vector<UXIndexPath>{{0, 3}, {0, 4}}));
    EXPECT_EQ(rows(list), 3);
    runUntilIdle();
    EXPECT_EQ(storedIds(), (std::vector<std::string>{"c0", "c1", "c2", "c4"})) << "only the deleted row's call leaves the history";

    // Another strategy never touches the neighbours.
    auto plain = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
    WXTelephonyTesting::addRecentCalls(callsFrom({"5557777", "5558888", "5557777"}, "p", 1));
    runUntilIdle();
    auto other = searched();
    other->setCallHistoryController(plain);
    int64_t before = rows(other);
    int64_t middle = 0;
    // The earlier calls are still in the history, so the row between the two 5557777 calls is
    // looked up, not assumed. The bounds leave out the first and last rows, which lack a neighbour
    // on one side; that also lets 0 mean not found.
    for (int64_t row = 1; row + 1 < before; ++row) {
        auto above = kq::as<WXProxyRecentCall>(other->searchResultAtIndexPath({0, row - 1}));
        auto below = kq::as<WXProxyRecentCall>(other->searchResultAtIndexPath({0, row + 1}));
        if (above->recentCall()->callerId() == "5557777" && below->recentCall()->callerId() == "5557777") middle = row;
    }
    ASSERT_GT(middle, 0);
    EXPECT_EQ(other->removeRecentCallsAtIndexPaths({{0, middle}}), (std::set<int64_t>{middle}));
    EXPECT_EQ(rows(other), before - 1);
}

class PHRecentsTableViewControllerTest : public PHCallsTableViewControllerTest {
protected:
    void SetUp() override {
        PHCallsTableViewControllerTest::SetUp();
        history_ = WXCallHistoryController::initWithCoalescingStrategyOptions(WXCallHistoryCoalescingStrategy::None, WXCallHistoryControllerOptionsAllCalls);
        auto history = history_;
        // The source is set on the class, not on one list, so it would outlast the test; TearDown
        // clears it before the base fixture goes. The lambda holds its own reference and does not
        // reach back into the fixture.
        PHRecentsController::setCallHistoryControllerSource([history] { return history; });
    }
    void TearDown() override {
        PHRecentsController::setCallHistoryControllerSource(nullptr);
        history_ = nullptr;
        PHCallsTableViewControllerTest::TearDown();
    }
    WXCallHistoryControllerRef history_;
};

TEST_F(PHRecentsTableViewControllerTest, ReloadsAtRestCallsBackOrRejoinsAndShowsTheEmptyStateAfterTheLastRow) {
    auto calls = callsFrom({"5551111", "5552222"});
    // Several handles make this the group call, which a tap rejoins, while the single-handle calls
    // are called back.
    calls[1]->setRemoteParticipantHandles(
        {{WXHandleType::PhoneNumber, "5552222"}, {WXHandleType::PhoneNumber, "5553333"}, {WXHandleType::EmailAddress, "a@b.org"}});
    for (auto& call : calls) {
        call->setCallStatus(kQYCallStatusMissed);
        call->setRead(false);
    }
    WXTelephonyTesting::addRecentCalls(calls);
    runUntilIdle();
    auto model = XNRecentsController::init();
    model->setCallProviderManager(WXCallProviderManager::init());
    auto list = PHRecentsTableViewController::initWithRecentsController(model);
    list->loadViewIfNeeded();
    list->viewWillAppear(false);
    ASSERT_EQ(list->recentCalls().size(), 2u);
    EXPECT_EQ(list->navigationItem()->largeTitleDisplayMode(), 1);
    EXPECT_TRUE(list->tableView()->allowsMultipleSelectionDuringEditing());
    EXPECT_FALSE(list->recentCallAtIndex(-1));
    EXPECT_FALSE(list->recentCallAtIndex(2));

    auto table = list->tableView();
    table->_setDragging(true);
    WXTelephonyTesting::addRecentCalls(callsFrom({"5559999"}, "n", 2));
    runUntilIdle();
    EXPECT_EQ(list->recentCalls().size(), 2u) << "not while the table is dragged";
    table->_setDragging(false);
    // Releasing the drag is followed by a turn of editing on and off, since leaving the editing
    // state is the point at which the held-back reload is applied.
    list->setEditingAnimated(true, false);
    list->setEditingAnimated(false, false);
    runUntilIdle();
    EXPECT_EQ(list->recentCalls().size(), 3u) << "applied at the end of editing";

    list->setEditingAnimated(true, false);
    list->tableViewDidSelectRowAtIndexPath(*table, {0, 0});
    runUntilIdle();
    EXPECT_TRUE(WXTelephonyTesting::launchJournal().empty()) << "a tap while editing only marks the row";
    list->setEditingAnimated(false, false);
    // Finds the group call at row 1 or 2 after the reload, and the tap before it goes to the other
    // of the two rows. One tap must land in the launch journal and one in the join journal.
    int64_t group = list->recentCallAtIndex(1)->remoteParticipantHandles().size() >= 2 ? 1 : 2;
    list->tableViewDidSelectRowAtIndexPath(*table, {0, group == 1 ? 2 : 1});
    list->tableViewDidSelectRowAtIndexPath(*table, {0, group});
    runUntilIdle();
    EXPECT_EQ(WXTelephonyTesting::launchJournal().size(), 1u);
    EXPECT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);

    list->viewWillDisappear(false);
    runUntilIdle();
    EXPECT_EQ(history_->unreadCallCount(), 0u) << "marked read when the list goes";

    runUntilIdle();
    // The call placed above is in the history too. Deleting while editing: only the last row ends it.
    list->setEditingAnimated(true, false);
    // Row 0 is deleted each time, as the rows move up. The limit of 8 leaves room for the three
    // seeded calls and the one placed, and ends the loop if a deletion has no effect.
    for (int i = 0; i < 8 && !list->recentCalls().empty(); ++i) {
        EXPECT_FALSE(list->isContentUnavailable());
        EXPECT_TRUE(list->isEditing()) << "before deletion " << i;
        list->tableViewCommitEditingStyleForRowAtIndexPath(*table, UXTableViewCellEditingStyle::Delete, {0, 0});
        runUntilIdle();
    }
    EXPECT_TRUE(list->recentCalls().empty());
    EXPECT_TRUE(list->isContentUnavailable());
    EXPECT_EQ(list->contentUnavailableViewTitle(), "No Recents");
    EXPECT_FALSE(list->isEditing());
    EXPECT_TRUE(log().contains("Removing recent calls"));
    EXPECT_TRUE(WXTelephonyTesting::storedCalls().empty());

    // The list needs a recents controller, so the initialisers that take none throw.
    EXPECT_THROW(PHRecentsTableViewController::init(), KQException);
    EXPECT_THROW(PHRecentsTableViewController::initWithStyle(), KQException);
}

TEST_F(PHRecentsTableViewControllerTest, AStoredContactOpensAsKnownEvenWhenTheCallWasSavedWithoutIt) {
    auto ann = PCMutableContact::init();
    ann->setGivenName("Ann");
    ann->setPhoneNumbers({PCLabeledValue<PCPhoneNumber>::labeledValueWithLabelValue("home", {"5551234"})});
    // Seeded before the model gets its contact store and before the list is made.
    PCContactStoreTesting::seedContacts({ann});
    auto model = XNRecentsController::init();
    model->setContactStore(PCContactStore::init());
    auto list = PHRecentsTableViewController::initWithRecentsController(model);
    runUntilIdle();
    struct Case {
        const char* number;
        bool known;
    };
    for (const auto& c : {Case{"5551234", true}, Case{"5559876", false}}) {
        auto call = callsFrom({c.number}).at(0);
        // Guards the premise: with no identifier on the call, a known card can only come from
        // matching its number. 5551234 is Ann's and opens as known with linked contacts; 5559876
        // matches nobody and opens as unknown without them.
        ASSERT_FALSE(call->contactIdentifier());
        auto card = list->contactViewControllerForRecentCall(call);
        ASSERT_TRUE(card) << c.number;
        EXPECT_EQ(card->isUnknownContact(), !c.known) << c.number;
        EXPECT_EQ(card->shouldShowLinkedContacts(), c.known) << c.number;
    }
}

}  // namespace
