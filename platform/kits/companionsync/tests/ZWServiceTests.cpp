// The companion-sync service against its watch half over the in-process link.

#include <gtest/gtest.h>

#include <atomic>

#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/dispatch/KQClock.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/kits/companionsync/ZWWire.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr const char* kService = "com.kq.test.companionsync";

KQData bytesOf(const std::string& s) { return KQData(s.begin(), s.end()); }

// A null error means a clean end and reads as 0, so the tests can compare a success and a failure
// in the same way.
int64_t codeOf(const KQErrorRef& e) { return e ? e->code() : 0; }

// Sends its changes in order and records what the session showed it.
class SessionDelegate : public ZWSessionDelegate {
public:
    std::vector<ZWChangeRef> toSend;
    // Index of the first change the session has not taken yet. It outlives a single enqueue call,
    // which lets the next call go on from there.
    size_t next = 0;
    std::vector<std::string> journal;  // "offer <id>", "refused <id>", "reset", "apply <n>", "end <code>", "synced <n>"
    KQDictionary metadataAtFirstEnqueue;
    bool seenFirst = false;
    // Runs once, inside the first enqueue call and before a change is offered. Tests use it to
    // cancel the session or to silence the watch while the session is known to be running.
    std::function<void(const ZWSessionRef&)> onFirstEnqueue;
    // While true, completions are kept in held and the test calls them itself, so it decides when
    // the phone has finished applying.
    bool holdApply = false;
    std::vector<ZWCompletion> held;
    // One entry per apply call, so the batches stay apart; tests that care about the changes alone
    // flatten them.
    std::vector<std::vector<ZWChangeRef>> applied;
    int ends = 0;
    KQErrorRef endError;

    int32_t syncSessionEnqueueChangesError(const ZWSessionRef& s, const ZWEnqueueBlock& enqueue, KQErrorRef*) override {
        if (!seenFirst) {
            seenFirst = true;
            // Sampled at the first call and not later, to show which metadata was in force before
            // a change went out.
            metadataAtFirstEnqueue = s->sessionMetadata();
            if (onFirstEnqueue) onFirstEnqueue(s);
        }
        while (next < toSend.size()) {
            // Journalled before the call, so a refusal leaves "offer obj5", "refused obj5" and, as
            // next has not moved, "offer obj5" again on the following call.
            journal.push_back("offer " + toSend[next]->objectIdentifier());
            if (!enqueue(toSend[next])) {
                journal.push_back("refused " + toSend[next]->objectIdentifier());
                return ZWEnqueueChangesResultMore;
            }
            ++next;
        }
        return ZWEnqueueChangesResultDone;
    }
    void syncSessionApplyChangesCompletion(const ZWSessionRef&, const std::vector<ZWChangeRef>& changes,
                                           ZWCompletion completion) override {
        // The journal entry and the batch are stored before the completion runs, so whatever the
        // completion sets off is recorded after them.
        journal.push_back("apply " + std::to_string(changes.size()));
        applied.push_back(changes);
        if (holdApply) held.push_back(std::move(completion));
        else completion(true, nullptr);
    }
    bool syncSessionResetDataStoreWithError(const ZWSessionRef&, KQErrorRef*) override {
        journal.push_back("reset");
        return true;
    }
    void syncSessionDidEndWithError(const ZWSessionRef&, const KQErrorRef& error) override {
        ++ends;
        endError = error;
        journal.push_back("end " + std::to_string(codeOf(error)));
    }
    void syncSessionSuccessfullySynced(const ZWSessionRef&, uint64_t count) override {
        journal.push_back("synced " + std::to_string(count));
    }
};

// Configures each session at its start from the fields below, so a test changes offer, serializer
// or sessionDelegate before the session it means them for. It keeps the sessions and their ends so
// that they can be examined afterwards.
class ServiceDelegate : public ZWServiceDelegate {
public:
    std::shared_ptr<SessionDelegate> sessionDelegate = std::make_shared<SessionDelegate>();
    KQDictionary offer{{"encoding", KQArray{"fast"}}};
    bool accept = true;
    bool preferNew = true;
    ZWChangeSerializerRef serializer;
    std::vector<ZWSessionRef> started;
    std::vector<std::pair<ZWSessionRef, KQErrorRef>> ended;
    std::vector<KQDictionary> peerOffers;
    int preferAsked = 0;
    int paired = 0;
    // Starts true and is combined with each end, so a single end reported after the service had
    // let go of the session leaves it false.
    bool endedWhileCurrent = true;

    bool serviceStartSessionError(const ZWServiceRef&, const ZWSessionRef& session, KQErrorRef*) override {
        started.push_back(session);
        // Must come before setSessionMetadata below: on a receiving session the metadata is still
        // the watch's offer here, and the phone's answer then replaces it.
        if (!session->isSending()) peerOffers.push_back(session->sessionMetadata());
        session->setDelegate(sessionDelegate);
        session->setSerializer(serializer);
        session->setSessionMetadata(offer);
        // The tests count on these three values: a window of 4 makes the fifth change the first
        // one refused, and the time-out tests step the clock to just before and just past 60 and
        // 900 seconds.
        session->setMaxConcurrentMessages(4);
        session->setFullSessionTimeout(900);
        session->setPerMessageTimeout(60);
        return accept;
    }
    ZWSessionRef serviceWillPreferSessionOverSession(const ZWServiceRef&, const ZWSessionRef& preferred,
                                                     const ZWSessionRef& other) override {
        ++preferAsked;
        // Returns the session that should survive. With preferNew false the running one is kept
        // and the newcomer is refused.
        return preferNew ? preferred : other;
    }
    void serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                  const KQErrorRef& error) override {
        endedWhileCurrent = endedWhileCurrent && service->currentSession() == session;
        ended.emplace_back(session, error);
    }
    void serviceDidPairDevice(const ZWServiceRef&) override { ++paired; }
};

