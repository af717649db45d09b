// The transaction notification extension, loaded as a bundle by the
// notification-extension host.

#include "platform/intl/KQIntlTesting.h"
#include "platform/kits/passes/QKPassesTesting.h"
#include "platform/kits/passes/QKPassesInterface.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNotificationExtensionHost.h"

namespace {

// Shared set-up for the notification tests. The passes, transactions and peer account live in
// process-wide objects that the extension reads, so SetUp fills them and TearDown empties them for
// the next test. The host is not made here: show() loads it on first use, which lets a test put
// its transactions in place first.
class TransactionNotificationTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        auto card = QKPass::init();
        card->uniqueID = "CARD";
        card->passType = 1;
        card->localizedDescription = "Everyday Card";
        card->notificationCenterTitle = "Ledgra";
        // Both further passes start as copies of the card and then get their own identifier and
        // description. The card must keep "Everyday Card" after that, as the tests look for that
        // text.
        auto transit = card->copyPass();
        transit->uniqueID = "TRANSIT";
        transit->localizedDescription = "City Pass";
        transit->transitProperties = QKTransitProperties{"7.40", "EUR"};
        auto peer = card->copyPass();
        peer->uniqueID = "PEER";
        peer->localizedDescription = "Ledgra";  // the notification's own title
        QKPassLibrary::sharedInstance()._setPasses({card, transit, peer});
        QKPeerPaymentService::sharedInstance()->_setAccount(QKPeerPaymentAccount{"PEER", {"20.00", "USD"}});
    }
    void TearDown() override {
        // The host goes before the stores are emptied, so no extension still on display reacts to
        // the account being cleared.
        host_.reset();
        QKPassLibrary::sharedInstance()._setPasses({});
        QKPaymentService::_setTransactions({});
        QKPeerPaymentService::sharedInstance()->_setAccount(std::nullopt);
        KQTestEnvironment::TearDown();
    }
    // The amount and its formatted text are set apart: an amount of "0.00" still carries "€12.00",
    // so a test can tell which of the two decides whether the amount label appears.
    static QKPaymentTransaction purchase(std::string id, bool located, std::optional<std::string> amount = "12.00") {
        QKPaymentTransaction t;
        t.identifier = std::move(id);
        t.amount = amount;
        t.formattedBalanceAdjustmentAmount = "€12.00";
        t.merchant = QKMerchant{"Corner Café", std::nullopt, std::nullopt};
        if (located) {
            t.merchant->postalAddress = "1 Main St";
            t.merchant->location = std::pair{48.1, 11.5};
        }
        return t;
    }
    // Loads the bundle on the first call only. A second call in the same test delivers to the same
    // controller, which is how the tests check what a later notification does to content already
    // shown.
    void show(const std::string& transaction, const std::string& pass) {
        if (!host_) {
            std::string error;
            host_ = UXNotificationExtensionHost::loadBundle(KQ_NOTICE_EXTENSION_BUNDLE, 320, &error);
            ASSERT_TRUE(host_) << error;
        }
        UXNotification n;
        n.content.title = "Ledgra";
        n.content.userInfo = KQDictionary{{KQValue(QKUserNotificationTransactionIdentifierContextKey), KQValue(transaction)},
                                          {KQValue(QKUserNotificationPassUniqueIdentifierContextKey), KQValue(pass)}};
        host_->deliver(n);
        // Work started by the delivery has to finish before the layout, so that the frames read by
        // the tests belong to the final content.
        runUntilIdle();
        host_->layout();
    }
    // Needs a loaded host; at(0) throws if the controller's view has no subviews.
    std::shared_ptr<UXView> container() { return host_->controller()->view()->subviews().at(0); }
    // Matches the whole text and looks only at direct children of the container; null means no
    // such label.
    std::shared_ptr<UXLabel> labelWithText(const std::string& text) {
        for (const auto& v : container()->subviews())
            if (auto l = std::dynamic_pointer_cast<UXLabel>(v); l && l->text() == text) return l;
        return nullptr;
    }
    // Sorted by top edge, so index 0 is the topmost label whatever the order in which the subviews
    // were added.
    std::vector<std::shared_ptr<UXLabel>> labels() {
        std::vector<std::shared_ptr<UXLabel>> out;
        for (const auto& v : container()->subviews())
            if (auto l = std::dynamic_pointer_cast<UXLabel>(v)) out.push_back(l);
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a->frame().origin.y < b->frame().origin.y; });
        return out;
    }
    // 288 is the label width, 320 less a margin of 16 on each side. The huge height lets wrapped
    // text take all the lines it needs.
    static double height(const std::shared_ptr<UXLabel>& l) { return l->sizeThatFits({288, 1e6}).height; }

    std::unique_ptr<UXNotificationExtensionHost> host_;
};

