// The call model: grouping, ranking, failure, redial texts, ending calls.

#include <gtest/gtest.h>

#include "daemons/callmirrord/QOFCallConfiguration.h"
#include "daemons/callmirrord/QOFDialRequestHelpers.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QOFCallTest : public KQTestEnvironment {
protected:
    // The call texts come from the phone library's table, installed where the system keeps it.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        installLibraryBundles();
    }
    static WXCallRef call(WXCallStatus status, int32_t reason = 0) {
        auto c = WXTelephonyTesting::addCall("6505550100", false, false, status);
        WXTelephonyTesting::changeFacts(c, [&](WXCall::Facts& f) { f.disconnectedReason = reason; });
        return c;
    }
};

TEST_F(QOFCallTest, GroupingGivesSingleCallsThenOneConferenceWhateverTheOrder) {
    auto a = call(WXCallStatus::Active), b = call(WXCallStatus::Active), single = call(WXCallStatus::Held);
    WXTelephonyTesting::joinCalls({a, b});
    WXTelephonyTesting::changeFacts(a, [](WXCall::Facts& f) { f.localizedLabel = "work"; });
    for (const auto& order : std::vector<std::vector<WXCallRef>>{{a, b, single}, {single, b, a}, {b, single, a}}) {
        auto records = QOFCall::callsFromWXCalls(order);
        ASSERT_EQ(records.size(), 2u);
        EXPECT_TRUE(records[0]->isEqual(*QOFCall::initWithWXCall(single)));
        EXPECT_TRUE(records[1]->isEqual(*QOFCall::initWithWXCalls({b, a})));
        EXPECT_TRUE(records[1]->isConferenced());
        EXPECT_EQ(records[1]->displayName(), "Conference");
        // A conference has no label: an active call without duration says it is connecting.
        EXPECT_EQ(records[1]->statusString(), "connecting…");
    }
    EXPECT_FALSE(QOFCall::initWithWXCalls({a})->isEqual(*QOFCall::initWithWXCalls({a, b})));
    EXPECT_FALSE(QOFCall::init());
}

TEST_F(QOFCallTest, TheCurrentCallIsTheOneOfHighestRank) {
    // From highest to lowest rank; 7 (an unknown status) ranks with disconnected.
    const std::vector<int32_t> ranked = {4, 3, 1, 2, 0, 5, 6};
    for (size_t high = 0; high < ranked.size(); ++high)
        for (size_t low = high + 1; low < ranked.size(); ++low) {
            auto h = QOFCall::initWithWXCall(call(static_cast<WXCallStatus>(ranked[high])));
            auto l = QOFCall::initWithWXCall(call(static_cast<WXCallStatus>(ranked[low])));
            EXPECT_EQ(QOFCall::currentCallFromCalls({l, h}), h) << ranked[high] << " over " << ranked[low];
            EXPECT_EQ(QOFCall::currentCallFromCalls({h, l}), h) << ranked[high] << " over " << ranked[low];
        }
    auto ringing = QOFCall::initWithWXCall(call(WXCallStatus::Ringing));
    auto active = QOFCall::initWithWXCall(call(WXCallStatus::Active));
    EXPECT_EQ(QOFCallConfiguration::initWithCalls({active, ringing}, {}, nullptr)->currentCall(), ringing);
    EXPECT_FALSE(QOFCall::currentCallFromCalls({}));
}

TEST_F(QOFCallTest, FailedReasonsRedialTextsAndPushToTalkCalls) {
    const std::set<int32_t> failing = {8, 9, 10, 11, 12, 13, 14, 16, 17, 18, 19, 22, 23, 24};
    for (int32_t reason = 0; reason <= 30; ++reason) {
        auto c = call(WXCallStatus::Disconnected, reason);
        EXPECT_EQ(qof_hasFailed(*c), failing.count(reason) > 0) << reason;
        auto record = QOFCall::initWithWXCall(c);
        auto redial = record->redialPrompt();
        ASSERT_TRUE(redial) << reason;
        EXPECT_EQ(qof_errorAlertMessage(*redial),
                  reason == 16 ? std::optional<std::string>("Call Failed: the Telvar Is Busy") : std::nullopt);
        auto configuration = QOFCallConfiguration::initWithCalls({record}, {}, nullptr);
        EXPECT_EQ(configuration->callsFailed().size(), failing.count(reason)) << reason;
        EXPECT_EQ(configuration->callsEnded().size(), 1 - failing.count(reason)) << reason;
    }
    auto cuplink = WXCall::makeCall(WXHandle::handleWithDestinationID("6505550100"), kQYServiceProviderCuplink, false,
                                    false);
    WXTelephonyTesting::changeFacts(cuplink, [](WXCall::Facts& f) { f.disconnectedReason = 16; });
    EXPECT_TRUE(qof_isCuplinkCall(*cuplink));
    EXPECT_FALSE(qof_hasFailed(*cuplink));
    EXPECT_TRUE(QOFCall::initWithWXCall(cuplink)->isCuplinkCall());
    // A conference offers no redial.
    auto a = call(WXCallStatus::Active), b = call(WXCallStatus::Active);
    EXPECT_FALSE(QOFCall::initWithWXCalls({a, b})->redialPrompt());
}

