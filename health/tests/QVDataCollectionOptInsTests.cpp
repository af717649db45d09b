// The data-collection questions: when the diagnostics request is needed, its
// answers and the privacy sheet that brings it back; the improvement opt-in's
// rows, its single store of 1 or -1, its about-privacy page, its frames and
// bar, and the portrait-only answer of the three screens.

#include <gtest/gtest.h>

#include "platform/kits/healthinterface/XJHealthInterfaceColors.h"

#include "platform/kits/healthinterface/XJPathmateViews.h"

#include "health/QVProfile.h"
#include "health/Utilities/QVUtilities.h"
#include "health/ViewControllers/DataCollection/QVDataCollectionOptIns.h"
#include "health/ViewControllers/DataCollection/QVOrvaneInternalConsentViewController.h"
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

// Puts a plain root controller in a visible key window for the screens to be presented on, and
// keeps one profile whose health store is read back after an answer. The window, root and profile
// are member initialisers, so they exist before SetUp runs.
class QVDataCollectionOptInsTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
    }
    // Asks the shared connection on each call and caches nothing, so a read after a tap sees what
    // that tap stored.
    KQRestrictionValue choice() { return KQHealthDataSubmissionChoice(*KQDeviceManagement::sharedConnection()); }
    // Presents without animation and drains the queue, so the request is up when this returns. The
    // pointer is handed back so that a test can tap its actions or tell it from a later request.
    std::shared_ptr<Request> present() {
        auto request = Request::fitnessDiagnosticsRequestViewController();
        root->presentViewControllerAnimatedCompletion(request, false, nullptr);
        runUntilIdle();
        return request;
    }
    // The completion writes into a local captured by reference, so the queue has to be drained
    // before returning; a completion that ran later would write to a variable that is gone. The
    // error is ignored, and the value stays empty if the completion never runs.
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
    // The demo-mode answer is emptied before the restriction is set, so that the next false can
    // come only from the restriction.
    KQDeviceTesting::setAnswer("StoreDemoMode", KQValue());
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, int32_t(KQRestrictionValue::Forbidden));
    EXPECT_FALSE(Request::needsRequestedPermission()) << "diagnostics forbidden";
    // Allowed again, so that in the loop below a request that is no longer needed is explained by
    // the stored answer and not by this restriction.
    KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowDiagnosticSubmission, int32_t(KQRestrictionValue::Allowed));

    struct Case {
        const char* action;
        KQRestrictionValue stored;
    } cases[] = {{"DATA_COLLECTION_ENABLE", KQRestrictionValue::Allowed}, {"DATA_COLLECTION_DISABLE", KQRestrictionValue::Forbidden}};
    for (const auto& c : cases) {
        // The first round leaves the choice at Allowed. Without this reset the second round would
        // start already answered, and its last check would hold whatever the tap did.
        KQDeviceTesting::setRestriction(KQDeviceManagementSettingAllowHealthDataSubmission, int32_t(KQRestrictionValue::NotSet));
        auto request = present();
        EXPECT_EQ(request->title(), QVLocalizedString("DATA_COLLECTION_TITLE"));
        // Enable, disable and more information; the last is tapped in the privacy sheet test.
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
    // The request already occupies the root, so the sheet has to be held back: it may neither
    // replace the request nor be lost, as the checks before and after the answer show.
    QVPresentViewControllerClearOfTheRequest(root, sheet, false);
    runUntilIdle();
    EXPECT_EQ(root->presentedViewController(), request) << "no sheet over the unanswered request";
    EXPECT_FALSE(sheet->presentingViewController());
    ASSERT_TRUE(request->_tapActionTitled(QVLocalizedString("DATA_COLLECTION_DISABLE")));
    runUntilIdle();
    // A single drain after the tap covers both the request going away and the held sheet coming
    // up, in that order.
    EXPECT_FALSE(Request::shownRequest());
    EXPECT_EQ(root->presentedViewController(), sheet) << "presented once the person answered";

    // With no request up, at once.
    root->dismissViewControllerAnimatedCompletion(false, nullptr);
    // Lets the dismissal finish, so the root presents nothing when the next sheet is handed over.
    runUntilIdle();
    auto other = UXViewController::init();
    QVPresentViewControllerClearOfTheRequest(root, other, false);
    // Checked without draining the queue first: with no request up, the presentation has to begin
    // inside the call itself and not in a later turn.
    EXPECT_EQ(root->presentedViewController(), other);
}