// Builds obj1 to objn with bytes b1 to bn and sequencers seq1 to seqn, so a change that is lost,
// swapped or mixed up with another shows in a plain comparison.
std::vector<ZWChangeRef> changes(int n, int32_t type = ZWChangeTypeUpdate) {
    std::vector<ZWChangeRef> out;
    for (int i = 1; i <= n; ++i)
        out.push_back(std::make_shared<ZWPlainChange>("obj" + std::to_string(i), type, bytesOf("b" + std::to_string(i)),
                                                      "seq" + std::to_string(i)));
    return out;
}

// The watch's counterpart: identifier and bytes are both w1 to wn, the type is Add and there is no
// sequencer. The w prefix tells the watch's changes from the phone's.
std::vector<ZWTestPeer::Change> peerChanges(int n) {
    std::vector<ZWTestPeer::Change> out;
    for (int i = 1; i <= n; ++i)
        out.push_back({ZWChangeTypeAdd, "w" + std::to_string(i), "", bytesOf("w" + std::to_string(i))});
    return out;
}

// Puts a paired watch with a ZWTestPeer on the in-process link. The service is left to
// makeService, so a test can first arrange how the watch behaves. Nothing moves until runUntilIdle
// or advance is called, which makes the order of events repeatable.
class CompanionSyncTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        link = QLXTestLink::install();
        watch = KQUUID::random();
        QLXDeviceProperties p;
        p.productBuildVersion = "14S100";
        // The watch is paired before a service exists, because resume fails without one.
        link->pairWatch(watch, p);
        peer = ZWTestPeer::init(kService);
        link->addPeer(watch, peer->linkPeer());
        delegate = std::make_shared<ServiceDelegate>();
        queue = KQQueue::serial("test.delegate");
    }
    void TearDown() override {
        // The service goes first, while the environment it runs on is still there.
        service.reset();
        KQTestEnvironment::TearDown();
    }
    // Called again in the tests that loop, after they dropped the service before. The delegate and
    // the queue are the fixture's and are reused.
    void makeService(bool master = true) {
        service = ZWService::initWithServicePriorityAsMasterStoreOptions(
            kService, 0, master, {{ZWServiceOptionDiskBufferProtectionClass, int64_t(3)}});
        service->setDelegateQueue(delegate, queue);
        KQErrorRef error;
        ASSERT_TRUE(service->resume(&error));
    }
    // Looks the delegate up on each call, so it follows a test that swaps in a fresh
    // SessionDelegate. A reference kept across such a swap would still mean the old record.
    SessionDelegate& sd() { return *delegate->sessionDelegate; }

    std::shared_ptr<QLXTestLink> link;
    KQUUID watch;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<ServiceDelegate> delegate;
    KQQueueRef queue;
    ZWServiceRef service;
};

TEST_F(CompanionSyncTest, SendingSessionDeliversEveryChangeInOrderThroughItsWindow) {
    // The answer is a plain string where the phone's offer is an array, so the two cannot be
    // confused when the metadata is checked below.
    peer->setMetadataAnswer({{"encoding", "fast"}});
    makeService();
    sd().toSend = changes(10);
    // The last change gets another type, so the check below also proves that the type travels with
    // its own change.
    sd().toSend[9] = std::make_shared<ZWPlainChange>("obj10", ZWChangeTypeDelete, bytesOf("b10"), "seq10");
    service->setHasChangesAvailable();
    runUntilIdle();

    auto sessions = peer->sessions();
    ASSERT_EQ(sessions.size(), 1u);
    const auto& s = sessions[0];
    EXPECT_TRUE(s.phoneSends);
    EXPECT_FALSE(s.reset);
    EXPECT_EQ(s.phoneMetadata, (KQDictionary{{"encoding", KQArray{"fast"}}}));
    ASSERT_EQ(s.changes.size(), 10u);
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(s.changes[i].identifier, "obj" + std::to_string(i + 1));
        EXPECT_EQ(s.changes[i].bytes, bytesOf("b" + std::to_string(i + 1)));
        EXPECT_EQ(s.changes[i].sequencer, "seq" + std::to_string(i + 1));
        EXPECT_EQ(s.changes[i].type, i == 9 ? ZWChangeTypeDelete : ZWChangeTypeUpdate);
    }
    EXPECT_EQ(s.endCode, 0);
    // The window of 4 refused the fifth change; the next call offered it first.
    auto& j = sd().journal;
    auto refused = std::find(j.begin(), j.end(), "refused obj5");
    // Guards the dereference of the entry after it on the next line.
    ASSERT_NE(refused, j.end());
    EXPECT_EQ(*(refused + 1), "offer obj5");
    // The watch's answer replaced the offer before the first enqueue.
    EXPECT_EQ(sd().metadataAtFirstEnqueue, (KQDictionary{{"encoding", "fast"}}));
    // The success notice comes before the end, and the end is the last thing the session delegate
    // hears.
    EXPECT_EQ(j[j.size() - 2], "synced 10");
    EXPECT_EQ(j.back(), "end 0");
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_FALSE(delegate->ended[0].second);
    EXPECT_TRUE(delegate->endedWhileCurrent);
    // During the callback the ended session was still the current one; once everything is idle the
    // service holds none.
    EXPECT_FALSE(service->currentSession());
}

