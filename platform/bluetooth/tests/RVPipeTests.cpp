/*
 * Exercises the scalable pipe manager against a stack that RVTesting plays: it opens and closes
 * pipes as the far side, drops endpoints and changes the radio state. Delegate calls are queued,
 * so a test acts, calls runUntilIdle and then compares the recorder's lines with an exact list,
 * which also proves that nothing else was reported. The fixture shares one serial queue between
 * the manager and its recorder.
 */
#include <string>
#include <vector>

#include "platform/bluetooth/RVScalablePipeManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/bluetooth/tests/RVRecorder.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using Events = std::vector<std::string>;

const KQUUID kWatch = *KQUUID::initWithUUIDString("AAAAAAAA-0000-4000-8000-000000000001");
const std::string kEndpoint = "com.orvane.kw";

// Copies the characters without a terminating null, so "ping" becomes four bytes.
KQData bytes(const std::string& text) { return KQData(text.begin(), text.end()); }

class RVPipeTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        queue = KQQueue::serial("com.kq.test.bluetooth");
        recorder = RVRecorder::make(queue);
        // The manager is handed a weak pointer; the recorder member is what keeps the delegate
        // alive during a test.
        manager = RVScalablePipeManager::initWithDelegateQueue(recorder->as<RVScalablePipeManagerDelegate>(), queue);
        runUntilIdle();
        EXPECT_EQ(recorder->events, Events{"state 5"});
        // The initial state line is checked and cleared here, so the tests' lists start with their
        // own events.
        recorder->take();
    }

    KQQueueRef queue;
    std::shared_ptr<RVRecorder> recorder;
    std::shared_ptr<RVScalablePipeManager> manager;
};

TEST_F(RVPipeTest, RegisteredEndpointCarriesBytesBothWaysUntilThePeerCloses) {
    EXPECT_EQ(RVTesting::openPipe(kWatch, kEndpoint), 0u);  // nobody holds the name yet
    manager->registerEndpointTypePriority(kEndpoint, 1, 1);
    runUntilIdle();
    EXPECT_EQ(recorder->events, Events{"registered com.orvane.kw"});
    const auto registrations = RVTesting::journal("registerEndpoint");
    ASSERT_EQ(registrations.size(), 1u);
    EXPECT_EQ(registrations[0].details, (KQDictionary{{"endpoint", kEndpoint}, {"type", 1}, {"priority", 1}}));

    const uint64_t id = RVTesting::openPipe(kWatch, kEndpoint);
    ASSERT_NE(id, 0u);
    runUntilIdle();
    ASSERT_EQ(recorder->pipes.size(), 1u);
    auto pipe = recorder->pipes[0];
    EXPECT_EQ(pipe->name(), kEndpoint);
    EXPECT_EQ(pipe->type(), 1);
    EXPECT_EQ(pipe->peerIdentifier(), kWatch);

    std::vector<KQData> heard;
    pipe->setDataHandler([&](const KQData& data) {
        EXPECT_TRUE(queue->isCurrent());
        heard.push_back(data);
    });
    // Two writes reach the far side as one run of bytes, "ping" and "!" reading back as "ping!";
    // write boundaries are not kept there.
    EXPECT_TRUE(pipe->writeData(bytes("ping")));
    EXPECT_TRUE(pipe->writeData(bytes("!")));
    RVTesting::pipeSend(id, bytes("pong"));
    runUntilIdle();
    EXPECT_EQ(RVTesting::pipeReceived(id), bytes("ping!"));
    EXPECT_EQ(heard, std::vector<KQData>{bytes("pong")});

    RVTesting::closePipe(id, KQError::make(RVErrorDomain, RVErrorConnectionTimeout));
    // The second close adds no event: the list below has one disconnect, carrying the first
    // close's error.
    RVTesting::closePipe(id);  // already closed
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"registered com.orvane.kw", "pipe connected com.orvane.kw",
                                        "pipe disconnected com.orvane.kw error RVErrorDomain 6"}));
    EXPECT_FALSE(pipe->isConnected());
    EXPECT_FALSE(pipe->writeData(bytes("late")));
}

TEST_F(RVPipeTest, OneHolderPerNameAndUnregisteringClosesItsPipes) {
    auto otherRecorder = RVRecorder::make(queue);
    auto other = RVScalablePipeManager::initWithDelegateQueue(otherRecorder->as<RVScalablePipeManagerDelegate>(), queue);
    manager->registerEndpointTypePriority(kEndpoint, 0, 1);
    // A different type does not free the name: the second manager is refused with error 1. Its
    // list still begins with "state 5" because its recorder was not cleared.
    other->registerEndpointTypePriority(kEndpoint, 1, 1);
    runUntilIdle();
    EXPECT_EQ(otherRecorder->events, (Events{"state 5", "registered com.orvane.kw error RVErrorDomain 1"}));

    RVTesting::openPipe(kWatch, kEndpoint);
    runUntilIdle();
    recorder->take();
    manager->unregisterEndpoint(kEndpoint);
    runUntilIdle();
    // The pipe's disconnect comes before the unregistration and has no error suffix, since the
    // holder itself ended it.
    EXPECT_EQ(recorder->events, (Events{"pipe disconnected com.orvane.kw", "unregistered com.orvane.kw"}));
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());

    // The stack may drop a registration by itself; a released manager holds none.
    other->registerEndpointTypePriority(kEndpoint, 1, 1);
    runUntilIdle();
    otherRecorder->take();
    RVTesting::dropEndpoint(kEndpoint);
    runUntilIdle();
    EXPECT_EQ(otherRecorder->events, Events{"unregistered com.orvane.kw"});
    // After a drop by the stack the same manager can register the name again.
    other->registerEndpointTypePriority(kEndpoint, 1, 1);
    runUntilIdle();
    other.reset();
    // Checked without running the queue first, so the release has to give up the name at once.
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());
    EXPECT_EQ(RVTesting::openPipe(kWatch, kEndpoint), 0u);
}

TEST_F(RVPipeTest, RadioOffDropsTheRegistrationAndRefusesNewOnes) {
    manager->registerEndpointTypePriority(kEndpoint, 1, 1);
    runUntilIdle();
    const uint64_t id = RVTesting::openPipe(kWatch, kEndpoint);
    runUntilIdle();
    recorder->take();
    RVTesting::setPipeState(RVManagerState::PoweredOff);
    // Asked for after the radio went off but before the queue ran; the refusal, error 14, arrives
    // behind the state change. The lost registration and pipe get no lines of their own.
    manager->registerEndpointTypePriority(kEndpoint, 1, 1);
    RVTesting::pipeSend(id, bytes("lost"));
    runUntilIdle();
    EXPECT_EQ(recorder->events, (Events{"state 4", "registered com.orvane.kw error RVErrorDomain 14"}));
    EXPECT_TRUE(RVTesting::registeredEndpoints().empty());
    EXPECT_FALSE(recorder->pipes.at(0)->isConnected());
    EXPECT_EQ(RVTesting::openPipe(kWatch, kEndpoint), 0u);
}

}  // namespace
