#include <gtest/gtest.h>

#include "companion/optins/ZEBPaymentPages.h"
#include "companion/optins/tests/ZEBOptinTestFixture.h"
#include "companion/setup/ZEBSetupController.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQClassTesting.h"
#include "platform/stores/accounts/ATAccount.h"

namespace {

using QKPaymentSetupTesting::Preflight;

class ZEBPaymentPagesTests : public ZEBOptinTest {
protected:
    void SetUp() override {
        ZEBOptinTest::SetUp();
        auto store = ATAccountStore::defaultStore();
        for (const auto& account : store->accounts()) store->removeAccount(account);
        setupEngine = ZEBSetupController::initWithMode(1, app);
    }
    void TearDown() override {
        holder()->endRegistrationTransaction();
        setupEngine.reset();
        ZEBOptinTest::TearDown();
    }
    static std::shared_ptr<ZEBPaymentRegistrationController> holder() {
        return ZEBPaymentRegistrationController::sharedController();
    }
    void eligible(bool cloud, bool watchCloud, bool passcode) {
        auto store = ATAccountStore::defaultStore();
        for (const auto& account : store->accounts()) store->removeAccount(account);
        if (cloud) store->addAccount(ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "user@example.com"));
        setupEngine->setHasSignedInToNimbrel(watchCloud);
        setupEngine->setHasAddedPasscode(passcode);
    }
    bool runs() {
        return KQClassHooks::performClassSelector(ZEBPaymentSetupController::kqClass(),
                                                  ZEBPathmateControllerNeedsToRunForDelegateSelector,
                                                  {KQValue(std::static_pointer_cast<KQObject>(setupEngine))})
            .boolValue();
    }
    std::shared_ptr<ZEBPaymentSetupController> page() {
        auto page = ZEBPaymentSetupController::init();
        page->setDelegate(engine);
        return page;
    }
    std::shared_ptr<ZEBSetupController> setupEngine;
};

TEST_F(ZEBPaymentPagesTests, RunsOnlyWithAllThreeConditionsAndThePassFrameworksYes) {
    struct Case {
        const char* name;
        bool cloud, watchCloud, passcode, needsToRun;
        uint64_t requirements;
        bool runs;
    };
    for (const Case& c : std::vector<Case>{{"all", true, true, true, true, 0, true},
                                           {"no phone cloud", false, true, true, true, 0, false},
                                           {"no watch cloud", true, false, true, true, 0, false},
                                           {"no passcode", true, true, false, true, 0, false},
                                           {"framework says no", true, true, true, false, 0, false},
                                           {"a requirement unmet", true, true, true, true, 2, false}}) {
        SCOPED_TRACE(c.name);
        eligible(c.cloud, c.watchCloud, c.passcode);
        QKPaymentSetupTesting::setNeedsToRun(c.needsToRun, c.requirements);
        EXPECT_EQ(runs(), c.runs);
    }
    EXPECT_TRUE(log().contains("Skipping Orvane Pay (Telvar Nimbrel enabled NO, Watch Nimbrel enabled YES, Passcode Set: YES)"));
    EXPECT_TRUE(log().contains("(NeedsToRun: YES) (requirements: 2) (willShowController: NO)"));
}

TEST_F(ZEBPaymentPagesTests, OneRegistrationPerRunReusedByThePageAndANewOneAfterTheEnd) {
    holder()->prewarmPaymentInfrastructure();
    holder()->prewarmPaymentInfrastructure();
    runUntilIdle();
    EXPECT_EQ(QKPaymentSetupTesting::registrationControllersMade(), 1);
    EXPECT_EQ(QKPaymentSetupTesting::preflights(), 2);
    EXPECT_TRUE(log().contains("ZEBPaymentRegistrationController: didCompletePreflight YES"));
    auto prewarmed = holder()->registrationController();
    ASSERT_TRUE(prewarmed);
    EXPECT_EQ(prewarmed->context(), ZEBPaymentRegistrationContext);
    EXPECT_EQ(page()->registrationController(), prewarmed);

    // A new setup run ends the transaction: its page gets a new registration.
    ZEBSetupController::initWithMode(1, app)->run();
    runUntilIdle();
    EXPECT_TRUE(log().contains("Destroyed Registration Controller"));
    auto next = page();
    EXPECT_NE(next->registrationController(), prewarmed);
    EXPECT_EQ(QKPaymentSetupTesting::registrationControllersMade(), 2);
}

