/*
 * Exercises a phone-side service against simulated watches and checks three outcomes: what reaches
 * the watch, which results the delegate is told, and what stays held. A test usually pairs a watch
 * with a peer, makes a service, sends, and then runs the queues with runUntilIdle or moves time
 * with advance; assertions come after that step because results and deliveries arrive
 * asynchronously. The fixture's link, delegate and clientQueue tie the steps together: the link
 * decides whether frames can cross, and the delegate records what the service reports. Counts from
 * QLXDeviceLinkTesting show whether messages are still waiting. The last tests go below the peers,
 * either replacing the transport or feeding encoded frames straight into the shared link record.
 */
#include <chrono>
#include <filesystem>
#include <fstream>

#include "platform/devicelink/QLXLocalPairing.h"
#include "platform/devicelink/tests/DeviceLinkTestSupport.h"

namespace {

// Copies by iterator range, so a zero byte inside the text survives in both directions; the
// resource test relies on that in textOf.
KQData bytesOf(const std::string& text) { return KQData(text.begin(), text.end()); }
std::string textOf(const KQData& data) { return std::string(data.begin(), data.end()); }

// Keeps the order of arrival, so comparing the returned vector checks the sequence of messages as
// well as their contents.
std::vector<std::string> payloads(const std::vector<QLXPeerMessage>& messages) {
    std::vector<std::string> out;
    for (const auto& m : messages) out.push_back(textOf(m.payload));
    return out;
}

using DeviceLinkServiceTest = DeviceLinkTest;

// Covers an empty list, a list with no flag set and a list with two flags; the first two must give
// null rather than some fallback device.
TEST_F(DeviceLinkServiceTest, TheDefaultPairedDeviceIsTheFirstFlaggedInListOrder) {
    // Random identifiers make the devices distinct even when their flags are equal, so the flag
    // and the position in the list are what can decide the choice.
    auto device = [](bool flagged) {
        QLXDevice::State state;
        state.isDefaultPairedDevice = flagged;
        return QLXDevice::initWithBluetoothIdentifier(KQUUID::random(), "com.x.service", {}, state);
    };
    EXPECT_EQ(QLXService::defaultPairedDeviceIn({}), nullptr);
    EXPECT_EQ(QLXService::defaultPairedDeviceIn({device(false), device(false)}), nullptr);
    auto first = device(true), second = device(true);
    // Both first and second are flagged and an unflagged device leads the list, so this fails if
    // the search takes the front element or the last match.
    EXPECT_EQ(QLXService::defaultPairedDeviceIn({device(false), first, second}), first);
    // A service with no paired watch has none.
    EXPECT_EQ(makeService()->defaultPairedDevice(), nullptr);
}

// The link starts down, so four sends of mixed priority pile up; raising it must release them by
// priority and, within one priority, in the order they were sent.
TEST_F(DeviceLinkServiceTest, HeldMessagesLeaveInPriorityOrderWhenTheLinkComesUp) {
    auto peer = pairWatchWithPeer(false, watchA);
    auto service = makeService();
    std::vector<std::string> ids;
    // The sending order is deliberately unlike the expected one: sync goes in first and must come
    // out last, while the two urgent messages are separated by a default one.
    ids.push_back(send(service, 1, bytesOf("sync"), QLXPrioritySync));
    ids.push_back(send(service, 1, bytesOf("urgent-1"), QLXPriorityUrgent));
    ids.push_back(send(service, 1, bytesOf("default"), QLXPriorityDefault));
    ids.push_back(send(service, 1, bytesOf("urgent-2"), QLXPriorityUrgent));
    runUntilIdle();
    EXPECT_TRUE(peer->received().empty());
    EXPECT_TRUE(delegate->results.empty());
    // Held messages have no result yet, neither success nor failure; the count shows they are
    // waiting rather than lost.
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 4u);

    link->setLinkUp(watchA, true);
    runUntilIdle();
    EXPECT_EQ(payloads(peer->received()), (std::vector<std::string>{"urgent-1", "urgent-2", "default", "sync"}));
    ASSERT_EQ(delegate->results.size(), 4u);
    for (const auto& r : delegate->results) {
        EXPECT_TRUE(r.success);
        EXPECT_EQ(r.error, nullptr);
    }
    // Deliveries are counted apart from results: an acknowledged message gives one of each,
    // whereas a fire-and-forget send gives a result alone.
    EXPECT_EQ(delegate->delivered.size(), 4u);
    EXPECT_TRUE(delegate->allOnQueue);
    // Every result has been handed over, so no bookkeeping for these sends may remain.
    EXPECT_EQ(QLXDeviceLinkTesting::pendingResultCount(), 0u);
}

