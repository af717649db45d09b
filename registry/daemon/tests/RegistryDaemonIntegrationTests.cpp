// veskaregistryd as a real process under a real kqhostd: started on the
// first connection, serving a seeded registry through the socket transport
// with its access rules, announcing its restart, living through SIGTERM and
// coming back with the same registry after SIGKILL, and launched by system
// notifications once it knows a watch.

#include <csignal>
#include <filesystem>
#include <fstream>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/registry/VXDataFileHistoryHelpers.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/registry/VXTermsAcknowledgementRegistry.h"
#include "platform/launch/KQLaunchHostClient.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/testing/KQIntegrationTest.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "registry/statemachine/VXPairingStates.h"
#include "registry/statemachine/VXRecoveryManager.h"
#include "registry/statemachine/VXRecoverySteps.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"
#include "registry/store/VXDataFileHelpers.h"
#include "registry/store/VXRegistryProxy.h"

namespace fs = std::filesystem;

namespace {

// registrydPid() looks for this label among the jobs the host reports; a label that matches no job
// there gives pid 0, the same as a daemon that is not running.
constexpr const char* kLabel = "com.orvane.veska.veskaregistryd";
constexpr int64_t kStatusCodeReady = 2;  // the registry status code Ready
// Fixed ids let the tests compare both the content and the order of what the daemon returns with
// what seedHistory() wrote.
const KQUUID kActive = *KQUUID::initWithUUIDString("11111111-2222-4333-8444-555555555555");
const KQUUID kOther = *KQUUID::initWithUUIDString("66666666-7777-4888-9999-AAAAAAAAAAAA");

// A copy of one collection reply that outlives the reply block. The defaults stand for no answer,
// so a call that fails leaves answered false.
struct Read {
    bool answered = false;
    std::vector<KQUUID> pairingIDs;
    std::optional<KQUUID> activeID;
    // Says whether the reply carried a secure store at all; nothing is read out of the store.
    bool secureStore = false;
    uint64_t token = 0;
};

// Tests put seeded files in place before startHost(), because the daemon reads them when it
// starts. Entitlements may also be granted while the host runs, as the tests that loop over
// entitled do.
class RegistryDaemonTest : public KQIntegrationTest {
protected:
    void SetUp() override {
        KQIntegrationTest::SetUp();
        // The returned job configuration is kept because registrydPid() checks the running
        // executable against its Program entry.
        config_ = installDaemonFolder(KQ_TEST_REGISTRYD_FOLDER);
    }
    void TearDown() override {
        // The handler captures this and signals restarted_, so the registration is cancelled
        // before the fixture goes away. Tests that never registered still hold kInvalidToken and
        // skip this.
        if (restartToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(restartToken_);
        for (auto& c : connections_) c->invalidate();
        KQIntegrationTest::TearDown();
    }

    // Two watches, the first active, in the daemon's history file.
    uint64_t seedHistory() {
        auto history = VXDeviceCollectionHistory::init();
        for (const auto& [id, name, active] :
             {std::tuple{kActive, "Active", true}, std::tuple{kOther, "Other", false}}) {
            VXDevicePropertyDiffs diffs = {
                {VXDevicePropertyPairingID, VXDevicePropertyDiffType::setValue(id)},
                {VXDevicePropertyName, VXDevicePropertyDiffType::setValue(std::string(name))},
                {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(true)},
                {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(active)},
            };
            // One diff is applied per watch, kActive first and then kOther, which is the order the
            // tests expect back from allPairingIDs().
            history->applyDiff(*VXDeviceCollectionDiff::initWithDevice(id, std::move(diffs), VXDiffChangeType::Update));
        }
        // EXPECT is used here because an ASSERT macro returns without a value and would not
        // compile in a function that returns uint64_t.
        EXPECT_TRUE(VXDataFileHistoryHelpers::archiveDeviceHistory(history));
        // As pairing on this phone leaves them: each with its obliterate step, and the unpair trigger file.
        for (const KQUUID& id : {kActive, kOther}) {
            // Each watch has its own recovery file, with the path derived from its id. The slot
            // test further down passes nullopt instead to reach the active slot's file.
            auto recovery = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
                VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(id), id, "seed");
            recovery->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
        }
        // The bytes come from the daemon's own code, so the seeded trigger file follows whatever
        // contents that code defines.
        const KQData trigger = VXPairingDaemon::legacyUnpairTriggerFileContents();
        const fs::path triggerPath = VXDataFilePaths::_pathToUnpairTriggerFile();
        // An ofstream creates a file but not its folder, so the folder has to exist first.
        fs::create_directories(triggerPath.parent_path());
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before any daemon can look at the file.
        std::ofstream(triggerPath, std::ios::binary)
            .write(reinterpret_cast<const char*>(trigger.data()), static_cast<std::streamsize>(trigger.size()));
        // Callers take this as the lower bound for the token in a later reply.
        return history->nextIndex();
    }

