#include <gtest/gtest.h>

#include <atomic>
#include <functional>

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/launch/KQUserAlertTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/statemachine/tests/VXRecoveryTestSupport.h"
#include "registry/devicelink/wire/VXPBMessages.h"
#include "registry/statemachine/VXRecoveryStepRemoteUnpair.h"
#include "registry/statemachine/VXRepeatingAlertEngine.h"

namespace {

const KQUUID kWatch = *KQUUID::initWithUUIDString("6B1D3E22-6A64-4C8E-9D55-0B8A1F3C2E01");
const KQUUID kOther = *KQUUID::initWithUUIDString("6B1D3E22-6A64-4C8E-9D55-0B8A1F3C2E02");
const KQUUID kRequest = *KQUUID::initWithUUIDString("0A0A0A0A-1111-2222-3333-444455556666");

// The watch's registry: answers a will-unpair request with a response unless told to stay quiet.
class RemoteUnpairTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        link->pairWatch(kWatch);
        peer = std::make_shared<QLXScriptedPeer>(VXRecoveryStepRemoteUnpair::kServiceName);
        peer->onProtobuf(1, [this](QLXScriptedPeer& p, const QLXPeerMessage& m) {
            if (answer && !m.isResponse) p.replyProtobuf(m, 1, {});
        });
        link->addPeer(kWatch, peer);
        VXRepeatingAlertEngine::sharedInstanceWithQueue(KQQueue::serial("com.test.registry"));
        runUntilIdle();
    }
    double start(const std::shared_ptr<VXRecoveryStepRemoteUnpair>& step) {
        double timeout = 0;
        KQQueue::serial("com.test.step")->async([&] { timeout = step->start(reports); });
        runUntilIdle();
        return timeout;
    }
    bool alertOn() {
        runUntilIdle();
        return VXRepeatingAlertEngine::sharedInstance()->item(VXRecoveryStepRemoteUnpair::kAlertName)->enabled();
    }
    std::vector<QLXPeerMessage> sent() {
        std::vector<QLXPeerMessage> out;
        for (auto& m : peer->received())
            if (m.type == 1) out.push_back(m);
        return out;
    }
    std::shared_ptr<VXRecoveryStepRemoteUnpair> watchStep() {
        return VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Watch 7", kWatch);
    }

    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<QLXScriptedPeer> peer;
    std::shared_ptr<ReportCounter> reports = std::make_shared<ReportCounter>();
    bool answer = true;
};

TEST_F(RemoteUnpairTest, RequestRestrictsTrafficStartsUnpairingSendsAndFinishesOnTheMatchingAnswer) {
    auto step = watchStep();
    step->setObliterationEnabled(true);
    EXPECT_EQ(start(step), 180);
    ASSERT_EQ(sent().size(), 1u);
    auto request = VXPBDeviceWillUnpairRequest::initWithData(sent()[0].payload);
    ASSERT_TRUE(request);
    EXPECT_FALSE(sent()[0].isResponse);
    EXPECT_EQ(sent()[0].priority, 300);
    EXPECT_EQ(request->advertisedName(), "Watch 7");
    EXPECT_TRUE(request->shouldObliterate());
    EXPECT_TRUE(request->hasShouldBrick());
    EXPECT_FALSE(request->shouldBrick());
    EXPECT_TRUE(request->hasShouldPreserveESim());
    EXPECT_FALSE(request->hasPairingFailureCode());
    EXPECT_FALSE(request->hasAbortReason());
    EXPECT_EQ(step->sentMessageID(), sent()[0].identifier);
    EXPECT_EQ(QLXDeviceLinkTesting::allowedTrafficClassifiers(kWatch),
              std::set<std::string>{VXRecoveryStepRemoteUnpair::kTrafficClass});
    // Restriction before the unpairing start.
    auto journal = QLXDeviceLinkTesting::journal();
    auto at = [&](const std::string& prefix) {
        return std::find_if(journal.begin(), journal.end(), [&](auto& e) { return e.rfind(prefix, 0) == 0; }) -
               journal.begin();
    };
    EXPECT_LT(at("QLXLocalPairingSetAllowedTrafficClassifiers"), at("QLXLocalPairingUnpairStartForDevice"));
    EXPECT_EQ(reports->reports, 1);
    EXPECT_FALSE(alertOn());

    // A device-list change after the send sends nothing again.
    link->setLinkUp(kWatch, false);
    link->setLinkUp(kWatch, true);
    runUntilIdle();
    EXPECT_EQ(sent().size(), 1u);
}