// The finder rings a watch that is out of reach again and again: what waits for the watch is bounded
// per service and in all, the oldest going first, each failed to its sender and logged as a count (one
// line at once, the rest of the burst in one line once its window is over; each message only when
// debugging); the rest leave once the watch is back.
TEST_F(DeviceLinkServiceTest, WhatWaitsForAnOutOfReachWatchIsBoundedTheOldestGoingFirst) {
    auto finderPeer = pairWatchWithPeer(false, watchA, "com.test.finder");
    auto otherPeer = std::make_shared<QLXPeer>("com.test.other");
    link->addPeer(watchA, otherPeer);
    auto finder = makeService("com.test.finder");
    std::vector<std::string> rung;
    // 1100 sends against a bound of 1024 push out 76, namely rung[0] to rung[75]. The returned
    // identifiers are kept so that the failures can be matched to the oldest sends later.
    for (int i = 0; i < 1100; ++i) rung.push_back(send(finder, 1, bytesOf("ring " + std::to_string(i))));
    runUntilIdle();
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 1024u);
    // A dropped message gives up its pending result along with its place, so both counts stop at
    // 1024.
    EXPECT_EQ(QLXDeviceLinkTesting::pendingResultCount(), 1024u);
    // In all: another service within its own bound pushes out the oldest of any.
    QLXDeviceLinkTesting::setHeldMessageLimits(1024, size_t(16) << 20, 1030, size_t(64) << 20);
    // The per-service count stays at 1024 while the count in all becomes 1030. The finder already
    // holds 1024, so ten more make 1034 and four must go. They are the finder's rung[76] to
    // rung[79], since those are older than anything the second service sent.
    auto other = makeService("com.test.other");
    for (int i = 0; i < 10; ++i) send(other, 1, bytesOf("other " + std::to_string(i)));
    runUntilIdle();
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 1030u);
    // 76 drops from the first bound plus 4 from the second make 80. This is an ASSERT because the
    // loop below indexes that many results.
    ASSERT_EQ(delegate->results.size(), 80u);
    for (size_t i = 0; i < 80; ++i) {
        SCOPED_TRACE(i);
        // Results must come in the order the messages were sent, which shows that the oldest went
        // first under both bounds.
        EXPECT_EQ(delegate->results[i].identifier, rung[i]);
        EXPECT_FALSE(delegate->results[i].success);
        ASSERT_NE(delegate->results[i].error, nullptr);
        EXPECT_TRUE(delegate->results[i].error->is(QLXErrorDomain, QLXErrorMessageDropped));
    }
    // The number in the line is the count including the newcomer: 1025 is one over the service's
    // 1024, and 1031 further down is one over the 1030 in all.
    EXPECT_TRUE(log().contains("Dropped the message " + rung[0] + " of com.test.finder, the oldest of 1025"));
    EXPECT_TRUE(log().contains("Dropped the message " + rung[79] + " of com.test.finder, the oldest of 1031"));
    // Moves time past the burst's window; without this step the summary line for the remaining
    // drops would not be there to read.
    advance(10);
    std::vector<std::string> told;
    // Collects the lines above debug level. One containing " failed: " is reported as a test
    // failure instead, because a burst of drops must not write a line per message at that level.
    for (const auto& line : log().lines("link"))
        if (line.level != KQLogLevel::Debug && line.fullText.find(" failed: ") == std::string::npos) told.push_back(line.fullText);
        else if (line.level != KQLogLevel::Debug) ADD_FAILURE() << line.fullText;
    ASSERT_EQ(told.size(), 2u);
    // rfind with position 0 compares at the start of the string alone, so it acts as a prefix
    // test. The first line counts 1 and the second 79, which adds up to the 80 drops.
    EXPECT_EQ(told[0].rfind("Dropped 1 messages waiting for the watch, the oldest first: no more than 1024 messages", 0), 0u);
    EXPECT_EQ(told[1].rfind("Dropped 79 messages waiting for the watch", 0), 0u) << told[1];

    link->setLinkUp(watchA, true);
    runUntilIdle();
    // The finder had 1024 waiting and lost 4 to the bound in all, leaving 1020; the other service
    // kept its 10.
    EXPECT_EQ(finderPeer->received().size(), 1020u);
    EXPECT_EQ(otherPeer->received().size(), 10u);
    ASSERT_EQ(delegate->results.size(), 80u + 1030u);
    // The first 80 results are the drops checked above, so the check for success starts after
    // them. The size assertion before it keeps the offset within the vector.
    EXPECT_TRUE(std::all_of(delegate->results.begin() + 80, delegate->results.end(), [](const SendResult& r) { return r.success; }));
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 0u);
}

// Two sends share the key "8" and a third uses "9". The newer "8" must take the place of the
// waiting one, while the "9" message is left alone.
TEST_F(DeviceLinkServiceTest, QueueOneIdentifierReplacesOnlyTheWaitingMessageWithTheSameKey) {
    auto peer = pairWatchWithPeer(false, watchA);
    auto service = makeService();
    const KQDictionary keyed{{QLXSendMessageOptionQueueOneIdentifierKey, "8"}};
    // The identifier of the send about to be replaced is kept, because the failure must name this
    // one and not its successor.
    const std::string first = send(service, 8, bytesOf("old"), QLXPriorityDefault, keyed);
    send(service, 8, bytesOf("new"), QLXPriorityDefault, keyed);
    send(service, 9, bytesOf("other"), QLXPriorityDefault, {{QLXSendMessageOptionQueueOneIdentifierKey, "9"}});
    runUntilIdle();
    // Replacement is reported while the link is still down; the two surviving messages have no
    // result until it comes up.
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].identifier, first);
    EXPECT_FALSE(delegate->results[0].success);
    ASSERT_NE(delegate->results[0].error, nullptr);
    EXPECT_TRUE(delegate->results[0].error->is(QLXErrorDomain, QLXErrorMessageReplaced));

    link->setLinkUp(watchA, true);
    runUntilIdle();
    EXPECT_EQ(payloads(peer->received()), (std::vector<std::string>{"new", "other"}));
    // One replaced message and two delivered ones give three results, so a replaced send is still
    // answered exactly once.
    EXPECT_EQ(delegate->results.size(), 3u);
}

// One row of the time-out table. The moment the failure is expected is stored apart from the
// option passed in, because the two differ when the service falls back to its maximum or caps the
// value.
struct TimeoutCase {
    const char* name;
    bool linkUp;
    bool silentPeer;
    // An empty optional leaves the key out of the send options altogether, which is a different
    // case from passing 0.0.
    std::optional<double> timeoutOption;
    double expiresAfter;
};

// Keeps the listed test names free of raw bytes (and of addresses).
void PrintTo(const TimeoutCase& c, std::ostream* os) { *os << c.name; }

// The fixture already has a base class of its own, so the parameter comes in through
// WithParamInterface instead of TestWithParam.
class SendTimeoutTest : public DeviceLinkTest, public ::testing::WithParamInterface<TimeoutCase> {};

