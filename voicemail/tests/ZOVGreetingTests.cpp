/*
 * Exercises greeting support for carrier accounts: what a carrier allows, how requests travel to
 * an account's service, and how a changed greeting is announced. The manager answers by account
 * UUID through its data source, which shares a services controller with the tests. Setting a
 * greeting on the source sends a will and a did event through the manager to its delegates, on the
 * queue they registered with. Those events are queued, so runUntilIdle() has to come before they
 * are checked.
 */
#include <gtest/gtest.h>

#include "platform/core/KQException.h"
#include "platform/log/KQLogTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "voicemail/Daemon/Carrier/ZOVGreeting.h"

namespace {

const std::string kLabelA = "11111111-1111-4111-8111-111111111111";
const std::string kLabelB = "22222222-2222-4222-8222-222222222222";

class GreetingRequestsTest : public KQTestEnvironment {
protected:
    VMCarrierServicesControllerRef controller;
    std::shared_ptr<ZOVCarrierGreetingDataSource> source;
    std::shared_ptr<ZOVGreetingManager> manager;

    void SetUp() override {
        KQTestEnvironment::SetUp();
        // Slots 2 and 3 share a label on purpose, so two subscriptions map to one account UUID and
        // the choice between them can be tested.
        QTCarrierTelephonyTesting::setSubscriptions({
            QTQIPCServiceSubscriptionContext::initWithSlot(1, std::string("+16505550100"), kLabelA, false),
            QTQIPCServiceSubscriptionContext::initWithSlot(2, std::string("+14155550199"), kLabelB, false),
            QTQIPCServiceSubscriptionContext::initWithSlot(3, std::string("+14155550111"), kLabelB, false),
        });
        controller = VMCarrierServicesController::initWithTranscriptionService(VMTranscriptionService::init());
        source = ZOVCarrierGreetingDataSource::initWithServicesController(controller);
        manager = ZOVGreetingManager::initWithDataSource(source);
        runUntilIdle();
    }
};

// Logs will and did events in arrival order, and checks that they run on the right queue.
// expectedQueue must be set before the delegate is registered, since the callbacks dereference it.
struct RecordingDelegate : VMGreetingManagerDelegate {
    KQQueueRef expectedQueue;
    std::vector<std::string> events;
    void greetingManagerGreetingWillChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>&,
                                                         const KQUUID& account) override {
        EXPECT_TRUE(expectedQueue->isCurrent());
        events.push_back("will " + account.UUIDString());
    }
    void greetingManagerGreetingDidChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>&,
                                                        const KQUUID& account) override {
        EXPECT_TRUE(expectedQueue->isCurrent());
        events.push_back("did " + account.UUIDString());
    }
};

TEST_F(GreetingRequestsTest, CapabilitiesComeFromTheFirstMatchingSubscription) {
    // The bundles change after SetUp() has built the manager, so the answers below cannot be
    // copies taken at that time.
    VMTelephonyCarrierBundleClient::setBundleForSlot(1, {true, 30, true});
    VMTelephonyCarrierBundleClient::setBundleForSlot(2, {false, 90, true});
    VMTelephonyCarrierBundleClient::setBundleForSlot(3, {true, 120, true});
    KQUUID a = *KQUUID::initWithUUIDString(kLabelA), b = *KQUUID::initWithUUIDString(kLabelB);
    EXPECT_TRUE(manager->isGreetingChangeSupportedForAccountUUID(a));
    EXPECT_EQ(manager->maximumGreetingDurationForAccountUUID(a), 30);
    // Slot 3 would say true and 120 for the same label. Getting false and 90 shows that the search
    // stops at the first match and does not go on to a more generous one.
    EXPECT_FALSE(manager->isGreetingChangeSupportedForAccountUUID(b)) << "slot 2 comes first";
    EXPECT_EQ(manager->maximumGreetingDurationForAccountUUID(b), 90);
    KQUUID none = KQUUID::random();
    // An account with no subscription gets the most restrictive answers, false and 0, and no
    // error.
    EXPECT_FALSE(manager->isGreetingChangeSupportedForAccountUUID(none));
    EXPECT_EQ(manager->maximumGreetingDurationForAccountUUID(none), 0);
}