// Holds the completions back to show that the phone acknowledges a change when the app has applied
// it, and not when it arrives.
TEST_F(CompanionSyncTest, ReceivingSessionWaitsForEachApplyCompletion) {
    makeService();
    // Set after the service exists but before the watch opens its session, which is when the
    // delegate reads it.
    delegate->offer = {{"encoding", "pbuf"}};
    sd().holdApply = true;
    std::string id = peer->openIncomingSession(peerChanges(3), false, {{"encoding", KQArray{"fast", "pbuf"}}}, 2);
    runUntilIdle();

    ASSERT_EQ(delegate->peerOffers.size(), 1u);
    EXPECT_EQ(delegate->peerOffers[0], (KQDictionary{{"encoding", KQArray{"fast", "pbuf"}}}));
    EXPECT_EQ(peer->session(id)->phoneMetadata, (KQDictionary{{"encoding", "pbuf"}}));
    // Only one completion is waiting although the watch's window is 2: the next apply call does
    // not come before this one is completed.
    ASSERT_EQ(sd().held.size(), 1u);
    EXPECT_EQ(peer->session(id)->acknowledgedByPhone, 0u);  // nothing is taken before the completion

    while (!sd().held.empty()) {
        // The completion is moved out and erased before it is called, because running the queues
        // can append the next one to held and invalidate a reference into it.
        auto c = std::move(sd().held.front());
        sd().held.erase(sd().held.begin());
        c(true, nullptr);
        runUntilIdle();
    }
    std::vector<std::string> ids;
    // Flattened, as the test fixes the order of the changes and not how they are split into
    // batches.
    for (const auto& batch : sd().applied)
        for (const auto& c : batch) ids.push_back(c->objectIdentifier());
    EXPECT_EQ(ids, (std::vector<std::string>{"w1", "w2", "w3"}));
    auto plain = std::dynamic_pointer_cast<ZWPlainChange>(sd().applied[0][0]);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->bytes(), bytesOf("w1"));
    EXPECT_EQ(plain->changeType(), ZWChangeTypeAdd);
    EXPECT_EQ(peer->session(id)->acknowledgedByPhone, 3u);
    EXPECT_EQ(sd().journal.back(), "end 0");
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_FALSE(delegate->ended[0].second);
}

// The store has to be emptied before the first change is applied, otherwise the reset would wipe
// out what the session had just delivered. The journal's first entry proves the order.
TEST_F(CompanionSyncTest, IncomingResetResetsBeforeTheFirstApply) {
    makeService();
    peer->openIncomingSession(peerChanges(2), true);
    runUntilIdle();
    ASSERT_FALSE(sd().journal.empty());
    EXPECT_EQ(sd().journal.front(), "reset");
    EXPECT_TRUE(delegate->started.at(0)->isResetSync());
    EXPECT_FALSE(delegate->started.at(0)->isSending());
    EXPECT_EQ(sd().journal.back(), "end 0");
}

// Runs three ways for the watch to end a session against a single service, so it also shows that
// one failed session does not spoil the next.
TEST_F(CompanionSyncTest, EndsReachBothDelegatesOnceWithTheirCode) {
    struct Case {
        const char* name;
        std::function<void(ZWTestPeer&)> arrange;
        int64_t code;
        // How many changes the watch took. With the third refused it is 3: the first, the second
        // and the fourth, the refused one being counted apart.
        uint64_t changesAtWatch;
    };
    const std::vector<Case> cases = {
        {"watch ends with an error", [](ZWTestPeer& p) { p.setEndsWithError(23, 2); }, 23, 2},
        // The fourth change was already in flight when the refusal came back.
        {"watch refuses the third change", [](ZWTestPeer& p) { p.setRefusesChangeNumber(3); }, ZWErrorCodeChangeRefused, 3},
        {"watch refuses the session", [](ZWTestPeer& p) { p.setRefusesSessions(true); }, ZWErrorCodeSessionRefused, 0},
    };
    makeService();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new peer for each case, so neither the behaviour set by the case before nor its
        // recorded session carries over.
        peer = ZWTestPeer::init(kService);
        link->addPeer(watch, peer->linkPeer());
        c.arrange(*peer);
        // The service delegate lives through all the cases, so its list is cleared to make the
        // count of 1 below mean this case.
        delegate->ended.clear();
        delegate->sessionDelegate = std::make_shared<SessionDelegate>();
        // Six changes against a window of 4 keep the session unfinished at the moment the watch
        // steps in.
        sd().toSend = changes(6);
        service->setHasChangesAvailable();
        runUntilIdle();
        EXPECT_EQ(sd().ends, 1);
        EXPECT_EQ(codeOf(sd().endError), c.code);
        ASSERT_EQ(delegate->ended.size(), 1u);
        EXPECT_EQ(delegate->ended[0].second->domain(), ZWErrorDomain);
        EXPECT_EQ(codeOf(delegate->ended[0].second), c.code);
        // The session keeps its error after the end and agrees with what both delegates were told.
        EXPECT_EQ(codeOf(delegate->ended[0].first->error()), c.code);
        ASSERT_EQ(peer->sessions().size(), 1u);
        EXPECT_EQ(peer->sessions()[0].changes.size(), c.changesAtWatch);
    }
}