TEST_F(RemoteUnpairTest, RequestCarriesTheErrorCodeAndAbortReasonOnlyWhenSet) {
    answer = false;
    auto step = watchStep();
    step->setPairingErrorCode(7);
    step->setAbortReason("user cancelled");
    start(step);
    ASSERT_EQ(sent().size(), 1u);
    auto request = VXPBDeviceWillUnpairRequest::initWithData(sent()[0].payload);
    EXPECT_EQ(request->pairingFailureCode(), 7);
    EXPECT_EQ(request->abortReason(), "user cancelled");
    // A clean delivery of a request changes nothing: it waits for the answer, then times out.
    advance(60);
    EXPECT_EQ(reports->reports, 0);
    step->timeoutHandler();
    EXPECT_TRUE(alertOn());
}

TEST_F(RemoteUnpairTest, AnAnswerToAnotherMessageIsIgnored) {
    answer = false;
    auto step = watchStep();
    start(step);
    peer->sendProtobuf(1, {}, true, "some-other-message");
    runUntilIdle();
    EXPECT_EQ(reports->reports, 0);
    ASSERT_EQ(sent().size(), 1u);
    peer->replyProtobuf(sent()[0], 1, {});
    runUntilIdle();
    EXPECT_EQ(reports->reports, 1);
}

TEST_F(RemoteUnpairTest, TheWatchsOwnRequestGetsAResponseAndFinishesTwentySecondsAfterDelivery) {
    auto step = watchStep();
    step->setRemoteUnpairRequestID(kRequest);
    start(step);
    ASSERT_EQ(sent().size(), 1u);
    EXPECT_TRUE(sent()[0].isResponse);
    auto options = QLXDeviceLinkTesting::sendOptions(sent()[0].identifier);
    ASSERT_TRUE(options);
    EXPECT_EQ(options->get(QLXSendMessageOptionPeerResponseIdentifierKey).stringValue(), kRequest.UUIDString());
    EXPECT_EQ(reports->reports, 0);
    advance(19);
    EXPECT_EQ(reports->reports, 0);
    advance(2);
    EXPECT_EQ(reports->reports, 1);
}

TEST_F(RemoteUnpairTest, NoAccountRaisesTheAlertThenSendsWhenOneAppears) {
    QLXDeviceLinkTesting::setAccountActive(false);
    runUntilIdle();
    auto step = watchStep();
    start(step);
    EXPECT_TRUE(sent().empty());
    EXPECT_TRUE(alertOn());
    EXPECT_EQ(KQUserAlertTesting::alerts().size(), 1u);
    QLXDeviceLinkTesting::setAccountActive(true);
    runUntilIdle();
    EXPECT_EQ(sent().size(), 1u);
    EXPECT_EQ(reports->reports, 1);
}

TEST_F(RemoteUnpairTest, AnotherDefaultWatchFinishesWithTheAlertAndSendsNothing) {
    auto step = VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Old", kOther);
    start(step);
    EXPECT_TRUE(sent().empty());
    EXPECT_EQ(reports->reports, 1);
    EXPECT_TRUE(alertOn());
}

TEST_F(RemoteUnpairTest, SilentUnpairAndNeverPairedSuppressTheAlert) {
    for (bool silent : {true, false}) {
        auto step = VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Old", kOther);
        silent ? step->setSilentUnpairEnabled(true) : step->setWasNotPaired(true);
        start(step);
        step->timeoutHandler();
        EXPECT_FALSE(alertOn()) << silent;
    }
}

TEST_F(RemoteUnpairTest, TheWatchGoingAwayFinishesAndInvalidateClearsTheOptionsOfASentStep) {
    answer = false;
    auto step = watchStep();
    step->setBrickEnabled(true);
    step->setAbortReason("why");
    start(step);
    link->setLinkUp(kWatch, false);
    runUntilIdle();
    EXPECT_EQ(reports->reports, 1);
    step->invalidate();
    runUntilIdle();
    EXPECT_FALSE(step->isBrickEnabled());
    EXPECT_FALSE(step->pairingAbortReason());
    EXPECT_EQ(step->pairingErrorCode(), VXRecoveryStepRemoteUnpair::kNoErrorCode);
}

TEST_F(RemoteUnpairTest, AFailedDeliveryFinishesAtOnce) {
    link->setLinkUp(kWatch, false);
    runUntilIdle();
    auto step = watchStep();
    start(step);
    ASSERT_TRUE(step->sentMessageID());
    EXPECT_EQ(reports->reports, 0);
    // The device link forgets the watch while the message waits for it.
    QLXLocalPairingUnpairForDevice(kWatch, nullptr, nullptr);
    runUntilIdle();
    // The watch also leaves the connected devices; the manager takes only the first report.
    EXPECT_GE(reports->reports, 1);
    EXPECT_TRUE(log().contains("unpair message was not delivered"));
    EXPECT_FALSE(alertOn());
}

