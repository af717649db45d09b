#include <gtest/gtest.h>

#include <atomic>

#include "platform/device/KQCellularPlan.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class KQCellularPlanSetUpTests : public KQTestEnvironment {};

TEST_F(KQCellularPlanSetUpTests, TheScriptAnswersAndTheChangeNotificationCarriesTheFetchError) {
    auto manager = KQCellularPlanManager::sharedInstance();
    KQCellularPlanTesting::SetUp script;
    script.consentType = 3;
    script.consentPlan = KQCellularPlanItem::initWithStatus(2);
    script.setUpError = KQError::make("test", 5);
    script.setUpAfterAsks = 1;
    KQCellularPlanTesting::setSetUp(script);

    std::shared_ptr<KQCellularPlanItem> plan;
    EXPECT_EQ(manager->consentRequiredRelevantCellularPlanItem(&plan), 3);
    EXPECT_EQ(plan, script.consentPlan);
    EXPECT_FALSE(manager->cellularPlanIsSetUp());
    EXPECT_TRUE(manager->cellularPlanIsSetUp()) << "set up once asked that many times";

    KQErrorRef setUpError;
    manager->setUpCellularPlanOnViewControllerWithContextWithCompletion(
        nullptr, KQCellularSubscriptionContext::initWithLabel("Work"), [&](KQErrorRef error) { setUpError = error; });
    KQErrorRef fetchError;
    std::atomic<int> posted{0};
    auto token = KQNotificationCenter::defaultCenter().addObserverForName(
        QOFCellularPlanInfoDidChangeNotification, manager.get(), nullptr, [&](const KQNotification& note) {
            ++posted;
            fetchError = note.userInfo.get(QOFCellularPlanInfoError).objectAs<KQError>();
        });
    KQCellularPlanTesting::postPlanInfoChange(KQError::make("fetch", 9));
    runUntilIdle();
    KQNotificationCenter::defaultCenter().removeObserver(token);
    EXPECT_EQ(setUpError, script.setUpError);
    EXPECT_EQ(KQCellularPlanTesting::setUpCalls(), std::vector<std::string>{"setUp Work"});
    EXPECT_EQ(posted, 1);
    ASSERT_TRUE(fetchError);
    EXPECT_EQ(fetchError->code(), 9);
    manager->finishRemoteProvisioning();
    EXPECT_EQ(KQCellularPlanTesting::remoteProvisioningFinishes(), 1);
}

}  // namespace
