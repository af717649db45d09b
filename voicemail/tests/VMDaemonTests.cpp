/*
 * Runs the daemon in process and checks it from both ends of its connection. DaemonTest connects
 * recording clients straight to the service, while DaemonClientTest puts the client kit's backend
 * and VMVoicemailManager on the other end. Calls, replies and pushes travel through queues, so a
 * test acts, calls runUntilIdle and then reads the outcome. What clients see starts in the shared
 * store, the scripted service or the transcription controller, which the tests change directly.
 */
#include "platform/kits/voicemail/VMDaemonConnection.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "voicemail/tests/VoicemailServiceFixture.h"

namespace {

class DaemonTest : public VoicemailServiceFixture {};

TEST_F(DaemonTest, InitBuildsTheComponentsInOrderAndStartAnnouncesTheServiceOnceItListens) {
    // Shared between the test and the handler, because the registration is not cancelled here and
    // the handler may still be held after this body returns.
    auto heard = std::make_shared<std::vector<bool>>();
    KQKelpra::registerDispatch(VMQIPCConnectionAvailable, KQQueue::main(), [heard](int) {
        // Records whether the listener is up at the moment of the notice, not merely that a notice
        // came. Announcing before listening would store false and fail the final comparison.
        heard->push_back(KQQIPCTesting::isListening(VMQIPCConnServiceName));
    });
    daemon = VMDaemon::init();
    EXPECT_TRUE(daemon->clients().empty());
    EXPECT_EQ(daemon->carrierServicesController()->transcriptionService(), daemon->transcriptionService());
    EXPECT_EQ(daemon->carrierAccountDataSource()->carrierServicesController(), daemon->carrierServicesController());
    EXPECT_EQ(daemon->accountManager()->dataSource(), daemon->carrierAccountDataSource());
    EXPECT_EQ(daemon->carrierGreetingDataSource()->carrierServicesController(), daemon->carrierServicesController());
    EXPECT_EQ(daemon->greetingManager()->dataSource(), daemon->carrierGreetingDataSource());
    // Two calls have to give the same listener, so the getter must not build a new one each time.
    EXPECT_EQ(daemon->daemonListener(), daemon->daemonListener());
    runUntilIdle();
    // init alone announces nothing. The queue is drained first so that a notice posted too early
    // would be seen here.
    EXPECT_TRUE(heard->empty());
    daemon->start();
    runUntilIdle();
    EXPECT_EQ(*heard, std::vector<bool>{true});
}

TEST_F(DaemonTest, OnlyAClientHoldingTheEntitlementIsServed) {
    startDaemon();
    struct Case {
        const char* name;
        KQDictionary entitlements;
        bool served;
    };
    // The value has to be boolean true or a non-zero integer. The string "YES" does not count, and
    // neither does another entitlement set to true. Five cases are refused and two served, which
    // gives the two log counts at the end.
    const std::vector<Case> cases = {
        {"none", {}, false},
        {"false", {{VMVoicemailClientEntitlement, false}}, false},
        {"zero", {{VMVoicemailClientEntitlement, int64_t(0)}}, false},
        {"a string", {{VMVoicemailClientEntitlement, "YES"}}, false},
        {"another entitlement", {{"com.orvane.other", true}}, false},
        {"one", {{VMVoicemailClientEntitlement, int64_t(1)}}, true},
        {"true", entitled(), true},
    };
    for (const auto& c : cases) {
        auto recorder = std::make_shared<RecordingClient>();
        auto connection = connect(recorder, c.entitlements);
        bool answered = false;
        KQErrorRef error;
        // The reply and the error handler write to locals of this round, so the loop runs until
        // idle before they go out of scope. A refused client gets the error in place of the reply,
        // never both.
        server(connection, &error)->allVoicemails([&](std::vector<VMVoicemailRef>) { answered = true; });
        runUntilIdle();
        EXPECT_EQ(answered, c.served) << c.name;
        EXPECT_EQ(error == nullptr, c.served) << c.name;
        connection->invalidate();
        runUntilIdle();
    }
    EXPECT_EQ(log().count("Client connection was rejected because it was not entitled"), 5u);
    EXPECT_EQ(log().count("Connection is entitled, adding to peer connections"), 2u);
}

TEST_F(DaemonTest, AForeignListenerIsRefused) {
    startDaemon();
    auto other = KQQIPCListener::initWithServiceName("com.kq.test.other");
    // The peer holds the entitlement, so the refusal can come only from the listener being one the
    // daemon does not know.
    auto connection = KQQIPCTesting::connectAs("com.kq.test.other", KQPeerIdentity::withBundleIdentifier("x", entitled()));
    EXPECT_FALSE(daemon->listenerShouldAcceptNewConnection(other, connection));
    EXPECT_TRUE(log().contains("Asked to accept a listener for an unknown type"));
}

TEST_F(DaemonTest, ClientsAreIndependentAndAnEndedOneLosesOnlyItsController) {
    startDaemon();
    auto first = std::make_shared<RecordingClient>(), second = std::make_shared<RecordingClient>();
    auto a = connect(first), b = connect(second);
    runUntilIdle();
    ASSERT_EQ(daemon->clients().size(), 2u);
    EXPECT_NE(daemon->clients()[0], daemon->clients()[1]);
    // Kept to prove that the survivor is the very same controller and not one rebuilt after the
    // other client ended.
    auto secondController = daemon->clients()[1];

    KQQIPCTesting::interruptConnection(a);
    runUntilIdle();
    ASSERT_EQ(daemon->clients().size(), 1u);
    EXPECT_EQ(daemon->clients()[0], secondController);
    EXPECT_TRUE(log().contains("interrupted/invalid"));

    // taken() hands over the recorded pushes and empties the record, so these two calls discard
    // whatever connecting produced before the notification is posted.
    first->taken();
    second->taken();
    KQNotificationCenter::defaultCenter().postNotificationName(VVServiceOnlineStateChangedNotification);
    runUntilIdle();
    EXPECT_TRUE(first->taken().empty());
    EXPECT_EQ(second->taken(), std::vector<std::string>{"setOnline"});

    // The same client connects again and gets a fresh controller.
    server(a)->allVoicemails([](std::vector<VMVoicemailRef>) {});
    runUntilIdle();
    ASSERT_EQ(daemon->clients().size(), 2u);
    // The new controller is appended after the survivor, so index 1 is the one made for the
    // returning client.
    EXPECT_NE(daemon->clients()[1], secondController);
}

TEST_F(DaemonTest, ADroppedReplyIsAnsweredOnceWithTheLayersError) {
    startDaemon();
    auto recorder = std::make_shared<RecordingClient>();
    auto connection = connect(recorder);
    // Counted separately, since the rule is one outcome for each call: the error handler runs once
    // and the reply block not at all.
    int replies = 0, errors = 0;
    KQErrorRef error;
    // No service serves this account, so the passcode request is never answered by the daemon.
    connection
        ->remoteObjectProxyWithErrorHandler<VMServerQIPCProtocol>([&](KQErrorRef e) {
            ++errors;
            error = e;
        })
        ->setPasscodeForAccountUUIDReply("1234", KQUUID::UUID(), [&](bool, KQErrorRef) { ++replies; });
    runUntilIdle();
    EXPECT_EQ(replies, 0);
    EXPECT_EQ(errors, 1);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQQIPCConnectionReplyInvalid);
    EXPECT_TRUE(log().contains("Passcode change requested by client pid"));
    // The request is logged, but the passcode it carries must not appear in any log line.
    for (const auto& line : log().texts()) EXPECT_EQ(line.find("1234"), std::string::npos) << line;
}

