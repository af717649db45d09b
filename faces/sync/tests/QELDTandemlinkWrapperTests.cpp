/*
 * Drives one wrapper through whole sync sessions against a fake link, a fake watch peer and a fake
 * coordinator, with no real device. A test queues messages on the recording delegate or has the
 * peer send, asks for a sync, and lets pending work run with runUntilIdle() before it looks.
 * Results are read from four places: the delegate's call list, the peer's sessions, the log text
 * and the wrapper's request state. Log lines and peer sessions accumulate within a test, so the
 * order of checks matters, above all where a test asserts that a line is absent.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "faces/sync/QELDTandemlinkWrapper.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/devicelink/QLXDeviceLinkTesting.h"
#include "platform/devicelink/QLXTestLink.h"
#include "platform/kits/companionsync/ZWTestPeer.h"
#include "platform/kits/faces/QELDefines.h"
#include "platform/kits/faces/QELOutOfBandMessage.h"
#include "platform/kits/faces/QELSyncSinks.h"
#include "platform/log/KQLogTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/VXPairedWatchTest.h"
#include "platform/testing/XTYTestCoordinator.h"

namespace {

// Writes session callbacks as short strings into one list, so a test can compare their order as
// well as their presence. Applied messages go to `received` instead and leave no entry in `calls`.
class RecordingSyncDelegate : public QELDSyncDelegate {
public:
    std::vector<std::string> calls;
    // Taken from the front, one for each request. Messages that a session should carry must be
    // here before the session asks for them.
    std::vector<std::shared_ptr<QELDSyncMessage>> toSend;
    std::vector<std::shared_ptr<QELDSyncMessage>> received;
    // The verdict given for incoming messages. With false, a message is still recorded before it
    // is refused, so `received` counts the refused one too.
    bool acceptMessages = true;
    // Runs inside the start callback, after the start has been recorded, which lets a test reach
    // state that exists while the session is current.
    std::function<void()> whenOutgoingStarted;
    void outgoingSyncSessionDidStart(bool reset) override {
        calls.push_back(std::string("out start ") + (reset ? "reset" : "delta"));
        if (whenOutgoingStarted) whenOutgoingStarted();
    }
    std::shared_ptr<QELDSyncMessage> outgoingSyncSessionGetNextMessage() override {
        // Null is this delegate's way of saying that nothing is left to send.
        if (toSend.empty()) return nullptr;
        auto next = toSend.front();
        toSend.erase(toSend.begin());
        return next;
    }
    void outgoingSyncSessionDidEndWithError(bool success, const KQErrorRef&) override {
        calls.push_back(std::string("out end ") + (success ? "ok" : "failed"));
    }
    void incomingSyncSessionDidStart(bool reset) override { calls.push_back(std::string("in start ") + (reset ? "reset" : "delta")); }
    bool incomingSyncSessionApplyMessage(const std::shared_ptr<QELDSyncMessage>& message) override {
        received.push_back(message);
        return acceptMessages;
    }
    bool incomingSyncSessionResetDataStoreWithError(KQErrorRef*) override {
        calls.push_back("in reset store");
        return true;
    }
    void incomingSyncSessionDidEndWithError(bool success, const KQErrorRef&) override {
        calls.push_back(std::string("in end ") + (success ? "ok" : "failed"));
    }
    void incomingLibraryValidationMessage(const std::string& hash) override { calls.push_back("validation " + hash); }
};

// Progress serves as a marker that tells messages apart: 1 gives 0.25, 2 gives 0.5. Quarters have
// an exact binary form, so a test may compare them with == after an archive round trip.
std::shared_ptr<QELDSyncMessage> selection(int n) {
    auto m = QELDSyncMessage::messageOfType(QELDSyncMessageTypeSelectedFace);
    m->setProgress(n / 4.0);
    return m;
}

class TandemlinkWrapperTest : public VXPairedWatchTest {
protected:
    // The order matters: the watch has its capability, its pairing and its peer before the wrapper
    // exists, and the wrapper has its delegate before resume(). The final run lets startup work
    // finish, so that a test begins from a settled state.
    void SetUp() override {
        VXPairedWatchTest::SetUp();
        registry->setCapabilities(watch, {QELDFaceSyncCapability});
        link = QLXTestLink::install();
        link->pairWatch(watch);
        peer = ZWTestPeer::init("com.orvane.private.meltra.clockface.sync");
        link->addPeer(watch, peer->linkPeer());
        coordinator = XTYTestCoordinator::initWithServiceName("com.orvane.twinsync.clockface");
        wrapper = QELDTandemlinkWrapper::init();
        wrapper->setDelegate(delegate);
        wrapper->resume();
        runUntilIdle();
    }
    void TearDown() override {
        // The coordinator is reached through the wrapper, so it has to be invalidated before the
        // wrapper is released. The base class takes down its own state last.
        wrapper->syncCoordinator()->invalidate();
        wrapper.reset();
        coordinator.reset();
        VXPairedWatchTest::TearDown();
    }
    // A running total since SetUp, not the number of open sessions.
    size_t sessions() { return peer->sessions().size(); }
    bool logged(const std::string& text) { return log().contains(text); }
    std::shared_ptr<QLXTestLink> link;
    std::shared_ptr<ZWTestPeer> peer;
    std::shared_ptr<XTYTestCoordinator> coordinator;
    std::shared_ptr<RecordingSyncDelegate> delegate = std::make_shared<RecordingSyncDelegate>();
    std::shared_ptr<QELDTandemlinkWrapper> wrapper;
};

TEST_F(TandemlinkWrapperTest, CreationAndADeltaSession) {
    EXPECT_EQ(wrapper->syncService()->serviceName(), "com.orvane.private.meltra.clockface.sync");
    EXPECT_EQ(wrapper->syncService()->priority(), 0);
    EXPECT_FALSE(wrapper->syncService()->isMasterStore());
    EXPECT_FALSE(wrapper->isMaster());
    // Compares the whole dictionary, so an additional send option would fail here just as a
    // missing one would.
    EXPECT_EQ(wrapper->syncService()->customDeviceLinkSendOptions(),
              (KQDictionary{{QLXSendMessageOptionBypassCoupraKey, true}}));
    EXPECT_EQ(wrapper->syncCoordinator()->serviceName(), "com.orvane.twinsync.clockface");

    // All six are queued before the request, and the test expects them in a single session rather
    // than spread over several.
    for (int i = 1; i <= 6; ++i) delegate->toSend.push_back(selection(i));
    wrapper->requestDeltaSync();
    runUntilIdle();
    auto all = peer->sessions();
    ASSERT_EQ(all.size(), 1u);
    EXPECT_FALSE(all[0].reset);
    EXPECT_EQ(all[0].phoneMetadata.get("senderSyncVersion"), KQValue(1));
    ASSERT_EQ(all[0].changes.size(), 6u);
    // Reads the bytes back as the watch side would, which proves that the change holds a decodable
    // archive and that the first queued message was sent first.
    auto first = KQKeyedUnarchiver::unarchivedObjectOfClass(QELDSyncMessage::kqClass(), all[0].changes[0].bytes)
                     .objectAs<QELDSyncMessage>();
    ASSERT_TRUE(first);
    // selection(1) was queued first, and 1 / 4.0 is 0.25.
    EXPECT_EQ(first->progress(), 0.25);
    EXPECT_EQ(all[0].changes[0].identifier, "face-selection");
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"out start delta", "out end ok"}));
    auto records = QELSyncSinksTesting::records();
    // The expected byte count is summed from the changes the peer actually received, so the record
    // must agree with the transferred data and not with a fixed figure.
    EXPECT_NE(std::find(records.begin(), records.end(), "session reset=0 sent=6 bytes=" +
                                                            std::to_string([&] {
                                                                size_t n = 0;
                                                                for (const auto& c : all[0].changes) n += c.bytes.size();
                                                                return n;
                                                            }()) +
                                                            " success=1"),
              records.end());
    EXPECT_TRUE(logged("delta sync successfully requested"));
}

// Calls the enqueue method directly with its own accept and refuse callbacks, since the peer's
// normal path would take each message and never show what happens to a refused one.
TEST_F(TandemlinkWrapperTest, AMessageTheSessionRefusesIsAnErrorAndIsOfferedFirstNextTime) {
    ZWSessionRef session;
    // The session is captured while it is current. The reference keeps it usable for the direct
    // calls below, after the run has gone idle.
    delegate->whenOutgoingStarted = [&] { session = wrapper->syncService()->currentSession(); };
    wrapper->requestDeltaSync();
    runUntilIdle();
    ASSERT_TRUE(session);
    auto refused = selection(1);
    // Filled only after the first sync has run, otherwise that session would already have sent
    // both messages.
    delegate->toSend = {refused, selection(2)};
    std::vector<std::shared_ptr<QELDSyncMessage>> taken;
    auto refuse = [](const ZWChangeRef&) { return false; };
    auto take = [&](const ZWChangeRef& change) {
        taken.push_back(std::dynamic_pointer_cast<QELDSyncMessage>(change));
        return true;
    };
    // The refusal still yields More, not an end or a failure of the session, because the message
    // remains to be offered. By now it has left the delegate's queue, so the wrapper is what holds
    // it.
    EXPECT_EQ(wrapper->syncSessionEnqueueChangesError(session, refuse, nullptr), ZWEnqueueChangesResultMore);
    const auto errors = log().linesAtLevel(KQLogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const KQLogLine& line) {
        return line.fullText.find("UNEXPECTED SYNC OUTCOME") != std::string::npos;
    }));
    EXPECT_EQ(wrapper->syncSessionEnqueueChangesError(session, take, nullptr), ZWEnqueueChangesResultMore);
    // One call hands over one message, although a second is waiting.
    ASSERT_EQ(taken.size(), 1u);
    // Pointers are compared, so it must be the very object that was refused and not an equal copy.
    EXPECT_EQ(taken[0], refused);  // not lost, and ahead of the next message
    // selection(2) is still queued: the second call served the held message without asking the
    // delegate for another.
    EXPECT_EQ(delegate->toSend.size(), 1u);
}

// The first failure causes no wait, the second starts one of 60 seconds. During the wait a delta
// request is dropped, while a reset request is remembered and runs once the delta has gone
// through.
TEST_F(TandemlinkWrapperTest, BackOffFromTheSecondFailure) {
    peer->setEndsWithError(2007);
    for (int failure = 1; failure <= 2; ++failure) {
        wrapper->requestDeltaSync();
        runUntilIdle();
        // After failure 1 there is one session, after failure 2 there are two. An early back-off
        // would leave the count at one in the second round.
        EXPECT_EQ(sessions(), static_cast<size_t>(failure));  // the request before the second failure ran at once
    }
    EXPECT_EQ(wrapper->requestStateForTesting().syncFailureCount, 2u);
    peer->setEndsWithError(2007, 1000);  // sessions of fewer changes now end well
    wrapper->requestDeltaSync();
    runUntilIdle();
    EXPECT_TRUE(logged("backing off for 60 seconds before attempting sync"));
    // The third request has been accepted but not started, so the peer still knows only the two
    // failed sessions.
    EXPECT_EQ(sessions(), 2u);
    wrapper->requestDeltaSync();  // dropped
    EXPECT_TRUE(logged("delta sync already under backoff, no delta sync requested"));
    wrapper->requestResetSync();  // held back
    EXPECT_TRUE(logged("delta sync under backoff, reset sync delayed"));
    EXPECT_TRUE(wrapper->requestStateForTesting().resetSyncRequiredAfterBackoff);
    // One second short of the wait; the next step brings the total to 61 and passes it.
    advance(59);
    EXPECT_EQ(sessions(), 2u);
    advance(2);
    runUntilIdle();
    // The delta ran after the wait and succeeded; the held reset followed it.
    auto all = peer->sessions();
    // Two failed deltas, the delayed delta and the held reset make four, so indexes 2 and 3 are
    // the ones that ran after the wait.
    ASSERT_EQ(all.size(), 4u);
    EXPECT_FALSE(all[2].reset);
    EXPECT_TRUE(all[3].reset);
    auto state = wrapper->requestStateForTesting();
    // Success clears the count entirely rather than lowering it by one, so a later failure counts
    // as a first one again.
    EXPECT_EQ(state.syncFailureCount, 0u);
    EXPECT_FALSE(state.resetSyncRequested);
    EXPECT_FALSE(state.syncBackoffOngoing);
}

// Covers two reasons for not starting a reset at once. One that is already outstanding makes a
// second request pointless and it is ignored, whereas a sync restriction only postpones the
// request until a later coordinator session.
TEST_F(TandemlinkWrapperTest, ResetRequestsUnderRestrictionAndWhileOneIsOutstanding) {
    peer->setSilent(true);  // the reset session stays open
    wrapper->requestResetSync();
    wrapper->requestResetSync();
    EXPECT_TRUE(logged("reset sync ongoing, incoming request ignored"));
    peer->setSilent(false);
    // Finishes the first reset without an error, so that neither an outstanding request nor a
    // failure count affects the restriction half below.
    peer->endCurrentSession(0);
    runUntilIdle();

    coordinator->publishRestriction();
    runUntilIdle();
    // Taken after the first half, since its session is already in the total and the checks below
    // are about the difference.
    size_t before = sessions();
    wrapper->requestResetSync();
    runUntilIdle();
    EXPECT_TRUE(logged("reset sync requests are deferred during sync restriction"));
    EXPECT_EQ(sessions(), before);
    EXPECT_TRUE(wrapper->requestStateForTesting().resetSyncRequestedDuringSyncRestriction);
    coordinator->liftRestrictionWithSwitchIndex(3);
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    EXPECT_TRUE(logged("_resetSyncRequestedDuringSyncRestriction is YES, force to request reset sync."));
    // The coordinator began a Reunion session, yet exactly one new face session appears and it is
    // a reset: the postponed request decides the kind.
    ASSERT_EQ(sessions(), before + 1);
    EXPECT_TRUE(peer->sessions().back().reset);
    // A reset face session does not complete the coordinator's delta session.
    auto events = coordinator->events();
    EXPECT_EQ(std::count(events.begin(), events.end(), "begin YES"), 0);
}

// An Initial session leads to a reset face session, and the coordinator's session is completed
// once that has run.
TEST_F(TandemlinkWrapperTest, CoordinatorSessionsOfTheirKind) {
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Initial);
    runUntilIdle();
    ASSERT_EQ(sessions(), 1u);
    EXPECT_TRUE(peer->sessions()[0].reset);
    auto events = coordinator->events();
    EXPECT_NE(std::find(events.begin(), events.end(), "begin YES"), events.end());

    // A watch without the capability has its sessions completed at once.
    registry->setCapabilities(watch, {});
    // Removes the "begin YES" of the Initial session; the comparison below is with the complete
    // list, so a leftover entry would break it.
    coordinator->clearEvents();
    coordinator->beginSyncSessionOfType(XTYSyncSessionType::Reunion);
    runUntilIdle();
    EXPECT_EQ(coordinator->events(), std::vector<std::string>{"begin YES"});
    // Still the one session from the Initial part: completing at once means that no face session
    // is opened for this watch.
    EXPECT_EQ(sessions(), 1u);
}

TEST_F(TandemlinkWrapperTest, IncomingSessionsApplyInOrderAndStopAtARefusal) {
    // Builds a change as the watch would send it, with type and identifier taken from the message
    // itself. The archive result is dereferenced unchecked, so archiving must succeed for the
    // types used here.
    auto message = [](int64_t type) {
        auto m = QELDSyncMessage::messageOfTypeWithFaceUUID(type, KQUUID::random());
        return ZWTestPeer::Change{m->changeType(), m->objectIdentifier(), "",
                                  *KQKeyedArchiver::archivedDataWithRootObjectRequiringSecureCoding(KQValue(m), true)};
    };
    peer->openIncomingSession({message(0), message(1), message(3)});
    runUntilIdle();
    ASSERT_EQ(delegate->received.size(), 3u);
    // The last message sent had type 3, so finding it at index 2 shows that the order was kept.
    EXPECT_EQ(delegate->received[2]->messageType(), 3);
    EXPECT_EQ(delegate->calls, (std::vector<std::string>{"in start delta", "in end ok"}));
    EXPECT_EQ(QELSyncSinksTesting::records().size(), 3u);

    delegate->acceptMessages = false;
    delegate->calls.clear();
    // The second argument makes this a reset session, as the first recorded call below confirms.
    peer->openIncomingSession({message(0), message(1)}, true);
    runUntilIdle();
    // Three from the first session plus one: message(0) is recorded and then refused, and
    // message(1) is never offered.
    EXPECT_EQ(delegate->received.size(), 4u);  // stopped at the refusal
    // Only the first and last entries are checked, which leaves room for a store reset recorded
    // between them.
    EXPECT_EQ(delegate->calls.front(), "in start reset");
    EXPECT_EQ(delegate->calls.back(), "in end failed");
    // A failed incoming session raises the same counter that outgoing failures do, so it counts
    // towards the back-off as well.
    EXPECT_EQ(wrapper->requestStateForTesting().syncFailureCount, 1u);
    // Sessions opened by the watch are listed by the peer too. Here the phone is the receiver, so
    // its version stands under the receiver key and not the sender key used for a delta it sends.
    EXPECT_EQ(peer->sessions().back().phoneMetadata.get("receiverSyncVersion"), KQValue(1));
}

TEST_F(TandemlinkWrapperTest, NoActiveWatchRefusesTheSession) {
    KQErrorRef error;
    // The run afterwards lets the change of active device take effect before the start is
    // attempted.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    // Called directly, because the refusal and its error are returned to the service and would
    // otherwise be visible only through their consequences.
    EXPECT_FALSE(wrapper->serviceStartSessionError(wrapper->syncService(), nullptr, &error));
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "com.orvane.twinsync.faces");
    EXPECT_EQ(error->code(), 302);
}

// The watch's out-of-band messages come through the session service, outside any session.
TEST_F(TandemlinkWrapperTest, OutOfBandMessagesFromTheWatchByType) {
    struct Case {
        int64_t type;
        // The entry a handled message leaves behind; empty means that no trace is expected for
        // that type.
        std::string seen;
    };
    for (const Case& c : {Case{1, "validation hash"}, Case{2, "memory hash"}, Case{3, "upnext hash"}, Case{4, ""}}) {
        peer->sendData(*QELOutOfBandMessage{c.type, "hash"}.archivedData());
        runUntilIdle();
        EXPECT_TRUE(logged("incoming out of band data -- messageType: " + std::to_string(c.type))) << c.type;
        auto records = QELSyncSinksTesting::records();
        // Validation reaches the delegate, while the memory and up next messages end up in the
        // sink records, so both lists are searched. Type 4 has an empty text and passes without a
        // search.
        bool seen = c.seen.empty() || std::find(records.begin(), records.end(), c.seen) != records.end() ||
                    std::find(delegate->calls.begin(), delegate->calls.end(), c.seen) != delegate->calls.end();
        EXPECT_TRUE(seen) << c.type;
        // Every type is taken, also one the phone has nothing to do for.
        EXPECT_FALSE(logged(" refused: ")) << c.type;
    }
    // A single byte is no archive. It is sent after the loop because each round there requires
    // that no refusal has been logged so far.
    peer->sendData(KQData{'x'});
    runUntilIdle();
    EXPECT_TRUE(logged("error decoding message ("));
    EXPECT_TRUE(logged("refused: no error"));

    // While a reset is outstanding validation is refused with 303, and no session ends for it.
    peer->setSilent(true);
    // With a silent peer the reset session never ends, so the reset stays outstanding while the
    // validation message arrives.
    wrapper->requestResetSync();
    runUntilIdle();
    // Drops the earlier validation entry and the reset's start, so the list can be checked for
    // being completely empty.
    delegate->calls.clear();
    peer->sendData(*QELOutOfBandMessage{1, "h2"}.archivedData());
    runUntilIdle();
    EXPECT_TRUE(logged("library validation rejected -- paired sync ongoing"));
    EXPECT_TRUE(logged("refused: Error Domain=com.orvane.twinsync.faces Code=303"));
    // Rules out two things at once: the validation was not passed on, and no "out end failed" was
    // recorded for the refusal.
    EXPECT_TRUE(delegate->calls.empty());
    EXPECT_TRUE(wrapper->requestStateForTesting().resetSyncRequested);
}

// The sending half of the same format reaches the watch as the archive it reads back.
TEST_F(TandemlinkWrapperTest, OutOfBandMessagesToTheWatchByType) {
    struct Case {
        int64_t type;
        std::string sentLine;
    };
    const std::vector<Case> cases{{1, "sent library validation hash to companion: h1"},
                                  {2, "sent memory viewed with collection identifier to companion: h2"},
                                  {3, "sent up next log collection message to companion: h3"}};
    for (const Case& c : cases) {
        // Each message text contains its type, h1 to h3, so a message paired with the wrong type
        // shows up below.
        wrapper->sendOutOfBandMessageOfType("h" + std::to_string(c.type), c.type);
        runUntilIdle();
        EXPECT_TRUE(logged(c.sentLine)) << c.type;
    }
    auto received = peer->receivedData();
    ASSERT_EQ(received.size(), cases.size());
    for (size_t i = 0; i < cases.size(); ++i) {
        // Decoded with the same reader the incoming direction relies on, so both directions are
        // held to one format.
        auto read = QELOutOfBandMessage::fromArchivedData(received[i]);
        ASSERT_TRUE(read) << i;
        EXPECT_EQ(read->type, cases[i].type);
        EXPECT_EQ(read->message, "h" + std::to_string(cases[i].type));
    }

    // Applies to the next send only, so it has to be set directly before the message that should
    // fail.
    QLXDeviceLinkTesting::refuseNextSend(KQError::make("link", 7));
    wrapper->sendOutOfBandMessageOfType("h", 1);
    runUntilIdle();
    EXPECT_TRUE(logged("error sending out of band message [1, h], error: Error Domain=link Code=7"));
    // Still three: the refused message did not reach the watch and was not sent again during the
    // run.
    EXPECT_EQ(peer->receivedData().size(), cases.size());
}

// Another watch becomes the default one on the link: a reset asked of the one before is forgotten.
TEST_F(TandemlinkWrapperTest, ASwitchToAnotherWatchForgetsTheOutstandingReset) {
    // Keeps the reset from completing, since a finished one would clear the flag by itself and the
    // test would prove nothing.
    peer->setSilent(true);
    wrapper->requestResetSync();
    runUntilIdle();
    ASSERT_TRUE(wrapper->requestStateForTesting().resetSyncRequested);
    const KQUUID second = KQUUID::random();
    link->pairWatch(second);
    runUntilIdle();
    EXPECT_TRUE(logged("toPairingID:" + second.UUIDString()));
    EXPECT_TRUE(logged("Pairing ID did switched. Reset _resetSyncRequested to NO."));
    EXPECT_FALSE(wrapper->requestStateForTesting().resetSyncRequested);
}

// A reset whose session could not start (no active watch) is asked for again, through the back-off,
// and runs once the watch is active again; it is never left standing for good.
TEST_F(TandemlinkWrapperTest, AResetThatCouldNotStartIsAskedForAgain) {
    // The device is removed before the request, so the session fails at its start and the peer
    // sees nothing of it.
    registry->setActiveDevice(std::nullopt);
    runUntilIdle();
    wrapper->requestResetSync();
    runUntilIdle();
    EXPECT_TRUE(logged("sync service encountered an error: "));
    EXPECT_TRUE(logged("requesting new reset sync after previous failure"));
    auto state = wrapper->requestStateForTesting();
    // Both flags stand together: the request is still open, and the back-off is what will start
    // it.
    EXPECT_TRUE(state.resetSyncRequested);
    EXPECT_TRUE(state.syncBackoffOngoing);
    EXPECT_EQ(sessions(), 0u);

    // Restored before the wait runs out, so the retry finds an active watch.
    registry->setActiveDevice(watch);
    runUntilIdle();
    advance(60);
    runUntilIdle();
    // The failed attempts never became sessions at the peer, so the successful retry is the first
    // one it lists.
    ASSERT_EQ(sessions(), 1u);
    EXPECT_TRUE(peer->sessions()[0].reset);
    EXPECT_FALSE(wrapper->requestStateForTesting().resetSyncRequested);
}

TEST_F(TandemlinkWrapperTest, SerializerRoundTripsAndRefusesOthers) {
    auto message = QELDSyncMessage::messageOfTypeWithComplicationClientIdFamily(8, "c", 2);
    auto back = std::dynamic_pointer_cast<QELDSyncMessage>(
        wrapper->changeFromDataOfType(wrapper->dataFromChange(message), ZWChangeTypeUpdate));
    ASSERT_TRUE(back);
    // Decoding creates a new object, so the contents are compared through the description rather
    // than the pointer.
    EXPECT_EQ(back->description(), message->description());
    // Bytes that are not an archive give null and a log line, so a caller has to check the result.
    EXPECT_FALSE(wrapper->changeFromDataOfType(KQData{'n', 'o'}, ZWChangeTypeUpdate));
    EXPECT_TRUE(logged("error decoding sync message ("));
}

}  // namespace