// The delegate allows 60 seconds per message. At 59 the session is still waiting, at 61 it has
// timed out, and no real time passes.
TEST_F(CompanionSyncTest, SilentWatchTimesOutOnTheVirtualClock) {
    makeService();
    peer->setSilent(true);
    sd().toSend = changes(1);
    double before = KQClock::now(KQClockKind::Uptime);
    service->setHasChangesAvailable();
    runUntilIdle();
    EXPECT_EQ(sd().ends, 0);
    advance(59);
    EXPECT_EQ(sd().ends, 0);
    advance(2);
    EXPECT_EQ(sd().ends, 1);
    EXPECT_EQ(codeOf(sd().endError), ZWErrorCodeTimedOut);
    // The difference comes from the two advances alone: 59 + 2 = 61.
    EXPECT_NEAR(KQClock::now(KQClockKind::Uptime) - before, 61, 0.5);
}

// Shows that neither the waiting session nor its timers keep the service alive.
TEST_F(CompanionSyncTest, ServiceDroppedWhileASessionWaitsIsFreed) {
    makeService();
    peer->setSilent(true);
    sd().toSend = changes(1);
    service->setHasChangesAvailable();
    runUntilIdle();
    // Without a session in flight the rest of the test would prove nothing.
    ASSERT_TRUE(service->currentSession());
    std::weak_ptr<ZWService> weak = service;
    service.reset();
    runUntilIdle();
    EXPECT_TRUE(weak.expired());
    // An hour lies past both the 60 second and the 900 second limit, so timers of either kind
    // would have come due. The session delegate still hears of no end.
    advance(3600);  // its timers fire into nothing
    EXPECT_EQ(sd().ends, 0);
}

TEST_F(CompanionSyncTest, SessionThatOutlivesItsFullTimeOutEnds) {
    // While the daemon applies, the watch waits without a per-message limit; the session's own limit holds.
    makeService();
    sd().holdApply = true;
    peer->openIncomingSession(peerChanges(1));
    runUntilIdle();
    ASSERT_EQ(sd().held.size(), 1u);
    // 899 seconds is far beyond the 60 allowed per message, so a session that is still alive here
    // shows that this limit does not run while the app applies. Two more seconds cross the 900 of
    // the whole session.
    advance(899);
    EXPECT_EQ(sd().ends, 0);
    advance(2);
    EXPECT_EQ(codeOf(sd().endError), ZWErrorCodeTimedOut);
    // The watch is told too, with the same code, so it does not go on holding the session.
    EXPECT_EQ(peer->sessions().at(0).endCode, ZWErrorCodeTimedOut);
    sd().held[0](true, nullptr);  // a completion after the end changes nothing
    runUntilIdle();
    EXPECT_EQ(sd().ends, 1);
    // The late completion must not acknowledge the change: the watch would count as taken what
    // belonged to a session that had already failed.
    EXPECT_EQ(peer->sessions().at(0).acknowledgedByPhone, 0u);
}

TEST_F(CompanionSyncTest, CollisionGoesToTheMasterStore) {
    // The phone is the master: the watch's own start loses and the phone's session runs.
    makeService(true);
    // Arranged before the phone starts, since the collision happens when its start reaches the
    // watch.
    peer->collideOnNextStart(peerChanges(1));
    sd().toSend = changes(2);
    service->setHasChangesAvailable();
    runUntilIdle();
    auto sessions = peer->sessions();
    // The watch's own start is recorded first and the phone's session second, so the indexes below
    // depend on this order.
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_TRUE(sessions[0].collided);
    EXPECT_EQ(sessions[0].endCode, ZWErrorCodeLostCollision);
    EXPECT_EQ(sessions[1].changes.size(), 2u);
    // The phone's delegate hears of the one session that ran. The watch's losing start never shows
    // up as an ended session here.
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_FALSE(delegate->ended[0].second);
}

// The reverse case: the watch is the master, so the phone's session gives way, the watch's runs,
// and the phone then tries again by itself.
TEST_F(CompanionSyncTest, PhoneThatIsNotTheMasterLosesACollision) {
    makeService(false);
    peer->setMasterStore(true);
    peer->collideOnNextStart(peerChanges(2));
    sd().toSend = changes(2);
    service->setHasChangesAvailable();
    runUntilIdle();
    // At least two here so that the next lines can index them; the exact count is checked once the
    // order of the first two is known.
    ASSERT_GE(delegate->ended.size(), 2u);
    EXPECT_TRUE(delegate->ended[0].first->isSending());
    EXPECT_EQ(codeOf(delegate->ended[0].second), ZWErrorCodeLostCollision);
    // The watch's session then ran, and the lost one was asked for again afterwards.
    EXPECT_FALSE(delegate->ended[1].first->isSending());
    EXPECT_FALSE(delegate->ended[1].second);
    size_t applied = 0;
    for (const auto& batch : sd().applied) applied += batch.size();
    // Both changes came from the watch's session, as the phone's sending sessions apply nothing.
    EXPECT_EQ(applied, 2u);
    ASSERT_EQ(delegate->ended.size(), 3u);
    // The third end belongs to the retry. The test called setHasChangesAvailable once, so the
    // service remembered the request that lost.
    EXPECT_TRUE(delegate->ended[2].first->isSending());
}

