/*
 * Drives the local pairing functions and checks their effect on the paired list, the default
 * watch, connections and held messages. The helpers call() and list() start a function, drain the
 * queues and check that its completion ran once; tables of functions let one test body cover
 * several of them. Effects are then read from the testing journal, the service's devices, the
 * peers on the watch and the recording delegate.
 */
#include "platform/devicelink/QLXLocalPairing.h"

#include "platform/devicelink/tests/DeviceLinkTestSupport.h"

namespace {

using DeviceFunction = void (*)(const KQUUID&, QLXLocalPairingCompletion, KQQueueRef);

// The name does more than label failures: the journal test builds its expected lines from it, so
// it must match the name the function is journalled under.
struct NamedFunction {
    const char* name;
    DeviceFunction function;
};

// In the order a pairing and an unpairing call them.
const std::vector<NamedFunction> kDeviceFunctions = {
    {"QLXLocalPairingStopForDevice", QLXLocalPairingStopForDevice},
    {"QLXLocalPairingConnectPairedDevice", QLXLocalPairingConnectPairedDevice},
    {"QLXLocalPairingSetupCompletedForPairedDevice", QLXLocalPairingSetupCompletedForPairedDevice},
    {"QLXLocalPairingRedeliverMessages", QLXLocalPairingRedeliverMessages},
    {"QLXLocalPairingDropUnmatchedTraffic", QLXLocalPairingDropUnmatchedTraffic},
    {"QLXLocalPairingUnpairStartForDevice", QLXLocalPairingUnpairStartForDevice},
    {"QLXLocalPairingDeletePairedDevice", QLXLocalPairingDeletePairedDevice},
};

// Kept apart because each of these takes the watch out of the pairing record, so a loop over them
// must pair it again on every pass.
const std::vector<NamedFunction> kRemovingFunctions = {
    {"QLXLocalPairingUnpairForDevice", QLXLocalPairingUnpairForDevice},
    {"QLXLocalPairingDeletePairedDevice", QLXLocalPairingDeletePairedDevice},
    {"QLXLocalPairingForgetPairedDevice", QLXLocalPairingForgetPairedDevice},
};

class LocalPairingTest : public DeviceLinkTest {
protected:
    // Calls a device function and returns what its completion got, checking
    // that it ran once on the queue.
    KQErrorRef call(DeviceFunction function, const KQUUID& device) {
        int calls = 0;
        bool onQueue = false;
        KQErrorRef got;
        // The completion captures locals by reference, which works because runUntilIdle below lets
        // it run before this helper returns.
        function(
            device,
            [&](KQErrorRef error) {
                ++calls;
                onQueue = clientQueue->isCurrent();
                got = error;
            },
            clientQueue);
        EXPECT_EQ(calls, 0);  // never before the function returns
        runUntilIdle();
        // Needed beside the returned error: got is also null when the completion never ran, so
        // null alone would not prove success.
        EXPECT_EQ(calls, 1);
        EXPECT_TRUE(onQueue);
        return got;
    }

