/*
 * Tests the initial sync observer against a fake state server in the test environment. A test
 * first sets up the server, then creates the observer, and runs the loop until idle after each
 * step so that pending messages are delivered before it checks. Answers to queries come back
 * through completions, while pushed signals end up as strings in the recording delegate. The cases
 * cover answers, errors, a missing server, the order of replies, reconnection and invalidation.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/kits/twinsync/XTYInitialSyncStateObserver.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/XTYTestSyncStateServer.h"

namespace {

class RecordingDelegate : public XTYInitialSyncStateObserverDelegate {
public:
    // One list for the four kinds of call, so a comparison also checks the order between kinds.
    std::vector<std::string> events;
    void initialSyncStateObserverClientCanRetryFailedRequests(const std::shared_ptr<XTYInitialSyncStateObserver>&) override {
        events.push_back("retry");
    }
    void initialSyncStateObserverSyncDidCompleteForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                     const KQUUID& id) override {
        events.push_back("complete " + id.UUIDString());
    }
    void initialSyncStateObserverSyncDidResetForPairingIdentifier(const std::shared_ptr<XTYInitialSyncStateObserver>&,
                                                                  const KQUUID& id) override {
        events.push_back("reset " + id.UUIDString());
    }
    void initialSyncStateObserverInitialSyncDidCompleteForPairingIdentifier(
        const std::shared_ptr<XTYInitialSyncStateObserver>&, const KQUUID& id) override {
        events.push_back("initial " + id.UUIDString());
    }
};

// Keeps the flag and the error together, since false without an error and false with one mean
// different things.
struct Answer {
    bool complete = false;
    KQErrorRef error;
};

class XTYInitialSyncStateObserverTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        server = XTYTestSyncStateServer::init();
        delegate = std::make_shared<RecordingDelegate>();
    }
    void TearDown() override {
        // The observer is null if a test stops before makeObserver. In the invalidation test this
        // is a second invalidate, so the call has to bear repeating.
        if (observer) observer->invalidate();
        server->invalidate();
        KQTestEnvironment::TearDown();
    }
    // Not part of SetUp, because a test chooses first whether the server listens and what it
    // knows. Running until idle lets the observer's registration reach the server.
    void makeObserver() {
        observer = XTYInitialSyncStateObserver::initWithDelegate(delegate);
        runUntilIdle();
    }
    // Returns none if the completion did not run before the loop went idle, which the callers'
    // ASSERT_TRUE catches. The completion writes to a local by reference, so use this only for
    // requests answered by then; the test with held answers calls the observer directly.
    std::optional<Answer> askInitial(const KQUUID& id) {
        std::optional<Answer> answer;
        observer->requestInitialSyncStateForPairingIdentifierCompletion(
            id, [&answer](bool complete, KQErrorRef error) { answer = Answer{complete, error}; });
        runUntilIdle();
        return answer;
    }

    std::shared_ptr<XTYTestSyncStateServer> server;
    std::shared_ptr<RecordingDelegate> delegate;
    std::shared_ptr<XTYInitialSyncStateObserver> observer;
    const KQUUID watch = KQUUID::random();
    const KQUUID other = KQUUID::random();
};

TEST_F(XTYInitialSyncStateObserverTests, QueriesAnswerTheRecordedStateOrAnError) {
    server->setInitialSyncComplete(watch, true);
    server->setFailsRequestsForPairingID(other, true);
    server->startListening();
    makeObserver();

    auto complete = askInitial(watch);
    ASSERT_TRUE(complete);
    EXPECT_TRUE(complete->complete);
    EXPECT_FALSE(complete->error);

    // An identifier the server has no record of is a plain no, without an error; only the failing
    // one below yields an error.
    auto unknown = askInitial(KQUUID::random());
    ASSERT_TRUE(unknown);
    EXPECT_FALSE(unknown->complete);
    EXPECT_FALSE(unknown->error);

    auto failed = askInitial(other);
    ASSERT_TRUE(failed);
    EXPECT_FALSE(failed->complete);
    EXPECT_TRUE(failed->error);

    std::optional<bool> sync;
    observer->requestSyncStateForPairingIdentifierCompletion(watch, [&](bool c, KQErrorRef) { sync = c; });
    runUntilIdle();
    EXPECT_EQ(sync, true);
    // Three initial queries and one sync query; the one that failed counts as well.
    EXPECT_EQ(server->requestedPairingIDs().size(), 4u);
}

TEST_F(XTYInitialSyncStateObserverTests, NoCoordinatorAnswersAnError) {
    // The server exists but was not told to listen, so the request has nobody to answer it and
    // must still complete.
    makeObserver();
    auto answer = askInitial(watch);
    ASSERT_TRUE(answer);
    EXPECT_FALSE(answer->complete);
    ASSERT_TRUE(answer->error);
}

TEST_F(XTYInitialSyncStateObserverTests, HeldAnswersArriveInTheOrderTheTestReleasesThem) {
    server->setInitialSyncComplete(watch, true);
    server->setHoldsAnswers(true);
    server->startListening();
    makeObserver();
    // Declared before the requests, whose completions append to it by reference.
    std::vector<std::string> order;
    observer->requestInitialSyncStateForPairingIdentifierCompletion(watch, [&](bool, KQErrorRef) { order.push_back("watch"); });
    observer->requestInitialSyncStateForPairingIdentifierCompletion(other, [&](bool, KQErrorRef) { order.push_back("other"); });
    runUntilIdle();
    // Both requests must be waiting at the server first, as the releases below pick them by index:
    // 0 is watch, 1 is other.
    ASSERT_EQ(server->heldAnswerCount(), 2u);
    EXPECT_TRUE(order.empty());
    // Releasing the later one first shows that each reply finds its own completion, whatever the
    // order of the requests.
    server->releaseHeldAnswer(1);
    runUntilIdle();
    server->releaseHeldAnswer(0);
    runUntilIdle();
    EXPECT_EQ(order, (std::vector<std::string>{"other", "watch"}));
}

TEST_F(XTYInitialSyncStateObserverTests, SignalsReachTheDelegate) {
    server->startListening();
    makeObserver();
    EXPECT_EQ(server->registeredClientCount(), 1u);

    server->sendDidUpdateSync(watch);
    runUntilIdle();
    server->sendDidResetSync(other);
    runUntilIdle();
    server->postDaemonDidLaunch();
    runUntilIdle();
    // One update signal gives two events, "complete" and then "initial", so three signals make
    // four entries.
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"complete " + watch.UUIDString(),
                                                          "initial " + watch.UUIDString(),
                                                          "reset " + other.UUIDString(), "retry"}));

    // A broken connection is a chance to retry, and the observer registers again.
    delegate->events.clear();
    server->interruptClients();
    runUntilIdle();
    EXPECT_EQ(delegate->events, (std::vector<std::string>{"retry"}));
    // Still one and not two: the new registration takes the place of the broken one.
    EXPECT_EQ(server->registeredClientCount(), 1u);
    server->sendDidUpdateSync(watch);
    runUntilIdle();
    // The retry from the interruption plus the two events of one update. A smaller count would
    // mean the new registration receives nothing.
    EXPECT_EQ(delegate->events.size(), 3u);
}

TEST_F(XTYInitialSyncStateObserverTests, InvalidatedObserverHearsNothing) {
    server->startListening();
    makeObserver();
    observer->invalidate();
    runUntilIdle();
    // Tries both routes to the delegate, a message from the server and the launch notification, as
    // each has to be shut off.
    server->sendDidUpdateSync(watch);
    server->postDaemonDidLaunch();
    runUntilIdle();
    EXPECT_TRUE(delegate->events.empty());
}

}  // namespace
