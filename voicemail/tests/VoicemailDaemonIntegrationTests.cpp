// vmaild as a real process: started by the launch host when a client of the
// voicemail kit connects, serving the seeded store, pushing a store change,
// refusing an unentitled client, and served again by a new instance after
// the daemon was killed.

#include <csignal>

#include "platform/kits/voicemail/VMDaemonConnection.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/kits/voicemail/VVService.h"
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/testing/KQIntegrationTest.h"

namespace {

// Must match the Label in the installed job configuration, since the tests pass it to jobPid to
// find the daemon's process.
constexpr const char* kLabel = "com.orvane.vmaild";

class VoicemailDaemonIntegrationTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        KQDictionary config = installDaemonFolder(KQ_TEST_VMAILD_FOLDER);
        ASSERT_EQ(config.get("Label").stringValue(), kLabel);
    }

    // Writes through a store handle of its own, outside the daemon, so a daemon that is already
    // running has to hear of the record as an outside change. A failed ASSERT here returns from
    // seed alone, and the calling test goes on.
    static void seed(uint64_t identifier, double date) {
        VMStoreRecord record;
        record.identifier = identifier;
        record.date = KQDate(date);
        record.dataAvailable = true;
        record.sender = "+14155550123";
        auto store = VMStore::open();
        ASSERT_TRUE(store);
        store->insertRecord(record);
        store->save();
    }

    // A missing reply and an empty store both come back as an empty list. The backend's order is
    // kept, so comparisons check the sorting as well as the contents.
    static std::vector<uint64_t> served(const std::shared_ptr<VMDaemonConnection>& backend) {
        std::vector<uint64_t> out;
        if (auto records = backend->voicemailRecords())
            for (const auto& r : *records) out.push_back(r.identifier);
        return out;
    }
};

// Every notification the daemon handles wakes it: each is a launch event of its stream.
TEST_F(VoicemailDaemonIntegrationTest, EveryHandledNotificationIsALaunchEventOfItsStream) {
    const KQDictionary events = installDaemonFolder(KQ_TEST_VMAILD_FOLDER).get("LaunchEvents").dictionaryValue();
    struct Row {
        const char* stream;
        const char* name;
    } rows[] = {
        {"com.orvane.tollerd.matching", kQTNewCarrierChangeNotification},
        {"com.orvane.tollerd.matching", kQTNewOperatorChangeNotification},
        {"com.orvane.tollerd.matching", kVVReloadServiceNotification},
        {"com.orvane.tollerd.matching", kVMVoicemailCallEndedNotification},
        {"com.orvane.tollerd.matching", VVMessageWaitingFallbackNotification},
        {"com.orvane.tollerd.matching", kVMInternationalRoamingChangedNotification},
        {"com.orvane.tollerd.matching", kVMVoicemailSubscribedNotification},
        {"com.orvane.tollerd.matching", kVMRetranscribeAllVoicemailsNotification},
        {"com.orvane.tollerd.matching", VMStoreChangedExternallyNotification},
        {kVMTelephonyCenterEventStream, kQTSettingRequestSuccessNotification},
        {kVMTelephonyCenterEventStream, kQTSettingPhoneNumberChangedNotification},
        {kVMTelephonyCenterEventStream, kQTVoiceCarrierBundleChangedNotification},
    };
    // The lookup goes from stream to event name to the event's own dictionary. The name has to
    // appear twice, as the key and as the Notification value inside it.
    for (const auto& row : rows) {
        const KQDictionary event = events.get(row.stream).dictionaryValue().get(row.name).dictionaryValue();
        EXPECT_EQ(event.get("Notification").stringValue(), row.name) << row.stream;
    }
}

TEST_F(VoicemailDaemonIntegrationTest, AClientStartsTheDaemonReadsTheStoreHearsChangesAndOutlivesTheDaemon) {
    grantEntitlements({{VMVoicemailClientEntitlement, true}});
    startHost();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    seed(1, 100);
    auto backend = VMDaemonConnection::init();
    // The daemon is another process, so its state arrives some time after init() returns and has
    // to be polled for.
    ASSERT_TRUE(kqPollUntil([&] { return backend->hasInitialState(); }));
    EXPECT_EQ(served(backend), std::vector<uint64_t>{1});

    seed(2, 200);
    // Record 2 carries the later date (200 against 100) and is listed first, although it was
    // inserted last.
    EXPECT_TRUE(kqPollUntil([&] { return served(backend) == std::vector<uint64_t>{2, 1}; }));

    // The first pid is kept so that the replacement can be told from the process about to be
    // killed.
    pid_t first = jobPid(kLabel);
    ASSERT_GT(first, 0);
    // SIGKILL cannot be caught, so the daemon gets no chance to say goodbye to its client or tidy
    // up.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    ASSERT_TRUE(waitForExit(first));
    // The interruption brings a new daemon, which answers the same client.
    ASSERT_TRUE(kqPollUntil([&] {
        pid_t now = jobPid(kLabel);
        return now > 0 && now != first && backend->hasInitialState();
    }));
    seed(3, 300);
    EXPECT_TRUE(kqPollUntil([&] { return served(backend) == std::vector<uint64_t>{3, 2, 1}; }));
    EXPECT_NE(readRootFile("/var/log/vmaild.log").find("vmaild launched"), std::string::npos);

    // The daemon drops the client that leaves, then ends on SIGTERM.
    backend->invalidate();
    // Waiting for this log text before the signal keeps the order testable, because a daemon told
    // to end at once might exit before it noted the client's departure.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/vmaild.log", "interrupted/invalid"));
    pid_t second = jobPid(kLabel);
    ASSERT_GT(second, 0);
    ASSERT_EQ(::kill(second, SIGTERM), 0);
    EXPECT_TRUE(waitForExit(second));
}

TEST_F(VoicemailDaemonIntegrationTest, AClientWithoutTheEntitlementIsRefused) {
    grantEntitlements({{"com.orvane.other", true}});
    startHost();
    seed(1, 100);
    auto backend = VMDaemonConnection::init();
    // The refusal is awaited first. Without that, the two checks below could pass simply because
    // the connection had not been answered yet. The seeded record makes the empty result
    // meaningful, as the store does hold something to serve.
    EXPECT_TRUE(waitForRootFileContaining("/var/log/vmaild.log",
                                          "Client connection was rejected because it was not entitled"));
    EXPECT_FALSE(backend->hasInitialState());
    EXPECT_TRUE(served(backend).empty());
    backend->invalidate();
}

}  // namespace
