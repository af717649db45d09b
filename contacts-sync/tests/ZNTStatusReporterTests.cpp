// The contacts status service: any client may ask whether a session runs.

#include <gtest/gtest.h>

#include <atomic>
#include <optional>
#include <vector>

#include "contacts-sync/ZNTStatusReporter.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class SyncingCore : public ZNTSyncingState {
public:
    // Atomic, so the test body may write the flag while a call reads it on another thread.
    std::atomic<bool> syncing{false};
    bool isCurrentlySyncing() override { return syncing; }
};

class ZNTStatusReporterTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        reporter = ZNTStatusReporter::initWithSyncInterface(core);
    }
    // Clients are invalidated before the reporter goes, and pending work is drained before the
    // base class takes the environment down.
    void TearDown() override {
        for (auto& client : clients) client->invalidate();
        reporter.reset();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    // One call's answer, or nothing when the connection failed.
    std::optional<bool> ask(KQPeerIdentity identity) {
        auto client = KQQIPCTesting::connectAs(ZNTStatusReporterServiceName, std::move(identity));
        client->setRemoteObjectInterface(ZNTStatusReporterQIPCInterface());
        client->resume();
        clients.push_back(client);
        // The reply writes this local through a reference, so runUntilIdle has to deliver it
        // before the function returns. Without a reply the optional stays empty, which equals
        // neither true nor false in the expectations.
        std::optional<bool> answer;
        client->remoteObjectProxyWithErrorHandler<ZNTStatusReporterProtocol>([](KQErrorRef) {})->isSyncingReply(
            [&](bool syncing) { answer = syncing; });
        runUntilIdle();
        return answer;
    }

    std::shared_ptr<SyncingCore> core = std::make_shared<SyncingCore>();
    std::shared_ptr<ZNTStatusReporter> reporter;
    std::vector<std::shared_ptr<KQQIPCConnection>> clients;
};

TEST_F(ZNTStatusReporterTest, AnyClientHearsWhetherASessionRunsAndFalseOnceTheCoreIsGone) {
    EXPECT_TRUE(KQQIPCTesting::isListening(ZNTStatusReporterServiceName));
    const KQPeerIdentity plain = KQPeerIdentity::withBundleIdentifier("com.test.AnyClient", {});
    EXPECT_EQ(ask(plain), false);
    core->syncing = true;
    EXPECT_EQ(ask(plain), true);
    // The flag still holds true here, so the false that follows can't come from it. Dropping the
    // fixture's pointer ends the core only if the reporter keeps no strong reference.
    core.reset();
    EXPECT_EQ(ask(plain), false);
}

}  // namespace