// Runs once per row of the table below. The failure must arrive at the expected moment, not before
// it, and nothing that happens later may add a second result.
TEST_P(SendTimeoutTest, SendThatOutlivesItsTimeOutFailsOnceWithAnError) {
    const auto& c = GetParam();
    auto peer = pairWatchWithPeer(c.linkUp, watchA);
    peer->setSilent(c.silentPeer);
    auto service = makeService();
    KQDictionary options;
    // An absent option must leave the dictionary empty, so that the row without a time-out tests
    // the missing key and not some stored value.
    if (c.timeoutOption) options.set(QLXSendMessageOptionTimeoutKey, *c.timeoutOption);
    const std::string id = send(service, 3, bytesOf("ping"), QLXPriorityDefault, options);

    // Stops one unit short and then takes the last step. With 30.0 there must be no result at 29
    // and exactly one at 30, so both an early and a late expiry are caught.
    advance(c.expiresAfter - 1);
    EXPECT_TRUE(delegate->results.empty());
    advance(1);
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].identifier, id);
    EXPECT_FALSE(delegate->results[0].success);
    ASSERT_NE(delegate->results[0].error, nullptr);
    EXPECT_TRUE(delegate->results[0].error->is(QLXErrorDomain, QLXErrorMessageTimedOut));

    // Neither a late acknowledgement nor the link coming up gives a second result.
    for (const auto& m : peer->received()) peer->acknowledge(m);
    // For the rows that began without a link, this is the first chance the message has to leave;
    // having expired, it must not.
    link->setLinkUp(watchA, true);
    runUntilQuiet();
    EXPECT_EQ(delegate->results.size(), 1u);
    EXPECT_TRUE(delegate->delivered.empty());
    // With the link up from the start, the silent peer did receive the message and merely gave no
    // acknowledgement, so this check applies to the rows where the link was down.
    if (!c.linkUp) {
        EXPECT_TRUE(peer->received().empty());
    }
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 0u);
}

// The last three rows expect QLXMaxMessageTimeout for no option, for zero and for ten times the
// maximum. The lambda turns each row's name into the test's suffix, so names must be unique and
// made of characters GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(
    Cases, SendTimeoutTest,
    ::testing::Values(TimeoutCase{"DisconnectedWatch", false, false, 30.0, 30.0},
                      TimeoutCase{"SilentPeer", true, true, 60.0, 60.0},
                      TimeoutCase{"NoTimeoutMeansTheMaximum", false, false, std::nullopt, QLXMaxMessageTimeout},
                      TimeoutCase{"NonPositiveMeansTheMaximum", false, false, 0.0, QLXMaxMessageTimeout},
                      TimeoutCase{"OversizedIsCappedAtTheMaximum", false, false, 10 * QLXMaxMessageTimeout,
                                  QLXMaxMessageTimeout}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the SilentPeer row above: the same unanswered message, sent with the
// fire-and-forget option, succeeds without waiting for an acknowledgement.
TEST_F(DeviceLinkServiceTest, FireAndForgetSucceedsAtHandOverEvenToASilentPeer) {
    auto peer = pairWatchWithPeer(true, watchA);
    peer->setSilent(true);
    auto service = makeService();
    send(service, 3, bytesOf("x"), QLXPriorityDefault, {{QLXSendMessageOptionFireAndForgetKey, true}});
    runUntilIdle();
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_TRUE(delegate->results[0].success);
    // Success here means handed over, not confirmed by the watch, so no delivery may be reported.
    EXPECT_TRUE(delegate->delivered.empty());
    EXPECT_EQ(peer->received().size(), 1u);
}

TEST_F(DeviceLinkServiceTest, ResponseReachesTheRequestItAnswersByIdentifier) {
    auto peer = pairWatchWithPeer<QLXScriptedPeer>(true, watchA);
    // Requests of type 5 are answered with type 6 and the same payload each time. As both replies
    // read "pong", the identifiers alone can tell which request each one answers.
    peer->replyToRequest(5, 6, bytesOf("pong"));
    auto service = makeService();
    std::vector<QLXProtobufRef> responses;
    // Starts true and is combined with each call, so one call on the wrong queue makes it false
    // for good. It would also stay true with no calls at all, which is why the number of responses
    // is asserted first.
    bool actionOnQueue = true;
    service->setProtobufActionForIncomingResponsesOfType(
        [&](const QLXProtobufRef& p) {
            actionOnQueue = actionOnQueue && clientQueue->isCurrent();
            responses.push_back(p);
        },
        6);
    const std::string first = send(service, 5, bytesOf("ping-1"), QLXPriorityUrgent,
                                   {{QLXSendMessageOptionExpectsPeerResponseKey, true}});
    const std::string second = send(service, 5, bytesOf("ping-2"), QLXPriorityUrgent,
                                    {{QLXSendMessageOptionExpectsPeerResponseKey, true}});
    runUntilIdle();

    ASSERT_EQ(responses.size(), 2u);
    EXPECT_TRUE(actionOnQueue);
    EXPECT_EQ(responses[0]->context()->incomingResponseIdentifier(), first);
    // The second reply must name the second request; a service that remembered just its latest or
    // its first request would fail one of these two comparisons.
    EXPECT_EQ(responses[1]->context()->incomingResponseIdentifier(), second);
    for (const auto& r : responses) {
        EXPECT_EQ(r->type(), 6);
        EXPECT_TRUE(r->isResponse());
        EXPECT_EQ(textOf(r->data()), "pong");
        EXPECT_EQ(r->context()->fromID(), QLXDestinationForBluetoothIdentifier(watchA));
    }
    EXPECT_TRUE(peer->received()[0].expectsPeerResponse);
    // The responses were taken by the registered action, so they must not also reach the delegate
    // as unhandled.
    EXPECT_TRUE(delegate->unhandled.empty());
}

// Follows one identifier around the whole circle: the watch's question gets it, the request's
// context offers it as outgoingResponseIdentifier, the answer carries it as an option, and the
// watch finds it as incomingResponseIdentifier.
TEST_F(DeviceLinkServiceTest, PhoneAnswersAWatchRequestWithItsOutgoingResponseIdentifier) {
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    // The action captures the local service by reference, so it may run only while this test's
    // scope is alive; runUntilIdle below runs it within that scope.
    service->setProtobufActionForIncomingRequestsOfType(
        [&](const QLXProtobufRef& request) {
            std::string id;
            KQErrorRef error;
            service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                QLXProtobuf::initWithProtobufData(bytesOf("answer"), 21, true), KQSet{QLXDefaultPairedDevice},
                QLXPriorityDefault,
                {{QLXSendMessageOptionPeerResponseIdentifierKey, request->context()->outgoingResponseIdentifier()}},
                &id, &error);
        },
        20);
    const std::string question = peer->sendProtobuf(20, bytesOf("question"));
    runUntilIdle();

    ASSERT_EQ(peer->received().size(), 1u);
    const auto answer = peer->received()[0];
    EXPECT_EQ(answer.incomingResponseIdentifier, question);
    EXPECT_EQ(answer.type, 21);
    EXPECT_TRUE(answer.isResponse);
    // The question is acknowledged once as a message, separately from the answer that the action
    // sends.
    EXPECT_EQ(peer->acknowledgedByPhone(), (std::vector<std::string>{question}));
}

