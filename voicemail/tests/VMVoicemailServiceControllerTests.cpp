/*
 * Tests the controller that the daemon keeps for one connected client, from requests coming in to
 * pushes going out. The fixture starts the daemon and connects one recording client. Requests go
 * through server(client), and their effects are read from the shared store, the transcription
 * service's journal or the log. Pushes arrive in the recorder in order, and taking them empties
 * it, so each step compares exactly what it caused. Both directions need runUntilIdle before
 * anything is read.
 */
#include <filesystem>

#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/log/KQLogTesting.h"
#include "platform/notify/KQKelpra.h"
#include "voicemail/tests/VoicemailServiceFixture.h"

namespace {

class ServiceControllerTest : public VoicemailServiceFixture {
protected:
    // Created with the fixture, so it exists before SetUp passes it to connect.
    std::shared_ptr<RecordingClient> recorder = std::make_shared<RecordingClient>();
    std::shared_ptr<KQQIPCConnection> client;

    void SetUp() override {
        VoicemailServiceFixture::SetUp();
        startDaemon();
        client = connect(recorder);
        runUntilIdle();
        ASSERT_EQ(daemon->clients().size(), 1u);
        // Throws away the pushes that came from connecting, so that a test starts from an empty
        // record.
        recorder->taken();
    }
    // Needs at least one connected client, which SetUp asserts. With a single client the front
    // controller is the one under test.
    VMVoicemailServiceControllerRef controller() { return daemon->clients().front(); }
    // The most recently created service, since a service can be created more than once in a test
    // process.
    VVServiceRef service() { return VVServiceTesting::createdServices().back(); }
    std::shared_ptr<VMTranscriptionController> transcription() {
        return daemon->transcriptionService()->transcriptionController();
    }
};

TEST_F(ServiceControllerTest, TheListLeavesOutTemporaryDeletedAndDatalessRecordsNewestFirst) {
    // Records 3, 4 and 5 drop out for being deleted, without data and temporary, although 4 and 5
    // are the newest. The rest sort by date, 300, 100 and 50, which gives 2, 1, 6. A read message
    // stays on the list.
    seed({record(1, 100), record(2, 300), record(3, 200, kVMFlagDeleted), record(4, 400, 0, false),
          record(5, 500, 0, true, true), record(6, 50, kVMFlagRead)});
    service()->setScriptedState(true, false, true);
    transcription()->setTranscribing(true);
    runUntilIdle();
    // The scripted state and the transcription change push to the client as well. Those pushes are
    // dropped so that the later check sees just the one from the store.
    recorder->taken();

    std::vector<uint64_t> listed, initial;
    // Each flag starts as the opposite of the value expected for it, so a reply that never arrives
    // cannot pass.
    bool subscribed = false, online = true, syncing = false, transcribing = false;
    VMVoicemailCapabilitiesRef capabilities;
    server(client)->allVoicemails([&](std::vector<VMVoicemailRef> v) { listed = identifiers(v); });
    server(client)->requestInitialState(
        [&](VMVoicemailCapabilitiesRef c, std::vector<VMVoicemailRef> v, bool s, bool o, bool y, bool t) {
            // The reply hands over subscribed, online, syncing and transcribing in this order. The
            // scripted state is true, false, true, so swapping online with either neighbour would
            // show.
            capabilities = c;
            initial = identifiers(v);
            subscribed = s, online = o, syncing = y, transcribing = t;
        });
    runUntilIdle();
    EXPECT_EQ(listed, (std::vector<uint64_t>{2, 1, 6}));
    EXPECT_EQ(initial, listed);
    ASSERT_TRUE(capabilities);
    EXPECT_TRUE(capabilities->isTranscriptionEnabled());
    EXPECT_TRUE(subscribed);
    EXPECT_FALSE(online);
    EXPECT_TRUE(syncing);
    EXPECT_TRUE(transcribing);

    // A store change pushes the same list.
    VMStore::shared()->save();
    runUntilIdle();
    EXPECT_EQ(recorder->taken(), std::vector<std::string>{"voicemailsUpdated"});
    EXPECT_EQ(identifiers(recorder->voicemails), listed);
}

TEST_F(ServiceControllerTest, FlagOperationsSkipWhatTheStoreDoesNotHoldAndSaveOnce) {
    seed({record(1, 100), record(2, 200)});
    runUntilIdle();
    recorder->taken();
    struct Case {
        const char* name;
        std::function<void(VMServerQIPCProtocol&)> call;
        // The cases run in order on the same two records, so these are the flags accumulated so
        // far and not the effect of one call.
        std::vector<uint32_t> flags;  // of records 1 and 2 afterwards
    };
    // The string "2" is skipped although record 2 exists, because only integers count as
    // identifiers. Deleting adds a bit and keeps the read bit, so record 1 ends up with both; the
    // last call does the same to record 2 the other way round.
    const std::vector<Case> cases = {
        {"read, with a string and an unknown identifier",
         [](VMServerQIPCProtocol& s) { s.setReadForIdentifiers(KQArray{int64_t(1), "2", int64_t(99)}); },
         {kVMFlagRead, 0}},
        {"read, empty", [](VMServerQIPCProtocol& s) { s.setReadForIdentifiers(KQArray{}); }, {kVMFlagRead, 0}},
        {"deleted, both", [](VMServerQIPCProtocol& s) { s.setDeletedForIdentifiers(KQArray{int64_t(2), int64_t(1)}); },
         {kVMFlagRead | kVMFlagDeleted, kVMFlagDeleted}},
        {"read, one unknown", [](VMServerQIPCProtocol& s) { s.setReadForIdentifier(99); },
         {kVMFlagRead | kVMFlagDeleted, kVMFlagDeleted}},
        {"read, one known", [](VMServerQIPCProtocol& s) { s.setReadForIdentifier(2); },
         {kVMFlagRead | kVMFlagDeleted, kVMFlagRead | kVMFlagDeleted}},
    };
    for (const auto& c : cases) {
        c.call(*server(client));
        runUntilIdle();
        // One push for each call, however many identifiers it names. The empty list and the
        // unknown identifier give one too, without changing a flag.
        EXPECT_EQ(recorder->taken(), std::vector<std::string>{"voicemailsUpdated"}) << c.name;
        auto store = VMStore::shared();
        EXPECT_EQ(store->copyRecordWithIdentifier(1)->flags, c.flags[0]) << c.name;
        EXPECT_EQ(store->copyRecordWithIdentifier(2)->flags, c.flags[1]) << c.name;
    }
}

TEST_F(ServiceControllerTest, RecordWorkReachesTheCarrierOnlyForKnownRecords) {
    seed({record(7, 100)});
    server(client)->reportTranscriptionProblemForIdentifier(7);
    server(client)->reportTranscriptionProblemForIdentifier(8);
    server(client)->reportTranscriptionRatedAccurateForIdentifier(true, 7);
    server(client)->reportTranscriptionRatedAccurateForIdentifier(true, 9);
    runUntilIdle();
    // Records 8 and 9 are not in the store, so they leave no trace. The journal writes the rating
    // true as 1.
    EXPECT_EQ(daemon->transcriptionService()->journal(), (std::vector<std::string>{"problem 7", "rated 1 7"}));
    // The user's rating marks the message rated for every client.
    auto rated = VMStore::shared()->copyRecordWithIdentifier(7);
    ASSERT_TRUE(rated);
    EXPECT_TRUE(VMVoicemail::voicemailWithRecord(*rated)->isTranscriptionRated());
    EXPECT_FALSE(VMVoicemail::voicemailWithRecord(*rated)->isTranscribing());
    // While the service transcribes the message, it says so; then no longer. A run that left no transcript
    // was still attempted, and the message says so (its transcript view shows the failure).
    EXPECT_FALSE(VMVoicemail::voicemailWithRecord(*rated)->wasTranscriptionAttempted()) << "never transcribed";
    // The record passed in is a copy, and the change is made in the store. That is why the checks
    // below fetch record 7 again instead of reading the old copy.
    daemon->transcriptionService()->setTranscribingRecord(*rated, true);
    EXPECT_TRUE(VMVoicemail::voicemailWithRecord(*VMStore::shared()->copyRecordWithIdentifier(7))->isTranscribing());
    daemon->transcriptionService()->setTranscribingRecord(*rated, false);
    auto after = VMVoicemail::voicemailWithRecord(*VMStore::shared()->copyRecordWithIdentifier(7));
    EXPECT_FALSE(after->isTranscribing());
    EXPECT_TRUE(after->wasTranscriptionAttempted());
    EXPECT_FALSE(after->isTranscriptionAvailable());
}

TEST_F(ServiceControllerTest, TranscriptionProgressHandShake) {
    std::vector<std::pair<int, bool>> replies;
    // The number is captured by value, because a reply can come long after ask has returned. It
    // tells which request each reply belongs to.
    auto ask = [&](int n) { server(client)->requestTranscriptionProgress([&, n](bool ok) { replies.push_back({n, ok}); }); };

    // Idle: false at once, no progress.
    ask(0);
    runUntilIdle();
    EXPECT_EQ(replies, (std::vector<std::pair<int, bool>>{{0, false}}));
    EXPECT_FALSE(controller()->progress());
    EXPECT_TRUE(log().contains("but we are not transcribing"));

    // The progress is set first, so that the total of 40 is known when the client asks for it.
    transcription()->setProgress(0, 40);
    transcription()->setTranscribing(true);
    runUntilIdle();
    // This request is not answered yet. Its reply block is held while the transcription runs.
    ask(1);
    runUntilIdle();
    ASSERT_TRUE(controller()->progress());
    EXPECT_EQ(controller()->progress()->totalUnitCount(), 40);
    // The controller holds one reply block for the connection. A second request answers the held
    // one with false and takes its place, so request 1 ends here and request 2 waits.
    ask(2);
    runUntilIdle();
    EXPECT_EQ(replies.back(), (std::pair<int, bool>{1, false}));
    EXPECT_TRUE(log().contains("Executing existing reply block for connection"));

    // Completed units follow the fraction of the total, truncated.
    transcription()->setProgress(1, 3);
    runUntilIdle();
    EXPECT_EQ(controller()->progress()->totalUnitCount(), 3);
    EXPECT_EQ(controller()->progress()->completedUnitCount(), 1);
    EXPECT_EQ(recorder->completed, 1);
    EXPECT_EQ(recorder->total, 3);

    // The end of the transcription answers the held block with true and clears both the block and
    // the progress. The three requests have then had one reply each.
    transcription()->setTranscribing(false);
    runUntilIdle();
    EXPECT_EQ(replies.back(), (std::pair<int, bool>{2, true}));
    EXPECT_EQ(replies.size(), 3u);
    EXPECT_FALSE(controller()->progress());
    EXPECT_FALSE(controller()->hasReportTranscriptionProgressReplyBlock());
}

TEST_F(ServiceControllerTest, EachCauseGivesExactlyItsPush) {
    auto post = [](const char* name, KQDictionary info = {}) {
        // Name and info are captured by value, because the returned function runs later, in the
        // loop below.
        return [name, info] { KQNotificationCenter::defaultCenter().postNotificationName(name, nullptr, info); };
    };
    struct Case {
        const char* name;
        std::function<void()> cause;
        std::vector<std::string> pushes;
    };
    // Each list is compared whole and in order, so an extra push fails just as a missing one does.
    // A change of subscription has to push setSubscribed before setCapabilities.
    const std::vector<Case> cases = {
        {"subscription", post(VVServiceSubscriptionStatusChangedNotification), {"setSubscribed", "setCapabilities"}},
        {"online", post(VVServiceOnlineStateChangedNotification), {"setOnline"}},
        {"new service", post(VVServiceNewServiceNotification), {"setCapabilities"}},
        {"sync", post(VVServiceSyncStatusChangedNotification), {"setSyncInProgress"}},
        {"usage", post(VVServiceMailboxUsageChangedNotification, {{kVVServiceMailboxUsageKey, uint64_t(73)}}),
         {"setStorageUsage"}},
        {"usage without the key", post(VVServiceMailboxUsageChangedNotification), {}},
        {"transcribing", post(VMVoicemailTranscribingStatusChangedNotification, {{kVMVoicemailTranscriptionInProgress, true}}),
         {"setTranscribing"}},
        {"store changed", [] { KQKelpra::post(VMStoreChangedExternallyNotification); }, {"voicemailsUpdated"}},
        {"accounts",
         [this] {
             // The manager is told on its own queue, and the block holds a reference that keeps it
             // alive until it has run.
             auto m = daemon->accountManager();
             m->queue()->async([m] { m->accountsDidChangeForAccountDataSource(m->dataSource()); });
         },
         {"updateAccounts"}},
        {"greeting changes",
         [this] {
             auto m = daemon->greetingManager();
             // Runs the same way as the accounts case, but a greeting change sends nothing to the
             // client.
             m->queue()->async([m] { m->greetingDataSourceGreetingDidChangeForAccountUUID(m->dataSource(), KQUUID::UUID()); });
         },
         {}},
    };
    for (const auto& c : cases) {
        c.cause();
        runUntilIdle();
        EXPECT_EQ(recorder->taken(), c.pushes) << c.name;
    }
    // Still 73, because the later notification without the usage key neither pushed nor reset the
    // value.
    EXPECT_EQ(recorder->usage, 73u);
    ASSERT_EQ(recorder->accounts.size(), 1u);
    EXPECT_EQ(recorder->accounts[0]->UUID(), *KQUUID::initWithUUIDString(kLabel));
}

TEST_F(ServiceControllerTest, ObliterateRemovesTheStoreAndServesNothingCachedFromIt) {
    seed({record(1, 100)});
    // Shared with the handler, which stays registered and may outlive this body.
    auto reloads = std::make_shared<int>(0);
    KQKelpra::registerDispatch(kVVReloadServiceNotification, KQQueue::main(), [reloads](int) { ++*reloads; });
    server(client)->obliterate();
    runUntilIdle();
    EXPECT_EQ(*reloads, 1);
    EXPECT_TRUE(log().contains("Resetting (obliterate) VVM..."));
    EXPECT_TRUE(log().contains("Obliterate requested by client pid"));
    // Starts with a value that is not expected, so an empty list proves that the reply came and
    // was empty.
    std::vector<uint64_t> listed{99};
    server(client)->allVoicemails([&](std::vector<VMVoicemailRef> v) { listed = identifiers(v); });
    runUntilIdle();
    EXPECT_TRUE(listed.empty());

    // Missing: the error line and no reload.
    std::filesystem::remove_all(VMStore::directoryPath());
    // Done after the directory is removed, so that the shared store does not go on working with
    // the files it had open.
    VMStore::reopenShared();
    server(client)->obliterate();
    runUntilIdle();
    // Still 1 from the first call: a failed removal must not ask the service to reload.
    EXPECT_EQ(*reloads, 1);
    EXPECT_TRUE(log().contains("Error resetting VVM, Failed to remove item at path"));
}

TEST_F(ServiceControllerTest, ObliterateRemovesALinkInTheStoresPlaceButNotWhatItNames) {
    std::string elsewhere = pathUnderRoot("/var/owner/Elsewhere");
    writeFile("/var/owner/Elsewhere/keep.txt", "keep");
    // The real directory has to go first, because creating the link fails while something occupies
    // that name.
    std::filesystem::remove_all(VMStore::directoryPath());
    VMStore::reopenShared();
    std::filesystem::create_directory_symlink(elsewhere, VMStore::directoryPath());
    server(client)->obliterate();
    runUntilIdle();
    // symlink_status looks at the link itself. Plain exists would follow it and could not tell a
    // removed link from one whose target is gone.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(VMStore::directoryPath())));
    EXPECT_EQ(readFile("/var/owner/Elsewhere/keep.txt"), "keep");
}

}  // namespace

// The greeting half's operations reach the controller through the server protocol, as the account half's do.
TEST_F(ServiceControllerTest, TheGreetingAndAccountHalvesAnswerThroughTheServerProtocol) {
    // A random account that was never set up. These four questions still have to be answered for
    // it, so a client is not left waiting.
    const KQUUID account = KQUUID::random();
    int answered = 0;
    server(client)->isGreetingChangeSupportedForAccountUUIDReply(account, [&](bool) { ++answered; });
    server(client)->maximumGreetingDurationForAccountUUIDReply(account, [&](double) { ++answered; });
    server(client)->isPasscodeChangeSupportedForAccountUUIDReply(account, [&](bool) { ++answered; });
    server(client)->minimumPasscodeLengthForAccountUUIDReply(account, [&](int64_t) { ++answered; });
    runUntilIdle();
    // Counts the replies without judging their values: one from each of the two greeting questions
    // and the two passcode questions.
    EXPECT_EQ(answered, 4);
}
