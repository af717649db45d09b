/*
 * Shows the recents screen in a window over the test telephony store and checks its two table
 * sections: joinable conversations in section 0 and coalesced audio calls in section 1. A test
 * seeds calls or starts conversations, shows the screen, then changes the store and runs the main
 * queue so that the list can catch up. Results are read from the outside, through row counts, the
 * tab's badge, the empty banner, the log and the journals of joins and launches.
 */
#include "phone/Ringset/tests/RecentCallFixture.h"
#include "phone/carscreen/PHDashloRecentsViewController.h"
#include "phone/tests/RecentsListFixture.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/stores/telephony/WXConversationManager.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/ui/UXTabBarController.h"

namespace {
// Calls made with the same caller string can collapse into one row; the identifier keeps them
// apart in the store. The status defaults to missed.
QYRecentCallRef audio(const std::string& id, const std::string& caller, bool read, uint32_t status = kQYCallStatusMissed) {
    auto call = makeRecentCall(id, caller);
    call->setCallStatus(status);
    call->setRead(read);
    return call;
}

class DashloRecentsTest : public RecentsListTest {
protected:
    DashloRecentsTest() : RecentsListTest(WXCallHistoryCoalescingStrategy::Collapsing) {}
    // The window holds the controller as its root, so it goes first, and both are gone before the
    // base fixture takes down what they observe.
    void TearDown() override {
        window_ = nullptr;
        recents_ = nullptr;
        RecentsListTest::TearDown();
    }
    // The post after adding lets a screen that is already shown hear of the new calls, so this
    // works both before and after show().
    void seed(const std::vector<QYRecentCallRef>& calls) {
        WXTelephonyTesting::addRecentCalls(calls);
        WXTelephonyTesting::postHistoryChanged(false);
        runUntilIdle();
    }
    void show() {
        recents_ = PHDashloRecentsViewController::init();
        window_ = UXWindow::initWithFrame({0, 0, 800, 480});
        window_->setRootViewController(recents_);
        window_->makeKeyAndVisible();
        runUntilIdle();
    }
    // This writes the preference and does not touch the table. A test that already shows the
    // screen has to reload the table to see the effect.
    void suppress(bool on) {
        KQPreferences::sharedInstance()->setValueForKey(PHDashloOcutelPreferencesDomain, PHDashloSuppressMultiwayRecentCallsKey, KQValue(on));
    }
    int64_t rows(int64_t section) { return recents_->mainTableView()->numberOfRowsInSection(section); }
    std::shared_ptr<PHDashloRecentsViewController> recents_;
    std::shared_ptr<UXWindow> window_;
};

TEST_F(DashloRecentsTest, AudioCallsOnlyCoalescedWithEveryUnreadCallInTheBadge) {
    auto video = audio("v", "5550100", false);
    video->setMediaType(QYMediaType::Video);
    seed({audio("a1", "5550101", false), audio("a2", "5550101", false), audio("a3", "5550101", false), video,
          audio("b", "5550102", true, kQYCallStatusConnectedOutgoing)});
    show();
    // The three calls from 5550101 make one row and the call to 5550102 another. The video call is
    // left out.
    EXPECT_EQ(rows(1), 2);
    // The badge counts calls, not rows: a1, a2 and a3 are unread and count as 3 although they
    // share a row. The unread video call does not count, and b is read.
    EXPECT_EQ(recents_->unreadCallCount(), 3u);
    EXPECT_EQ(recents_->tabBarItem()->badgeValue(), std::optional<std::string>("3"));
    EXPECT_FALSE(recents_->noContentBannerView());

    // The setter logs when it sets the count, so an unchanged number of such lines shows that
    // handing back the same array returned early.
    const size_t lines = log().count("Dashlo Recents setting unread count");
    recents_->setRecentCalls(recents_->recentCalls());
    EXPECT_EQ(log().count("Dashlo Recents setting unread count"), lines) << "the array already held changes nothing";

    recents_->setRecentCalls(std::make_shared<std::vector<QYRecentCallRef>>(std::vector<QYRecentCallRef>{video}));
    EXPECT_EQ(rows(1), 0);
    // With nothing unread the badge is removed, not set to "0".
    EXPECT_EQ(recents_->tabBarItem()->badgeValue(), std::nullopt);
    EXPECT_TRUE(recents_->noContentBannerView());
}

TEST_F(DashloRecentsTest, RowsShowTheOutgoingIconAndTheNameBaselineBySubtitle) {
    seed({audio("m", "5550101", true, kQYCallStatusMissed), audio("o", "5550102", true, kQYCallStatusConnectedOutgoing),
          audio("c", "5550103", true, kQYCallStatusCancelled)});
    show();
    ASSERT_EQ(rows(1), 3);
    std::vector<bool> icons;
    for (int64_t r = 0; r < 3; ++r) {
        auto cell = kq::as<PHDashloRecentsTableViewCell>(recents_->mainTableView()->cellForRowAtIndexPath({1, r}));
        ASSERT_TRUE(cell);
        EXPECT_EQ(cell->reuseIdentifier(), "PHDashloRecentsTableViewCellReuseIdentifier");
        icons.push_back(cell->showsOutgoingCallIcon());
        // With a number type under the name, the name's baseline sits at 20 to make room for the
        // second line; without one it sits at 28.5.
        EXPECT_EQ(cell->nameLabelVerticalLayoutConstraint()->constant(), cell->phoneNumberTypeLabel()->text() ? 20 : 28.5);
    }
    // Rows follow the seeded order m, o, c. A cancelled call counts as outgoing just like a
    // connected one, and the missed call has no icon.
    EXPECT_EQ(icons, (std::vector<bool>{false, true, true}));
    auto cell = PHDashloRecentsTableViewCell::initWithStyleReuseIdentifier(UXTableViewCellStyle::Default, "x");
    recents_->configureCellForCall(*cell, recents_->recentCallAtIndex(0));
    cell->phoneNumberTypeLabel()->setText(std::nullopt);
    // Three rows means indexes 0 to 2. Index 3 gives null instead of reading past the end.
    EXPECT_EQ(recents_->recentCallAtIndex(3), nullptr);
}

TEST_F(DashloRecentsTest, JoinableConversationsComeGoAndComeBackAtTheEnd) {
    auto a = WXConversationTesting::start("Team");
    auto b = WXConversationTesting::start("Family");
    // Started in state 3, this conversation is not offered for joining, so section 0 has two rows
    // and not three.
    WXConversationTesting::start("Joined here", 3);
    show();
    EXPECT_EQ(rows(0), 2);
    EXPECT_EQ(rows(1), 0);
    auto cell = kq::as<PHDashloRecentsOngoingMultiwayTableViewCell>(recents_->mainTableView()->cellForRowAtIndexPath({0, 0}));
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->nameLabel()->text(), std::optional<std::string>("Team"));
    // A joinable conversation is enough to keep the banner away, even with no calls in section 1.
    EXPECT_FALSE(recents_->noContentBannerView());