TEST_F(DeviceLinkServiceTest, IncomingMessagesWaitForADelegateAndUnhandledTypesReachIt) {
    auto peer = pairWatchWithPeer(true, watchA);
    // Created directly instead of through makeService, so that the service starts out without a
    // delegate.
    auto service = QLXService::initWithService(kService);
    int handled = 0;
    // Registered before anything arrives, to show that an action alone does not release incoming
    // messages; a delegate has to be there too.
    service->setProtobufActionForIncomingRequestsOfType([&](const QLXProtobufRef&) { ++handled; }, 1);
    peer->sendProtobuf(1, bytesOf("a"));
    peer->sendProtobuf(2, bytesOf("b"));       // no action for this type
    peer->sendProtobuf(1, bytesOf("c"), true);  // a response of type 1: no action either
    runUntilIdle();
    EXPECT_EQ(handled, 0);

    // Adding the delegate sets the three waiting messages free: "a" goes to the action, while "b"
    // and "c" go to the delegate as unhandled.
    service->addDelegateQueue(delegate, clientQueue);
    runUntilIdle();
    EXPECT_EQ(handled, 1);
    ASSERT_EQ(delegate->unhandled.size(), 2u);
    // Arrival order is kept among the unhandled ones. The second has the same type as the action,
    // but it is a response, and actions for requests are kept apart from those for responses.
    EXPECT_EQ(delegate->unhandled[0]->type(), 2);
    EXPECT_TRUE(delegate->unhandled[1]->isResponse());

    service->setProtobufActionForIncomingRequestsOfType(nullptr, 1);  // removed: unhandled from now on
    peer->sendProtobuf(1, bytesOf("d"));
    runUntilIdle();
    EXPECT_EQ(handled, 1);
    EXPECT_EQ(delegate->unhandled.size(), 3u);
}

// The watch may speak before the phone side has created the service. The message must be kept,
// then delivered once and acknowledged once when the service appears.
TEST_F(DeviceLinkServiceTest, MessagesForAServiceNotYetCreatedWaitForIt) {
    auto peer = pairWatchWithPeer(true, watchA);
    peer->sendData(bytesOf("early"));
    runUntilIdle();
    auto service = makeService();
    runUntilIdle();
    ASSERT_EQ(delegate->data_.size(), 1u);
    EXPECT_EQ(textOf(delegate->data_[0]), "early");
    EXPECT_EQ(peer->acknowledgedByPhone().size(), 1u);
}

// Sends one piece of data by the watch's own identifier and one file by the default-device
// destination; both forms must lead to the same peer.
TEST_F(DeviceLinkServiceTest, DataAndResourcesCrossWithTheirMetadata) {
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    std::string id;
    KQErrorRef error;
    ASSERT_TRUE(service->sendDataToDestinationsPriorityOptionsIdentifierError(
        bytesOf("frame"), KQSet{QLXDestinationForBluetoothIdentifier(watchA)}, QLXPriorityDefault, {}, &id, &error));

    const std::string path = pathUnderRoot("outgoing/asset.bin");
    // The length of 9 is given explicitly (two control bytes and seven letters) because a string
    // built from the bare literal would end at the leading zero byte and be empty.
    writeFile(path, std::string("\x00\x01payload", 9));
    // Mixes text, bytes, a fraction, an array and a dictionary inside it, so the equality check
    // below covers nested values and their types across the encoding.
    const KQDictionary metadata{{"msgType", "asset"},
                                {"uuid", KQData(16, 0xAB)},
                                {"sdt", 1.5},
                                {"nested", KQArray{1, "two", KQDictionary{{"k", true}}}}};
    ASSERT_TRUE(service->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
        KQURL::fileURLWithPath(path), metadata, KQSet{QLXDefaultPairedDevice}, QLXPriorityDefault, {}, &id, &error));
    runUntilIdle();

    auto got = peer->received();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].kind, QLXPeerMessageKind::Data);
    EXPECT_EQ(textOf(got[0].payload), "frame");
    EXPECT_EQ(got[1].kind, QLXPeerMessageKind::Resource);
    // The file's own name travels; the "outgoing" folder it was sent from does not.
    EXPECT_EQ(got[1].resourceName, "asset.bin");
    EXPECT_EQ(textOf(got[1].payload), std::string("\x00\x01payload", 9));
    EXPECT_EQ(got[1].metadata, metadata);
    EXPECT_EQ(delegate->results.size(), 2u);
    // A lower bound on purpose: two messages need at least two frames, and the test does not fix
    // how many more the link may use.
    EXPECT_GE(link->framesToWatch(), 2u);
}

// The name comes from the sender, so its folder part must not steer where the file is written:
// "../../escaped.txt" has to be stored as plain "escaped.txt".
TEST_F(DeviceLinkServiceTest, IncomingResourceNamesCannotLeaveTheIncomingFolder) {
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    peer->sendResource("../../escaped.txt", bytesOf("contents"), {{"msgType", "log"}});
    runUntilIdle();

    ASSERT_EQ(delegate->resources.size(), 1u);
    const std::filesystem::path received = delegate->resources[0].first;
    EXPECT_EQ(received.filename(), "escaped.txt");
    // A path outside the root would become a relative one beginning with "..", and an empty result
    // would mean that no relative path could be formed; both are ruled out.
    const auto relative = std::filesystem::relative(received, root());
    EXPECT_FALSE(relative.empty());
    EXPECT_NE(relative.begin()->string(), "..");
    // Read from the delegate's own copy of the contents, since the received file does not outlive
    // its handling.
    EXPECT_EQ(delegate->resourceContents[0], "contents");
    EXPECT_EQ(delegate->resources[0].second.get("msgType").stringValue(), "log");
}