// Opens a session from the watch while one of the phone's is in flight, and lets the delegate
// choose. Each turn rebuilds the service and the peer but keeps the delegate.
TEST_F(CompanionSyncTest, WillPreferDecidesBetweenARunningAndANewSession) {
    for (bool preferNew : {true, false}) {
        SCOPED_TRACE(preferNew ? "new one preferred" : "running one kept");
        makeService();
        delegate->preferNew = preferNew;
        delegate->ended.clear();
        delegate->sessionDelegate = std::make_shared<SessionDelegate>();
        sd().toSend = changes(1);
        // The watch stops answering once the phone's session runs, so it stays in flight.
        auto p = peer;
        // The lambda holds its own pointer to this turn's peer, as the fixture's member is
        // replaced at the end of the turn.
        sd().onFirstEnqueue = [p](const ZWSessionRef&) { p->setSilent(true); };
        service->setHasChangesAvailable();
        runUntilIdle();
        ZWSessionRef running = service->currentSession();
        ASSERT_TRUE(running);
        // The watch speaks again so that it can open its session; what it left unanswered before
        // keeps the phone's session running.
        peer->setSilent(false);
        std::string id = peer->openIncomingSession(peerChanges(1));
        runUntilIdle();
        // The count is not cleared between turns: one question in the first turn, a second in the
        // next.
        EXPECT_EQ(delegate->preferAsked, preferNew ? 1 : 2);
        if (preferNew) {
            ASSERT_EQ(delegate->ended.size(), 2u);
            // The displaced session ends first, as cancelled, and the preferred one then runs to a
            // clean end.
            EXPECT_EQ(delegate->ended[0].first, running);
            EXPECT_EQ(codeOf(delegate->ended[0].second), ZWErrorCodeCancelled);
            EXPECT_FALSE(delegate->ended[1].second);
        } else {
            EXPECT_TRUE(peer->session(id)->refusedByPhone);
            EXPECT_EQ(service->currentSession(), running);
            EXPECT_TRUE(delegate->ended.empty());
            // The kept session would otherwise still be waiting, so the test ends it before the
            // service is dropped.
            running->cancel();
            runUntilIdle();
        }
        service.reset();
        peer = ZWTestPeer::init(kService);
        link->addPeer(watch, peer->linkPeer());
    }
}

TEST_F(CompanionSyncTest, CancelEndsBothEndsWithMinus128) {
    makeService();
    sd().toSend = changes(3);
    // Cancels from inside the session's own callback, before a change has been offered, so the
    // service must cope with a session that ends while it is asking that session for changes.
    sd().onFirstEnqueue = [](const ZWSessionRef& s) { s->cancel(); };
    service->setNeedsResetSync();
    runUntilIdle();
    EXPECT_TRUE(delegate->started.at(0)->isResetSync());
    EXPECT_EQ(sd().ends, 1);
    EXPECT_EQ(codeOf(sd().endError), ZWErrorCodeCancelled);
    ASSERT_EQ(peer->sessions().size(), 1u);
    // The same code reaches the watch, which can then tell a cancel from a success.
    EXPECT_EQ(peer->sessions()[0].endCode, ZWErrorCodeCancelled);
}

// A message that does not read ends the session in progress with its own code and leaves the
// service fit for the next one.
TEST_F(CompanionSyncTest, MalformedMessageEndsOnlyItsSession) {
    makeService();
    sd().holdApply = true;
    peer->openIncomingSession(peerChanges(1));
    runUntilIdle();
    ASSERT_TRUE(service->currentSession());
    // An acknowledgement field of the wrong wire type, then a session that works.
    auto raw = std::static_pointer_cast<QLXPeer>(link->peer(watch, kService));
    // Sent straight through the peer on the link, past encode, because encode would not write such
    // a message.
    raw->sendProtobuf(uint16_t(kq::companionsync::WireKind::Change), KQData{0x0A, 0xFF, 0xFF, 0xFF, 0xFF, 0x0F});
    runUntilIdle();
    EXPECT_EQ(codeOf(sd().endError), ZWErrorCodeMalformed);
    // A fresh record with holdApply off, so the journal checked below holds the second session
    // alone.
    delegate->sessionDelegate = std::make_shared<SessionDelegate>();
    sd().toSend = changes(1);
    service->setHasChangesAvailable();
    runUntilIdle();
    EXPECT_EQ(sd().journal.back(), "end 0");
}

// The build version follows the watch's properties, and the notification is posted when the build
// differs from the last one known, not whenever the watch is paired.
TEST_F(CompanionSyncTest, BuildVersionAndItsNotificationFollowTheWatch) {
    makeService();
    EXPECT_EQ(ZWTargetDeviceSystemBuildVersion(), "14S100");
    // Atomic, so the count stays correct whichever thread the observer runs on.
    std::atomic<int> posts = 0;
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        ZWDeviceOSInfoDidChangeNotification, nullptr, nullptr, [&](const KQNotification&) { ++posts; });
    QLXDeviceProperties p;
    p.productBuildVersion = "15A200";
    // The same watch paired with other properties stands for a watch that was updated.
    link->pairWatch(watch, p);
    runUntilIdle();
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ZWTargetDeviceSystemBuildVersion(), "15A200");
    EXPECT_EQ(service->targetDeviceSystemBuildVersion(), "15A200");
    link->pairWatch(watch, p);  // the same build again: no notice
    runUntilIdle();
    EXPECT_EQ(posts, 1);
    // The observer holds a reference to the local counter, so it has to go before the test
    // returns.
    KQNotificationCenter::defaultCenter().removeObserver(token);
}

TEST_F(CompanionSyncTest, ResumeWaitsForAPairedWatch) {
    // Throws away the watch that SetUp paired. makeService cannot be used here, as it insists that
    // resume succeeds.
    QLXDeviceLinkTesting::reset();
    link = QLXTestLink::install();
    service = ZWService::initWithServicePriorityAsMasterStoreOptions(kService, 0, true);
    service->setDelegateQueue(delegate, queue);
    KQErrorRef error;
    EXPECT_FALSE(service->resume(&error));
    EXPECT_EQ(codeOf(error), ZWErrorCodeNotResumed);
    EXPECT_FALSE(ZWTargetDeviceSystemBuildVersion());
    link->pairWatch(watch);
    runUntilIdle();
    EXPECT_EQ(delegate->paired, 1);
    // The pairing notice is the sign to try again: the same service that failed above now resumes.
    EXPECT_TRUE(service->resume(&error));
}

