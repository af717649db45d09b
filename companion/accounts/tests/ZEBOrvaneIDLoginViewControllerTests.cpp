#include <gtest/gtest.h>

#include "companion/accounts/ZEBOrvaneIDLoginViewController.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/accountkit/OAAuthentication.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/log/KQLogTesting.h"
#include "platform/settingskit/XKTScreenValues.h"
#include "platform/settingskit/XKTSetupOptinViewController.h"
#include "platform/settingskit/XTRadioSettingsDetails.h"
#include "platform/stores/accounts/ATPairedDeviceAccounts.h"
#include "platform/stores/media/SVAccountIdentityTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/testing/VXTestRegistry.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXAutomationParameters.h"
#include "platform/ui/UXKeyboard.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextFieldReturn.h"
#include "platform/ui/UXTextInputTraits.h"

namespace {

class TestLoginPage : public ZEBOrvaneIDLoginViewController {
    KQ_CLASS(TestLoginPage, ZEBOrvaneIDLoginViewController)

public:
    static std::shared_ptr<TestLoginPage> init() {
        auto page = std::shared_ptr<TestLoginPage>(new TestLoginPage());
        page->_initLoginPage();
        return page;
    }
    std::shared_ptr<ATAccount> account() override { return signing; }
    std::string performanceMonitorActivityName() const override { return "TestLoginEvent"; }
    uint64_t performanceMonitorAggTiming() const override { return 8; }
    void loggedInSuccessfullyWithPathmateControllerDoneBlock(DoneBlock done) override { doneBlock = std::move(done); }
    void signInFailedWithError(const KQErrorRef& error) override {
        failures.push_back(error);
        busyAtFailure = passwordTextField() && !passwordTextField()->isEnabled();
    }
    std::shared_ptr<ATAccount> signing;
    DoneBlock doneBlock;
    std::vector<KQErrorRef> failures;
    bool busyAtFailure = true;
};

class RecordingSetup : public XKTPathmateControllerDelegate {
public:
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { ++done; }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override {}
    int done = 0;
};

class ZEBOrvaneIDLoginViewControllerTests : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ATPairedDeviceAccountsTesting::reset();
        start({});
    }
    void TearDown() override {
        page.reset();
        registry.reset();
        XTAirplaneModeSettingsDetail::setEnabled(false);
        ATPairedDeviceAccountsTesting::reset();
        QDRZizaziPerformanceMonitor::setRecordingMetrics(false);
        UXAutomationManager::sharedManager()->setAutomatedTesting(false);
        UXAutomationSetParameters({});
        KQTestEnvironment::TearDown();
    }
    void start(std::set<std::string> capabilities) {
        page.reset();
        registry.reset();
        VXTestRegistryDevice device;
        device.capabilities = std::move(capabilities);
        registry = VXTestRegistry::initListeningWithDevice(device);
        page = TestLoginPage::init();
        page->signing = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierOrvaneAccount, "a@x");
        page->signing->setOa_personID("42");
        page->setDelegate(setup);
        page->view();
    }
    std::shared_ptr<VXTestRegistry> registry;
    std::shared_ptr<TestLoginPage> page;
    std::shared_ptr<RecordingSetup> setup = std::make_shared<RecordingSetup>();
};