// Follows received files through three endings: handled by a delegate, dropped with a service that
// ends, and left on disk until another link starts.
TEST_F(DeviceLinkServiceTest, ResourceFilesGoOnceHandledOrDroppedAndOldLeftoversAtTheLinksStart) {
    const std::filesystem::path incoming = root() + "/tmp/com.kq.devicelink";
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    peer->sendResource("handled.bin", bytesOf("one"), {});
    runUntilIdle();
    ASSERT_EQ(delegate->resourceContents, std::vector<std::string>{"one"});
    EXPECT_FALSE(std::filesystem::exists(delegate->resources[0].first));
    // A service without a delegate holds the message for one; ended without one, it drops it with its file.
    auto unheard = QLXService::initWithService("com.test.devicelink.unheard");
    auto other = std::make_shared<QLXPeer>("com.test.devicelink.unheard");
    link->addPeer(watchA, other);
    other->sendResource("dropped.bin", bytesOf("two"), {});
    runUntilIdle();
    // The file must remain for as long as its message waits for a delegate.
    EXPECT_FALSE(std::filesystem::is_empty(incoming));
    // Lets go of the test's reference to the service. The run that follows gives the drop a chance
    // to happen before the folder is checked.
    unheard.reset();
    runUntilIdle();
    // Checks the whole folder, so neither file nor any per-message subfolder may remain. The
    // folder itself must still exist, because is_empty throws for a path that does not.
    EXPECT_TRUE(std::filesystem::is_empty(incoming));

    // What a process left behind: swept at the next link's start when older than a day.
    for (const char* name : {"old", "fresh"}) {
        writeFile(std::string("/tmp/com.kq.devicelink/") + name + "/left.bin", "x");
    }
    // Has to come after the file is written, since creating an entry renews the folder's time. The
    // folder is set back 25 hours, just past the limit, while left.bin inside keeps its fresh
    // time; it is the folder's age that decides.
    std::filesystem::last_write_time(incoming / "old", std::filesystem::file_time_type::clock::now() - std::chrono::hours(25));
    // Installing a new link is the start that triggers the sweep.
    link = QLXTestLink::install();
    EXPECT_FALSE(std::filesystem::exists(incoming / "old"));
    EXPECT_TRUE(std::filesystem::exists(incoming / "fresh" / "left.bin"));
}

// A refused send must return false, fill in the error, leave the identifier empty and never
// produce a result later on.
TEST_F(DeviceLinkServiceTest, RefusedSendsSayWhyAndReportNoResult) {
    // A reachable watch is paired so that the refusals come from the arguments and not from the
    // state of the link.
    pairWatchWithPeer(true, watchA);
    auto service = makeService();
    struct Refusal {
        const char* name;
        // Wraps the three different send methods in one signature, so the loop below can check
        // their out-parameters in the same way.
        std::function<bool(std::string*, KQErrorRef*)> send;
        int64_t code;
    };
    const std::vector<Refusal> refusals = {
        {"no destinations",
         [&](std::string* id, KQErrorRef* e) {
             return service->sendDataToDestinationsPriorityOptionsIdentifierError(bytesOf("x"), KQSet{}, 200, {}, id, e);
         },
         QLXErrorInvalidArguments},
        {"no protobuf",
         [&](std::string* id, KQErrorRef* e) {
             return service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
                 nullptr, KQSet{QLXDefaultPairedDevice}, 200, {}, id, e);
         },
         QLXErrorInvalidArguments},
        {"missing file",
         [&](std::string* id, KQErrorRef* e) {
             return service->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
                 KQURL::fileURLWithPath(pathUnderRoot("absent")), {}, KQSet{QLXDefaultPairedDevice}, 200, {}, id, e);
         },
         QLXErrorInvalidArguments},
        {"object in metadata",
         [&](std::string* id, KQErrorRef* e) {
             // The file is created first so that this row fails on the metadata. Without it the
             // send could be refused for the absent file, which is a different code.
             writeFile("present", "x");
             return service->sendResourceAtURLMetadataToDestinationsPriorityOptionsIdentifierError(
                 KQURL::fileURLWithPath(pathUnderRoot("present")), {{"obj", KQValue(QLXAccount::initWithUniqueID("a"))}},
                 KQSet{QLXDefaultPairedDevice}, 200, {}, id, e);
         },
         QLXErrorEncodingFailed},
    };
    for (const auto& r : refusals) {
        // Declared inside the loop so that an identifier or error from one row cannot satisfy the
        // checks of the next.
        std::string id;
        KQErrorRef error;
        EXPECT_FALSE(r.send(&id, &error)) << r.name;
        ASSERT_NE(error, nullptr) << r.name;
        EXPECT_TRUE(error->is(QLXErrorDomain, r.code)) << r.name << ": " << error->description();
        EXPECT_TRUE(id.empty()) << r.name;
    }
    // Runs the queues before looking, as a wrongly reported result would arrive asynchronously.
    runUntilIdle();
    EXPECT_TRUE(delegate->results.empty());
}

// A well-formed destination that names no known watch is not an argument error: the call succeeds
// and the failure follows as a result, in QLXSendErrorDomain rather than QLXErrorDomain.
TEST_F(DeviceLinkServiceTest, UnknownDestinationIsAcceptedThenReportedUnreachableOnce) {
    pairWatchWithPeer(true, watchA);
    auto service = makeService();
    std::string id;
    KQErrorRef error;
    ASSERT_TRUE(service->sendDataToDestinationsPriorityOptionsIdentifierError(
        bytesOf("x"), KQSet{QLXDestinationForBluetoothIdentifier(watchB)}, 200, {}, &id, &error));
    runUntilQuiet();
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_FALSE(delegate->results[0].success);
    EXPECT_TRUE(delegate->results[0].error->is(QLXSendErrorDomain, QLXSendErrorDestinationUnreachable));
}