// Marks which pair of operations made or read the bytes.
class TaggingSerializer : public ZWChangeSerializer {
public:
    KQData dataFromChange(const ZWChangeRef& c) override { return bytesOf("new:" + c->objectIdentifier()); }
    // Decoding marks its result with "<" where encoding uses ":", so a test sees both which pair
    // ran and in which direction.
    ZWChangeRef changeFromDataOfType(const KQData& d, int32_t type) override {
        return std::make_shared<ZWPlainChange>("new<" + std::string(d.begin(), d.end()), type);
    }
    // Puts the version into the bytes, so the test can also check which version the service passed
    // on: "v1:obj1" for a watch of version 1.
    KQData encodeZWChangeForBackwardCompatibilityProtocolVersion(const ZWChangeRef& c, uint32_t v) override {
        return bytesOf("v" + std::to_string(v) + ":" + c->objectIdentifier());
    }
    ZWChangeRef decodeChangeDataFromProtocolVersionOfType(const KQData& d, uint32_t v, int32_t type) override {
        return std::make_shared<ZWPlainChange>("v" + std::to_string(v) + "<" + std::string(d.begin(), d.end()), type);
    }
};

// Runs one session each way per version. A watch at the current version gets the plain pair of
// operations, an older one the pair that takes a version.
TEST_F(CompanionSyncTest, SerializerFollowsThePeersProtocolVersion) {
    delegate->serializer = std::make_shared<TaggingSerializer>();
    for (uint32_t version : {ZWCurrentProtocolVersion, 1u}) {
        SCOPED_TRACE(version);
        bool old = version < ZWCurrentProtocolVersion;
        makeService();
        peer = ZWTestPeer::init(kService);
        link->addPeer(watch, peer->linkPeer());
        // Set before the first session, since the service learns the peer's version from the
        // session messages.
        peer->setProtocolVersion(version);
        delegate->sessionDelegate = std::make_shared<SessionDelegate>();
        sd().toSend = changes(1);
        service->setHasChangesAvailable();
        runUntilIdle();
        ASSERT_EQ(peer->sessions().at(0).changes.size(), 1u);
        EXPECT_EQ(peer->sessions()[0].changes[0].bytes, bytesOf(old ? "v1:obj1" : "new:obj1"));

        peer->openIncomingSession(peerChanges(1));
        runUntilIdle();
        // Sending fills no batch, so the one entry comes from the watch's session.
        ASSERT_EQ(sd().applied.size(), 1u);
        EXPECT_EQ(sd().applied[0][0]->objectIdentifier(), old ? "v1<w1" : "new<w1");
        EXPECT_EQ(delegate->started.back()->protocolVersion(), version);
        service.reset();
    }
}

// The receiving side asks the watch for its sessions. A request the watch never answers goes again
// until it is answered; and each later request gets its session, also once the watch's earlier one ended.
TEST_F(CompanionSyncTest, AnUnansweredSessionRequestGoesAgainAndEveryLaterRequestIsAnswered) {
    int offers = 0;
    // Counts how often the watch is asked to make an offer, which is how the test tells an
    // answered request from a repeated one. It runs with the peer's lock held, so it must not call
    // the peer.
    peer->setSource([&](bool) -> std::optional<ZWTestPeer::Offer> {
        ++offers;
        return ZWTestPeer::Offer{peerChanges(2), {}};
    });
    peer->setSilent(true);  // the watch hears nothing of the first request
    service = ZWService::initWithServicePriorityAsMasterStoreOptions(kService, -20, false);
    service->setDelegateQueue(delegate, queue);
    // With this set, the calls below that announce changes or a reset ask the watch for a session,
    // and the phone sends none of its own.
    service->setReceivesOnly(true);
    KQErrorRef error;
    ASSERT_TRUE(service->resume(&error));
    service->setNeedsResetSync();
    runUntilIdle();
    EXPECT_EQ(offers, 0);
    peer->setSilent(false);
    // Nothing new is asked for here; moving the clock is enough to make the service send its
    // request again.
    advance(30);
    EXPECT_EQ(offers, 1);
    // The request lost on the silent watch is not counted, so the repeat is the first one the
    // watch knows of.
    EXPECT_EQ(peer->requestsFromPhone(), 1u);
    ASSERT_EQ(delegate->ended.size(), 1u);
    EXPECT_FALSE(delegate->ended[0].second);
    EXPECT_TRUE(delegate->started.at(0)->isResetSync());

    service->setHasChangesAvailable();
    runUntilIdle();
    EXPECT_EQ(offers, 2);
    ASSERT_EQ(delegate->ended.size(), 2u);
    EXPECT_FALSE(delegate->ended[1].second);
    // Long enough for further repeats if the service still had a request open; both counts staying
    // at 2 shows that it has none.
    advance(120);  // an answered request goes no more
    EXPECT_EQ(peer->requestsFromPhone(), 2u);
    EXPECT_EQ(offers, 2);
}