TEST_F(TransactionNotificationTest, APurchaseWithALocationShowsTheMapAndStacksTheLabelsBelowIt) {
    QKPaymentService::_setTransactions({purchase("T1", true)});
    show("T1", "CARD");
    const auto l = labels();
    ASSERT_EQ(l.size(), 4u);  // amount, card, subtitle, date
    EXPECT_EQ(l[0]->text(), "€12.00");
    EXPECT_EQ(l[1]->text(), "Everyday Card");
    EXPECT_EQ(l[2]->text(), "Corner Café");
    // The map moves the first label from 10, its place without a map, to 131.
    EXPECT_EQ(l[0]->frame().origin.y, 121 + 10);
    EXPECT_EQ(l[0]->frame().origin.x, 16);
    EXPECT_EQ(l[0]->frame().size.width, 320 - 32);
    EXPECT_EQ(l[1]->frame().origin.y, l[0]->frame().origin.y + height(l[0]) + 3);
    const double bottom = l[3]->frame().origin.y + height(l[3]);
    // The container ends 23 below the last label, and the extension asks the host for exactly that
    // height.
    EXPECT_EQ(container()->frame().size.height, bottom + 23);
    EXPECT_EQ(host_->preferredContentSize().height, bottom + 23);
    // The map has to be the container's first subview.
    auto map = std::dynamic_pointer_cast<UXImageView>(container()->subviews().at(0));
    ASSERT_TRUE(map);
    EXPECT_EQ(map->frame().size.height, 120);
    EXPECT_TRUE(map->image());  // the snapshot arrived
    EXPECT_NE(std::find(QKPassesTesting::calls().begin(), QKPassesTesting::calls().end(),
                        "snapshotter radius=500 size=320x120 annotation=YES"),
              QKPassesTesting::calls().end());
}

TEST_F(TransactionNotificationTest, WithoutLocationOrAmountTheLabelsMoveUp) {
    // No location and a zero amount leave three labels: card, subtitle and date.
    QKPaymentService::_setTransactions({purchase("T2", false, "0.00")});
    show("T2", "CARD");
    const auto l = labels();
    ASSERT_EQ(l.size(), 3u);  // no amount
    EXPECT_EQ(l[0]->text(), "Everyday Card");
    EXPECT_EQ(l[0]->frame().origin.y, 10);
    for (const auto& v : container()->subviews()) EXPECT_FALSE(std::dynamic_pointer_cast<UXImageView>(v));
}

TEST_F(TransactionNotificationTest, TheDateFollowsTheLocalesLongDateAndShortTime) {
    // Set before the delivery, since the date text is made while the content is loaded.
    KQIntlTesting::setCurrentLocaleIdentifier("de_DE");
    QKPaymentTransaction t = purchase("T4", false);
    // This is 12:30 UTC. Only month and year are checked, so the machine's time zone cannot change
    // the result.
    t.transactionDate = KQDate::dateWithTimeIntervalSince1970(1782909000);  // 2026-07-01, midday
    QKPaymentService::_setTransactions({t});
    show("T4", "CARD");
    const auto l = labels();
    ASSERT_FALSE(l.empty());
    const std::string date = l.back()->text().value_or("");
    EXPECT_NE(date.find("Juli 2026"), std::string::npos) << date;
    EXPECT_EQ(date.find("July"), std::string::npos) << date;
}

