/*
 * Drives the launch daemon through a test IPC connection, as a client process would, and checks
 * the reply, the log and the files left behind. The fixture opens connections with chosen
 * entitlements, keeps them for the length of a test and hands out proxies. Calls are queued, so a
 * test sends a request, runs the loop until it is idle and then looks at what the completion
 * received. A request that is turned away reaches the connection's error handler and lands in
 * `failure`, while an error from the operation itself comes back through the completion.
 * Preferences, launcher results and file ownership are scripted before the call that reads them.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQNoFollowFilesTesting.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/launch/KQLauncherTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/security/KQCrypto.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry-privileged/VXLaunchDaemon.h"

namespace fs = std::filesystem;

namespace {

// These are paths as the daemon sees them. Code that uses std::filesystem or KQPlist directly must
// first pass them through pathUnderRoot(), while writeFile(), fileExists() and the expected log
// lines take them as they stand.
constexpr const char* kStoreRoot = "/var/owner/Library/DeviceRegistry";
constexpr const char* kDaemons = "/System/Share/VeskaLaunchDaemons";
// The parse result is dereferenced without a check, so each literal here must be a well-formed
// UUID.
const KQUUID kKeepA = *KQUUID::initWithUUIDString("11111111-1111-4111-8111-111111111111");
const KQUUID kKeepB = *KQUUID::initWithUUIDString("22222222-2222-4222-8222-222222222222");
const KQUUID kOther = *KQUUID::initWithUUIDString("33333333-3333-4333-8333-333333333333");

std::string store(const KQUUID& uuid) { return std::string(kStoreRoot) + "/" + uuid.UUIDString(); }

// What a wrong-shaped client might send: a text where a UUID belongs.
class LooseClient {
public:
    virtual ~LooseClient() = default;
    virtual void qipcDeletePairedStoreWithUUIDWithCompletion(std::string uuid, std::function<void(KQErrorRef)> c) = 0;
};
// Sends the same operation name as the real proxy but encodes a string argument, so the mismatch
// shows up when the daemon's side decodes the message and not when this test is compiled.
class LooseRemote : public KQQIPCRemoteProxy<LooseClient> {
public:
    void qipcDeletePairedStoreWithUUIDWithCompletion(std::string uuid, std::function<void(KQErrorRef)> c) override {
        // The operation name must equal the one registered with the interface in the delete test,
        // otherwise the call would be refused for its name and the argument type would go
        // untested.
        call("qipcDeletePairedStoreWithUUID:withCompletion:", uuid, std::move(c));
    }
};

// Each test gets the environment from KQTestEnvironment and the daemon's shared instance. Clients
// made by connect() stay connected until the fixture is destroyed, which the client count in the
// entitlement test relies on.
class VXLaunchDaemonTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        daemon_ = VXLaunchDaemon::sharedInstance();
    }

    // The interface is set before resume(), so the connection already knows its operations when it
    // starts. The stored copy keeps the connection alive after a caller such as daemon() has let
    // go of its own pointer.
    std::shared_ptr<KQQIPCConnection> connect(KQDictionary entitlements) {
        auto connection = KQQIPCTesting::connectAs(
            VXLaunchDaemonServiceName, KQPeerIdentity::withBundleIdentifier("com.orvane.veskaregistryd", entitlements));
        connection->setRemoteObjectInterface(VXLaunchDaemonQIPCInterface::interface());
        connection->resume();
        connections_.push_back(connection);
        return connection;
    }

    // A proxy of an entitled client whose failures land in `failure`.
    std::shared_ptr<VXLaunchDaemonQIPCDaemonDelegate> daemon(KQDictionary entitlements = {{VXLaunchDaemonEntitlement, true}}) {
        // Each call opens a new connection. Tests that send several requests as one client
        // therefore keep the returned proxy instead of calling daemon() again.
        return connect(entitlements)->remoteObjectProxyWithErrorHandler<VXLaunchDaemonQIPCDaemonDelegate>(
            [this](KQErrorRef e) { failure = e; });
    }

    // Runs one call to its end; the error its completion got.
    KQErrorRef run(const std::function<void(std::function<void(KQErrorRef)>)>& call) {
        // The completion writes to these locals by reference, so it has to run before
        // runUntilIdle() returns. Without the check on `done`, a completion that never ran would
        // leave a null result and look like success.
        KQErrorRef result;
        bool done = false;
        call([&](KQErrorRef e) {
            result = e;
            done = true;
        });
        runUntilIdle();
        EXPECT_TRUE(done);
        return result;
    }

    // A fatal assertion ends just this helper and not the test that called it, so the test goes on
    // and may report further failures after the first one.
    void setPreference(const std::string& domain, const std::string& key, const KQValue& value) {
        ASSERT_TRUE(KQPreferences::sharedInstance()->setValueForKey(domain, key, value));
    }

    // File name and label are separate arguments because the store demo list names labels:
    // "b.plist" is switched off through its Label "com.test.b".
    void installDaemonPlist(const std::string& name, const std::string& label) {
        std::string path = pathUnderRoot(std::string(kDaemons) + "/" + name);
        fs::create_directories(fs::path(path).parent_path());
        ASSERT_TRUE(KQPlist::write(KQDictionary{{"Label", label}, {"Program", "/usr/bin/true"}}, path));
    }

    std::shared_ptr<VXLaunchDaemon> daemon_;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
    // Holds the latest connection error. A test that checks several clients in turn must clear it
    // before each one, or an old refusal would pass for a new one.
    KQErrorRef failure;
};

// The entitlement has to be a number that is true. The string "YES" is refused although it reads
// as a yes, while the integer 1 is accepted just like the boolean true.
TEST_F(VXLaunchDaemonTest, OnlyAClientWhoseEntitlementIsATrueNumberIsServed) {
    const std::pair<const char*, KQDictionary> refused[] = {
        {"none", {}},
        {"a string", {{VXLaunchDaemonEntitlement, "YES"}}},
        {"NO", {{VXLaunchDaemonEntitlement, false}}},
        {"zero", {{VXLaunchDaemonEntitlement, int64_t(0)}}},
    };
    for (const auto& [name, entitlements] : refused) {
        failure = nullptr;
        bool answered = false;
        daemon(entitlements)->qipcClearRecoveryFlagWithCompletion([&](KQErrorRef) { answered = true; });
        runUntilIdle();
        // A refused call must not run its completion at all; the caller learns of it through the
        // error handler alone.
        EXPECT_FALSE(answered) << name;
        EXPECT_TRUE(failure) << name;
    }
    // Four refused clients must give four log lines, so a refusal is neither silent nor logged
    // twice, and none of them may be counted as a client.
    EXPECT_EQ(log().count(std::string("No entitlement ") + VXLaunchDaemonEntitlement), std::size(refused));
    EXPECT_TRUE(daemon_->qipcClients().empty());

    for (const KQValue& yes : {KQValue(true), KQValue(int64_t(1))}) {
        EXPECT_EQ(run([&](auto done) { daemon({{VXLaunchDaemonEntitlement, yes}})->qipcClearRecoveryFlagWithCompletion(done); }),
                  nullptr);
    }
    // Both accepted connections are still held in connections_, so they count although their calls
    // have ended. The check comes before the next daemon() call, which would make it three.
    EXPECT_EQ(daemon_->qipcClients().size(), 2u);
    // Starts as true so that a completion that never runs fails the test. An error also sets it,
    // which lets one check cover both the flag and the error.
    bool flagged = true;
    daemon()->qipcCheckIfFlaggedForRecoveryWithCompletion([&](bool f, KQErrorRef e) {
        flagged = f || e;
    });
    runUntilIdle();
    EXPECT_FALSE(flagged);
}

TEST_F(VXLaunchDaemonTest, ANormalPhoneSwitchesTheWholeDirectoryAndReportsAFailureAsCode5) {
    auto proxy = daemon();
    EXPECT_EQ(run([&](auto done) { proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(true, done); }), nullptr);
    // Scripted after the enable call has finished, so the 3 goes to the disable call. The launcher
    // still records both calls, and the list below checks them in order.
    KQLauncherTesting::scriptResults({3});
    KQErrorRef error = run([&](auto done) { proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(false, done); });
    EXPECT_EQ(KQLauncherTesting::calls(), (std::vector<KQLauncherCall>{{"launcher_enable_directory", kDaemons},
                                                                       {"launcher_disable_directory", kDaemons}}));
    // Stops the test here when there is no error, because the following lines dereference it.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), VXPairingErrorDomain);
    EXPECT_EQ(error->code(), 5);
    // One text serves as both the error's description and the last error line in the log, so a
    // change of wording in the daemon has to keep the two equal. The match also needs the duration
    // to print as 0.000.
    const std::string text = "launcher_disable_directory(\"/System/Share/VeskaLaunchDaemons\") duration: 0.000 returned 3";
    EXPECT_EQ(error->localizedDescription(), text);
    EXPECT_TRUE(log().containsLine("Calling launcher_disable_directory(\"/System/Share/VeskaLaunchDaemons\")"));
    ASSERT_FALSE(log().linesAtLevel(KQLogLevel::Error).empty());
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).back().fullText, text);
}

// With StoreDemoMode set, the daemon goes through the plists one by one instead of switching the
// directory as a whole. A label on the blacklist is disabled even when the request is to enable.
TEST_F(VXLaunchDaemonTest, AStoreDemoUnitSwitchesEachListKeepingTheListedLabelsOff) {
    setPreference("com.orvane.demo-settings", "StoreDemoMode", true);
    setPreference("com.orvane.demo-settings", "ServiceLabelBlacklistArray", KQArray{"com.test.b"});
    auto proxy = daemon();
    // Listing fails: only logged.
    EXPECT_EQ(run([&](auto done) { proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(true, done); }), nullptr);
    EXPECT_TRUE(log().containsLine("Failed to scan VeskaLaunchDaemons directory at /System/Share/VeskaLaunchDaemons!"));
    // The directory does not exist yet, so there is nothing to switch: the request succeeds, the
    // scan failure is logged and the launcher is not called.
    EXPECT_TRUE(KQLauncherTesting::calls().empty());

    installDaemonPlist("a.plist", "com.test.a");
    installDaemonPlist("b.plist", "com.test.b");
    installDaemonPlist("c.plist", "com.test.c");
    // The first plist, a.plist, gets the 7 and the other two get 0. The request still succeeds and
    // goes on to b and c, unlike the whole-directory call, where a nonzero result becomes an error
    // with code 5.
    KQLauncherTesting::scriptResults({7, 0, 0});
    EXPECT_EQ(run([&](auto done) { proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(true, done); }), nullptr);
    const std::string dir = kDaemons;
    EXPECT_EQ(KQLauncherTesting::calls(), (std::vector<KQLauncherCall>{
                                              {"launcher_enable_directory", dir + "/a.plist"},
                                              {"launcher_disable_directory", dir + "/b.plist"},
                                              {"launcher_enable_directory", dir + "/c.plist"},
                                          }));
    EXPECT_TRUE(log().containsLine("launcher_enable_directory(" + dir + "/a.plist) returned 7"));

    // Clears the three calls recorded above, so the count of 3 below belongs to the disable
    // request alone.
    KQLauncherTesting::reset();
    EXPECT_EQ(run([&](auto done) { proxy->qipcEnableVeskaDaemonsWithBoolWithCompletion(false, done); }), nullptr);
    EXPECT_EQ(KQLauncherTesting::calls().size(), 3u);
    for (const auto& call : KQLauncherTesting::calls()) EXPECT_EQ(call.operation, "launcher_disable_directory");
}

// A missing UUID is an error for delete and for quarantine, and a service set that holds something
// other than strings is an error for unquarantine. None of these requests may touch the remaining
// store.
TEST_F(VXLaunchDaemonTest, DeleteRemovesExactlyTheStoreAndRefusesRequestsWithoutAUUID) {
    writeFile(store(kKeepA) + "/data", "a");
    writeFile(store(kOther) + "/data", "o");
    auto proxy = daemon();
    EXPECT_EQ(run([&](auto done) { proxy->qipcDeletePairedStoreWithUUIDWithCompletion(kOther, done); }), nullptr);
    EXPECT_FALSE(fileExists(store(kOther)));
    EXPECT_TRUE(fileExists(store(kKeepA) + "/data"));

    EXPECT_TRUE(run([&](auto done) { proxy->qipcDeletePairedStoreWithUUIDWithCompletion(std::nullopt, done); }));
    EXPECT_TRUE(run([&](auto done) {
        proxy->qipcQuarantineDataWithStoreUUIDServicesCompletion(std::nullopt, std::nullopt, done);
    }));
    EXPECT_TRUE(run([&](auto done) {
        // The UUID is valid here; the integer among the service names is what makes the request
        // fail.
        proxy->qipcUnquarantineDataWithStoreUUIDServicesCompletion(kKeepA, KQSet{"com.test.a", int64_t(3)}, done);
    }));
    // This completion carries no error, so a request without a UUID can be noticed by the caller
    // just through being answered. It must still be answered, or the caller would wait forever.
    bool deleted = false;
    proxy->qipcDeleteQuarantinedDataWithStoreUUIDCompletion(std::nullopt, [&] { deleted = true; });
    runUntilIdle();
    EXPECT_TRUE(deleted);

    // A text in place of the UUID never reaches the daemon.
    auto loose = KQQIPCTesting::connectAs(VXLaunchDaemonServiceName,
                                          KQPeerIdentity::withBundleIdentifier("x", {{VXLaunchDaemonEntitlement, true}}));
    // Built by hand because connect() would install the real interface, whose proxy accepts
    // nothing but a UUID. The protocol and operation names match the real ones, so the argument
    // type is the sole difference.
    loose->setRemoteObjectInterface(KQQIPCInterface::interfaceWithProtocol<LooseClient, LooseRemote>(
        "VXLaunchDaemonQIPCDaemonDelegate",
        {KQQIPCOperation("qipcDeletePairedStoreWithUUID:withCompletion:", &LooseClient::qipcDeletePairedStoreWithUUIDWithCompletion)}));
    loose->resume();
    KQErrorRef refused;
    loose->remoteObjectProxyWithErrorHandler<LooseClient>([&](KQErrorRef e) { refused = e; })
        ->qipcDeletePairedStoreWithUUIDWithCompletion("../..", [](KQErrorRef) { ADD_FAILURE() << "served"; });
    runUntilIdle();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->code(), KQCoderReadCorruptError);
    EXPECT_TRUE(fileExists(store(kKeepA) + "/data"));
    loose->invalidate();
}

// Covers one cleanup over five entries: two stores to keep, one to delete, a plain file and a
// link. Names that are not UUIDs are left in place, but they are still checked for root ownership.
TEST_F(VXLaunchDaemonTest, CleanupDeletesOnlyStoresNotKeptAndUnrootsWhatItKeeps) {
    writeFile(store(kKeepA) + "/data", "a");
    writeFile(store(kKeepB) + "/data", "b");
    writeFile(store(kOther) + "/data", "o");
    writeFile(std::string(kStoreRoot) + "/plain", "p");
    writeFile("/outside/target", "t");
    fs::create_symlink(pathUnderRoot("/outside/target"), pathUnderRoot(std::string(kStoreRoot) + "/link"));
    // Ownership is scripted for the test and not taken from the disk. The pair {0, 20} shows that
    // a leading 0 is enough to count as rooted, whatever the second number is.
    KQNoFollowFilesTesting::chooseOwner(store(kKeepB), {0, 20});
    KQNoFollowFilesTesting::chooseOwner(std::string(kStoreRoot) + "/link", {0, 0});
    // The link's target is marked as rooted too, so following the link would show up as a change
    // to /outside/target in the recorded list.
    KQNoFollowFilesTesting::chooseOwner("/outside/target", {0, 0});

    auto proxy = daemon();
    EXPECT_EQ(run([&](auto done) {
                  proxy->qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray{kKeepA, kKeepB}, done);
              }),
              nullptr);
    EXPECT_FALSE(fileExists(store(kOther)));
    EXPECT_TRUE(fileExists(store(kKeepA) + "/data"));
    EXPECT_TRUE(fileExists(store(kKeepB) + "/data"));
    EXPECT_TRUE(fileExists(std::string(kStoreRoot) + "/plain"));
    EXPECT_TRUE(fs::is_symlink(pathUnderRoot(std::string(kStoreRoot) + "/link")));

    auto changes = KQNoFollowFilesTesting::ownershipChanges();
    // Two changes for five entries: the kept store and the link. The other kept store and the
    // plain file have no scripted root owner and must not appear.
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_EQ(changes[0].path, store(kKeepB));
    EXPECT_EQ(changes[0].owner, (KQItemOwner{501, 501}));
    EXPECT_EQ(changes[1].path, std::string(kStoreRoot) + "/link");  // the link, never its target
    EXPECT_TRUE(log().containsLine("Unexpected rooting of " + store(kKeepB) + "!!! Unrooting..."));
    EXPECT_TRUE(log().containsLine("Deleted pairing store " + kOther.UUIDString()));
    EXPECT_TRUE(log().containsLine("Completed pairing store cleanup"));

    // A keep list that is not all UUIDs deletes nothing.
    writeFile(store(kOther) + "/data", "o");
    EXPECT_TRUE(run([&](auto done) {
        // The third entry is the text of a UUID and not a UUID. The whole list is refused, since
        // dropping just that entry would delete the very store it names.
        proxy->qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray{kKeepA, kKeepB, kOther.UUIDString()}, done);
    }));
    EXPECT_TRUE(fileExists(store(kOther) + "/data"));

    // No root to list: the listing error is the answer, and the root itself counts as root-owned.
    fs::remove_all(pathUnderRoot(kStoreRoot));
    // An empty keep list is well formed, so the error comes from listing the missing root and not
    // from checking the argument.
    KQErrorRef error = run([&](auto done) { proxy->qipcCleanupPairingStoreWithUUIDsWithCompletion(KQArray{}, done); });
    ASSERT_TRUE(error);
    EXPECT_EQ(error->code(), KQFileNoSuchFileError);
    EXPECT_TRUE(log().containsLine(std::string("Unexpected rooting of ") + kStoreRoot + "!!! Unrooting..."));
}

// Follows one file through the daemon to the deleter and back. The deleter's own cases are tested
// next to it; this test shows that the store UUID and the service set arrive intact.
TEST_F(VXLaunchDaemonTest, QuarantineRequestsReachTheDeleter) {
    writeFile("/var/owner/Library/S/data", "s");
    std::string description = pathUnderRoot("/System/Share/PrivateLibraries/VeskaRegistry.library/DeleterDataDescription.plist");
    fs::create_directories(fs::path(description).parent_path());
    // "S/data" under OwnerLibrary is relative to /var/owner/Library, so it names the file written
    // above.
    ASSERT_TRUE(KQPlist::write(KQDictionary{{"Services", KQDictionary{{"com.test.s", KQDictionary{{"OwnerLibrary", KQArray{"S/data"}}}}}}},
                               description));
    auto proxy = daemon();
    EXPECT_EQ(run([&](auto done) { proxy->qipcQuarantineDataWithStoreUUIDServicesCompletion(kOther, std::nullopt, done); }),
              nullptr);
    // The quarantined name is the full source path with each slash turned into an underscore:
    // /var/owner/Library/S/data becomes _var_owner_Library_S_data.
    EXPECT_TRUE(fileExists(store(kOther) + "/MigrationQuarantine/_var_owner_Library_S_data"));
    EXPECT_TRUE(log().containsLine("Began quarantine " + kOther.UUIDString()));
    EXPECT_EQ(run([&](auto done) {
                  proxy->qipcUnquarantineDataWithStoreUUIDServicesCompletion(kOther, KQSet{"com.test.s"}, done);
              }),
              nullptr);
    EXPECT_EQ(readFile("/var/owner/Library/S/data"), "s");
    EXPECT_FALSE(fileExists(store(kOther) + "/MigrationQuarantine"));
}

TEST_F(VXLaunchDaemonTest, TheBackupHashDigestsTheRestoreDatesDescription) {
    auto hash = [&] {
        // Both values start out wrong on purpose, a digest of one byte and an error that is set,
        // so a completion that never runs cannot pass as an empty hash without an error.
        KQData digest{1};
        KQErrorRef error = KQError::make("x", 1);
        daemon()->qipcGetBackupHashWithCompletion([&](KQData d, KQErrorRef e) {
            digest = d;
            error = e;
        });
        runUntilIdle();
        EXPECT_EQ(error, nullptr);
        return digest;
    };
    // A missing preference, a value of the wrong type and a dictionary without RestoreDate all
    // give an empty digest and no error, so an empty digest means that no restore date is known.
    EXPECT_TRUE(hash().empty());
    setPreference("com.orvane.Keepvault", "RestoreInfo", "not a dictionary");
    EXPECT_TRUE(hash().empty());
    setPreference("com.orvane.Keepvault", "RestoreInfo", KQDictionary{{"Other", int64_t(1)}});
    EXPECT_TRUE(hash().empty());
    KQDate date(kStartWallTime);
    setPreference("com.orvane.Keepvault", "RestoreInfo", KQDictionary{{"RestoreDate", date}});
    // The digest is taken over the date's printed text, so a change in how dates are described
    // would change the hash even though the date is the same.
    EXPECT_EQ(hash(), KQCrypto::sha256(std::string("2026-01-01 00:00:00 +0000")));
}

}  // namespace