TEST_F(DeviceLinkServiceTest, DevicesReportTheDefaultWatchAndConnectionChanges) {
    QLXDeviceProperties properties;
    properties.name = "Test Watch";
    properties.maxCompatibilityVersion = 9;
    link->pairWatch(watchA, properties, {.makeDefault = true, .linkUp = true});
    auto service = makeService();
    auto devices = service->devices();
    ASSERT_EQ(devices.size(), 1u);
    EXPECT_EQ(devices[0]->nsuuid(), watchA);
    EXPECT_EQ(devices[0]->name(), "Test Watch");
    EXPECT_EQ(devices[0]->maxCompatibilityVersion(), 9u);
    // The test sets no pairing protocol version, so the device must report it as unknown.
    EXPECT_EQ(devices[0]->pairingProtocolVersion(), QLXUnknownVersion);
    EXPECT_TRUE(devices[0]->isDefaultPairedDevice());
    EXPECT_TRUE(devices[0]->isConnected());
    EXPECT_EQ(devices[0]->service(), kService);

    // The queues run after each change so that the steps are seen one by one. Going down reports 0
    // connected devices and coming up reports 1; the nearby change between them would show as an
    // extra entry in connectedCounts.
    link->setLinkUp(watchA, false);
    runUntilIdle();
    link->setNearby(watchA, true);  // nearby alone changes no connection
    runUntilIdle();
    link->setLinkUp(watchA, true);
    runUntilIdle();
    EXPECT_EQ(delegate->connectedCounts, (std::vector<size_t>{0, 1}));
    // Asks the service for its devices again, as the list fetched earlier dates from before the
    // nearby change.
    EXPECT_TRUE(service->devices()[0]->isNearby());
    EXPECT_EQ(service->accounts().size(), 1u);
}

// Goes out of reach when the first message arrives, acknowledging it on the way out.
class DroppingPeer : public QLXPeer {
public:
    using QLXPeer::QLXPeer;

protected:
    // The link goes down before the acknowledgement is sent, and that order is what leaves the
    // acknowledgement stranded. The flag limits this to the first message; otherwise "later" would
    // take the link down again once it had come back.
    void didReceive(const QLXPeerMessage& message) override {
        if (!dropped_) dropLink();
        dropped_ = true;
        acknowledge(message);
    }

private:
    bool dropped_ = false;
};

// Covers the case where the watch has the message but the phone cannot know it: after the link
// returns, the sender must get one success and the watch must not see the message twice.
TEST_F(DeviceLinkServiceTest, PeerThatDropsTheLinkHoldsItsAcknowledgementAndLaterMessagesWait) {
    auto peer = pairWatchWithPeer<DroppingPeer>(true, watchA);
    auto service = makeService();
    const std::string first = send(service, 1, bytesOf("drop"), QLXPriorityDefault,
                                   {{QLXSendMessageOptionTimeoutKey, 100.0}});
    runUntilIdle();
    // The acknowledgement left after the link went: it waits for the link, and so does the message,
    // which leaves again with the link.
    EXPECT_TRUE(delegate->results.empty());
    send(service, 2, bytesOf("later"));
    runUntilIdle();
    EXPECT_EQ(peer->received().size(), 1u);
    // Two are held: "drop", which was received but not yet confirmed to the phone, and "later",
    // which was sent while the link was down.
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 2u);

    link->setLinkUp(watchA, true);
    runUntilIdle();
    // The watch took the first one once.
    EXPECT_EQ(payloads(peer->received()), (std::vector<std::string>{"drop", "later"}));
    ASSERT_EQ(delegate->results.size(), 2u);
    // The first send is also the first to be reported, although its acknowledgement was delayed by
    // the lost link.
    EXPECT_EQ(delegate->results[0].identifier, first);
    EXPECT_TRUE(delegate->results[0].success);
    EXPECT_EQ(QLXDeviceLinkTesting::pendingResultCount(), 0u);
}

// A message in the air when the link goes may never have arrived: it leaves again when the link comes
// back, before what was sent after it, instead of waiting out its time-out.
TEST_F(DeviceLinkServiceTest, AMessageLostWithTheLinkLeavesAgainWhenItComesBack) {
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    const std::string lost = send(service, 1, bytesOf("lost"), QLXPriorityDefault,
                                  {{QLXSendMessageOptionTimeoutKey, 100.0}});
    link->setLinkUp(watchA, false);  // before the link carried it
    runUntilIdle();
    EXPECT_TRUE(peer->received().empty());
    const std::string later = send(service, 1, bytesOf("later"));
    // "lost" went back among the held messages when the link fell, and "later" is counted as soon
    // as its send returns, without another run of the queues.
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 2u);

    link->setLinkUp(watchA, true);
    runUntilIdle();
    EXPECT_EQ(payloads(peer->received()), (std::vector<std::string>{"lost", "later"}));
    ASSERT_EQ(delegate->results.size(), 2u);
    EXPECT_EQ(delegate->results[0].identifier, lost);
    EXPECT_TRUE(delegate->results[0].success);
    // Goes well past the time-out of 100 that "lost" was given. The success must have ended that
    // timer, or a late failure would appear as a third result.
    advance(200);
    EXPECT_EQ(delegate->results.size(), 2u);
}

TEST_F(DeviceLinkServiceTest, MessagesFromAWatchThatIsNotPairedAreDropped) {
    // The watch is described and its link is up, but it is never paired. Its peer also uses the
    // right service name, so pairing is the one condition left unmet.
    link->describeWatch(watchB, {});
    link->setLinkUp(watchB, true);
    auto stranger = std::make_shared<QLXPeer>(kService);
    link->addPeer(watchB, stranger);
    auto service = makeService();
    stranger->sendData(bytesOf("hello"));
    runUntilIdle();
    EXPECT_TRUE(delegate->data_.empty());
    // Not acknowledging matters as much as not delivering: the sender must not be told that its
    // message was taken.
    EXPECT_TRUE(stranger->acknowledgedByPhone().empty());
}

