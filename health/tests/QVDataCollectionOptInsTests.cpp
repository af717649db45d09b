// The data-collection questions: when the diagnostics request is needed, its
// answers and the privacy sheet that brings it back; the improvement opt-in's
// rows, its single store of 1 or -1, and its about-privacy page.

#include <gtest/gtest.h>

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/Views/Clinical/QVClinicalOnboardingViews.h"
#include "health/tests/QVDataListTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/device/KQHealthDataSubmission.h"
#include "platform/kits/healthinterface/XJPrivacySheetViewController.h"
#include "platform/stores/health/XJHealthStoreTesting.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXNavigationController.h"

namespace {

using Request = QVFitnessDiagnosticsRequestViewController;
using OptIn = QVImprovementDataCollectionOptInViewController;

class QVDataCollectionOptInsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    KQRestrictionValue choice() { return KQHealthDataSubmissionChoice(*KQDeviceManagement::sharedConnection()); }
    std::shared_ptr<Request> present() {
        auto request = Request::fitnessDiagnosticsRequestViewController();
        root->presentViewControllerAnimatedCompletion(request, false, nullptr);
        runUntilIdle();
        return request;
    }
    KQValue storedOptIn() {
        KQValue value;
        profile->healthStore()->fetchDaemonPreferenceForKeyCompletion(kXJSettingsUserDefaultClinicalDataCollectionOptInKey,
                                                                      [&](KQValue v, KQErrorRef) { value = v; });
        runUntilIdle();
        return value;
    }

    std::shared_ptr<UXWindow> window = UXWindow::init();
    std::shared_ptr<UXViewController> root = UXViewController::init();
    std::shared_ptr<QVProfile> profile = QVTestKeepProfile(QVProfile::_initWithHealthStore(XJHealthStore::init()));
};

TEST_F(QVDataCollectionOptInsTest, TheRequestIsNeededOnlyWhileTheChoiceIsNotSetOutsideDemoModeAndRestrictions) {
    EXPECT_TRUE(Request::needsRequestedPermission());
    KQDeviceTesting::setAnswer("StoreDemoMode", true);
    EXPECT_FALSE(Request::needsRequestedPermission()) << "store demo mode";
    KQDeviceTesting::setAnswer("StoreDemoMode", KQValue());
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, int32_t(KQRestrictionValue::Forbidden));
    EXPECT_FALSE(Request::needsRequestedPermission()) << "diagnostics forbidden";
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, int32_t(KQRestrictionValue::Allowed));

    struct Case {
        const char* action;
        KQRestrictionValue stored;
    } cases[] = {{"DATA_COLLECTION_ENABLE", KQRestrictionValue::Allowed}, {"DATA_COLLECTION_DISABLE", KQRestrictionValue::Forbidden}};
    for (const auto& c : cases) {
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowHealthDataSubmission, int32_t(KQRestrictionValue::NotSet));
        auto request = present();
        EXPECT_EQ(request->title(), QVLocalizedString("DATA_COLLECTION_TITLE"));
        ASSERT_EQ(request->actions().size(), 3u);
        EXPECT_TRUE(request->_tapActionTitled(QVLocalizedString(c.action)));
        runUntilIdle();
        EXPECT_EQ(choice(), c.stored) << c.action;
        EXPECT_FALSE(Request::needsRequestedPermission()) << "answered once, never asked again";
    }
}

TEST_F(QVDataCollectionOptInsTest, ASheetTheAppPresentsWhileTheRequestIsUpWaitsUntilItIsAnswered) {
    auto request = present();
    EXPECT_EQ(Request::shownRequest(), request);
    auto sheet = UXViewController::init();
    QVPresentViewControllerClearOfTheRequest(root, sheet, false);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), request) << "no sheet over the unanswered request";
    EXPECT_FALSE(sheet->presentingViewController());
    ASSERT_TRUE(request->_tapActionTitled(QVLocalizedString("DATA_COLLECTION_DISABLE")));
    runUntilIdle();
    EXPECT_FALSE(Request::shownRequest());
    EXPECT_EQ(root->presentedViewController(), sheet) << "presented once the person answered";

    // With no request up, at once.
    root->dismissViewControllerAnimatedCompletion(false, nullptr);
    runUntilIdle();
    auto other = UXViewController::init();
    QVPresentViewControllerClearOfTheRequest(root, other, false);
    EXPECT_EQ(root->presentedViewController(), other);
}

TEST_F(QVDataCollectionOptInsTest, ClosingThePrivacySheetBringsTheRequestBack) {
    auto request = present();
    ASSERT_TRUE(request->_tapActionTitled(QVLocalizedString("DATA_COLLECTION_MORE_INFO_BUTTON")));
    runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<XJPrivacySheetViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->identifier(), QVImproveHealthPrivacyIdentifier);
    sheet->_userClose();
    runUntilIdle();
    auto again = std::dynamic_pointer_cast<Request>(root->presentedViewController());
    ASSERT_TRUE(again);
    EXPECT_NE(again, request);
    EXPECT_EQ(choice(), KQRestrictionValue::NotSet);
}

TEST_F(QVDataCollectionOptInsTest, TheOptInStoresOneOrMinusOneOnceAndOpensTheAboutPage) {
    struct Case {
        bool allow;
        int64_t stored;
    } cases[] = {{true, 1}, {false, -1}};
    for (const auto& c : cases) {
        auto screen = OptIn::init();
        screen->setProfile(profile);
        auto navigation = UXNavigationController::initWithRootViewController(screen);
        root->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
        runUntilIdle();
        ASSERT_EQ(screen->sections().size(), 1u);
        EXPECT_EQ(screen->sections()[0], (std::vector<std::string>{QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier(),
                                                                   QVImprovementDataCollectionOptInViewControllerLinkCell::defaultReuseIdentifier()}));
        auto link = kq::as<QVImprovementDataCollectionOptInViewControllerLinkCell>(
            screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {0, 1}));
        ASSERT_TRUE(link);
        link->linkButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
        EXPECT_TRUE(std::dynamic_pointer_cast<QVImprovementDataCollectionAboutPrivacyViewController>(navigation->topViewController()));
        navigation->popViewControllerAnimated(false);
        runUntilIdle();

        const auto& button = c.allow ? screen->allowButton() : screen->doNotAllowButton();
        log().clear();
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(log().count("Successfully saved opt-in status"), 1u) << "stored once";
        EXPECT_EQ(storedOptIn().integerValue(), c.stored);
        EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed";
    }
}

TEST_F(QVDataCollectionOptInsTest, TheTwoChoicesStackAtTheBottomInsideTheScreenAndTheTableEndsAboveThem) {
    auto screen = OptIn::init();
    screen->setProfile(profile);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    root->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
    runUntilIdle();
    screen->view()->layoutIfNeeded();
    const GRRect bounds = screen->view()->bounds();
    auto in = [&](const std::shared_ptr<UXView>& view) { return view->convertRectToView(view->bounds(), screen->view().get()); };
    const GRRect allow = in(screen->allowButton()), refuse = in(screen->doNotAllowButton());
    for (const GRRect& button : {allow, refuse}) {
        EXPECT_GT(button.width(), 0);
        EXPECT_GT(button.height(), 0);
        EXPECT_GE(button.minX(), 0);
        EXPECT_LE(button.maxX(), bounds.width());
        EXPECT_LE(button.maxY(), bounds.height() - screen->view()->safeAreaInsets().bottom);
    }
    EXPECT_GE(refuse.minY(), allow.maxY()) << "one above the other";
    EXPECT_LE(in(screen->tableView()).maxY(), allow.minY()) << "no row under the choices";
}

}  // namespace