TEST_F(QOFCallTest, DisconnectAllEndsRingingWithReasonTwoOthersWithZeroAndLeavesEndingCalls) {
    auto ringing = call(WXCallStatus::Ringing), active = call(WXCallStatus::Active);
    auto ending = call(WXCallStatus::Disconnecting);
    auto configuration = QOFCallConfiguration::initWithCalls(
        QOFCall::callsFromWXCalls({ringing, active, ending}), {}, nullptr);
    configuration->disconnectAllCallsWithSource("test");
    EXPECT_EQ(WXTelephonyTesting::callJournal(),
              (std::vector<std::string>{"disconnect " + ringing->uniqueProxyIdentifier() + " 2",
                                        "disconnect " + active->uniqueProxyIdentifier() + " 0"}));
    EXPECT_EQ(ending->status(), WXCallStatus::Disconnecting);
    EXPECT_EQ(ringing->disconnectedReason(), 2);
    EXPECT_TRUE(log().contains("test: [call callCenter] disconnectCall:"));
}

TEST_F(QOFCallTest, StatusTextsAndNames) {
    struct Case {
        WXCallStatus status;
        bool outgoing;
        std::string label;
        std::string text;
    };
    const std::vector<Case> cases = {
        {WXCallStatus{0}, false, "", "Idle"},
        {WXCallStatus::Held, false, "", "on hold"},
        {WXCallStatus::Sending, true, "", "calling…"},
        {WXCallStatus::Ringing, false, "mobile", "mobile"},
        {WXCallStatus::Ringing, false, "", "Incoming Call"},
        {WXCallStatus::Active, true, "", "calling…"},
        {WXCallStatus::Disconnected, false, "", "Call Ended"},
    };
    for (const auto& c : cases) {
        auto w = WXTelephonyTesting::addCall("6505550100", c.outgoing, false, c.status);
        WXTelephonyTesting::changeFacts(w, [&](WXCall::Facts& f) { f.localizedLabel = c.label; });
        EXPECT_EQ(QOFCall::initWithWXCall(w)->statusString(), c.text) << static_cast<int>(c.status);
    }
    auto timed = call(WXCallStatus::Active);
    WXTelephonyTesting::changeFacts(timed, [](WXCall::Facts& f) { f.callDuration = 75; });
    EXPECT_EQ(QOFCall::initWithWXCall(timed)->statusString(), "1:15");
    // An incoming call ending before it connected was declined.
    auto declined = WXTelephonyTesting::addCall("6505550100", false, false, WXCallStatus::Disconnecting);
    EXPECT_EQ(QOFCall::initWithWXCall(declined)->statusString(), "Call Declined");
    EXPECT_EQ(QOFCall::descriptionForCallStatus(6), "WXCallStatusDisconnected");
    EXPECT_EQ(QOFCall::descriptionForCallSupport(2), "WXCallSupportRelayingAudioOrVideo");
    EXPECT_EQ(QOFCall::descriptionForCallService(3), "Ocutel Video");
    EXPECT_EQ(QOFCall::descriptionForCallStatus(9), "");
}

struct ChangePoster : KQObject {};

TEST_F(QOFCallTest, ChangeSourcesDescribeThemselves) {
    EXPECT_EQ(QOFCallConfigurationChangeSource::init()->description(), "bad source");
    EXPECT_EQ(QOFCallConfigurationChangeSource::initWithUTF8String("typed")->type(), 2);
    EXPECT_EQ(QOFCallConfigurationChangeSource::initWithType(1, "button")->description(), "UXTrigger: button");
    auto poster = std::make_shared<ChangePoster>();
    auto notification = QOFCallConfigurationChangeSource::initWithNotification(KQNotification{"N", poster.get(), poster, {{"k", 1}}});
    EXPECT_EQ(notification->type(), 0);
    EXPECT_EQ(notification->description(), "N");
    auto carried = notification->payload().objectAs<QOFChangeNotification>();
    ASSERT_TRUE(carried) << "the notification itself, not only its name";
    EXPECT_EQ(carried->notification().strongObject(), poster);
    EXPECT_EQ(carried->notification().userInfo.get("k"), KQValue(int64_t{1}));
}

}  // namespace