TEST_F(GreetingRequestsTest, FetchesAndSavesReachTheAccountsGreetingController) {
    KQUUID a = *KQUUID::initWithUUIDString(kLabelA);
    int answered = 0;
    // Adding the boolean raises the count for a success alone, so a completion that reported
    // failure would leave it at 0.
    manager->setGreetingForAccountUUIDCompletion(VMVoicemailGreeting::initWithTypeURLDuration(0, std::nullopt, 0), a,
                                                 [&](bool ok, KQErrorRef) { answered += ok; });
    // at() throws if the account has no service, which would end the test here instead of passing
    // over the gap.
    auto service = controller->accountUUIDToService().at(a);
    // The request stays open until the service reports the end of its task, and that report is
    // what runs the completion.
    service->postTaskEnded(7, false);
    EXPECT_EQ(answered, 1);
    // This completion counts whatever the outcome, so even an error reply would show. The clock is
    // then moved on to give a late answer time to arrive.
    manager->greetingForAccountUUIDCompletion(KQUUID::random(), [&](VMVoicemailGreetingRef, KQErrorRef) { ++answered; });
    advance(120);
    EXPECT_EQ(answered, 1) << "an account without a controller is dropped";
}

TEST_F(GreetingRequestsTest, CacheChangesNotifyWillThenDidOnEachDelegatesQueue) {
    auto first = std::make_shared<RecordingDelegate>();
    auto second = std::make_shared<RecordingDelegate>();
    // One delegate gets a private serial queue and the other the main queue, so delivery on a
    // single common queue would fail one of them.
    first->expectedQueue = KQQueue::serial("first");
    second->expectedQueue = KQQueue::main();
    manager->addDelegateQueue(first, first->expectedQueue);
    manager->addDelegateQueue(second, second->expectedQueue);
    EXPECT_EQ(source->delegateQueue()->underlyingQueue(), manager->queue());

    KQUUID a = *KQUUID::initWithUUIDString(kLabelA);
    auto greeting = VMVoicemailGreeting::initWithTypeURLDuration(2, std::nullopt, 4);
    // The change enters at the source, not the manager, so the events that follow have passed
    // through the link between them.
    source->setGreetingForUUID(greeting, a);
    runUntilIdle();
    std::vector<std::string> expected{"will " + kLabelA, "did " + kLabelA};
    EXPECT_EQ(first->events, expected);
    EXPECT_EQ(second->events, expected);
    EXPECT_EQ(source->greetingForUUID(a), greeting);

    // A new object with the same values: greetings are compared by content, so a different pointer
    // is not a change.
    source->setGreetingForUUID(VMVoicemailGreeting::initWithTypeURLDuration(2, std::nullopt, 4), a);
    // This account had no greeting to begin with, so clearing it changes nothing.
    source->setGreetingForUUID(nullptr, KQUUID::random());
    runUntilIdle();
    EXPECT_EQ(first->events.size(), 2u) << "an equal greeting, or none for none, sends nothing";

    // Clearing a greeting that exists is a change like any other and adds one more will and did
    // pair, taking the total from 2 to 4.
    source->setGreetingForUUID(nullptr, a);
    runUntilIdle();
    EXPECT_EQ(first->events.size(), 4u);
    EXPECT_FALSE(source->greetingForUUID(a));

    // A notice from another data source is not the manager's.
    auto foreign = ZOVCarrierGreetingDataSource::initWithServicesController(controller);
    // Runs on the manager's queue, as a real notice would, so the sender is the one thing that
    // differs. The account is a known one, which means the notice is dropped because of where it
    // came from.
    manager->queue()->async([&] { manager->greetingDataSourceGreetingDidChangeForAccountUUID(foreign, a); });
    runUntilIdle();
    EXPECT_EQ(first->events.size(), 4u);
}

TEST_F(GreetingRequestsTest, PlainInitAndMissingBlocksAreRefused) {
    try {
        ZOVCarrierGreetingDataSource::init();
        ADD_FAILURE();
    } catch (const KQException& e) {
        EXPECT_EQ(e.name(), KQInvalidArgumentException);
        EXPECT_EQ(e.reason(), "-[ZOVCarrierGreetingDataSource init]: unrecognized selector sent to instance");
    }
    try {
        // A null block is refused at the call itself, before there is anything to run.
        source->performAtomicAccessorBlock(nullptr);
        ADD_FAILURE();
    } catch (const KQException& e) {
        EXPECT_EQ(e.reason(), "Invalid parameter not satisfying: block");
    }
    bool ran = false;
    // The flag is read straight after the call with no draining in between, so the block must have
    // run before the call returned.
    source->performAtomicAccessorBlock([&] { ran = true; });
    EXPECT_TRUE(ran);
}

}  // namespace
