/*
 * Checks a waiting page made of a spinner and a text: where the two stand, when the spinner turns,
 * and how the page leaves the navigation stack. The fixture sets up a listening registry and
 * launches the app, and each test then builds its own page. Navigation and the answers to the
 * page's question finish on queues, so the tests run these with runUntilIdle before they look at
 * the stack or the log.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/setup/ZEBSpinnerPageController.h"
#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNavigationController.h"

namespace {

class ZEBSpinnerPageControllerTests : public ZEBAppTest {
protected:
    void SetUp() override {
        ZEBAppTest::SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        launch();
    }
    KQUUID watch;
};

TEST_F(ZEBSpinnerPageControllerTests, SpinnerAndTextFormOneCentredBlockAndSpinWhileShown) {
    auto page = ZEBSpinnerPageController::initWithLabel("Waiting for the watch");
    page->view()->setFrame({0, 0, 375, 667});
    page->viewDidLayoutSubviews();
    const GRRect spin = page->spinner()->frame(), label = page->label()->frame();
    // The text keeps 45 points free on both sides: on a width of 375 it is 285 wide and runs from
    // 45 to 330.
    EXPECT_EQ(label.origin.x, 45);
    EXPECT_EQ(label.size.width, 375 - 90);
    EXPECT_EQ(spin.origin.x, std::round(375 / 2.0 - spin.size.width / 2));
    EXPECT_EQ(label.origin.y, spin.maxY() + 10);
    // Spinner, gap and text are centred as one block. With a spinner and a text each 20 high the
    // block is 50, so the spinner would start at round(333.5 - 25) = 309.
    EXPECT_EQ(spin.origin.y, std::round(667 / 2.0 - (spin.size.height + 10 + label.size.height) / 2));
    EXPECT_EQ(page->label()->text(), std::optional<std::string>("Waiting for the watch"));
    EXPECT_EQ(page->navigationItem()->title(), "");
    page->viewWillAppear(false);
    EXPECT_TRUE(page->spinner()->isAnimating());
    page->viewWillDisappear(false);
    EXPECT_FALSE(page->spinner()->isAnimating());
}

TEST_F(ZEBSpinnerPageControllerTests, APageOnTopTakesTheWaitPageOffTheStack) {
    auto root = UXViewController::init();
    auto navigation = UXNavigationController::initWithRootViewController(root);
    navigation->beginAppearanceTransition(true, false);
    navigation->endAppearanceTransition();
    auto page = ZEBSpinnerPageController::init();
    navigation->pushViewControllerAnimated(page, false);
    runUntilIdle();
    navigation->pushViewControllerAnimated(UXViewController::init(), false);
    runUntilIdle();
    // Three controllers went in and two are left, so the cast below must fail for the second one.
    ASSERT_EQ(navigation->viewControllers().size(), 2u);
    EXPECT_EQ(navigation->viewControllers()[0], root);
    EXPECT_FALSE(kq::as<ZEBSpinnerPageController>(navigation->viewControllers()[1]));
}

TEST_F(ZEBSpinnerPageControllerTests, BackOffersToStartOverWithEvent20AndCancelStays) {
    auto page = ZEBSpinnerPageController::init();
    page->navigationItem()->leftBarButtonItem()->_tap();
    ASSERT_TRUE(page->alertController());
    EXPECT_EQ(page->presentedViewController(), page->alertController());
    EXPECT_EQ(page->alertController()->title(), std::optional<std::string>("Start Over?"));
    EXPECT_TRUE(log().contains("User Backed Out Past a Spinner Waiting Page"));
    page->alertController()->_tapActionTitled("Continue Pairing");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Did Not Reset Pathmate (at Spinner Page)."));
    // This has to be checked before "Start Over" is tapped, because both halves of the test share
    // one log.
    EXPECT_FALSE(log().contains("resetSetupFlowAnimated: called with event: 20"));
    page->back();
    page->alertController()->_tapActionTitled("Start Over");
    runUntilIdle();
    EXPECT_TRUE(log().contains("User Reset Pathmate from Spinner Page!"));
    EXPECT_TRUE(log().contains("resetSetupFlowAnimated: called with event: 20"));
}

}  // namespace