TEST_F(TransactionNotificationTest, TheContainerStaysInvisibleUntilTheFirstRealHeight) {
    QKPaymentService::_setTransactions({purchase("T1", true)});
    std::string error;
    // Loaded by hand rather than through show(), so that the container can be examined before any
    // delivery. The later show() finds host_ set and keeps this host.
    host_ = UXNotificationExtensionHost::loadBundle(KQ_NOTICE_EXTENSION_BUNDLE, 320, &error);
    ASSERT_TRUE(host_) << error;
    host_->layout();
    EXPECT_EQ(host_->preferredContentSize().height, 0);  // nothing laid out yet
    // A transition to height 0 must not reveal the container; only a height above 0 does.
    host_->transitionToHeight(0);
    EXPECT_EQ(container()->alpha(), 0);
    // The delivery lays the content out; the host then gives the view the height it asks for.
    show("T1", "CARD");
    EXPECT_GT(host_->preferredContentSize().height, 0);
    EXPECT_EQ(host_->height(), host_->preferredContentSize().height);
    EXPECT_EQ(host_->controller()->view()->frame().size.height, host_->preferredContentSize().height);
    EXPECT_EQ(container()->alpha(), 1);
}

TEST_F(TransactionNotificationTest, PeerPaymentShowsAndFollowsTheBalanceAndHidesTheRepeatedCardName) {
    QKPaymentTransaction t = purchase("P1", false);
    t.transactionType = 6;
    QKPaymentService::_setTransactions({t});
    show("P1", "PEER");
    EXPECT_FALSE(labelWithText("Ledgra"));  // equals the notification's title
    ASSERT_TRUE(labelWithText("Top Up"));
    auto balance = labelWithText("Balance: USD 20.00");
    ASSERT_TRUE(balance);
    const auto l = labels();
    EXPECT_EQ(balance->frame().origin.x, 0);
    EXPECT_EQ(balance->frame().size.width, 320);
    // The balance is the lowest label, so the one before it in the sorted list is its upper
    // neighbour. The balance starts 40 below that label's bottom, and the container then ends 16
    // below the balance instead of 23.
    const double above = l[l.size() - 2]->frame().origin.y + height(l[l.size() - 2]);
    EXPECT_EQ(balance->frame().origin.y, above + 23 + 1 + 16);
    EXPECT_EQ(container()->frame().size.height, balance->frame().origin.y + height(balance) + 16);

    // Only the account changes here, with no new delivery, so the label must follow the change by
    // itself.
    QKPeerPaymentService::sharedInstance()->_setAccount(QKPeerPaymentAccount{"PEER", {"25.50", "USD"}});
    runUntilIdle();
    EXPECT_TRUE(labelWithText("Balance: USD 25.50"));
}

TEST_F(TransactionNotificationTest, TransitShowsTheTransitBalanceAndOtherTransactionsChangeNothing) {
    QKPaymentTransaction ride = purchase("R1", false);
    ride.transactionType = 2;
    ride.transitMessage = "Central → Airport";
    ride.startStationLocation = std::pair{1.0, 2.0};
    // The second purchase is in the store as well, so when it is not shown later, that is not for
    // want of data.
    QKPaymentService::_setTransactions({ride, purchase("OTHER", false)});
    show("R1", "TRANSIT");
    EXPECT_TRUE(labelWithText("Central → Airport"));
    EXPECT_TRUE(labelWithText("Balance: EUR 7.40"));
    const auto before = labels().size();
    // This goes to the host that already shows R1, and the first transaction must stay with all
    // its labels.
    show("OTHER", "CARD");
    EXPECT_TRUE(labelWithText("Central → Airport"));
    EXPECT_FALSE(labelWithText("Corner Café"));
    EXPECT_EQ(labels().size(), before);
    // A notification missing either identifier is ignored too.
    UXNotification incomplete;
    incomplete.content.userInfo = KQDictionary{{KQValue(QKUserNotificationTransactionIdentifierContextKey), KQValue("R1")}};
    host_->deliver(incomplete);
    EXPECT_TRUE(labelWithText("Central → Airport"));
}

}  // namespace