    // The host, with the daemon's restart notifications counted in `restarted_`.
    void startHostCountingRestarts() {
        startHost();
        ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
        // Registering before any client connects means the daemon's first start is counted too.
        // The handler runs on a global queue, so tests wait on the counter and do not expect the
        // signal to have come already.
        restartToken_ = KQKelpra::registerDispatch(VXRestartedKelpraNotification, KQQueue::global(),
                                                   [this](int) { restarted_.signal(); });
        // A failed ASSERT leaves just this helper, so callers wrap the call in
        // ASSERT_NO_FATAL_FAILURE to stop the test as well.
        ASSERT_NE(restartToken_, KQKelpra::kInvalidToken);
    }

    // Opens a new connection on every call and keeps it in connections_ until the test or
    // TearDown() invalidates it. The proxy is synchronous, so a reply block has run by the time
    // the call returns and may capture locals by reference. Errors are dropped here; a caller
    // detects them by the value it set beforehand.
    std::shared_ptr<VXQIPCRegistryDelegate> registry() {
        auto connection = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
        connection->setRemoteObjectInterface(VXRegistryProxy::clientInterface());
        connection->resume();
        connections_.push_back(connection);
        return connection->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCRegistryDelegate>([](KQErrorRef) {});
    }

    Read readCollection() {
        Read read;
        registry()->qipcGetDeviceCollectionWithBlock([&](auto collection, auto secure, uint64_t token) {
            // A reply with a null collection counts as unanswered, just like no reply.
            read.answered = collection != nullptr;
            if (collection) {
                read.pairingIDs = collection->allPairingIDs();
                read.activeID = collection->activeDeviceID();
            }
            read.secureStore = secure != nullptr;
            read.token = token;
        });
        return read;
    }

    // The daemon's pid from the host, checked to be veskaregistryd (so signalling it is safe).
    pid_t registrydPid() {
        // Every failure ends in 0: no reply from the host, no job with the label, or a process
        // that is not the expected program. Tests therefore read 0 as not running.
        auto reply = KQLaunchHostClient::request({{"op", "status"}});
        if (!reply) return 0;
        for (const KQValue& entry : reply->get("jobs").arrayValue()) {
            KQDictionary job = entry.dictionaryValue();
            if (job.get("label").stringValue() != kLabel) continue;
            pid_t pid = pid_t(job.get("pid").integerValue());
            std::error_code error;
            // The error_code overload does not throw when the process is gone. With pid 0 there is
            // no /proc/0/exe to read, so the result is 0 again.
            auto exe = fs::read_symlink("/proc/" + std::to_string(pid) + "/exe", error);
            // The link in /proc names the resolved executable, so Program has to be a path without
            // symbolic links for the two to match.
            return !error && exe == fs::path(config_.get("Program").stringValue()) ? pid : 0;
        }
        return 0;
    }