    WXConversationTesting::setState(a, 1);
    runUntilIdle();
    EXPECT_EQ(recents_->joinableConversationUUIDs(), std::vector<KQUUID>{b->UUID()});
    WXConversationTesting::setState(a, 0);
    runUntilIdle();
    // Order is that of arrival in the list, not of creation: a left in state 1 and came back in
    // state 0, so it now follows b.
    EXPECT_EQ(recents_->joinableConversationUUIDs(), (std::vector<KQUUID>{b->UUID(), a->UUID()}));
    WXConversationTesting::end(a);
    WXConversationTesting::end(b);
    runUntilIdle();
    EXPECT_EQ(rows(0), 0);
    EXPECT_TRUE(recents_->noContentBannerView());
}

TEST_F(DashloRecentsTest, SuppressionHidesSectionZeroAndARemovalStaysConsistent) {
    auto a = WXConversationTesting::start("Team");
    show();
    ASSERT_EQ(rows(0), 1);
    suppress(true);
    // The preference is read when the table asks for its rows, so the reload is what makes section
    // 0 report none.
    recents_->mainTableView()->reloadData();
    EXPECT_EQ(rows(0), 0);
    EXPECT_TRUE(recents_->noContentBannerView() == nullptr || rows(1) == 0);
    // The table shows no conversation row: removing one must not delete a row it does not have.
    WXConversationTesting::end(a);
    runUntilIdle();
    EXPECT_TRUE(recents_->joinableConversationUUIDs().empty());
    // While suppression is on, an insertion is ignored altogether: the conversation does not enter
    // the list, so list and table cannot drift apart.
    recents_->insertJoinableConversationsIfNecessary({WXConversationTesting::start("Later")});
    EXPECT_TRUE(recents_->joinableConversationUUIDs().empty());
    EXPECT_TRUE(recents_->noContentBannerView());
}