TEST_F(ZEBOrvaneIDLoginViewControllerTests, NextIsEnabledExactlyWhileTheFieldHasText) {
    auto field = page->passwordTextField();
    EXPECT_FALSE(page->nextNavBarButtonItem()->isEnabled());
    // As each key is typed, before anything else runs (a picture taken next shows it).
    field->insertText("p");
    EXPECT_TRUE(page->nextNavBarButtonItem()->isEnabled());
    field->deleteBackward();
    EXPECT_FALSE(page->nextNavBarButtonItem()->isEnabled());
    EXPECT_EQ(UXTextFieldInputTraits(*field).returnKeyType, UXReturnKeyTypeDone);
    EXPECT_TRUE(UXTextFieldInputTraits(*field).enablesReturnKeyAutomatically);
    ASSERT_TRUE(field->becomeFirstResponder());
    EXPECT_FALSE(UXTextFieldPressReturn(*field)) << "an empty field refuses the return";
    EXPECT_FALSE(page->textFieldShouldReturn(*field)) << "also when asked directly";
    EXPECT_EQ(page->authController(), nullptr);
    field->insertText("p");
    EXPECT_TRUE(UXTextFieldPressReturn(*field)) << "the keyboard's return reaches the page";
    EXPECT_NE(page->authController(), nullptr);
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, ThePlaceholderIsWhiteAndTheTwoButtonsUseTheRegularFontOfThePage) {
    const double size = XKTScreenValueGetRelevantValue({15, 16, 16, 16, 16});
    ASSERT_TRUE(page->passwordTextField()->placeholderColor());
    EXPECT_TRUE(page->passwordTextField()->placeholderColor()->isEqual(*UXColor::whiteColor()));
    for (const auto& button : {page->forgotPasswordButton(), page->skipButton()})
        EXPECT_EQ(button->titleLabel()->font()->fontDescriptor(), XKTRegularFontWithSize(size)->fontDescriptor());
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheKeyboardShrinksTheScrollerAndASignInFadesAndIsTimed) {
    KQLogCapture capture;
    QDRZizaziPerformanceMonitor::setRecordingMetrics(true);
    const double height = page->view()->bounds().size.height;
    ASSERT_TRUE(page->passwordTextField()->becomeFirstResponder());
    runUntilIdle();
    EXPECT_EQ(page->scroller()->bounds().size.height, height - UXKeyboardHeight);
    page->viewDidLayoutSubviews();
    EXPECT_EQ(page->scroller()->bounds().size.height, height - UXKeyboardHeight) << "a layout pass keeps the keyboard's room";
    page->passwordTextField()->resignFirstResponder();
    runUntilIdle();
    EXPECT_EQ(page->scroller()->bounds().size.height, height);

    ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef {
        return KQError::make(ATErrorDomain, 5, {});
    });
    page->passwordTextField()->insertText("pw");
    page->tappedNext();
    EXPECT_TRUE(page->forgotPasswordButton()->hasRunningAnimations()) << "the busy state fades in";
    EXPECT_EQ(page->forgotPasswordButton()->alpha(), 0);
    runUntilQuiet(5);
    EXPECT_EQ(page->forgotPasswordButton()->alpha(), 1);
    EXPECT_EQ(QDRZizaziPerformanceMonitor::begunActivities().back(), "TestLoginEvent");
    EXPECT_FALSE(QDRZizaziPerformanceMonitor::endActivity("TestLoginEvent").has_value()) << "the report ended the activity";
    std::vector<uint32_t> codes;
    for (const auto& trace : capture.tracePoints()) codes.push_back(trace.code);
    EXPECT_EQ(codes, (std::vector<uint32_t>{0x2BBA00D8, 0x2BBA00DC}));
    EXPECT_EQ(capture.count("timing 8 = "), 1u);
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheAutomationTypesItsPasswordAndTapsNext) {
    const KQDictionary view = ZEBOrvaneIDLoginViewController::viewsAndActions().get(UXAutomationDefaultView).dictionaryValue();
    EXPECT_EQ(view.get(UXAutomationButtonsKey).dictionaryValue().count(), 3u);
    EXPECT_EQ(view.get(UXAutomationTextFieldsKey).arrayValue(), (KQArray{std::string("password")}));
    auto automation = UXAutomationManager::sharedManager();
    automation->setAutomatedTesting(true);
    UXAutomationSetParameters({{"password", std::string("pw")}});
    const int flashes = page->scroller()->scrollIndicatorFlashes();
    page->viewDidAppear(false);
    EXPECT_EQ(page->scroller()->scrollIndicatorFlashes(), flashes + 1) << "the page flashes its scroll indicators";
    ASSERT_TRUE(automation->performActionFromViewPath("next", "TestLoginPage:" + std::string(UXAutomationDefaultView)));
    EXPECT_EQ(page->passwordTextField()->text(), "pw");
    EXPECT_NE(page->authController(), nullptr) << "next started the sign-in";
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheFailureAlertFollowsItsRulesInOrderWithFallbacks) {
    auto text = [](const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); };
    const KQDictionary combinedDetails{{kOAErrorDetailsTitleKey, "T"}, {kOAErrorDetailsMessageKey, "M"},
                                       {kOAErrorDetailsDismissButtonTitleKey, "Close"}, {kOAErrorDetailsActionButtonTitleKey, "Fix"},
                                       {kOAErrorDetailsActionButtonURLKey, "https://example.com/fix"}};
    const KQDictionary payload{{kOAProtocolErrorResponseDictionaryKey,
                                KQDictionary{{kOAProtocolErrorMessageKey, "server says"}, {kOAProtocolErrorTitleKey, "Server"},
                                             {kOAProtocolErrorCancelButtonTitleKey, "Fine"}}}};
    struct Case {
        const char* name;
        KQErrorRef error;
        bool alerts;
        std::optional<std::string> title, message;
        std::vector<std::string> actions;
    };
    const std::vector<Case> cases{
        {"cancelled", KQError::make(OAAuthenticationErrorDomain, OAAuthenticationErrorUserCancelled), false, {}, {}, {}},
        {"access denied", KQError::make(ATErrorDomain, 10), true, text("CANT_LOGIN_GENERIC_TITLE"), std::nullopt,
         {text("ORVANEID_ERROR_UNLOCK_MESSAGE")}},
        {"combined failure", KQError::make(OAErrorDomain, OAErrorCombinedSignInFailed, combinedDetails), true, "T", "M", {"Close", "Fix"}},
        {"server payload", KQError::make(ATErrorDomain, 5, payload), true, "Server", "server says", {"Fine"}},
        {"no payload", KQError::make("other", 1), true, text("CANT_LOGIN_GENERIC_TITLE"),
         KQError::make("other", 1)->localizedDescription(), {text("OK")}},
        {"no error at all", nullptr, true, text("CANT_LOGIN_GENERIC_TITLE"), text("CANT_LOGIN_UNKNOWN_ERROR"), {text("OK")}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto presenter = UXViewController::init();
        ZEBOrvaneIDLoginViewController::showAlertForLoginFailureWithErrorPresentingViewController(c.error, presenter);
        auto alert = kq::as<UXAlertController>(presenter->presentedViewController());
        ASSERT_EQ(alert != nullptr, c.alerts);
        if (!alert) continue;
        EXPECT_EQ(alert->title(), c.title);
        EXPECT_EQ(alert->message(), c.message);
        std::vector<std::string> titles;
        for (const auto& action : alert->actions()) titles.push_back(action->title());
        EXPECT_EQ(titles, c.actions);
        if (c.name == std::string("combined failure")) {
            ASSERT_TRUE(alert->_tapActionTitled("Fix"));
            EXPECT_EQ(UXApplicationTesting::openedURLs(), std::vector<std::string>{"https://example.com/fix"});
        }
    }
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheAirplaneAlertOnlyWithAirplaneModeOnAndWiFiOff) {
    auto text = [](const char* key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Localizable"); };
    struct Case {
        bool airplane, wifi, wapi, alerts;
        const char* titleKey;
    };
    for (const Case c : {Case{false, false, false, false, ""}, Case{false, true, false, false, ""}, Case{true, true, false, false, ""},
                         Case{true, false, false, true, "ORVANEID_AIRPLANE_TITLE_WIFI"},
                         Case{true, false, true, true, "ORVANEID_AIRPLANE_TITLE_WLAN"}}) {
        SCOPED_TRACE(testing::Message() << c.airplane << c.wifi << c.wapi);
        KQDeviceTesting::setAnswer(KQDeviceAnswerWAPI, c.wapi);
        XTAirplaneModeSettingsDetail::setEnabled(c.airplane);
        XTWiFiSettingsDetail::setEnabled(c.wifi);
        auto presenter = UXViewController::init();
        EXPECT_EQ(ZEBOrvaneIDLoginViewController::showAlertIfLackingConnectivityAndPresentAlertWithPresentingViewController(presenter),
                  c.alerts);
        auto alert = kq::as<UXAlertController>(presenter->presentedViewController());
        ASSERT_EQ(alert != nullptr, c.alerts);
        if (!alert) continue;
        EXPECT_EQ(alert->title(), text(c.titleKey));
        EXPECT_NE(alert->title(), c.titleKey) << "a text shown is never its key";
        ASSERT_EQ(alert->actions().size(), 2u);
        EXPECT_EQ(alert->actions()[0]->title(), text("ORVANEID_AIRPLANE_OK"));
        EXPECT_EQ(alert->actions()[0]->style(), UXAlertActionStyle::Cancel);
        EXPECT_EQ(alert->actions()[1]->title(), text("ORVANEID_AIRPLANE_TURN_OFF"));
        EXPECT_EQ(alert->actions()[1]->style(), UXAlertActionStyle::Default);
        ASSERT_TRUE(alert->_tapActionTitled(text("ORVANEID_AIRPLANE_TURN_OFF")));
        EXPECT_FALSE(XTAirplaneModeSettingsDetail::isEnabled()) << "turn off switches airplane mode off";
    }
    KQDeviceTesting::setAnswer(KQDeviceAnswerWAPI, false);
    XTWiFiSettingsDetail::setEnabled(true);
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, ASignInIsBusyUntilTheDoneBlockRunsAndAFailureIsIdleFirst) {
    ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef { return nullptr; });
    page->passwordTextField()->insertText("pw");
    page->tappedNext();
    EXPECT_FALSE(page->passwordTextField()->isEnabled());
    EXPECT_EQ(page->verifyingLabel()->alpha(), 1);
    runUntilQuiet(5);
    ASSERT_TRUE(page->doneBlock);
    EXPECT_FALSE(page->passwordTextField()->isEnabled()) << "busy until the service page says it is done";
    EXPECT_EQ(setup->done, 0);
    page->doneBlock();
    EXPECT_EQ(setup->done, 1);
    EXPECT_TRUE(page->passwordTextField()->isEnabled());

    ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef {
        return KQError::make(ATErrorDomain, 5, {});
    });
    page->tappedNext();
    runUntilQuiet(5);
    ASSERT_EQ(page->failures.size(), 1u);
    EXPECT_FALSE(page->busyAtFailure);
    EXPECT_EQ(page->authController(), nullptr);
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheStoreIsSavedOnlyWithTheCapabilityAndTheSameIdentityAndTheCompletionRunsOnce) {
    struct Case {
        bool capability;
        const char* storeUser;
        uint64_t storePRID;  // the media store's PRID of its account; 0: none
        bool saved;
    };
    // The signing cloud account is a@x with PRID 42; the store's PRID decides before the names.
    for (const Case c : {Case{false, "a@x", 0, false}, Case{true, "b@y", 0, false}, Case{true, "a@x", 0, true},
                         Case{true, "b@y", 42, true}, Case{true, "a@x", 7, false}}) {
        start(c.capability ? std::set<std::string>{"1F1097A5-5A0B-4795-9FBE-B206DB49FA1D"} : std::set<std::string>{});
        ATPairedDeviceAccountsTesting::reset();
        ATPairedDeviceAccountsTesting::setResponder([](const ATAccount&, const KQDictionary&) -> KQErrorRef { return nullptr; });
        auto store = ATAccount::initWithTypeIdentifier(ATAccountTypeIdentifierHarvelStore, c.storeUser);
        if (c.storePRID) SVAccountIdentityTesting::setPRIDsForAccount(*store, SVAccountPRIDs{c.storePRID, std::nullopt});
        page->accountStore()->addAccount(store);
        int runs = 0;
        page->saveHarvelStoreAccountToPairedDeviceIfForSameOrvaneIDWithCompletion([&] { ++runs; });
        runUntilQuiet(5);
        EXPECT_EQ(runs, 1);
        EXPECT_EQ(ATPairedDeviceAccountsTesting::saves().size(), c.saved ? 1u : 0u)
            << c.storeUser << " " << c.storePRID << " " << c.capability;
    }
}