// The watch's side of the requests: a request that comes again is answered once (its start goes again
// while the phone has not accepted it); a new one ends the session the watch still holds, which the
// phone lost; and a session the watch holds past its time-out ends.
TEST_F(CompanionSyncTest, TheWatchAnswersARequestOnceAndEndsASessionThePhoneLost) {
    using kq::companionsync::WireKind;
    using kq::companionsync::WireMessage;
    // This peer is on no link. The test plays the phone itself, feeding messages to receive and
    // collecting the replies, so a single message can be repeated or withheld at will.
    auto watchPeer = ZWTestPeer::init(kService);
    std::vector<WireMessage> sent;
    // Replies are decoded as they come and the result is dereferenced at once, so the test relies
    // on the watch sending only messages that read.
    watchPeer->setSender([&](uint16_t kind, KQData bytes) { sent.push_back(*kq::companionsync::decode(kind, bytes)); });
    watchPeer->setSource([](bool) { return std::optional<ZWTestPeer::Offer>(ZWTestPeer::Offer{peerChanges(1), {}}); });
    auto fromPhone = [&](WireMessage m) { watchPeer->receive(uint16_t(m.kind), kq::companionsync::encode(m)); };
    // initiatorSends stays false, which makes this start a request: the phone opens and the watch
    // is to send.
    auto request = [](const std::string& id) {
        WireMessage m;
        m.kind = WireKind::Start;
        m.sessionID = id;
        m.reset = true;
        m.protocolVersion = 2;
        return m;
    };
    // Returns kind and error code of what was sent and empties the list, so each expectation
    // covers just the messages since the one before.
    auto kinds = [&] {
        std::vector<std::pair<WireKind, int64_t>> out;
        for (const auto& m : sent) out.emplace_back(m.kind, m.errorCode);
        sent.clear();
        return out;
    };
    using Sent = std::vector<std::pair<WireKind, int64_t>>;

    fromPhone(request("R1"));
    fromPhone(request("R1"));
    ASSERT_EQ(sent.size(), 2u);
    // The identifier of the watch's own session, which the accept below must name. The request
    // keeps its own, R1.
    const std::string first = sent[0].sessionID;
    EXPECT_EQ(sent[1].sessionID, first);
    EXPECT_EQ(kinds(), (Sent{{WireKind::Start, 0}, {WireKind::Start, 0}}));
    WireMessage accept;
    accept.kind = WireKind::Accept;
    accept.sessionID = first;
    accept.protocolVersion = 2;
    // The accept releases the single change, so the Change seen below comes from here and the
    // third R1 adds nothing.
    fromPhone(accept);
    fromPhone(request("R1"));  // accepted: the start does not go again
    EXPECT_EQ(kinds(), (Sent{{WireKind::Change, 0}}));
    // R1 came three times: the first counts as a request, the other two as repeats.
    EXPECT_EQ(watchPeer->repeatedRequestsFromPhone(), 2u);

    // The phone restarted and asks anew: the session it lost ends, a new one answers.
    fromPhone(request("R2"));
    // The end of the old session goes out before the start of the new one, so the watch never
    // holds two at once.
    EXPECT_EQ(kinds(), (Sent{{WireKind::End, ZWErrorCodeCancelled}, {WireKind::Start, 0}}));
    EXPECT_EQ(watchPeer->requestsFromPhone(), 2u);
    EXPECT_EQ(watchPeer->sessions().at(0).endCode, ZWErrorCodeCancelled);

    // Nobody answers this one: past its time-out the watch ends it and holds nothing.
    watchPeer->setSessionTimeout(30);
    // Counted from the start that answered R2. At 29 seconds the look changes nothing, at 31 it
    // ends the session. Moving the clock alone does nothing; the watch acts when the look is
    // called.
    advance(29);
    watchPeer->endSessionHeldPastTimeOut();
    EXPECT_TRUE(kinds().empty());
    advance(2);
    watchPeer->endSessionHeldPastTimeOut();
    EXPECT_EQ(kinds(), (Sent{{WireKind::End, ZWErrorCodeTimedOut}}));
    EXPECT_FALSE(watchPeer->holdsSession());
}