    // The counterpart of call() for functions that report a list of watches. An error fails the
    // test inside the completion, so callers can treat the returned vector as the answer.
    std::vector<KQUUID> list(void (*function)(QLXLocalPairingDevicesCompletion, KQQueueRef)) {
        std::vector<KQUUID> got;
        int calls = 0;
        function(
            [&](std::vector<KQUUID> devices, KQErrorRef error) {
                ++calls;
                EXPECT_EQ(error, nullptr);
                got = std::move(devices);
            },
            clientQueue);
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return got;
    }
};

// The table order matters: deleting comes last, since any call after it would end in an unknown
// device error. Pairing through the link leaves no journal line, so the journal must hold exactly
// the calls made in the loop.
TEST_F(LocalPairingTest, EachCompletionRunsOnceOnTheGivenQueueAndTheCallIsJournalled) {
    link->pairWatch(watchA);
    std::vector<std::string> expected;
    for (const auto& f : kDeviceFunctions) {
        EXPECT_EQ(call(f.function, watchA), nullptr) << f.name;
        expected.push_back(std::string(f.name) + " " + watchA.UUIDString());
    }
    EXPECT_EQ(QLXDeviceLinkTesting::journal(), expected);
}

TEST_F(LocalPairingTest, AWatchThatIsNotPairedIsAnError) {
    for (const auto* table : {&kDeviceFunctions, &kRemovingFunctions}) {
        for (const auto& f : *table) {
            auto error = call(f.function, watchB);
            // ASSERT, because the next line dereferences the error.
            ASSERT_NE(error, nullptr) << f.name;
            EXPECT_TRUE(error->is(QLXErrorDomain, QLXErrorUnknownDevice)) << f.name;
        }
    }
    int calls = 0;
    // Adds 1 for an error and 100 for success, so one number checks both the count and the
    // outcome: a single error gives 1, a single success 100, two errors 2.
    QLXLocalPairingSwitchActivePairedDevice(watchB, [&](KQErrorRef e) { calls += e ? 1 : 100; }, clientQueue);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
}

TEST_F(LocalPairingTest, PairingWalksFromAddedToConnectedToSetUp) {
    link->describeWatch(watchA, {});
    // In reach from the start, so the missing connection after adding comes from the pairing state
    // and not from the link.
    link->setLinkUp(watchA, true);
    auto peer = std::make_shared<QLXPeer>(kService);
    link->addPeer(watchA, peer);
    auto service = makeService();

    EXPECT_EQ(call(QLXLocalPairingAddPairedDevice, watchA), nullptr);
    EXPECT_EQ(list(QLXLocalPairingGetPairedDevicesWithCompletionBlock), (std::vector<KQUUID>{watchA}));
    EXPECT_EQ(list(QLXLocalPairingGetPairingDevicesWithCompletionBlock), (std::vector<KQUUID>{watchA}));
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), watchA);
    EXPECT_FALSE(service->devices()[0]->isConnected());
    // Sent while the watch is added but not connected. The message is held, then arrives during
    // the drain inside the connect call, with no second send.
    send(service, 1, {1});
    runUntilIdle();
    EXPECT_TRUE(peer->received().empty());  // not connected yet

    EXPECT_EQ(call(QLXLocalPairingConnectPairedDevice, watchA), nullptr);
    EXPECT_TRUE(service->devices()[0]->isConnected());
    EXPECT_EQ(peer->received().size(), 1u);

    EXPECT_FALSE(QLXDeviceLinkTesting::isSetupCompleted(watchA));
    EXPECT_EQ(call(QLXLocalPairingSetupCompletedForPairedDevice, watchA), nullptr);
    EXPECT_TRUE(QLXDeviceLinkTesting::isSetupCompleted(watchA));
    // Setup ends the pairing stage, so the watch leaves the list of pairing devices.
    EXPECT_TRUE(list(QLXLocalPairingGetPairingDevicesWithCompletionBlock).empty());

    // Stopping disconnects the watch even though its link is still up.
    EXPECT_EQ(call(QLXLocalPairingStopForDevice, watchA), nullptr);
    EXPECT_FALSE(service->devices()[0]->isConnected());
}

// Watch A is paired and set up in advance, while B goes through the pairing calls. Adding B leaves
// the default alone; connecting it moves the default and tells the delegate once.
TEST_F(LocalPairingTest, ConnectingASecondWatchBeingPairedMakesItTheDefault) {
    auto peerA = pairWatchWithPeer(true, watchA);
    link->describeWatch(watchB, {});
    link->setLinkUp(watchB, true);
    auto peerB = std::make_shared<QLXPeer>(kService);
    link->addPeer(watchB, peerB);
    auto service = makeService();

    EXPECT_EQ(call(QLXLocalPairingAddPairedDevice, watchB), nullptr);
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), watchA);  // until B is connected
    EXPECT_EQ(call(QLXLocalPairingConnectPairedDevice, watchB), nullptr);
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), watchB);
    ASSERT_EQ(delegate->switchedTo.size(), 1u);
    EXPECT_EQ(delegate->switchedTo[0]->nsuuid(), watchB);
    send(service, 1, {0xB});
    runUntilIdle();
    EXPECT_EQ(peerB->received().size(), 1u);
    EXPECT_TRUE(peerA->received().empty());

    // A paired watch that is connected again stays where the default is.
    EXPECT_EQ(call(QLXLocalPairingConnectPairedDevice, watchA), nullptr);
    // The switch count stays at 1 as well: reconnecting a watch that is already set up is not
    // announced as a switch.
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), watchB);
    EXPECT_EQ(delegate->switchedTo.size(), 1u);
}