TEST_F(QVDataCollectionOptInsTest, ClosingThePrivacySheetBringsTheRequestBack) {
    auto request = present();
    // Asking for more information is not an answer. It puts the privacy sheet in the request's
    // place and leaves the choice unset.
    ASSERT_TRUE(request->_tapActionTitled(QVLocalizedString("DATA_COLLECTION_MORE_INFO_BUTTON")));
    runUntilIdle();
    auto sheet = std::dynamic_pointer_cast<XJPrivacySheetViewController>(root->presentedViewController());
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->identifier(), QVImproveHealthPrivacyIdentifier);
    sheet->_userClose();
    runUntilIdle();
    auto again = std::dynamic_pointer_cast<Request>(root->presentedViewController());
    ASSERT_TRUE(again);
    // What comes back is a new request, not the old object presented again, so code must not hold
    // on to the earlier pointer across the privacy sheet.
    EXPECT_NE(again, request);
    EXPECT_EQ(choice(), KQRestrictionValue::NotSet);
}

TEST_F(QVDataCollectionOptInsTest, TheOptInStoresOneOrMinusOneOnceAndOpensTheAboutPage) {
    // A refusal is stored as -1 and not as 0, so writing the button's plain true or false would
    // fail the second case.
    struct Case {
        bool allow;
        int64_t stored;
    } cases[] = {{true, 1}, {false, -1}};
    for (const auto& c : cases) {
        auto screen = OptIn::init();
        // Set before the screen is presented, and the same profile that storedOptIn reads from, so
        // the answer given on this screen can be read back there.
        screen->setProfile(profile);
        auto navigation = UXNavigationController::initWithRootViewController(screen);
        root->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
        runUntilIdle();
        // One section with the message first and the link second, which is why the link is fetched
        // below at row 1 of section 0.
        ASSERT_EQ(screen->sections().size(), 1u);
        EXPECT_EQ(screen->sections()[0], (std::vector<std::string>{QVClinicalOnboardingRetrievingRecordsMessageCell::defaultReuseIdentifier(),
                                                                   QVImprovementDataCollectionOptInViewControllerLinkCell::defaultReuseIdentifier()}));
        // The cell is asked for through the screen's own data source method, so the test does not
        // depend on the table having laid that row out yet.
        auto link = kq::as<QVImprovementDataCollectionOptInViewControllerLinkCell>(
            screen->tableViewCellForRowAtIndexPath(*screen->tableView(), {0, 1}));
        ASSERT_TRUE(link);
        link->linkButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
        EXPECT_TRUE(std::dynamic_pointer_cast<QVImprovementDataCollectionAboutPrivacyViewController>(navigation->topViewController()));
        // The about page was pushed on the same navigation controller, so it is popped before
        // answering; the buttons are then tapped with the opt-in on top.
        navigation->popViewControllerAnimated(false);
        runUntilIdle();

        const auto& button = c.allow ? screen->allowButton() : screen->doNotAllowButton();
        // Cleared in each round, so that the count below covers this round's taps and not the save
        // logged by the round before.
        log().clear();
        // Two taps with no drain between them, as a quick double tap would arrive. The first has
        // to disable the button or otherwise block the second before the save completes; one log
        // line shows that only one save went through.
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        button->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
        EXPECT_FALSE(button->isEnabled());
        EXPECT_EQ(log().count("Successfully saved opt-in status"), 1u) << "stored once";
        // Both rounds share one profile, so the second finds the 1 left by the first and has to
        // overwrite it with -1.
        EXPECT_EQ(storedOptIn().integerValue(), c.stored);
        // The next round presents on the same root, so the screen has to be gone by now.
        EXPECT_EQ(root->presentedViewController(), nullptr) << "dismissed";
    }
}

