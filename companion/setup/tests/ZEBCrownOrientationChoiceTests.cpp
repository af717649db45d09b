/*
 * Checks the page where the wearer chooses the side of the crown, by pressing its buttons and then
 * looking at three results: the value stored for the watch, the message sent to it and the
 * delegate's count of finished steps. Each test calls start(), which launches the app with a
 * watch, builds the page and loads it by hand. The cases then take away the data store or the
 * watch, or turn on a testing mode. In each of them a choice still lets the flow go on exactly
 * once.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "companion/internal/ZEBInternalUserStudyDataManager.h"
#include "companion/setup/ZEBCrownOrientationChoiceViewController.h"
#include "companion/setup/ZEBPathmatePostPairLayout.h"
#include "companion/shell/ZEBWatchView.h"
#include "companion/setup/tests/ZEBPostPairTestFixture.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXScrollView.h"

namespace {

// Counts how often the page reports that it is done. The two hold callbacks are required by the
// interface and play no part here.
struct Engine : XKTPathmateControllerDelegate {
    int done = 0;
    void pathmateControllerDone(const std::shared_ptr<KQObject>&) override { ++done; }
    void pathmateControllerReleaseHold(const std::shared_ptr<KQObject>&) override {}
    void pathmateControllerReleaseHoldAndSkip(const std::shared_ptr<KQObject>&) override {}
};

class ZEBCrownOrientationChoiceTests : public ZEBPostPairTest {
protected:
    void TearDown() override {
        // The page is released before the app environment it was built in is torn down.
        page.reset();
        ZEBAppTest::TearDown();
    }
    // The active watch, with its pairing data store unless `withStore` is NO.
    void start(bool withStore = true) {
        // The watch is launched before the page is made, so the page finds it active. No window
        // drives the page, so its frame is set and viewDidLoad is called by hand.
        launchWithWatch(withStore);
        page = ZEBCrownOrientationChoiceViewController::init();
        page->setDelegate(engine);
        page->view()->setFrame({0, 0, 375, 667});
        page->viewDidLoad();
        runUntilIdle();
    }
    // Reads the value stored for the watch; nil means that nothing has been written.
    KQValue invertUI() { return watchValue(ZEBInvertUIKey); }
    std::shared_ptr<ZEBCrownOrientationChoiceViewController> page;
    std::shared_ptr<Engine> engine = std::make_shared<Engine>();
};

TEST_F(ZEBCrownOrientationChoiceTests, EachCrownButtonWritesInvertUIAndTellsTheWatch) {
    struct Case {
        bool right;
        bool invert;
        // The crown on the right leaves the interface as it is and sends 0, and the crown on the
        // left inverts it and sends 1.
        const char* told;
    } cases[] = {{true, false, "crownSide 0"}, {false, true, "crownSide 1"}};
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.right);
        // A choice disables both buttons until the page has disappeared. Without this call the
        // second pass would press a disabled button.
        page->viewDidDisappear(false);
        (c.right ? page->rightCrownButton() : page->leftCrownButton())->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
        runUntilIdle();
        EXPECT_EQ(page->selectedRightCrown(), c.right);
        EXPECT_EQ(invertUI(), KQValue(c.invert));
        EXPECT_EQ(crownSides().back(), c.told);
        EXPECT_FALSE(page->leftCrownButton()->isEnabled() || page->rightCrownButton()->isEnabled())
            << "disabled until the page has disappeared";
    }
    EXPECT_EQ(engine->done, 2);
    page->viewDidDisappear(false);
    EXPECT_TRUE(page->leftCrownButton()->isEnabled() && page->rightCrownButton()->isEnabled());
}

TEST_F(ZEBCrownOrientationChoiceTests, ATapAtTheIllustrationsMiddleChoosesTheLeftCrown) {
    start();
    // The odd width shows the rounding: half of 201 is 100.5, rounded down to 100. A tap at
    // exactly 100 still counts as left, and one at 100.5 counts as right.
    page->crownChoiceView()->setFrame({0, 0, 201, 300});
    const double middle = std::floor(201 / 2.0);
    EXPECT_FALSE(page->tapChoosesRightCrown(middle));
    EXPECT_TRUE(page->tapChoosesRightCrown(middle + 0.5));
    EXPECT_FALSE(page->tapChoosesRightCrown(0));
}

TEST_F(ZEBCrownOrientationChoiceTests, WithoutTheDataStoreTheWriteWaitsForItAndTheFlowGoesOn) {
    // Starts without a data store, so the choice can't be written yet. The flow still moves on,
    // and the page observes the device until a store appears.
    start(false);
    page->leftCrownButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_EQ(engine->done, 1);
    EXPECT_TRUE(log().contains("Crown Choice: Unexpected missing pairing data store! device: ("));
    ASSERT_NE(page->observedDevice(), nullptr);
    EXPECT_TRUE(crownSides().empty()) << "told with the write";
    // The arrival of the store's path sets off the waiting write. The page then stops observing,
    // and the watch is told in the same step.
    registry->setProperty(watch, VXDevicePropertyLocalPairingDataStorePath, KQValue(store));
    runUntilIdle();
    EXPECT_EQ(page->observedDevice(), nullptr);
    EXPECT_EQ(invertUI(), KQValue(true));
    EXPECT_EQ(crownSides(), std::vector<std::string>{"crownSide 1"});
}

TEST_F(ZEBCrownOrientationChoiceTests, WithoutAWatchNothingIsWrittenAndTheFlowGoesOn) {
    start();
    // The store is still there and only the active watch is gone, so the nil value below shows
    // that nothing was written and not that nothing could be read.
    app->updateActiveWatch(nullptr);
    page->rightCrownButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    EXPECT_EQ(engine->done, 1);
    EXPECT_TRUE(log().contains("Crown Choice: Unexpected error! device: ((null)); pairingID: ("));
    EXPECT_TRUE(invertUI().isNil());
    EXPECT_TRUE(crownSides().empty());
}

TEST_F(ZEBCrownOrientationChoiceTests, UnderCameraUserTestingTheChoiceGoesToTheStudyRecordOnly) {
    start();
    // This mode is set up with both an internal install and a testing ID in the defaults. Both are
    // shared by the whole process, so they are put back at the end.
    KQDeviceTesting::setInternalInstall(true);
    KQUserDefaults::standardUserDefaults()->setObjectForKey(3, "ZEBCameraUserTestingID");
    page->leftCrownButton()->sendActionsForControlEvents(UXControlEvents::TouchUpInside);
    runUntilIdle();
    // The study record holds 1 for the left crown, while the watch's own setting and messages stay
    // untouched.
    EXPECT_EQ(ZEBInternalUserStudyDataManager::sharedManager()->crownChoice(), 1);
    EXPECT_TRUE(invertUI().isNil());
    EXPECT_TRUE(crownSides().empty());
    EXPECT_EQ(engine->done, 1);
    KQUserDefaults::standardUserDefaults()->removeObjectForKey("ZEBCameraUserTestingID");
    KQDeviceTesting::setInternalInstall(false);
}

TEST_F(ZEBCrownOrientationChoiceTests, AutomationChoosesByButtonAndAPartnerEditionShowsItsOverlay) {
    start();
    auto automation = UXAutomationManager::sharedManager();
    const std::string path = "ZEBCrownOrientationChoiceViewController:DefaultView";
    page->viewDidAppear(false);
    EXPECT_FALSE(automation->performActionFromViewPath("leftButton", path)) << "only under automated testing";
    automation->setAutomatedTesting(true);
    // The page offers its actions when it appears, and only if automated testing is already on. It
    // therefore has to appear again after the switch.
    page->viewDidAppear(false);
    EXPECT_TRUE(automation->performActionFromViewPath("leftButton", path));
    runUntilIdle();
    EXPECT_TRUE(page->selectedRightCrown()) << "the left button: the crown on the right";
    EXPECT_EQ(engine->done, 1);
    automation->setAutomatedTesting(false);

    EXPECT_EQ(page->crownChoiceView()->screenImageName(), "");
    auto attributes = QDRZizaziWatchAttributeController::sharedDeviceController();
    // The behaviour is read while the page is being built. It can go back to 0 straight after
    // init, and the edition page still shows its overlay.
    attributes->setHardwareBehavior(2);
    auto edition = ZEBCrownOrientationChoiceViewController::init();
    attributes->setHardwareBehavior(0);
    EXPECT_EQ(edition->crownChoiceView()->screenImageName(),
              ZEBDeviceAssetPath(ZEBEditionResourceName("OverlaySideBySide", 2)));
    EXPECT_EQ(edition->crownChoiceView()->screenStyle(), 1u);
}

TEST_F(ZEBCrownOrientationChoiceTests, AtTheLargestTextSizesThePageScrollsAndTheWatchFollowsTheTitleDetail) {
    start();
    for (const bool large : {false, true}) {
        SCOPED_TRACE(large);
        UXApplication::sharedApplication()->_setPreferredContentSizeCategory(
            large ? UXContentSizeCategoryExtraExtraExtraLarge : UXContentSizeCategoryLarge);
        // Layout is asked for directly, so the frames below belong to the text size just set.
        page->viewWillLayoutSubviews();
        EXPECT_EQ(page->scrollView()->isScrollEnabled(), large);
        const GRRect watchFrame = page->crownChoiceView()->frame();
        // At the largest size the watch sits exactly 5 points below the title detail. At the usual
        // size there is more room between them and the page needs no scrolling.
        if (large) EXPECT_DOUBLE_EQ(watchFrame.y(), page->crownTitleDetailLabel()->frame().maxY() + 5);
        else EXPECT_LT(page->crownTitleDetailLabel()->frame().maxY() + 5, watchFrame.y());
        EXPECT_DOUBLE_EQ(page->leftCrownButton()->frame().x(), ZEBPathmatePostPairLayout::buttonEdgePadding());
        EXPECT_DOUBLE_EQ(page->rightCrownButton()->frame().x(),
                         page->leftCrownButton()->frame().maxX() + ZEBPathmatePostPairLayout::interButtonHorizontalGap());
        // The content ends 20 points below the right button, so scrolling can bring both buttons
        // fully into view.
        EXPECT_DOUBLE_EQ(page->scrollView()->contentSize().height, page->rightCrownButton()->frame().maxY() + 20);
    }
}

}  // namespace
