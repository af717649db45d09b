// The state manager and the two test automatons, on the virtual clock.

#include <gtest/gtest.h>

#include "daemons/callmirrord/QOFStateManager.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXCallCenterNotifications.h"
#include "platform/stores/telephony/WXTelephonyTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class QOFStateManagerTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setInternalInstall(true);
    }
    void TearDown() override {
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQTestEnvironment::TearDown();
    }
    static void set(const char* key, KQValue value) {
        KQUserDefaults::initWithSuiteName(QOFDefaultsDomain)->setObjectForKey(value, key);
    }
    static size_t count(const std::string& prefix) {
        size_t n = 0;
        for (const auto& entry : WXTelephonyTesting::callJournal()) n += entry.starts_with(prefix);
        return n;
    }
    static std::vector<std::string> mutes() {
        std::vector<std::string> out;
        for (const auto& entry : WXTelephonyTesting::callJournal())
            if (entry.starts_with("mute ")) out.push_back(entry);
        return out;
    }
};

struct Recorder : QOFStateManagerDelegate {
    std::vector<QOFCallConfigurationRef> snapshots;
    std::vector<bool> onMain;
    void stateManagerCallConfigurationUpdated(QOFStateManager&, const QOFCallConfigurationRef& c) override {
        snapshots.push_back(c);
        onMain.push_back(KQQueue::main()->isCurrent());
    }
};

TEST_F(QOFStateManagerTest, WithTheKeysOffOrOnAShippingBuildNoCallIsTouched) {
    for (bool internal : {true, false}) {
        KQDeviceTesting::setInternalInstall(internal);
        if (!internal) {
            set("QOFMagicPickupAutomaton", true);
            set("QOFMagicRingbackAutomaton", true);
        }
        auto pickup = QOFMagicPickupAutomaton::init();
        auto ringback = QOFMagicRingbackAutomaton::init();
        EXPECT_FALSE(pickup->stateManager());
        EXPECT_FALSE(ringback->stateManager());
        auto ringing = WXTelephonyTesting::ringCall("6505550100");
        advance(10);
        EXPECT_EQ(ringing->status(), WXCallStatus::Ringing);
        EXPECT_TRUE(WXTelephonyTesting::callJournal().empty());
        EXPECT_EQ(log().count("is armed"), 0u);
    }
    // Another domain's key arms nothing.
    KQDeviceTesting::setInternalInstall(true);
    KQUserDefaults::initWithSuiteName(QOFDefaultsDomain)->removeObjectForKey("QOFMagicPickupAutomaton");
    KQUserDefaults::initWithSuiteName("com.orvane.other")->setObjectForKey(true, "QOFMagicPickupAutomaton");
    EXPECT_FALSE(QOFMagicPickupAutomaton::init()->stateManager());
}

TEST_F(QOFStateManagerTest, EveryNotificationGivesOneSnapshotOnTheMainQueue) {
    auto recorder = std::make_shared<Recorder>();
    auto manager = QOFStateManager::initWithDelegate(recorder);
    runUntilIdle();
    ASSERT_EQ(recorder->snapshots.size(), 1u);
    EXPECT_EQ(recorder->snapshots[0]->source()->description(), "-[QOFStateManager initWithDelegate:]_block_invoke");
    auto call = WXTelephonyTesting::ringCall("6505550100");
    auto paired = WXTelephonyTesting::ringCall("6505550101", true);
    KQQueue::global()->async([] {
        KQNotificationCenter::defaultCenter().postNotificationName(WXCallTTYTypeChangedNotification);
    });
    KQNotificationCenter::defaultCenter().postNotificationName(WXCallTTYTypeChangedNotification);
    runUntilIdle();
    ASSERT_EQ(recorder->snapshots.size(), 5u);
    for (bool main : recorder->onMain) EXPECT_TRUE(main);
    const auto& last = recorder->snapshots.back();
    EXPECT_EQ(last->source()->type(), 0);
    EXPECT_EQ(last->source()->description(), WXCallTTYTypeChangedNotification);
    ASSERT_EQ(last->calls().size(), 1u);
    EXPECT_EQ(last->calls()[0]->onlyWXCall(), call);
    ASSERT_EQ(last->callsOnDefaultPairedDevice().size(), 1u);
    EXPECT_EQ(last->callsOnDefaultPairedDevice()[0]->onlyWXCall(), paired);
    manager.reset();
    KQNotificationCenter::defaultCenter().postNotificationName(WXCallTTYTypeChangedNotification);
    runUntilIdle();
    EXPECT_EQ(recorder->snapshots.size(), 5u);
}

