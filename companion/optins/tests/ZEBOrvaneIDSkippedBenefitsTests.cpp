#include <gtest/gtest.h>

#include "companion/optins/ZEBOrvaneIDSkippedBenefitsViewController.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQClassTesting.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/stores/accounts/ATMessagingAccounts.h"
#include "platform/settingskit/XTListAppearance.h"
#include "platform/settingskit/XTListController.h"

namespace {

class ZEBOrvaneIDSkippedBenefitsTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        // The device's store lives for the process: start each test without accounts.
        auto store = ATAccountStore::defaultStore();
        for (const auto& account : store->accounts()) store->removeAccount(account);
        QLXSetServiceAccountsForServiceName(QLXServiceNameChirva, {});
        registry->setCapabilities(watch, {ZEBCapabilityCellularPlans});
        runUntilIdle();
        XTListAppearanceSetUsesDarkTheme(true);
    }
    void TearDown() override {
        XTListAppearanceSetUsesDarkTheme(false);
        ZEBOptinTest::TearDown();
    }
    static void addAccount(const char* type) {
        auto account = ATAccount::initWithTypeIdentifier(type, "user@example.com");
        ATAccountStore::defaultStore()->addAccount(account);
        if (std::string_view(type) == ATAccountTypeIdentifierMessagingAccount)
            QLXAddSignedInServiceAccount(QLXServiceNameChirva, *account);
    }
    static bool runs() {
        return ZEBOrvaneIDSkippedBenefitsViewController::controllerNeedsToRunForPathmateControllerDelegate();
    }
    // The sheet shown over the page, after its prepare step answered.
    std::shared_ptr<QAUISignInController> shownSheet(const std::shared_ptr<UXViewController>& page) {
        runUntilIdle();
        return std::dynamic_pointer_cast<QAUISignInController>(page->presentedViewController());
    }
    void tapSignIn(const std::shared_ptr<ZEBOrvaneIDSkippedBenefitsViewController>& page) {
        page->suggestedChoiceButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    }
};

TEST_F(ZEBOrvaneIDSkippedBenefitsTests, RunsOnACellularWatchWhileAnAccountIsMissing) {
    EXPECT_TRUE(runs());
    addAccount(ATAccountTypeIdentifierOrvaneAccount);
    EXPECT_TRUE(runs());
    addAccount(ATAccountTypeIdentifierMessagingAccount);
    EXPECT_FALSE(runs());
    EXPECT_TRUE(log().contains("Skipping Nimbrel/Chirva sign in benefits: already has primary Nimbrel and Chirva accounts"));
    registry->setCapabilities(watch, {});
    runUntilIdle();
    EXPECT_FALSE(runs());
    EXPECT_TRUE(log().contains("Skipping Nimbrel/Chirva sign in benefits: watch not cellular capable"));
}

TEST_F(ZEBOrvaneIDSkippedBenefitsTests, WithoutTheSignInSheetThePageDoesNotRun) {
    KQClassTesting::ScopedClassName absent{QAUISignInControllerClassName, nullptr};
    EXPECT_FALSE(runs());
    EXPECT_TRUE(log().contains("Unable to find class QAUISignInController"));
}

TEST_F(ZEBOrvaneIDSkippedBenefitsTests, TheMessagingSheetFollowsACloudSuccessOnceAndBothFinishThePage) {
    auto page = show<ZEBOrvaneIDSkippedBenefitsViewController>();
    EXPECT_EQ(page->style(), 82u);
    tapSignIn(page);
    EXPECT_FALSE(page->view()->isUserInteractionEnabled());
    auto cloud = shownSheet(page);
    ASSERT_TRUE(cloud);
    EXPECT_EQ(cloud->serviceType(), QAUIServiceTypeCloud);
    EXPECT_FALSE(XTListAppearanceUsesDarkTheme()) << "the light sheet over the lists";
    EXPECT_TRUE(UXColorEqual(XTListController::appearance().textColor, UXColor::blackColor()));
    cloud->_finishForTesting(true);
    runUntilIdle();
    EXPECT_TRUE(page->usesDarkTheme()) << "restored, then saved again for the chained sheet";

    auto messaging = shownSheet(page);
    ASSERT_TRUE(messaging) << "chained by itself";
    EXPECT_EQ(messaging->serviceType(), QAUIServiceTypeMessaging);
    messaging->_cancelForTesting();
    runUntilIdle();
    EXPECT_FALSE(page->presentedViewController()) << "a cancel does not chain again";
    EXPECT_TRUE(page->view()->isUserInteractionEnabled());
    EXPECT_TRUE(XTListAppearanceUsesDarkTheme()) << "restored after the sheet";
    EXPECT_TRUE(UXColorEqual(XTListController::appearance().textColor, XKTTextColor()));
    EXPECT_TRUE(engine->calls.empty());

    tapSignIn(page);
    auto again = shownSheet(page);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->serviceType(), QAUIServiceTypeMessaging) << "the cloud counts as signed in";
    again->_finishForTesting(true);
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_EQ(QAUISignInTesting::preparedSheets().size(), 3u);
}

TEST_F(ZEBOrvaneIDSkippedBenefitsTests, AFailedOrRefusedSheetLeavesThePageUsable) {
    addAccount(ATAccountTypeIdentifierOrvaneAccount);
    auto page = show<ZEBOrvaneIDSkippedBenefitsViewController>();
    tapSignIn(page);
    auto sheet = shownSheet(page);
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->serviceType(), QAUIServiceTypeMessaging) << "the cloud account is there already";
    sheet->_finishForTesting(false);
    runUntilIdle();
    EXPECT_FALSE(page->ChirvaOrvaneIDSuccess());
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_TRUE(engine->calls.empty());

    QAUISignInTesting::setPrepareAnswer(false, KQError::make("QAUIErrorDomain", 7));
    tapSignIn(page);
    runUntilIdle();
    EXPECT_FALSE(page->presentedViewController());
    EXPECT_TRUE(page->view()->isUserInteractionEnabled());
    EXPECT_TRUE(log().contains("QAUISignInController: should NOT continue, also returned error: "));
    EXPECT_TRUE(XTListAppearanceUsesDarkTheme()) << "the lists untouched";

    page->learnMoreButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"}) << "continue without signing in";
}

}  // namespace