TEST_F(DeviceLinkServiceTest, DeliveryStatisticsCountPerChannelAndService) {
    auto peer = pairWatchWithPeer(true, watchA);
    auto service = makeService();
    send(service, 1, bytesOf("12345"), QLXPriorityUrgent);
    send(service, 1, bytesOf("123"), QLXPrioritySync);
    runUntilIdle();
    // Silenced after the first two messages were confirmed, so the third is counted as sent but
    // not as delivered.
    peer->setSilent(true);
    send(service, 1, bytesOf("1"), QLXPrioritySync);
    runUntilIdle();
    KQDictionary stats;
    // The block runs on clientQueue and writes to a local by reference, so the queues must run
    // before stats is read, and while it is in scope.
    QLXGetDeliveryStatsWithCompletionBlock([&](KQDictionary s) { stats = s; }, clientQueue);
    runUntilIdle();
    // The statistics are nested as channel, then service, then counter. The urgent channel saw one
    // message, "12345", hence 5 bytes.
    auto urgent = stats.get("urgentMessagesStats").dictionaryValue().get(kService).dictionaryValue();
    EXPECT_EQ(urgent.get("localDeliveryQueueStatBytes").integerValue(), 5);
    EXPECT_EQ(urgent.get("localDeliveryQueueStatDeliveredMessageCount").integerValue(), 1);
    auto sync = stats.get("syncMessagesStats").dictionaryValue().get(kService).dictionaryValue();
    // Two sync messages were sent, "123" and "1", and only the first was acknowledged: 2 messages,
    // of which 1 delivered with 3 bytes.
    EXPECT_EQ(sync.get("localDeliveryQueueStatMessageCount").integerValue(), 2);
    EXPECT_EQ(sync.get("localDeliveryQueueStatDeliveredMessageCount").integerValue(), 1);
    EXPECT_EQ(sync.get("localDeliveryQueueStatDeliveredBytes").integerValue(), 3);
    // No message of default priority was sent, yet the channel's entry must still be a dictionary.
    EXPECT_TRUE(stats.get("defaultMessagesStats").isDictionary());
}

}  // namespace

namespace {

// A link of its own behind the seam: it sees bytes only, as the socket link will.
class ByteTransport : public kq::detail::QLXTransport {
public:
    void transmit(const KQUUID& device, KQData frame) override { frames.emplace_back(device, std::move(frame)); }
    // Reports the link as up for any device, so messages sent through this transport have no
    // reason to be held.
    bool isLinkUp(const KQUUID&) override { return true; }
    std::vector<std::pair<KQUUID, KQData>> frames;
};

// Sends through a transport that knows nothing of peers, decodes the bytes it was given, and then
// plays the watch by feeding an encoded acknowledgement back in.
TEST_F(DeviceLinkServiceTest, AnotherTransportCarriesTheSameFramesBothWays) {
    auto transport = std::make_shared<ByteTransport>();
    auto& record = kq::detail::QLXLinkRecord::shared();
    // The record is shared by the process, so the transport set here is the one the service made
    // below sends through.
    record.setTransport(transport);
    record.seedPairedDevice(watchA, {}, true);
    auto service = makeService();
    const std::string id = send(service, 42, bytesOf("over the seam"), QLXPriorityUrgent,
                                {{QLXSendMessageOptionExpectsPeerResponseKey, true}});
    runUntilIdle();

    ASSERT_EQ(transport->frames.size(), 1u);
    EXPECT_EQ(transport->frames[0].first, watchA);
    auto frame = kq::detail::decodeFrame(transport->frames[0].second);
    ASSERT_TRUE(frame);
    EXPECT_EQ(frame->kind, kq::detail::QLXFrameKind::Protobuf);
    EXPECT_EQ(frame->service, kService);
    EXPECT_EQ(frame->identifier, id);
    EXPECT_EQ(frame->type, 42);
    EXPECT_EQ(frame->priority, QLXPriorityUrgent);
    EXPECT_TRUE(frame->expectsPeerResponse);
    EXPECT_EQ(textOf(frame->payload), "over the seam");

    kq::detail::QLXFrame ack;
    ack.kind = kq::detail::QLXFrameKind::Ack;
    ack.service = kService;
    // An acknowledgement is matched by identifier, so it has to repeat that of the send for the
    // result to arrive.
    ack.identifier = id;
    record.receive(watchA, *kq::detail::encodeFrame(ack));
    record.receive(watchA, KQData{0xFF, 0xFF});  // garbage is dropped, not fatal
    runUntilIdle();
    // Exactly one result: the acknowledgement counted, and the undecodable bytes after it neither
    // added a result nor changed it.
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_TRUE(delegate->results[0].success);
}

}  // namespace

namespace {

// Keeps the contexts a service hands over.
class ContextDelegate : public QLXServiceDelegate {
public:
    void serviceAccountIdentifierDidSendWithSuccessErrorContext(const QLXServiceRef&, const QLXAccountRef&,
                                                                const std::string& identifier, bool success,
                                                                const KQErrorRef& error,
                                                                const QLXMessageContextRef& context) override {
        // Fills results and resultServices together, so the same index in both refers to the same
        // send.
        results.push_back({identifier, success, error});
        resultServices.push_back(context->serviceIdentifier());
    }
    void serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef&, const QLXAccountRef&,
                                                              const QLXProtobufRef&, const std::string&,
                                                              const QLXMessageContextRef& context) override {
        // Stores the context itself because a service that acknowledges by hand needs it later to
        // name the message it confirms.
        incoming.push_back(context);
    }
    std::vector<SendResult> results;
    std::vector<std::string> resultServices;
    std::vector<QLXMessageContextRef> incoming;
};

}  // namespace