TEST_F(QVDataCollectionOptInsTest, TheOptInIsLaidOutFromTheSafeAreaWithTheChoicesSpacedByTheirBaselines) {
    auto screen = OptIn::init();
    screen->setProfile(profile);
    auto navigation = UXNavigationController::initWithRootViewController(screen);
    root->presentViewControllerAnimatedCompletion(navigation, false, nullptr);
    runUntilIdle();
    // Frames are read right after this, so any pending layout has to be done first.
    screen->view()->layoutIfNeeded();
    const auto& view = screen->view();
    const GRRect bounds = view->bounds();
    const UXEdgeInsets safe = view->safeAreaInsets();
    // With a top inset of 0, a table wrongly laid out from the view's own top would still pass the
    // check on its minY.
    ASSERT_GT(safe.top, 0) << "a bar above the screen";
    // Converts a view's bounds into the screen's coordinates, so that views with different parents
    // can be compared directly.
    auto in = [&](const std::shared_ptr<UXView>& v) { return v->convertRectToView(v->bounds(), view.get()); };
    // Gives the first and last baseline as distances from the button's top, at the height it
    // really has.
    auto baselines = [](const std::shared_ptr<UXButton>& b) { return b->_baselinesBelowTopAtHeight(b->bounds().height()); };
    const GRRect table = in(screen->tableView()), footer = in(screen->footerView());
    const GRRect allow = in(screen->allowButton()), refuse = in(screen->doNotAllowButton());

    EXPECT_DOUBLE_EQ(table.minY(), safe.top) << "the table starts at the safe area's top";
    EXPECT_DOUBLE_EQ(table.width(), bounds.width());
    // The footer starts where the table ends and stops at the bottom safe area, so the table gets
    // whatever height the footer leaves.
    EXPECT_DOUBLE_EQ(footer.minY(), table.maxY());
    EXPECT_DOUBLE_EQ(footer.width(), table.width());
    EXPECT_DOUBLE_EQ(footer.maxY(), bounds.height() - safe.bottom);
    EXPECT_DOUBLE_EQ(allow.minY(), footer.minY() + 24);
    // The gap runs from the upper button's bottom to the lower title's first baseline, not to the
    // lower button's top. If that baseline lies 20 below the button's top, the button starts 16
    // below the upper one. The 24 under it is likewise measured from the last baseline.
    EXPECT_DOUBLE_EQ(refuse.minY() + baselines(screen->doNotAllowButton()).first, allow.maxY() + 36);
    EXPECT_DOUBLE_EQ(footer.maxY(), refuse.minY() + baselines(screen->doNotAllowButton()).last + 24);
    for (const GRRect& button : {allow, refuse}) {
        EXPECT_GT(button.height(), 0);
        EXPECT_DOUBLE_EQ(button.minX(), XJCellXPadding);
        EXPECT_DOUBLE_EQ(button.maxX(), bounds.width() - XJCellXPadding);
    }
    // Allowing is the primary choice, a rounded rectangle in the key colour; not allowing a plain button.
    auto allowing = kq::as<XJRoundRectButton>(screen->allowButton());
    ASSERT_TRUE(allowing);
    EXPECT_TRUE(allowing->fillColor() && allowing->fillColor()->isEqual(*XJHealthKeyColor()));
    EXPECT_FALSE(kq::as<XJRoundRectButton>(screen->doNotAllowButton()));
    EXPECT_EQ(screen->doNotAllowButton()->buttonType(), UXButtonType::System);

    // The bar: no shadow line, a white tint; the rows: no separator line.
    const auto bar = navigation->navigationBar();
    ASSERT_TRUE(bar->shadowImage());
    // An image has to be set and be empty: a missing image is a different state from one with no
    // width, so both are checked.
    EXPECT_EQ(bar->shadowImage()->size().width, 0);
    ASSERT_TRUE(bar->barTintColor());
    EXPECT_TRUE(bar->barTintColor()->isEqual(*UXColor::whiteColor()));
    ASSERT_TRUE(screen->tableView()->metrics().separatorColor);
    EXPECT_TRUE(screen->tableView()->metrics().separatorColor->isEqual(*UXColor::clearColor()));

    // The link: left-aligned, its first baseline 32 below the content's top, the system spacing under it, at
    // the height the row is given.
    auto link = kq::as<QVImprovementDataCollectionOptInViewControllerLinkCell>(screen->tableView()->cellForRowAtIndexPath({0, 1}));
    ASSERT_TRUE(link);
    // Gives the cell the exact rectangle the table computed for the row, so the checks below also
    // test the row height and not just the cell's inner spacing.
    link->setFrame(screen->tableView()->rectForRowAtIndexPath({0, 1}));
    link->layoutIfNeeded();
    const auto& content = link->contentView();
    const auto& button = link->linkButton();
    const GRRect frame = button->frame();
    EXPECT_DOUBLE_EQ(frame.minX(), XJCellXPadding);
    EXPECT_DOUBLE_EQ(frame.maxX(), content->bounds().width() - XJCellXPadding);
    // If the first baseline lies 20 below the button's top, the button sits at 12. With the next
    // check, the distances from top to bottom add up to the row's height.
    EXPECT_DOUBLE_EQ(frame.minY() + baselines(button).first, 32);
    EXPECT_DOUBLE_EQ(content->bounds().height(), frame.maxY() + UXLayoutAnchor::kSystemSpacing);
    // This rectangle is in the button's own coordinates, so 0 is the button's left edge, which
    // itself lies XJCellXPadding inside the row.
    EXPECT_DOUBLE_EQ(button->titleRectForContentRect(button->bounds()).minX(), 0) << "the title starts at the left";
}

TEST_F(QVDataCollectionOptInsTest, TheThreeScreensArePortraitOnly) {
    auto screen = OptIn::init();
    auto consent = QVOrvaneInternalConsentViewController::initWithProfilePresentingViewController(profile, root);
    const std::shared_ptr<UXViewController> screens[] = {screen, QVImprovementDataCollectionAboutPrivacyViewController::init(), consent};
    // Each screen is asked through a navigation controller wrapped around it, so its portrait
    // answer has to come out through the container too.
    for (const auto& each : screens)
        EXPECT_EQ(UXSupportedInterfaceOrientationsOfController(UXNavigationController::initWithRootViewController(each)),
                  UXInterfaceOrientationMask::Portrait)
            << each->className();
}

}  // namespace