TEST_F(QOFStateManagerTest, PickupAsksToAnswerOnEveryRingingSnapshotAndSaysSoAtFaultLevel) {
    set("QOFMagicPickupAutomaton", true);
    auto pickup = QOFMagicPickupAutomaton::init();
    ASSERT_TRUE(pickup->stateManager());
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Fault).size(), 1u);
    runUntilIdle();
    auto call = WXTelephonyTesting::ringCall("6505550100");
    KQNotificationCenter::defaultCenter().postNotificationName(WXCallCenterCallerIDChangedNotification);
    runUntilIdle();
    EXPECT_EQ(count("answer " + call->uniqueProxyIdentifier()), 2u);
    advance(1);
    EXPECT_EQ(call->status(), WXCallStatus::Active);
    EXPECT_EQ(count("answer "), 2u);
}

TEST_F(QOFStateManagerTest, RingbackAnswersFlipsMuteAndCallsBackAfterTheDelay) {
    set("QOFMagicRingbackAutomaton", true);
    set("QOFMagicRingbackAutomatonCallBackDelay", 5.0);
    auto ringback = QOFMagicRingbackAutomaton::init();
    runUntilIdle();
    auto call = WXTelephonyTesting::ringCall("6505550100");
    runUntilIdle();
    ASSERT_TRUE(ringback->currentIncomingCallRequest());
    EXPECT_EQ(count("answer "), 1u);
    advance(2.9);
    EXPECT_TRUE(mutes().empty());
    advance(0.2);  // 3 s after the record was set: the first toggle
    EXPECT_EQ(mutes().size(), 1u);
    EXPECT_TRUE(call->isUplinkMuted());
    advance(1);
    EXPECT_EQ(mutes().size(), 2u);
    advance(2);
    EXPECT_EQ(mutes().size(), 4u);
    EXPECT_FALSE(call->isUplinkMuted());
    advance(5);
    EXPECT_EQ(mutes().size(), 4u);

    WXTelephonyTesting::endCall(call, 6);
    runUntilIdle();
    EXPECT_FALSE(ringback->currentIncomingCallRequest());
    ASSERT_TRUE(ringback->currentOutgoingCallResponse());  // the placeholder
    const std::string placeholder = ringback->currentOutgoingCallResponse()->onlyWXCall()->uniqueProxyIdentifier();
    advance(4.9);
    EXPECT_EQ(count("dial "), 0u);
    // Its toggles started 3 s after it was set.
    EXPECT_EQ(count("mute " + placeholder), 2u);
    advance(0.2);
    EXPECT_EQ(count("dial 6505550100"), 1u);
    auto back = ringback->currentOutgoingCallResponse()->onlyWXCall();
    ASSERT_TRUE(back);
    EXPECT_TRUE(back->isOutgoing());
    advance(2.8);
    size_t before = mutes().size();
    advance(0.4);  // 3 s after the call-back was dialled
    EXPECT_EQ(mutes().size(), before + 1);
    advance(4);
    EXPECT_FALSE(back->isUplinkMuted());

    // The call-back ends: idle again, and a new lone call is answered.
    WXTelephonyTesting::endCall(back, 0);
    runUntilIdle();
    EXPECT_FALSE(ringback->currentOutgoingCallResponse());
    WXTelephonyTesting::ringCall("6505550102");
    runUntilIdle();
    EXPECT_EQ(count("answer "), 2u);
}

