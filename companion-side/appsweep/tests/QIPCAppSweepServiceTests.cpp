#include "companion-side/appsweep/QIPCAppSweepService.h"

#include <filesystem>

#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/kits/faces/QELCleanUp.h"
#include "platform/launch/KQWatchAppInstallation.h"
#include "platform/net/KQAssetsTesting.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/testing/KQTestEnvironment.h"

namespace fs = std::filesystem;

namespace {

const char* const kDomains[] = {"com.orvane.Zizazi",       "com.orvane.veskasystemsettings",
                                "com.orvane.veskaprefsyncd", "com.orvane.twinsyncd",
                                "com.orvane.VeskaRegistry",  "com.orvane.VeskaRegistry.VXRootCommander.volatile",
                                "com.orvane.veskaledgra"};
const char* const kFolders[] = {"/var/owner/Library/Caches/ZizaziIconCache", "/var/owner/Library/VeskaPreferencesSync",
                                "/var/owner/Library/DeviceRegistry", "/var/owner/Library/DeviceRegistry.state",
                                "/var/owner/Library/Caches/com.orvane.VeskaPassLibrary"};

class QIPCAppSweepServiceTests : public KQTestEnvironment {
protected:
    std::optional<KQErrorRef> run() {
        std::optional<KQErrorRef> answer;
        QIPCAppSweepService::init()->removeAppWithReply([&](KQErrorRef e) { answer = e; });
        return answer;
    }
    // The sweep's own lines and the two platform hooks', in order.
    std::vector<std::string> steps() {
        std::vector<std::string> out;
        for (const auto& line : log().lines()) {
            const std::string& t = line.fullText;
            if (t.starts_with("Cleared (") || t.starts_with("Removed file") || t.starts_with("Failed to remove file") ||
                t.starts_with("watch-app installation") || t.starts_with("watch faces"))
                out.push_back(t.substr(0, t.find(" with error")));
        }
        return out;
    }
};

TEST_F(QIPCAppSweepServiceTests, EveryStepRunsInTheTablesOrder) {
    auto prefs = KQPreferences::sharedInstance();
    for (const char* domain : kDomains) {
        prefs->setValueForKey(domain, "a", int64_t{1});
        prefs->setValueForKey(domain, "b", "two");
    }
    prefs->setValueForKey("com.orvane.Other", "kept", true);
    for (const char* folder : kFolders) writeFile(std::string(folder) + "/inside/file", "x");
    KQAssetsTesting::seedInstalledAsset(AWZizaziAssetType, "icons", {});
    KQAssetsTesting::seedInstalledAsset("com.orvane.Trunkset.Other", "kept", {});

    auto answer = run();
    ASSERT_TRUE(answer);
    EXPECT_FALSE(*answer);
    EXPECT_EQ(steps(), (std::vector<std::string>{
                           "Removed file at path: (/var/owner/Library/Caches/ZizaziIconCache)",
                           "Cleared (2) values from domain: (com.orvane.Zizazi)",
                           "Cleared (2) values from domain: (com.orvane.veskasystemsettings)",
                           "Cleared (2) values from domain: (com.orvane.veskaprefsyncd)",
                           "Removed file at path: (/var/owner/Library/VeskaPreferencesSync)",
                           "Cleared (2) values from domain: (com.orvane.twinsyncd)",
                           "Cleared (2) values from domain: (com.orvane.VeskaRegistry)",
                           "Cleared (2) values from domain: (com.orvane.VeskaRegistry.VXRootCommander.volatile)",
                           "Removed file at path: (/var/owner/Library/DeviceRegistry)",
                           "Removed file at path: (/var/owner/Library/DeviceRegistry.state)",
                           "watch-app installation: uninstallation clean-up requested",
                           "watch faces: clean-up for the companion app's removal",
                           "Cleared (2) values from domain: (com.orvane.veskaledgra)",
                           "Removed file at path: (/var/owner/Library/Caches/com.orvane.VeskaPassLibrary)"}));
    for (const char* domain : kDomains) {
        EXPECT_EQ(prefs->copyKeyList(domain).count(), 0u) << domain;
        EXPECT_TRUE(fileExists(*KQPreferences::pathForDomain(domain))) << domain;  // emptied, not deleted
    }
    EXPECT_TRUE(prefs->boolForKey("com.orvane.Other", "kept"));
    for (const char* folder : kFolders) EXPECT_FALSE(fileExists(folder)) << folder;
    // The assets step went first and purged the companion's assets only.
    auto q = KQAssetQuery::initWithType(AWZizaziAssetType);
    q->queryMetaDataSync();
    EXPECT_TRUE(q->results()->empty());
    auto other = KQAssetQuery::initWithType("com.orvane.Trunkset.Other");
    other->queryMetaDataSync();
    EXPECT_EQ(other->results()->at(0)->state(), KQAssetStateInstalled);
    EXPECT_EQ(KQWatchAppInstallationTesting::uninstallationCleanupCount(), 1);
    EXPECT_EQ(QELCleanUpTesting::cleanUpCount(), 1);
}

TEST_F(QIPCAppSweepServiceTests, APhoneThatNeverPairedStillGetsItsAnswerTwice) {
    for (int round = 0; round < 2; ++round) {
        log().clear();
        auto answer = run();
        ASSERT_TRUE(answer);
        EXPECT_FALSE(*answer);
        const auto lines = steps();
        ASSERT_EQ(lines.size(), 14u);
        EXPECT_EQ(lines[1], "Cleared (0) values from domain: (com.orvane.Zizazi)");
        EXPECT_EQ(lines[0], "Failed to remove file at path: (/var/owner/Library/Caches/ZizaziIconCache)");
    }
}

TEST_F(QIPCAppSweepServiceTests, RemovalNeverFollowsALink) {
    writeFile("/outside/kept", "x");
    writeFile("/var/owner/Library/DeviceRegistry/store/file", "y");
    fs::create_directory_symlink(pathUnderRoot("/outside"), pathUnderRoot("/var/owner/Library/DeviceRegistry/store/link"));
    fs::create_directories(pathUnderRoot("/var/owner/Library"));
    fs::create_directory_symlink(pathUnderRoot("/outside"), pathUnderRoot("/var/owner/Library/VeskaPreferencesSync"));
    run();
    EXPECT_FALSE(fileExists("/var/owner/Library/DeviceRegistry"));
    EXPECT_FALSE(fs::is_symlink(pathUnderRoot("/var/owner/Library/VeskaPreferencesSync")));
    EXPECT_EQ(readFile("/outside/kept"), "x");
}

TEST_F(QIPCAppSweepServiceTests, OnlyTheAppRemovalCallerIsServed) {
    auto delegate = ZEBServiceDelegate::init();
    auto listener = KQQIPCListener::initWithServiceName(AWAppSweepServiceName);
    listener->setDelegate(delegate);
    listener->resume();
    auto prefs = KQPreferences::sharedInstance();
    struct Case {
        std::optional<std::string> configured;  // none: the default
        KQDictionary entitlements;
        bool served;
    };
    const Case cases[] = {
        {std::nullopt, {{AWDefaultRemovalCallerEntitlement, true}}, true},
        {std::nullopt, {{AWDefaultRemovalCallerEntitlement, false}}, false},
        {std::nullopt, {{"com.orvane.other", true}}, false},
        {"com.kq.custom.caller", {{"com.kq.custom.caller", true}}, true},
        {"com.kq.custom.caller", {{AWDefaultRemovalCallerEntitlement, true}}, false},
        {"", {{AWDefaultRemovalCallerEntitlement, true}, {"", true}}, false},
    };
    for (const auto& c : cases) {
        prefs->setValueForKey("com.orvane.Zizazi", "marker", true);
        prefs->setValueForKey(AWAppSweepSettingsDomain, AWRemovalCallerEntitlementKey,
                              c.configured ? KQValue(*c.configured) : KQValue());
        auto connection = KQQIPCTesting::connectAs(AWAppSweepServiceName,
                                                   KQPeerIdentity::withBundleIdentifier("com.orvane.installer", c.entitlements));
        connection->setRemoteObjectInterface(AWAppSweepServiceQIPCInterface());
        connection->resume();
        std::optional<KQErrorRef> answer;
        bool failed = false;
        connection->remoteObjectProxyWithErrorHandler<AWAppSweepServiceProtocol>([&](KQErrorRef) { failed = true; })
            ->removeAppWithReply([&](KQErrorRef e) { answer = e; });
        runUntilIdle();
        EXPECT_EQ(answer.has_value(), c.served);
        EXPECT_EQ(failed, !c.served);
        EXPECT_EQ(prefs->boolForKey("com.orvane.Zizazi", "marker"), !c.served);
        connection->invalidate();
    }
    listener->invalidate();
}

}  // namespace