TEST_F(LocalPairingTest, RemovingAWatchFailsTheMessagesHeldForIt) {
    for (const auto& f : kRemovingFunctions) {
        // Pairs the watch again because the previous pass removed it. The link is down so that the
        // message is still held when the removal comes.
        link->pairWatch(watchA, {}, {.makeDefault = true, .linkUp = false});
        auto service = makeService();
        // The delegate outlives each pass; without this the second pass would count two results
        // instead of one.
        delegate->results.clear();
        const std::string id = send(service, 1, {1});
        EXPECT_EQ(call(f.function, watchA), nullptr) << f.name;
        EXPECT_TRUE(list(QLXLocalPairingGetPairedDevicesWithCompletionBlock).empty()) << f.name;
        EXPECT_FALSE(QLXDeviceLinkTesting::defaultPairedDevice()) << f.name;
        ASSERT_EQ(delegate->results.size(), 1u) << f.name;
        EXPECT_EQ(delegate->results[0].identifier, id);
        EXPECT_TRUE(delegate->results[0].error->is(QLXErrorDomain, QLXErrorDeviceRemoved)) << f.name;
        EXPECT_EQ(QLXDeviceLinkTesting::pendingResultCount(), 0u) << f.name;
    }
}

TEST_F(LocalPairingTest, SwitchingTheActiveWatchMovesTheDefaultAndTellsEveryService) {
    auto peerA = pairWatchWithPeer(true, watchA);
    auto peerB = std::make_shared<QLXPeer>(kService);
    // Not made the default, so the switch below has something to change.
    link->pairWatch(watchB, {}, {.makeDefault = false, .linkUp = true});
    link->addPeer(watchB, peerB);
    auto service = makeService();
    // A silent peer still records what arrives but does not acknowledge it, which leaves A's
    // message open across the switch.
    peerA->setSilent(true);
    send(service, 1, {0xA});  // in the air to A, unanswered

    int calls = 0;
    QLXLocalPairingSwitchActivePairedDevice(
        watchB,
        [&](KQErrorRef e) {
            EXPECT_EQ(e, nullptr);
            ++calls;
        },
        clientQueue);
    runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(QLXDeviceLinkTesting::defaultPairedDevice(), watchB);
    ASSERT_EQ(delegate->switchedTo.size(), 1u);
    ASSERT_NE(delegate->switchedTo[0], nullptr);
    EXPECT_EQ(delegate->switchedTo[0]->nsuuid(), watchB);
    const auto journal = QLXDeviceLinkTesting::journal();
    // This line comes from the acknowledgement block that the recording delegate runs; a delegate
    // that kept the block without running it would break this check.
    EXPECT_EQ(journal.back(), std::string("acknowledged switch ") + kService);

    // Only the default watch is connected; new sends to the default go to B.
    for (const auto& d : service->devices()) EXPECT_EQ(d->isConnected(), d->nsuuid() == watchB);
    send(service, 1, {0xB});
    runUntilIdle();
    ASSERT_EQ(peerB->received().size(), 1u);
    EXPECT_EQ(peerB->received()[0].payload, KQData{0xB});
    // Still only the first message, so A got neither a repeat of it nor the one sent after the
    // switch.
    EXPECT_EQ(peerA->received().size(), 1u);

    // No watch clears the default, and the completion and queue may both be null when no answer is
    // wanted.
    QLXLocalPairingSwitchActivePairedDevice(std::nullopt, nullptr, nullptr);
    runUntilIdle();
    EXPECT_FALSE(QLXDeviceLinkTesting::defaultPairedDevice());
    ASSERT_EQ(delegate->switchedTo.size(), 2u);
    EXPECT_EQ(delegate->switchedTo[1], nullptr);
}

// B is in reach throughout. If held messages followed the default, B would receive this one;
// instead it stays held for A, and the held count remains 1.
TEST_F(LocalPairingTest, MessagesHeldForTheOldWatchStayWithIt) {
    link->pairWatch(watchA, {}, {.makeDefault = true, .linkUp = false});
    auto peerB = std::make_shared<QLXPeer>(kService);
    link->pairWatch(watchB, {}, {.makeDefault = false, .linkUp = true});
    link->addPeer(watchB, peerB);
    auto service = makeService();
    send(service, 1, {0xA});
    QLXLocalPairingSwitchActivePairedDevice(watchB, nullptr, clientQueue);
    runUntilIdle();
    EXPECT_TRUE(peerB->received().empty());
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 1u);
}