TEST_F(ZEBOrvaneIDLoginViewControllerTests, TheFlexibleGapsTakeTheirMaximaWithRoomAndTheirMinimaWithout) {
    const double Amin = XKTScreenValueGetRelevantValue({30, 30, 43, 43, 43}), Amax = XKTScreenValueGetRelevantValue({110, 108, 110, 108, 108});
    for (const auto& [height, gap] : std::vector<std::pair<double, double>>{{3000, Amax}, {100, Amin}}) {
        SCOPED_TRACE(height);
        page->view()->setFrame(GRRect(0, 0, 375, height));
        page->view()->layoutIfNeeded();
        page->viewDidLayoutSubviews();
        const GRRect title = page->titleLabel()->frame();
        EXPECT_NEAR(page->usernameLabel()->frame().origin.y, title.origin.y + title.size.height + gap, 1.0);
        EXPECT_GE(page->skipButton()->frame().origin.y, page->forgotPasswordButton()->frame().origin.y);
    }
}

// Under a navigation bar the page's content starts below it and fits between the bars, and a text
// placed on whole pixels keeps the room it was measured in (one line stays one line).
TEST_F(ZEBOrvaneIDLoginViewControllerTests, UnderTheBarTheContentStartsBelowItAndEveryTextKeepsItsRoom) {
    auto window = UXWindow::init();
    window->setFrame({0, 0, 375, 667});
    auto navigation = UXNavigationController::initWithRootViewController(page);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    runUntilIdle();
    page->view()->layoutIfNeeded();
    page->viewDidLayoutSubviews();
    const auto scroller = page->scroller();
    const double barBottom = page->view()->safeAreaInsets().top;
    ASSERT_GT(barBottom, 0);
    auto onScreen = [&](const std::shared_ptr<UXView>& v) { return v->convertRectToView(v->bounds(), window.get()); };
    EXPECT_GE(onScreen(page->titleLabel()).y(), barBottom);
    EXPECT_LE(onScreen(page->skipButton()).maxY(), 667) << "the skip button shows without scrolling";
    EXPECT_EQ(scroller->contentOffset().y, 0);
    for (const std::shared_ptr<UXLabel>& label : {page->usernameLabel(), page->detailTitleLabel()}) {
        const GRSize needed = label->sizeThatFits({label->bounds().width(), 1e9});
        EXPECT_LE(needed.height, label->bounds().height() + 0.01) << label->text().value_or("");
    }
}

}  // namespace
