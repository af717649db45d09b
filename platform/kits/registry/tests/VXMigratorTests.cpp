// The clients of the registry daemon's migration and unpair operations, against a fake daemon.

#include <gtest/gtest.h>

#include <optional>

#include "platform/kits/registry/VXMigrator.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestPairingServer.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class VXMigratorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch");
        device = registry->collection()->objectForKeyedSubscript(watch);
        server = VXTestPairingServer::init();
    }
    void TearDown() override {
        server->invalidate();
        runUntilIdle();
        KQTestEnvironment::TearDown();
    }
    // The completion's error, or nothing when it was not called.
    std::optional<KQErrorRef> begin(const std::shared_ptr<const VXDevice>& d) {
        std::optional<KQErrorRef> answer;
        int calls = 0;
        VXMigrator::sharedMigrator()->beginMigrationWithDeviceWithCompletion(d, [&](KQErrorRef error) {
            ++calls;
            answer = error;
        });
        runUntilIdle();
        EXPECT_LE(calls, 1);
        return answer;
    }

    std::shared_ptr<VXTestRegistry> registry;
    KQUUID watch;
    std::shared_ptr<const VXDevice> device;
    std::shared_ptr<VXTestPairingServer> server;
};

TEST_F(VXMigratorTest, AMigrationReachesTheDaemonAndItsAnswerComesBackOnce) {
    // No daemon: the connection's failure is the answer.
    auto unreachable = begin(device);
    ASSERT_TRUE(unreachable);
    EXPECT_NE(*unreachable, nullptr);

    server->startListening();
    auto ok = begin(device);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, nullptr);
    server->setMigrationError(vxGetPairingError(7));
    auto failed = begin(device);
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ((*failed)->code(), 7);
    EXPECT_EQ(server->beganMigrations(), (std::vector<KQUUID>{watch, watch}));

    // No device: refused here, nothing sent.
    auto none = begin(nullptr);
    ASSERT_TRUE(none && *none);
    EXPECT_EQ((*none)->code(), 3);
    EXPECT_EQ(server->beganMigrations().size(), 2u);
}

TEST_F(VXMigratorTest, AnUnpairCarriesItsOptionsWithOrWithoutACallback) {
    server->startListening();
    VXPairedDeviceRegistry::sharedInstance()->unpairWithDeviceWithOptionsOperationHasBegun(device, {}, nullptr);
    bool begun = false;
    VXPairedDeviceRegistry::sharedInstance()->unpairWithDeviceWithOptionsOperationHasBegun(
        device, {{"brick", true}}, [&](KQErrorRef error) { begun = !error; });
    runUntilIdle();
    EXPECT_TRUE(begun);
    auto unpairs = server->unpairs();
    ASSERT_EQ(unpairs.size(), 2u);
    EXPECT_EQ(unpairs[0].pairingID, watch);
    EXPECT_TRUE(unpairs[0].options.empty());
    EXPECT_EQ(unpairs[1].options, (KQDictionary{{"brick", true}}));
}

}  // namespace