// No watch is paired, so the announcements do not need one. The journal shows the three forms of
// the service list: "*" for no list, names joined by commas, and "(none)" for an empty list.
TEST_F(LocalPairingTest, SyncAnnouncementsAreRecordedAndReunionCompletionsRunOnce) {
    QLXInitialLocalSyncStartedForServices(std::nullopt);
    int completions = 0;
    QLXLocalPairingReunionSyncStartedForServices(
        std::vector<std::string>{"com.test.a", "com.test.b"},
        [&](KQErrorRef e) {
            EXPECT_EQ(e, nullptr);
            EXPECT_TRUE(clientQueue->isCurrent());
            ++completions;
        },
        clientQueue);
    QLXLocalPairingReunionSyncCompletedForServices(std::nullopt, [&](KQErrorRef) { ++completions; }, clientQueue);
    QLXInitialLocalSyncCompletedForServices(std::vector<std::string>{});
    runUntilIdle();
    // Two, because only the reunion functions take a completion; the initial sync pair reports
    // nothing back.
    EXPECT_EQ(completions, 2);
    EXPECT_EQ(QLXDeviceLinkTesting::journal(),
              (std::vector<std::string>{"QLXInitialLocalSyncStartedForServices *",
                                        "QLXLocalPairingReunionSyncStartedForServices com.test.a,com.test.b",
                                        "QLXLocalPairingReunionSyncCompletedForServices *",
                                        "QLXInitialLocalSyncCompletedForServices (none)"}));
}

TEST_F(LocalPairingTest, AnInjectedFailureAnswersOnceAndChangesNothing) {
    link->pairWatch(watchA);
    auto injected = KQError::make("com.test", 7);
    // Selected by function name and used up by one call. The first delete returns this error and
    // leaves the watch paired; the second goes through and removes it.
    QLXDeviceLinkTesting::failNextCall("QLXLocalPairingDeletePairedDevice", injected);
    EXPECT_EQ(call(QLXLocalPairingDeletePairedDevice, watchA), injected);
    EXPECT_EQ(list(QLXLocalPairingGetPairedDevicesWithCompletionBlock), (std::vector<KQUUID>{watchA}));
    EXPECT_EQ(call(QLXLocalPairingDeletePairedDevice, watchA), nullptr);
    EXPECT_TRUE(list(QLXLocalPairingGetPairedDevicesWithCompletionBlock).empty());
}

TEST_F(LocalPairingTest, DroppingUnmatchedTrafficFailsOnlyHeldMessagesOfOtherClasses) {
    // Out of reach, so the three messages below are still held when the drop runs.
    link->pairWatch(watchA, {}, {.makeDefault = true, .linkUp = false});
    auto service = makeService();
    int answered = 0;
    // The completion has not run yet when the sends follow; it runs during the drain inside
    // call(), which is why answered is checked only after that.
    QLXLocalPairingSetAllowedTrafficClassifiers(watchA, {"class.check"}, [&](KQErrorRef e) {
        EXPECT_EQ(e, nullptr);
        ++answered;
    }, clientQueue);
    const auto classes = [](std::initializer_list<KQValue> c) {
        return KQDictionary{{QLXSendMessageOptionTrafficClassifiersKey, KQArray(c)}};
    };
    send(service, 1, {1}, QLXPriorityDefault, classes({"class.check"}));
    const std::string other = send(service, 1, {2}, QLXPriorityDefault, classes({"class.update"}));
    send(service, 1, {3});
    // Read before any drain, so the list must already be in force when the setting function
    // returns.
    EXPECT_EQ(QLXDeviceLinkTesting::allowedTrafficClassifiers(watchA), (std::set<std::string>{"class.check"}));
    EXPECT_EQ(call(QLXLocalPairingDropUnmatchedTraffic, watchA), nullptr);
    EXPECT_EQ(answered, 1);
    ASSERT_EQ(delegate->results.size(), 1u);
    EXPECT_EQ(delegate->results[0].identifier, other);
    EXPECT_TRUE(delegate->results[0].error->is(QLXErrorDomain, QLXErrorTrafficDropped));
    // Of three held messages one is dropped: class.check is allowed and stays, class.update is not
    // and fails, and the message without a class stays too.
    EXPECT_EQ(QLXDeviceLinkTesting::heldMessageCount(), 2u);

    QLXDeviceLinkTesting::resetAllowedTrafficClassifiers();
    // After the reset there is no list at all, which is distinct from an empty list.
    EXPECT_FALSE(QLXDeviceLinkTesting::allowedTrafficClassifiers(watchA));
}

}  // namespace