TEST_F(ZEBPaymentPagesTests, TheHoldIsReleasedOrSkippedByThePreflight) {
    struct Case {
        Preflight preflight;
        std::vector<std::string> calls;
    };
    std::vector<std::shared_ptr<ZEBPaymentSetupController>> pages;  // the engine keeps its pages
    for (const Case& c : std::vector<Case>{{Preflight::Succeeds, {"release"}}, {Preflight::Fails, {"skip"}}, {Preflight::Held, {}}}) {
        engine->calls.clear();
        QKPaymentSetupTesting::setPreflight(c.preflight);
        auto shown = pages.emplace_back(page());
        EXPECT_TRUE(shown->holdBeforeDisplaying().value_or(false));
        runUntilIdle();
        EXPECT_EQ(engine->calls, c.calls);
        EXPECT_FALSE(shown->controllerAllowsNavigatingBackTo().value_or(true));
        EXPECT_EQ(shown->viewController(), shown->registrationController());
    }
    EXPECT_EQ(QKPaymentSetupTesting::answerHeldPreflights(true), 1);
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"release"}) << "a late answer still releases";
}

// One run: the prewarm's preflight succeeds, the page's own at hold time fails, and the page is skipped
// with the prewarmed registration it took.
TEST_F(ZEBPaymentPagesTests, APrewarmThatPassedDoesNotSaveAHoldWhosePreflightFails) {
    QKPaymentSetupTesting::setPreflight(Preflight::Succeeds);
    holder()->prewarmPaymentInfrastructure();
    runUntilIdle();
    EXPECT_TRUE(log().contains("ZEBPaymentRegistrationController: didCompletePreflight YES"));
    auto prewarmed = holder()->registrationController();
    ASSERT_TRUE(prewarmed);
    QKPaymentSetupTesting::setPreflight(Preflight::Fails);
    auto shown = page();
    EXPECT_EQ(shown->registrationController(), prewarmed);
    EXPECT_TRUE(shown->holdBeforeDisplaying().value_or(false));
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"skip"});
    EXPECT_EQ(QKPaymentSetupTesting::preflights(), 2);
    EXPECT_EQ(QKPaymentSetupTesting::registrationControllersMade(), 1);
    EXPECT_TRUE(log().contains("Orvane Pay preflightWithCompletion: NO"));
}

TEST_F(ZEBPaymentPagesTests, TheEndOfThePaymentFlowFinishesThePageAndWithoutAPageOnlyLogs) {
    auto shown = page();
    shown->registrationController()->_terminateSetupFlowForTesting();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    shown.reset();
    holder()->registrationController()->_terminateSetupFlowForTesting();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"done"});
    EXPECT_TRUE(log().contains("Unexpected viewControllerDidTerminateSetupFlow:, did you forget to set a delegate?"));
}

TEST_F(ZEBPaymentPagesTests, WithoutThePassFrameworksClassNothingRegistersAndThePageDoesNotRun) {
    KQClassTesting::ScopedClassName absent{QKPaymentSetupAssistantRegistrationViewControllerClassName, nullptr};
    eligible(true, true, true);
    EXPECT_FALSE(runs());
    holder()->prewarmPaymentInfrastructure();
    EXPECT_FALSE(holder()->registrationController());
    EXPECT_TRUE(log().contains("Unable to find class QKPaymentSetupAssistantRegistrationViewController"));
    auto shown = page();
    EXPECT_TRUE(shown->holdBeforeDisplaying().value_or(false));
    runUntilIdle();
    EXPECT_EQ(engine->calls, std::vector<std::string>{"skip"});
}

}  // namespace
