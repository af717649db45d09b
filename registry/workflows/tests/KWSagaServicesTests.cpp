#include "registry/workflows/KWSagaServices.h"

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/tests/KWSagaTestSupport.h"

namespace {

class FakeDisconnector : public KQObject, public KWSetServiceDisconnection {
    KQ_CLASS(FakeDisconnector, KQObject)

public:
    static std::shared_ptr<FakeDisconnector> init() { return std::shared_ptr<FakeDisconnector>(new FakeDisconnector()); }
    void setServiceDisconnectionWithBool(bool disconnected) override { last = disconnected; }
    std::optional<bool> last;

protected:
    FakeDisconnector() = default;
};

class FakeNotifier : public KQObject, public KWRegisterQLXAccountPlusDeviceNotificationRequest {
    KQ_CLASS(FakeNotifier, KQObject)

public:
    static std::shared_ptr<FakeNotifier> init() { return std::shared_ptr<FakeNotifier>(new FakeNotifier()); }
    void clearPairingFlags() override {}
    void notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(Block block) override { blocks.push_back(std::move(block)); }
    void removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(const Block& block) override {
        std::erase(blocks, block);
    }
    std::vector<Block> blocks;

protected:
    FakeNotifier() = default;
};

class KWSagaServicesTest : public KQTestEnvironment {};

TEST_F(KWSagaServicesTest, FilledRegistryAnswersEachNameWithItsProtocolAndNoneForTheRest) {
    auto registry = KWStaticServiceRegistry::init();
    auto completion = KWTestCompletionService::init();
    completion->reported = true;
    completion->reportedError = KQError::make("watch", 8);
    auto disconnector = FakeDisconnector::init();
    auto notifier = FakeNotifier::init();
    registry->addServiceForName(completion, KWSagaServiceNameWaitForWatchCompletion);
    registry->addServiceForName(disconnector, KWSagaServiceNameSetServiceDisconnection);
    registry->addServiceForName(notifier, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
    registry->addServiceForName(nullptr, KWSagaServiceNameVXStateMachine);  // absent: stays unregistered
    std::shared_ptr<KWServiceRegistry> services = registry;

    KQErrorRef reported;
    auto waiter = KWServiceForName<KWSagaTransactionWaitForWatchCompletionService>(services,
                                                                                  KWSagaServiceNameWaitForWatchCompletion);
    ASSERT_NE(waiter, nullptr);
    EXPECT_TRUE(waiter->getWatchMigrationCompletionStatusWithError(&reported));
    EXPECT_TRUE(reported->is("watch", 8));
    KWServiceForName<KWSetServiceDisconnection>(services, KWSagaServiceNameSetServiceDisconnection)
        ->setServiceDisconnectionWithBool(true);
    EXPECT_EQ(disconnector->last, true);

    // Blocks are told apart by identity; an unknown one is ignored.
    auto qlx = KWServiceForName<KWRegisterQLXAccountPlusDeviceNotificationRequest>(
        services, KWSagaServiceNameQLXAccountPlusDeviceNotifier);
    auto block = std::make_shared<const std::function<void(const KQUUID&)>>([](const KQUUID&) {});
    qlx->notifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
    qlx->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(
        std::make_shared<const std::function<void(const KQUUID&)>>([](const KQUUID&) {}));
    EXPECT_EQ(notifier->blocks.size(), 1u);
    qlx->removeNotifyWhenQLXSuppliesAccountPlusDeviceWithBlock(block);
    EXPECT_TRUE(notifier->blocks.empty());

    // An object under a name answers only the protocols it adopts.
    EXPECT_EQ(KWServiceForName<KWSetServiceDisconnection>(services, KWSagaServiceNameWaitForWatchCompletion), nullptr);
    for (const char* name : {KWSagaServiceNameVXStateMachine, KWSagaServiceNameKWLoopraController,
                             KWSagaServiceNameKWSagaTransactionPairingIsReadyToPair, KWSagaServiceNameKWFactory}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(services->serviceForName(name), nullptr);
    }
    EXPECT_EQ(KWServiceForName<KWSetServiceDisconnection>(nullptr, KWSagaServiceNameSetServiceDisconnection), nullptr);

    // Adding under a taken name replaces.
    auto other = FakeDisconnector::init();
    registry->addServiceForName(other, KWSagaServiceNameSetServiceDisconnection);
    EXPECT_EQ(services->serviceForName(KWSagaServiceNameSetServiceDisconnection), other);
    EXPECT_EQ(registry->services().size(), 3u);
}

}  // namespace