TEST_F(QOFStateManagerTest, RingbackLeavesCallsAloneWhenNotLoneAndCallsBackOnlyAfterTheOtherSideHangsUp) {
    set("QOFMagicRingbackAutomaton", true);
    auto ringback = QOFMagicRingbackAutomaton::init();
    auto busy = WXTelephonyTesting::addCall("6505550100", true, false, WXCallStatus::Active);
    runUntilIdle();
    WXTelephonyTesting::ringCall("6505550101");
    runUntilIdle();
    EXPECT_EQ(count("answer "), 0u);
    EXPECT_FALSE(ringback->currentIncomingCallRequest());

    WXTelephonyTesting::endCall(busy, 0);
    advance(1);
    // The ringing call is now alone: answered; it then ends locally (reason 0): no call-back.
    ASSERT_TRUE(ringback->currentIncomingCallRequest());
    WXTelephonyTesting::endCall(ringback->currentIncomingCallRequest()->onlyWXCall(), 0);
    advance(30);
    EXPECT_FALSE(ringback->currentIncomingCallRequest());
    EXPECT_FALSE(ringback->currentOutgoingCallResponse());
    EXPECT_EQ(count("dial "), 0u);

    // A refused dial leaves the automaton idle.
    auto again = WXTelephonyTesting::ringCall("6505550102");
    advance(1);
    WXTelephonyTesting::refuseNextDial();
    WXTelephonyTesting::endCall(again, 6);
    advance(10);
    EXPECT_FALSE(ringback->currentOutgoingCallResponse());
    EXPECT_EQ(count("dial refused"), 1u);
}

TEST_F(QOFStateManagerTest, TheNoFlipKeyStopsTheTogglesNotTheAnswers) {
    set("QOFMagicRingbackAutomaton", true);
    set("QOFDoNotFlipMuteDuringPPTs", true);
    auto ringback = QOFMagicRingbackAutomaton::init();
    auto call = WXTelephonyTesting::ringCall("6505550100");
    advance(10);
    WXTelephonyTesting::endCall(call, 6);
    advance(20);
    EXPECT_EQ(count("answer "), 1u);
    EXPECT_EQ(count("dial "), 1u);
    EXPECT_TRUE(mutes().empty());
}

TEST_F(QOFStateManagerTest, TheMockBuilderMakesSnapshotsOfInventedCalls) {
    auto source = QOFCallConfigurationChangeSource::initWithString("mock");
    auto snapshot = QOFCallConfiguration::callConfigurationWithIncomingCallOverrideName(
        "In", 4, "Act", 1, 6, "Held", 2, "Out", 3, true, source);
    ASSERT_EQ(snapshot->calls().size(), 4u);
    EXPECT_TRUE(snapshot->callsOnDefaultPairedDevice().empty());
    EXPECT_EQ(snapshot->source(), source);
    const std::vector<std::string> names = {"In", "Act", "Out", "Held"};
    const std::vector<int32_t> statuses = {4, 1, 3, 2};
    for (size_t i = 0; i < 4; ++i) {
        auto call = snapshot->calls()[i]->onlyWXCall();
        EXPECT_EQ(call->displayName(), names[i]);
        EXPECT_EQ(static_cast<int32_t>(call->status()), statuses[i]);
        EXPECT_EQ(call->destinationID(), "123456789");
        EXPECT_EQ(call->service(), 1);
        EXPECT_TRUE(call->isSOS());
        EXPECT_EQ(call->isOutgoing(), names[i] == "Out");
    }
    EXPECT_TRUE(snapshot->hasEmergencySOSCall());
    auto redial = snapshot->calls()[1]->redialPrompt();
    ASSERT_TRUE(redial);
    EXPECT_TRUE(redial->provider()->isTelephonyProvider());
    EXPECT_EQ(redial->handle()->type(), WXHandleType::PhoneNumber);
    EXPECT_EQ(redial->handle()->value(), "123456789");
    EXPECT_EQ(snapshot->incomingCall(), snapshot->calls()[0]);
    // A mock without a status reports the base call's.
    EXPECT_EQ(static_cast<int32_t>(QOFMockWXProxyCall::init()->status()), 0);
    auto only = QOFCallConfiguration::callConfigurationWithIncomingCallOverrideName("", 0, "", 0, 0, "", 0, "Out", 3,
                                                                                   false, source);
    EXPECT_EQ(only->calls().size(), 1u);
    QOFCallConfiguration::log(snapshot, "snapshot %@");
    EXPECT_TRUE(log().contains("call #3 "));
    QOFCallConfiguration::log(nullptr, "nothing %@");
    EXPECT_TRUE(log().contains("\t<none>"));
}

}  // namespace
