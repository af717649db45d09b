// The client of the registry daemon's begin-migration operation, against the test registry's daemon side.

#include <gtest/gtest.h>

#include <optional>

#include "platform/kits/registry/VXMigrator.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"

namespace {

class VXMigratorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        registry = VXTestRegistry::init();
        watch = registry->addDevice("Watch");
        device = registry->collection()->objectForKeyedSubscript(watch);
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
};

TEST_F(VXMigratorTest, AMigrationReachesTheDaemonAndItsAnswerComesBackOnce) {
    // No daemon: the connection's failure is the answer.
    auto unreachable = begin(device);
    ASSERT_TRUE(unreachable);
    EXPECT_NE(*unreachable, nullptr);

    registry->startListening();
    auto ok = begin(device);
    ASSERT_TRUE(ok);
    EXPECT_EQ(*ok, nullptr);
    registry->setPairingAnswer(vxGetPairingError(7));
    auto failed = begin(device);
    ASSERT_TRUE(failed && *failed);
    EXPECT_EQ((*failed)->code(), 7);
    const std::string request = "beginMigration " + watch.UUIDString();
    EXPECT_EQ(registry->pairingRequests(), (std::vector<std::string>{request, request}));

    // No device: refused here, nothing sent.
    auto none = begin(nullptr);
    ASSERT_TRUE(none && *none);
    EXPECT_EQ((*none)->code(), 3);
    EXPECT_EQ(registry->pairingRequests().size(), 2u);
}

}  // namespace