// Takes one service through its less common options. The link starts down so that sends stay
// waiting, which is what makes cancelling possible.
TEST_F(DeviceLinkServiceTest, SubServicesUUIDNamedSendsCancellationAndManualAcknowledgement) {
    auto peer = pairWatchWithPeer(false, watchA);
    auto service = QLXService::initWithServiceManuallyAckMessages(kService, true);
    auto contexts = std::make_shared<ContextDelegate>();
    service->addDelegateQueue(contexts, clientQueue);
    service->updateSubServices({"com.example.app"});
    EXPECT_EQ(service->subServices(), std::vector<std::string>{"com.example.app"});

    // 16 bytes under the UUID option name the send; the sub-service travels and names the result.
    const KQUUID named = uuid("0A0B0C0D-0000-4000-8000-000000000001");
    // A named copy, so that begin and end below point into the same array.
    const KQUUID::Bytes raw = named.bytes();
    const std::string id = send(service, 1, bytesOf("app"), QLXPriorityDefault,
                                {{QLXSendMessageOptionUUIDKey, KQData(raw.begin(), raw.end())},
                                 {QLXSendMessageOptionSubServiceKey, "com.example.app"}});
    EXPECT_EQ(id, named.UUIDString());
    std::string refusedID;
    KQErrorRef refused;
    // "short" has 5 bytes where a UUID needs 16, so the send is refused instead of being given
    // some other identifier.
    EXPECT_FALSE(service->sendProtobufToDestinationsPriorityOptionsIdentifierError(
        QLXProtobuf::initWithProtobufData(bytesOf("x"), 1, false), KQSet{QLXDefaultPairedDevice}, QLXPriorityDefault,
        {{QLXSendMessageOptionUUIDKey, bytesOf("short")}}, &refusedID, &refused));
    ASSERT_TRUE(refused);

    // A waiting send can be cancelled; one that is gone, or unknown, cannot.
    const std::string waiting = send(service, 2, bytesOf("cancel me"));
    KQErrorRef error;
    EXPECT_TRUE(service->cancelIdentifierError(waiting, &error));
    runUntilIdle();
    // The cancelled send is the first with a result; "app" is still waiting and has none.
    ASSERT_EQ(contexts->results.size(), 1u);
    EXPECT_EQ(contexts->results[0].identifier, waiting);
    EXPECT_TRUE(contexts->results[0].error->is(QLXErrorDomain, QLXErrorMessageCancelled));
    EXPECT_FALSE(service->cancelIdentifierError("no such send", &error));

    link->setLinkUp(watchA, true);
    runUntilIdle();
    // One message arrives out of three attempts: the refused send was never accepted and the
    // cancelled one no longer waits.
    ASSERT_EQ(peer->received().size(), 1u);
    EXPECT_EQ(peer->received()[0].subService, "com.example.app");
    peer->acknowledge(peer->received()[0]);
    runUntilIdle();
    // Index 0 is the cancelled send and index 1 is "app", whose result carries the sub-service
    // instead of the service's own name.
    ASSERT_EQ(contexts->resultServices.size(), 2u);
    EXPECT_EQ(contexts->resultServices[1], "com.example.app");
    EXPECT_TRUE(contexts->results[1].success);

    // The watch's message is confirmed only when the service acknowledges it.
    peer->setSubService("com.example.app");
    const std::string fromWatch = peer->sendProtobuf(1, bytesOf("hello"));
    runUntilIdle();
    ASSERT_EQ(contexts->incoming.size(), 1u);
    EXPECT_EQ(contexts->incoming[0]->serviceIdentifier(), "com.example.app");
    EXPECT_TRUE(peer->acknowledgedByPhone().empty());
    EXPECT_TRUE(service->sendAckForMessageWithContext(contexts->incoming[0]));
    runUntilIdle();
    EXPECT_EQ(peer->acknowledgedByPhone(), std::vector<std::string>{fromWatch});
    // A freshly made context stands for no received message, so there is nothing to acknowledge
    // and the call must say so.
    EXPECT_FALSE(service->sendAckForMessageWithContext(QLXMessageContext::init()));
}

// The watch sends again what it has no acknowledgement of: a repeat reaches the services once. It is
// acknowledged again when the first one was; one a service acknowledges by hand is not, until it does.
TEST_F(DeviceLinkServiceTest, AMessageTheWatchSendsAgainReachesTheServiceOnce) {
    // A second service name on the same watch, so that automatic and manual acknowledgement can be
    // compared side by side without sharing messages.
    constexpr const char* kManual = "com.test.devicelink.manual";
    auto peer = pairWatchWithPeer(true, watchA);
    auto manualPeer = std::make_shared<QLXPeer>(kManual);
    link->addPeer(watchA, manualPeer);
    auto service = makeService();
    auto manual = QLXService::initWithServiceManuallyAckMessages(kManual, true);
    auto contexts = std::make_shared<ContextDelegate>();
    manual->addDelegateQueue(contexts, clientQueue);
    auto& record = kq::detail::QLXLinkRecord::shared();
    // Builds encoded frames with identifiers chosen by the test. Sending the same one again needs
    // this, because a peer's send call returns an identifier of its own.
    auto frame = [](const std::string& service, const std::string& identifier) {
        kq::detail::QLXFrame f;
        f.kind = kq::detail::QLXFrameKind::Protobuf;
        f.service = service;
        f.identifier = identifier;
        f.type = 5;
        f.payload = bytesOf("twice");
        return *kq::detail::encodeFrame(f);
    };
    // Both copies arrive before the queues run, so the repeat must be recognised even when the
    // first copy has not yet reached a delegate.
    for (int i = 0; i < 2; ++i) record.receive(watchA, frame(kService, "W1"));
    for (int i = 0; i < 2; ++i) record.receive(watchA, frame(kManual, "M1"));
    runUntilIdle();
    EXPECT_EQ(delegate->unhandled.size(), 1u);
    // Two acknowledgements for one delivery: the repeat suggests that the watch did not get the
    // first, so staying silent would make it send yet again.
    EXPECT_EQ(peer->acknowledgedByPhone(), (std::vector<std::string>{"W1", "W1"}));
    ASSERT_EQ(contexts->incoming.size(), 1u);
    EXPECT_TRUE(manualPeer->acknowledgedByPhone().empty());

    EXPECT_TRUE(manual->sendAckForMessageWithContext(contexts->incoming[0]));
    // The same frame a third time, now that the service has acknowledged it. The repeat is
    // confirmed without involving the service, giving "M1" twice: once by hand and once for this
    // copy.
    record.receive(watchA, frame(kManual, "M1"));
    runUntilIdle();
    EXPECT_EQ(contexts->incoming.size(), 1u);
    EXPECT_EQ(manualPeer->acknowledgedByPhone(), (std::vector<std::string>{"M1", "M1"}));
}