// The client kit over the daemon's connection, as an entitled process.
class DaemonClientTest : public VoicemailServiceFixture {
protected:
    void SetUp() override {
        VoicemailServiceFixture::SetUp();
        // Set after the base set-up and before a test installs the backend, so that the kit's
        // connection is made with the entitled identity.
        KQQIPCTesting::setCurrentProcessIdentity(KQPeerIdentity::withBundleIdentifier("com.orvane.Callwright", entitled()));
    }
};

TEST_F(DaemonClientTest, TheManagerShowsTheDaemonsStateAndFollowsItsPushes) {
    seed({record(1, 100), record(2, 200, 0, false)});
    startDaemon();
    // The arguments are subscribed, online and sync in progress, in that order. The manager is
    // expected to report the first two below.
    VVServiceTesting::createdServices().back()->setScriptedState(true, true, false);
    runUntilIdle();
    auto backend = VMDaemonConnection::installAsBackend();
    auto manager = VMVoicemailManager::init();
    runUntilIdle();
    EXPECT_TRUE(backend->hasInitialState());
    EXPECT_TRUE(manager->isSubscribed());
    EXPECT_TRUE(manager->isOnline());
    // Record 2 was seeded with false as its fourth argument, which keeps it off the list although
    // it is newer than record 1.
    EXPECT_EQ(identifiers(*manager->allVoicemails()), std::vector<uint64_t>{1});
    EXPECT_EQ(manager->accounts().size(), 1u);

    int changed = 0;
    // The block writes to a local by reference, so the observer is removed by its token before the
    // test ends.
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        VMVoicemailVoicemailsChangedNotification, manager.get(), nullptr, [&](const KQNotification&) { ++changed; });
    seed({record(3, 300)});
    VMStore::shared()->save();
    runUntilIdle();
    EXPECT_EQ(identifiers(*manager->allVoicemails()), (std::vector<uint64_t>{3, 1}));
    // A lower bound, because one save may lead to more than one change notification.
    EXPECT_GE(changed, 1);

    // Flag operations go to the daemon.
    manager->markVoicemailAsRead(manager->voicemailWithIdentifier(3));
    runUntilIdle();
    // Checked on both sides: the store shows that the daemon did the work, and the manager's copy
    // shows that the result came back.
    EXPECT_TRUE(VMStore::shared()->copyRecordWithIdentifier(3)->flags & kVMFlagRead);
    EXPECT_TRUE(manager->voicemailWithIdentifier(3)->isRead());
    manager->deleteVoicemails({manager->voicemailWithIdentifier(1)});
    runUntilIdle();
    EXPECT_EQ(identifiers(*manager->allVoicemails()), std::vector<uint64_t>{3});
    KQNotificationCenter::defaultCenter().removeObserver(token);

    // A transcription the daemon starts is followed: the manager's progress mirrors the daemon's and
    // is finished when it ends; the next one has a progress of its own.
    EXPECT_FALSE(manager->transcriptionProgress()) << "before any transcription";
    // A plain pointer, valid as long as the daemon's transcription service keeps its controller.
    auto* controller = daemon->transcriptionService()->transcriptionController().get();
    std::shared_ptr<KQProgress> previous;
    for (int round = 0; round < 2; ++round) {
        // The total is set before transcribing begins, so a progress of 0 out of 8 is there to be
        // picked up when the state changes.
        controller->setProgress(0, 8);
        controller->setTranscribing(true);
        runUntilIdle();
        auto progress = manager->transcriptionProgress();
        ASSERT_TRUE(progress) << round;
        // In the first round previous is null. In the second it is the finished progress of round
        // 0, so a reused object would fail here.
        EXPECT_NE(progress, previous);
        previous = progress;
        EXPECT_FALSE(progress->isFinished());
        controller->setProgress(4, 8);
        runUntilIdle();
        EXPECT_EQ(progress->totalUnitCount(), 8);
        EXPECT_EQ(progress->completedUnitCount(), 4);
        controller->setTranscribing(false);
        runUntilIdle();
        EXPECT_TRUE(progress->isFinished()) << round;
        EXPECT_EQ(manager->transcriptionProgress(), progress) << "kept, finished, until the next transcription";
        EXPECT_FALSE(manager->isTranscribing());
    }
}

TEST_F(DaemonClientTest, TheClientWaitsForTheServiceAndReconnectsAfterAnInterruption) {
    seed({record(1, 100)});
    auto backend = VMDaemonConnection::installAsBackend();
    runUntilIdle();
    // No daemon runs yet. Installing the backend must neither fail nor pretend to have state.
    EXPECT_FALSE(backend->hasInitialState());

    startDaemon();
    // There is no runUntilIdle in between: the backend has to be connected and filled by the time
    // startDaemon returns.
    EXPECT_TRUE(backend->hasInitialState());
    EXPECT_EQ(backend->connectionCount(), 2);
    ASSERT_TRUE(backend->voicemailRecords());
    EXPECT_EQ(backend->voicemailRecords()->size(), 1u);

    KQQIPCTesting::interruptService(VMQIPCConnServiceName);
    runUntilIdle();
    EXPECT_TRUE(backend->hasInitialState());
    // One client, not two: the interrupted connection's controller is gone and the reconnected one
    // has taken its place.
    EXPECT_EQ(daemon->clients().size(), 1u);
}

}  // namespace