// The watch restarts during a session (watchsim ended and started again): the restarted watch holds no
// such session and ends it (1006), answering a message of it, or the phone's question once the watch is
// back when the phone had nothing more to send; the next request then starts a new session. A watch that
// was only out of reach keeps the session.
TEST_F(CompanionSyncTest, ASessionWhoseWatchRestartedEndsAndTheNextRequestStartsANewOne) {
    {
        // A restarted watch, told of a session it never held, ends it; a probe of one it holds is nothing.
        using kq::companionsync::WireKind;
        using kq::companionsync::WireMessage;
        auto fresh = ZWTestPeer::init(kService);
        std::vector<WireMessage> sent;
        fresh->setSender([&](uint16_t kind, KQData bytes) { sent.push_back(*kq::companionsync::decode(kind, bytes)); });
        // Goes through the kinds that belong to a running session, all naming one this peer has
        // never seen. With sequence 0 the Ack is the question whether the session is still held.
        for (WireKind kind : {WireKind::Change, WireKind::Ack, WireKind::Accept, WireKind::End, WireKind::Refuse}) {
            WireMessage m;
            m.kind = kind;
            m.sessionID = "before the restart";
            m.sequence = kind == WireKind::Change ? 3 : 0;
            fresh->receive(uint16_t(kind), kq::companionsync::encode(m));
        }
        // The change, the question and the accept get an answer. Answering an end with another end
        // could keep two sides replying to each other.
        ASSERT_EQ(sent.size(), 3u);  // an end or a refusal is not answered
        for (const auto& m : sent) {
            EXPECT_EQ(m.kind, WireKind::End);
            EXPECT_EQ(m.sessionID, "before the restart");
            EXPECT_EQ(m.errorCode, ZWErrorCodeUnknownSession);
        }
        EXPECT_EQ(fresh->unknownSessionMessages(), 3u);
    }
    struct Case {
        const char* what;
        bool phoneSends;
        bool restarts;
    };
    for (const Case c : {Case{"the phone sends, the watch restarts", true, true},
                         Case{"the watch sends, the watch restarts", false, true},
                         Case{"the watch sends, the watch is out of reach a while", false, false}}) {
        SCOPED_TRACE(c.what);
        // New for each case, so the ends are counted from zero and the settings of the case before
        // are gone.
        delegate = std::make_shared<ServiceDelegate>();
        makeService();
        if (c.phoneSends) {
            // The watch takes the first window and answers none of it: the phone waits with nothing to send.
            sd().toSend = changes(8);
            auto silenced = peer;
            // Silence belongs to this peer object. The one that replaces it after the restart
            // answers normally.
            sd().onFirstEnqueue = [silenced](const ZWSessionRef&) { silenced->setSilent(true); };
            service->setHasChangesAvailable();
        } else {
            // The phone holds the first batch: it has nothing to send either.
            sd().holdApply = true;
            peer->openIncomingSession(peerChanges(3));
        }
        runUntilIdle();
        ASSERT_TRUE(service->currentSession());
        ASSERT_TRUE(delegate->ended.empty());

        // The watch is swapped while the link is down, so the phone gets no sign of it until the
        // link returns and it asks about its session.
        link->setLinkUp(watch, false);
        runUntilIdle();
        if (c.restarts) {
            link->removePeer(watch, kService);
            peer = ZWTestPeer::init(kService);
            link->addPeer(watch, peer->linkPeer());
        }
        link->setLinkUp(watch, true);
        runUntilIdle();
        // The same peer came back and still knows the session, so the phone's question ends
        // nothing.
        if (!c.restarts) {
            // Kept: the held batch completes and the session ends as it would have.
            EXPECT_TRUE(delegate->ended.empty());
            while (!sd().held.empty()) {
                auto completion = std::move(sd().held.front());
                sd().held.erase(sd().held.begin());
                completion(true, nullptr);
                runUntilIdle();
            }
            ASSERT_EQ(delegate->ended.size(), 1u);
            EXPECT_EQ(codeOf(delegate->ended[0].second), 0);
            service.reset();
            continue;
        }
        ASSERT_EQ(delegate->ended.size(), 1u);
        EXPECT_EQ(codeOf(delegate->ended[0].second), ZWErrorCodeUnknownSession);
        EXPECT_FALSE(service->currentSession());
        // Emptied before the calls, so the loop does not walk a list that a callback may add to.
        // These completions belong to an ended session and must have no effect, which the count of
        // 2 ends below confirms.
        for (auto& completion : std::exchange(sd().held, {})) completion(true, nullptr);
        runUntilIdle();

        // The next request gets a session of its own, which the restarted watch takes whole.
        delegate->sessionDelegate = std::make_shared<SessionDelegate>();
        sd().toSend = changes(2);
        service->setHasChangesAvailable();
        runUntilIdle();
        ASSERT_EQ(delegate->ended.size(), 2u);
        EXPECT_EQ(codeOf(delegate->ended[1].second), 0);
        // The restarted peer has recorded this session alone: the message of the session it never
        // held left no entry.
        ASSERT_EQ(peer->sessions().size(), 1u);
        EXPECT_EQ(peer->sessions()[0].changes.size(), 2u);
        service.reset();
    }
}

// Needs no fixture, as encode and decode work on their arguments alone. The first half checks that
// values survive the trip, the second that each kind of bad input is refused with a reason.
TEST(CompanionSyncWire, MessagesRoundTripAndOutOfBoundsFieldsAreRefused) {
    using namespace kq::companionsync;
    WireMessage m;
    m.kind = WireKind::Change;
    m.sessionID = "S";
    m.sequence = 7;
    m.changeType = 3;
    m.objectIdentifier = "id";
    m.payload = bytesOf("xyz");
    // A negative code, so the trip also covers the signed encoding.
    m.errorCode = -128;
    m.metadata = {{"encoding", KQArray{"fast"}}};
    auto back = decode(uint16_t(WireKind::Change), encode(m));
    ASSERT_TRUE(back);
    EXPECT_EQ(back->sequence, 7u);
    EXPECT_EQ(back->changeType, 3);
    EXPECT_EQ(back->objectIdentifier, "id");
    EXPECT_EQ(back->payload, bytesOf("xyz"));
    EXPECT_EQ(back->errorCode, -128);
    EXPECT_EQ(back->metadata, m.metadata);

    WireMessage longID = m;
    // One character over the limit, the smallest length that must fail. encode does not check
    // limits, so it can build the message.
    longID.objectIdentifier.assign(kMaxIdentifierLength + 1, 'x');
    KQData notPlist = {0x0A, 0x01, 'S', 0x32, 0x02, 'n', 'o'};
    KQData cutShort = {0x0A, 0x05, 'S'};
    struct Case {
        const char* name;
        uint16_t kind;
        KQData bytes;
    } cases[] = {
        {"identifier over its limit", uint16_t(WireKind::Change), encode(longID)},
        {"metadata that is no property list", uint16_t(WireKind::Start), notPlist},
        {"length past the end", uint16_t(WireKind::Change), cutShort},
        {"no session identifier", uint16_t(WireKind::End), KQData{0x38, 0x01}},
        {"unknown kind", 99, encode(m)},
    };
    // The last case pairs readable bytes with kind 99, so the kind alone causes the refusal. The
    // reason must be filled in each time, but its wording is left open.
    for (const auto& c : cases) {
        std::string why;
        EXPECT_FALSE(decode(c.kind, c.bytes, &why)) << c.name;
        EXPECT_FALSE(why.empty()) << c.name;
    }
}

}  // namespace