// Counts the step's reports, and what `raises` answered at the first.
class RaisesAtFinish : public ReportCounter {
public:
    explicit RaisesAtFinish(std::function<size_t()> count) : count_(std::move(count)) {}
    void stepFinished(const std::shared_ptr<VXRecoveryStep>& step) override {
        if (reports == 0) raises = count_();
        ReportCounter::stepFinished(step);
    }
    std::atomic<size_t> raises{0};

private:
    std::function<size_t()> count_;
};

// A send the device link refuses ends the step at once on either path; only the request path, which told
// the watch nothing, raises the alert that the watch did not reset.
TEST_F(RemoteUnpairTest, ARefusedSendFinishesTheRequestWithTheAlertAndTheResponseWithout) {
    struct Case {
        const char* name;
        bool answeringWatch;
        bool alert;
    };
    for (const Case& c : {Case{"request", false, true}, Case{"response", true, false}}) {
        SCOPED_TRACE(c.name);
        VXRepeatingAlertEngine::sharedInstance()->setEnabledWithName(false, VXRecoveryStepRemoteUnpair::kAlertName);
        runUntilIdle();
        // How many times the alert had been raised when the step was done.
        auto finished = std::make_shared<RaisesAtFinish>([this] { return log().count("Resetting alert"); });
        reports = finished;
        const size_t raisedBefore = log().count("Resetting alert");
        auto step = watchStep();
        if (c.answeringWatch) step->setRemoteUnpairRequestID(kRequest);
        const size_t before = sent().size();
        QLXDeviceLinkTesting::refuseNextSend(KQError::make("QLXErrorDomain", 2));
        start(step);
        EXPECT_EQ(sent().size(), before);
        EXPECT_FALSE(step->sentMessageID());
        EXPECT_TRUE(step->alreadySentMessage());
        EXPECT_EQ(reports->reports, 1);
        EXPECT_EQ(alertOn(), c.alert);
        EXPECT_EQ(finished->raises, raisedBefore + (c.alert ? 1 : 0)) << "the alert comes before the step is done";
        // Nothing is tried again: a device change finds the message handed on.
        link->setLinkUp(kWatch, false);
        link->setLinkUp(kWatch, true);
        runUntilIdle();
        EXPECT_EQ(sent().size(), before);
    }
    EXPECT_EQ(log().count("VXRecovery: failed to send the unpair request"), 1u);
    EXPECT_EQ(log().count("VXRecovery: failed to send the unpair response"), 1u);
}

TEST_F(RemoteUnpairTest, ArchiveEqualityAndMigration) {
    auto step = watchStep();
    step->setObliterationEnabled(true);
    step->setBrickEnabled(true);
    step->setSilentUnpairEnabled(true);
    step->setPreserveESimEnabled(true);
    step->setWasNotPaired(true);
    step->setPairingErrorCode(42);
    step->setAbortReason("why");
    step->setRemoteUnpairRequestID(kRequest);
    KQErrorRef error;
    auto bytes = KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(step), true, &error);
    ASSERT_TRUE(bytes);
    auto back = KQKeyedUnarchiver::unarchivedObjectOfClass(VXRecoveryStepRemoteUnpair::kqClass(), *bytes, &error)
                    .objectAs<VXRecoveryStepRemoteUnpair>();
    ASSERT_TRUE(back) << (error ? error->description() : "");
    EXPECT_EQ(back->description(), step->description());
    EXPECT_TRUE(back->wasNotPaired());
    EXPECT_TRUE(back->isEqual(*step));
    EXPECT_EQ(back->hash(), step->hash());
    EXPECT_FALSE(back->alreadySentMessage());

    auto nameless = VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Watch 7", std::nullopt);
    EXPECT_FALSE(nameless->isEqual(*VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID(
        "Watch 7", std::nullopt)));
    EXPECT_FALSE(step->isEqual(*VXRecoveryStepRemoteUnpair::initWithAdvertisedNameAndPairedBluetoothDeviceID("Other", kWatch)));

    EXPECT_TRUE(step->migrateWithDictionary(KQDictionary{{"bluetoothUUID", KQValue(kWatch)}}).isNil());
    EXPECT_TRUE(step->migrateWithDictionary(KQDictionary{{"bluetoothUUID", KQValue(kOther)}}).isNull());
    EXPECT_EQ(step->deviceID(), kOther);
}

}  // namespace
