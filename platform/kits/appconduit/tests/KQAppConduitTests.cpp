#include <gtest/gtest.h>

#include "platform/kits/appconduit/KQAppConduit.h"
#include "platform/kits/appconduit/KQAppConduitTesting.h"
#include "platform/notify/KQKelpra.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class KQAppConduitTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
        ASSERT_TRUE(device);
    }
    void TearDown() override {
        device.reset();
        registry.reset();
        KQTestEnvironment::TearDown();
    }
    std::optional<KQDictionary> fetch(bool compatibleOnly, KQErrorRef* error = nullptr) {
        std::optional<KQDictionary> answer;
        auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
        auto done = [&](const std::optional<KQDictionary>& apps, const KQErrorRef& e) {
            EXPECT_TRUE(connection->queue()->isCurrent());
            answer = apps;
            if (error) *error = e;
        };
        if (compatibleOnly) connection->fetchInstalledCompatibleApplicationsWithDeviceWithErrorCompletion(device, done);
        else connection->fetchInstalledApplicationsWithDeviceWithErrorCompletion(device, done);
        runUntilIdle();
        return answer;
    }
    KQUUID watch;
    std::shared_ptr<VXTestRegistry> registry;
    VXPairedDeviceRegistry::DeviceRef device;
};

struct Recorder : KQAppConduitObserver {
    void updateInstallProgressForApplicationProgressInstallPhase(const std::string& id, double progress, int64_t phase) override {
        lines.push_back(id + " " + std::to_string(phase) + ":" + std::to_string(int(progress)));
    }
    void applicationInstallStateDidChange(const std::string& id, KQAppConduitInstallState state) override {
        lines.push_back(id + " state " + std::to_string(int64_t(state)));
    }
    std::vector<std::string> lines;
};

TEST_F(KQAppConduitTests, SeededRecordsAreFetchedPerWatchAndIncompatibleOnesOnlyInTheFullList) {
    auto incompatible = KQAppConduitTesting::record("com.example.old", "Old", KQAppConduitInstallState::NotInstalled);
    incompatible.set(KQAppConduitIsCompatibleKey, false);
    KQAppConduitTesting::setApplications(
        watch.UUIDString(), {{"com.example.a.tocksetapp", KQAppConduitTesting::record("com.example.a", "A", KQAppConduitInstallState::Installed)},
                             {"com.example.old.tocksetapp", incompatible}});
    auto compatible = fetch(true);
    ASSERT_TRUE(compatible);
    EXPECT_EQ(compatible->size(), 1u);
    EXPECT_TRUE(compatible->contains("com.example.a.tocksetapp"));
    EXPECT_EQ(fetch(false)->size(), 2u);

    KQAppConduitTesting::failNextFetch();
    KQErrorRef error;
    EXPECT_FALSE(fetch(true, &error));
    EXPECT_TRUE(error);
    EXPECT_TRUE(fetch(true)) << "only the next fetch fails";
}

TEST_F(KQAppConduitTests, InstallReportsBothPhasesThenTheFinalStateAndAnUnknownAppFails) {
    KQAppConduitTesting::setApplications(
        watch.UUIDString(), {{"com.example.a.tocksetapp", KQAppConduitTesting::record("com.example.a", "A", KQAppConduitInstallState::NotInstalled)}});
    int updates = 0;
    const int token = KQKelpra::registerDispatch(KQAppConduitApplicationsUpdatedNotification, KQQueue::main(), [&](int) { ++updates; });
    auto recorder = std::make_shared<Recorder>();
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    connection->addObserver(recorder);
    std::vector<bool> results;
    connection->installApplicationOnDeviceWithCompletion("com.example.a.tocksetapp", device, [&](bool ok, const KQErrorRef&) { results.push_back(ok); });
    connection->installApplicationOnDeviceWithCompletion("com.example.nope", device, [&](bool ok, const KQErrorRef& e) {
        results.push_back(ok);
        EXPECT_TRUE(e);
    });
    runUntilIdle();
    const std::string id = "com.example.a.tocksetapp";
    EXPECT_EQ(recorder->lines, (std::vector<std::string>{id + " state 1", id + " 1:0", id + " 1:50", id + " 1:100", id + " 2:0",
                                                         id + " 2:50", id + " 2:100", id + " state 2"}));
    EXPECT_EQ(results, (std::vector<bool>{true, false}));
    EXPECT_EQ(fetch(true)->get(id).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(), 2);
    EXPECT_GE(updates, 1);

    connection->removeApplicationFromDeviceWithCompletion(id, device, nullptr);
    runUntilIdle();
    EXPECT_EQ(fetch(true)->get(id).dictionaryValue().get(KQAppConduitServerStatusKey).integerValue(), 3);
    KQKelpra::cancel(token);
}

TEST_F(KQAppConduitTests, AlwaysInstallIsKeptPerWatchAndPushesAreRecorded) {
    auto connection = KQAppConduitDeviceConnection::sharedDeviceConnection();
    EXPECT_FALSE(connection->alwaysInstallForDevice(device));
    connection->setAlwaysInstallForDevice(true, device);
    EXPECT_TRUE(connection->alwaysInstallForDevice(device));
    EXPECT_FALSE(connection->alwaysInstallForDevice(nullptr));
    std::vector<bool> answers;
    connection->getAlwaysInstallForPairedDeviceCompletion(device, [&](bool always) { answers.push_back(always); });
    connection->getAlwaysInstallForPairedDeviceCompletion(nullptr, [&](bool always) { answers.push_back(always); });
    runUntilIdle();
    EXPECT_EQ(answers, (std::vector<bool>{true, false}));
    connection->pushAppPreferencesForApplicationKeysDomainOnDevice("com.example.a", {"b", "a"}, "com.example.a.prefs", device);
    EXPECT_EQ(KQAppConduitTesting::pushedPreferences(), (std::vector<std::string>{"com.example.a com.example.a.prefs a,b"}));
}

}  // namespace