    KQDictionary config_;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
    // Counts over the whole test and is not reset by a wait: waitFor(1) covers the first start and
    // waitFor(2) needs one more.
    KQSignalCounter restarted_;
    int restartToken_ = KQKelpra::kInvalidToken;
};

TEST_F(RegistryDaemonTest, TheFirstConnectionStartsItAndAClientReadsTheSeededRegistry) {
    const uint64_t token = seedHistory();
    grantEntitlements({{"com.orvane.veska.veskaregistry", true}});
    startHost();
    // Starting the host alone must not launch the daemon; the read that follows opens the first
    // connection.
    EXPECT_EQ(registrydPid(), 0);
    Read read = readCollection();
    ASSERT_TRUE(read.answered);
    EXPECT_EQ(read.pairingIDs, (std::vector<KQUUID>{kActive, kOther}));
    EXPECT_EQ(read.activeID, std::optional<KQUUID>(kActive));
    // The daemon's own status write into the active record may already have moved the token on.
    EXPECT_GE(read.token, token);
    EXPECT_TRUE(read.secureStore);
    EXPECT_GT(registrydPid(), 0);
    // Its own files are the owner's only.
    const std::string stateDirectory = root() + "/var/owner/Library/DeviceRegistry.state";
    // Masking with perms::all drops the set-id and sticky bits, so just the nine access bits are
    // compared: 0700 for the folder and 0600 for the archive below.
    EXPECT_EQ(fs::status(stateDirectory).permissions() & fs::perms::all, fs::perms::owner_all);
    EXPECT_EQ(fs::status(stateDirectory + "/history.archive").permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(RegistryDaemonTest, WithoutADeclaredEntitlementThereIsNoSecureStoreAndNoApplyDiff) {
    seedHistory();
    startHost();
    Read read = readCollection();
    // The collection itself is served without an entitlement; what is withheld is the secure store
    // and the right to apply a diff.
    ASSERT_TRUE(read.answered);
    EXPECT_FALSE(read.secureStore);
    // The placeholder error separates silence from refusal: if the block never runs, the domain
    // check below sees "unanswered" and fails.
    KQErrorRef result = KQError::make("unanswered", 1);
    registry()->qipcApplyDiffWithSecurePropertiesBlock(VXDeviceCollectionDiff::initWithDiffs(), {},
                                                       [&](KQErrorRef e) { result = e; });
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->domain(), VXRegistryErrorDomain);
    EXPECT_EQ(result->code(), VXRegistryErrorEntitlementRequired);
}

TEST_F(RegistryDaemonTest, ItAnnouncesItsRestart) {
    ASSERT_NO_FATAL_FAILURE(startHostCountingRestarts());
    // No history is seeded here, so this also expects an empty registry to come back as a
    // collection and not as null.
    EXPECT_TRUE(readCollection().answered);
    EXPECT_TRUE(restarted_.waitFor(1));
}

TEST_F(RegistryDaemonTest, OnceAClientAddsAWatchASystemNotificationLaunchesIt) {
    grantEntitlements({{"com.orvane.veska.veskaregistry", true}, {VXRegistryEntitlementApplyDiff, true}});
    ASSERT_NO_FATAL_FAILURE(startHostCountingRestarts());

    VXDevicePropertyDiffs diffs = {{VXDevicePropertyPairingID, VXDevicePropertyDiffType::setValue(kActive)},
                                   {VXDevicePropertyName, VXDevicePropertyDiffType::setValue(std::string("Watch"))}};
    // Success is a null error, so starting from a non-null one makes a reply that never came fail
    // the check below.
    KQErrorRef result = KQError::make("unanswered", 1);
    registry()->qipcApplyDiffWithSecurePropertiesBlock(
        VXDeviceCollectionDiff::initWithDevice(kActive, std::move(diffs), VXDiffChangeType::Update), {},
        [&](KQErrorRef e) { result = e; });
    EXPECT_EQ(result, nullptr);
    // The first start has to be counted before the kill, or the later waitFor(2) could not tell
    // the two starts apart.
    ASSERT_TRUE(restarted_.waitFor(1));
    const pid_t first = registrydPid();
    ASSERT_GT(first, 0);

    // While the marker exists the host relaunches it by itself; here only the notification may.
    std::error_code ignored;
    // The error_code overload keeps a missing marker from throwing.
    fs::remove(root() + "/var/owner/Library/DeviceRegistry.state/KeepAlive", ignored);
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // The old process must be gone before the notification is posted, so that the post finds no
    // running daemon to receive it.
    ASSERT_TRUE(waitForExit(first));
    // Dropping the test's own connections leaves no client of this test that could bring the
    // daemon back in place of the notification.
    for (auto& c : connections_) c->invalidate();
    connections_.clear();

    KQKelpra::post("com.orvane.mobile.cofferd.first_unlock");
    // The total is two: one signal from the start before the kill and one from the start the
    // notification caused.
    EXPECT_TRUE(restarted_.waitFor(2));
    EXPECT_NE(registrydPid(), first);
}

TEST_F(RegistryDaemonTest, ItServesOnAfterSigtermAndComesBackWithTheSameRegistryAfterSigkill) {
    const uint64_t token = seedHistory();
    startHost();
    ASSERT_TRUE(readCollection().answered);
    pid_t first = registrydPid();
    // This must stop the test when the pid is 0, because kill() with pid 0 signals the caller's
    // whole process group, the test included.
    ASSERT_GT(first, 0);

    ASSERT_EQ(::kill(first, SIGTERM), 0);
    // The read goes over a new connection made after the signal, and the unchanged pid shows that
    // the same process answered it.
    Read afterTerm = readCollection();
    EXPECT_TRUE(afterTerm.answered);
    EXPECT_EQ(registrydPid(), first);

    // SIGKILL cannot be caught, so the daemon has no chance to save anything now; what the next
    // read returns has to come from what was already on disk.
    ASSERT_EQ(::kill(first, SIGKILL), 0);
    // These connections belonged to the killed process. The next readCollection() opens a new one,
    // and that connection starts the daemon again.
    for (auto& c : connections_) c->invalidate();
    connections_.clear();
    Read afterKill = readCollection();
    ASSERT_TRUE(afterKill.answered);
    EXPECT_EQ(afterKill.pairingIDs, (std::vector<KQUUID>{kActive, kOther}));
    EXPECT_EQ(afterKill.activeID, std::optional<KQUUID>(kActive));
    // Each start publishes its status into the active record, which may move the token on.
    EXPECT_GE(afterKill.token, token);
    pid_t second = registrydPid();
    EXPECT_GT(second, 0);
    EXPECT_NE(second, first);
}

TEST_F(RegistryDaemonTest, StartUpCleansUpStaleStoresThroughThePrivilegedDaemon) {
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Capabilities", KQArray{"watch-companion"}}}, root() + "/etc/device.plist"));
    installDaemonFolder(KQ_TEST_PRIVILEGED_FOLDER);
    seedHistory();
    const std::string stores = root() + "/var/owner/Library/DeviceRegistry/";
    const std::string stale = "0F0F0F0F-1111-4222-8333-444444444444";
    // Two of the three folders carry ids from the seeded history and the third carries an id found
    // in no record, so exactly one should disappear.
    for (const std::string& id : {kActive.UUIDString(), kOther.UUIDString(), stale}) fs::create_directories(stores + id);
    startHost();
    // Pairing calls run once the listener starts, which is after the clean-up has been answered.
    auto connection = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
    // The same service is reached through its pairing interface here, so registry(), which sets
    // the registry interface, cannot be used.
    connection->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
    connection->resume();
    connections_.push_back(connection);
    bool answered = false;
    // The index is ignored; the call serves as a barrier. It is synchronous, so once it has
    // returned with an answer the folders can be checked without polling.
    connection->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCPairingDelegate>([](KQErrorRef) {})
        ->qipcGetLastSwitchIndex([&](uint64_t, KQErrorRef) { answered = true; });
    ASSERT_TRUE(answered);
    EXPECT_FALSE(fs::exists(stores + stale));
    EXPECT_TRUE(fs::exists(stores + kActive.UUIDString()));
    EXPECT_TRUE(fs::exists(stores + kOther.UUIDString()));
}

TEST_F(RegistryDaemonTest, TheTermsServiceRefusesAnUnentitledClient) {
    startHost();
    // The unentitled round comes first because a grant lasts into the rounds after it. The grant
    // is made while the host runs, and each round creates a new client object.
    for (bool entitled : {false, true}) {
        SCOPED_TRACE(entitled);
        if (entitled) grantEntitlements({{VXTermsAcknowledgementRegistryEntitlement, true}});
        auto terms = VXTermsAcknowledgementRegistry::init();
        KQSignalCounter answered;
        KQErrorRef error;
        // The null event makes both rounds end in an error, so the two are told apart by the
        // error's domain and not by success or failure.
        terms->checkForAcknowledgementForDeviceIDWithCompletion(nullptr, kActive, [&](bool, KQErrorRef e) {
            // The error is stored before the signal, since the waiting test reads it as soon as it
            // wakes.
            error = e;
            answered.signal();
        });
        ASSERT_TRUE(answered.waitFor(1));
        ASSERT_NE(error, nullptr);
        // Refused: the connection fails; served: the service itself refuses the missing event.
        EXPECT_EQ(error->domain() == VXTermsAcknowledgementRegistryErrorDomain, entitled);
    }
}

TEST_F(RegistryDaemonTest, WithASeededPairedWatchItLoadsItsSlotAndReachesReady) {
    seedHistory();
    // The active watch's pair in the active slot, with the steps that would undo it.
    VXRegisterPairingStates();
    auto machine = VXStateMachine::init();
    // The state name is set after VXRegisterPairingStates(), so that "paired" is a registered
    // state by then.
    machine->state()->setCurrentStateName("paired");
    machine->state()->setDeviceID(kActive);
    ASSERT_TRUE(VXDataFileHelpers::archiveStateMachine(std::nullopt, machine));
    auto recovery = VXRecoveryManager::getManagerWithStatePathDeviceIDForReasons(
        VXDataFilePaths::pathToVeskaRegistryHistoryRecoveryManagerFile(std::nullopt), kActive, "seed");
    recovery->addRecoveryStep(VXRecoveryStepDeleteAccounts::init());
    recovery->addRecoveryStep(VXRecoveryStepObliterate::initWithDeviceRegistryStatePath(std::nullopt));
    // Checks the seed itself, so that a later failure points at the daemon and not at a recovery
    // file without steps.
    ASSERT_TRUE(recovery->containsSteps());
    grantEntitlements({{"com.orvane.veska.veskaregistry", true}});
    startHost();
    ASSERT_TRUE(KQLaunchHostClient::installKelpraBackend());
    KQSignalCounter changed;
    const int token = KQKelpra::registerDispatch(VXRegistryDidChangeKelpraNotification, KQQueue::global(),
                                                 [&](int) { changed.signal(); });
    ASSERT_NE(token, KQKelpra::kInvalidToken);
    // Stays empty until a reply holds a numeric status code, and an empty optional never equals
    // kStatusCodeReady.
    std::optional<int64_t> status;
    // Each round reads first and then waits for one more change in total: round 0 waits for count
    // 1, round 1 for count 2. A change that arrives between the read and the wait is already
    // counted, so the wait returns at once and the registry is read again. The loop ends on Ready,
    // on a wait that times out, or after 50 rounds.
    for (int round = 0; round < 50; ++round) {
        registry()->qipcGetDeviceCollectionWithBlock([&](auto collection, auto, uint64_t) {
            auto active = collection ? collection->activeDevice() : nullptr;
            const KQValue code = active ? active->valueForProperty(VXDevicePropertyStatusCode) : KQValue();
            if (code.isNumber()) status = code.integerValue();
        });
        if (status == kStatusCodeReady) break;
        if (!changed.waitFor(round + 1)) break;
    }
    // The handler refers to the local counter, so it is cancelled before the counter goes out of
    // scope. No ASSERT stands between the registration check and this line, as an early return
    // would skip the cancel.
    KQKelpra::cancel(token);
    EXPECT_EQ(status, std::optional<int64_t>(kStatusCodeReady));
}

TEST_F(RegistryDaemonTest, AClientsUnpairIsAnsweredOnceAndNeedsItsEntitlement) {
    seedHistory();
    startHost();
    for (bool entitled : {false, true}) {
        SCOPED_TRACE(entitled);
        if (entitled) grantEntitlements({{VXRegistryEntitlementPairUnpairObliterate, true}});
        // The connection is made after the grant, so the second round does not reuse one opened
        // without the entitlement.
        auto connection = KQQIPCConnection::initWithServiceName(VXRegistryServiceName);
        connection->setRemoteObjectInterface(VXQIPCPairingInterface::serverExportedInterface());
        connection->resume();
        connections_.push_back(connection);
        KQSignalCounter answered;
        // Collects every answer instead of the last one, so that a repeated reply shows up as a
        // size above 1.
        std::vector<KQErrorRef> answers;
        // This proxy does not block, unlike the synchronous one below, so the test waits on the
        // counter before it goes on.
        connection->remoteObjectProxy<VXQIPCPairingDelegate>()->qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(
            kOther, {}, [&](KQErrorRef e) {
                answers.push_back(e);
                answered.signal();
            });
        ASSERT_TRUE(answered.waitFor(1));
        // Messages of one connection keep their order: a second answer would come before this one's.
        bool later = false;
        connection->synchronousRemoteObjectProxyWithErrorHandler<VXQIPCPairingDelegate>([](KQErrorRef) {})
            ->qipcGetLastSwitchIndex([&](uint64_t, KQErrorRef) { later = true; });
        EXPECT_TRUE(later);
        // Checked after the barrier call has been answered, and as an ASSERT because answers[0] is
        // read next.
        ASSERT_EQ(answers.size(), 1u);
        if (entitled) {
            EXPECT_EQ(answers[0], nullptr);
        } else {
            ASSERT_NE(answers[0], nullptr);
            EXPECT_EQ(answers[0]->code(), 5);
        }
    }
}

}  // namespace