TEST_F(DashloRecentsTest, JoiningIsAudioWithoutStagingAndAJoinedOneOpensTheInCallScreen) {
    auto a = WXConversationTesting::start("Team");
    show();
    recents_->programmaticallySelectRowAtIndexPath({0, 0});
    ASSERT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
    EXPECT_NE(WXTelephonyTesting::joinJournal()[0].find("video=0 staging=0 conversation=" + a->UUID().UUIDString()), std::string::npos);

    WXConversationTesting::setState(a, 2);  // joined meanwhile; the row waits for the state change
    // The row is still listed, but selection goes by the conversation's present state: it opens
    // the in-call screen and does not ask to join again.
    recents_->programmaticallySelectRowAtIndexPath({0, 0});
    EXPECT_EQ(WXConversationTesting::openedURLs(), std::vector<std::string>{WXOcutelShowInCallUIURL});
    runUntilIdle();

    auto b = WXConversationTesting::start("Gone soon");
    // Inserted by hand, the row exists without a turn of the main queue. The conversation can then
    // end before the list has heard of it.
    recents_->insertJoinableConversationsIfNecessary({b});
    WXConversationTesting::end(b);  // the row is still listed until the main queue runs
    recents_->programmaticallySelectRowAtIndexPath({0, 0});
    // Still the one join from the start of the test: neither the joined conversation nor the ended
    // one added another.
    EXPECT_EQ(WXTelephonyTesting::joinJournal().size(), 1u);
    EXPECT_EQ(log().count("it is no longer active"), 1u);
}

TEST_F(DashloRecentsTest, CallsAreMarkedReadOnDisappearingAndOnBackgroundOnlyWhileShown) {
    seed({audio("a", "5550101", false)});
    show();
    // Counts in the store and not on the screen, so a call is seen as read once the change has
    // been written through.
    auto unread = [] {
        size_t n = 0;
        for (const auto& c : WXTelephonyTesting::storedCalls()) n += c->read() ? 0 : 1;
        return n;
    };
    window_->setRootViewController(nullptr);  // another tab
    runUntilIdle();
    EXPECT_EQ(unread(), 0u);

    seed({audio("b", "5550102", false)});
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification);
    runUntilIdle();
    EXPECT_EQ(unread(), 1u) << "not shown: backgrounding marks nothing";
    // With the screen back in the window, the same notification that did nothing a moment ago
    // marks the call read.
    window_->setRootViewController(recents_);
    KQNotificationCenter::defaultCenter().postNotificationName(UXApplicationDidEnterBackgroundNotification);
    runUntilIdle();
    EXPECT_EQ(unread(), 0u);
}

TEST_F(DashloRecentsTest, ARowSelectionDialsTheCallAgain) {
    seed({audio("a", "5550101", true, kQYCallStatusConnectedOutgoing)});
    show();
    recents_->programmaticallySelectRowAtIndexPath({1, 0});
    // Section 1 has a single row, so row 5 has no call behind it. The selection is ignored and the
    // journal keeps one launch.
    recents_->programmaticallySelectRowAtIndexPath({1, 5});
    runUntilIdle();
    EXPECT_EQ(WXTelephonyTesting::launchJournal().size(), 1u);
}
}  // namespace
