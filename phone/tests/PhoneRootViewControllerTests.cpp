/*
 * Checks the root view controller that holds the tab bar's content view, both for the ordinary
 * phone app and for an application whose tab bar slides in from the side. The first tests use the
 * launched phone app and read its view tree. The sidebar tests go through sidebarRoot(), which
 * installs another application class before the shared application is fetched and launched. Screen
 * size, lock state and layout direction are process-wide and are read while the root is being
 * built, so each test sets them before launching.
 */
#include <cmath>

#include "platform/core/KQException.h"

#include "phone/shared/PHUIConfiguration.h"
#include "phone/tests/PhoneAppTestSupport.h"
#include "platform/device/KQDeviceTesting.h"
#include "platform/ui/UXLayoutDirection.h"

namespace {

// A calling front end whose tab bar is a sliding sidebar.
class SidebarApplication : public CallwrightApplication {
    KQ_CLASS(SidebarApplication, CallwrightApplication)

public:
    static std::shared_ptr<SidebarApplication> init() { return std::shared_ptr<SidebarApplication>(new SidebarApplication()); }
    // Together with tabBarCanSlide() this turns the content view into a sidebar: narrower than the
    // screen, and allowed to be shown and hidden.
    bool tabBarFillsScreen() const override { return false; }
    bool tabBarCanSlide() const override { return true; }

protected:
    SidebarApplication() = default;
};

KQ_REGISTER_CLASS(SidebarApplication)

class PhoneRootViewControllerTests : public PhoneAppTest {
protected:
    void TearDown() override {
        // The direction is shared by the whole process and the width test ends with right to left,
        // so without this line later tests would be laid out mirrored.
        UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection::LeftToRight);
        PhoneAppTest::TearDown();
    }
    std::shared_ptr<PhoneRootViewController> sidebarRoot() {
        // The class has to be chosen before sharedApplication() is called, because the cast on the
        // next line depends on which class the shared application was made from.
        UXApplication::_setPrincipalClass(SidebarApplication::kqClass());
        auto app = kq::as<SidebarApplication>(UXApplication::sharedApplication());
        EXPECT_TRUE(UXTestDriver::launch(app));
        runUntilIdle();
        return app->rootViewController();
    }
};

TEST_F(PhoneRootViewControllerTests, ThePhoneAppsContentFillsTheRootWithoutABackdrop) {
    launch();
    auto root = app_->rootViewController();
    const auto& content = root->contentView();
    EXPECT_EQ(content->superview(), root->view());
    EXPECT_EQ(content->bounds(), root->view()->bounds());
    EXPECT_EQ(content->center(), root->view()->center());
    EXPECT_FALSE(root->backdropView());
    EXPECT_FALSE(content->isOpaque());
    EXPECT_EQ(tabBar_->view()->superview(), content);
    EXPECT_EQ(tabBar_->view()->frame(), content->bounds());
    EXPECT_EQ(tabBar_->parentViewController(), root);
    EXPECT_EQ(app_->phoneViewTabBarContentFrame(), content->bounds());
    EXPECT_EQ(root->supportedInterfaceOrientations(), 30u);
    EXPECT_FALSE(root->shouldAutorotate());
}

// A touch that no subview takes yields null and not the root view itself, so it can go on to
// whatever lies behind. With the tab bar shown again, the same point finds the tab bar's view.
TEST_F(PhoneRootViewControllerTests, TouchesOnTheBareRootFallThrough) {
    launch();
    auto root = app_->rootViewController();
    tabBar_->view()->setHidden(true);
    root->contentView()->setUserInteractionEnabled(false);
    EXPECT_FALSE(root->view()->hitTestWithEvent({100, 100}, nullptr));
    tabBar_->view()->setHidden(false);
    root->contentView()->setUserInteractionEnabled(true);
    EXPECT_EQ(root->view()->hitTestWithEvent({100, 100}, nullptr), tabBar_->view());
}

// These calls are programming errors in an app without the feature, so they throw with a fixed
// reason text and are not quietly ignored. A call that returns normally is reported through
// ADD_FAILURE().
TEST_F(PhoneRootViewControllerTests, SlideAndVideoOperationsFailWhereTheAppDisallowsThem) {
    launch();
    auto root = app_->rootViewController();
    const std::vector<std::pair<std::function<void()>, std::string>> refused = {
        {[&] { root->showContentViewAnimated(true, {}); }, "Requested tab bar slide animation when not supported"},
        {[&] { root->hideContentViewAnimated(true, {}); }, "Requested tab bar slide animation when not supported"},
        {[&] { root->showVideoConferenceBackgroundViewAnimated(true); },
         "Requested show of video conference controller when not supported"},
        {[&] { root->hideVideoConferenceBackgroundViewAnimated(true); },
         "Requested hide of video conference controller when not supported"},
    };
    for (const auto& [call, text] : refused) {
        try {
            call();
            ADD_FAILURE() << text;
        } catch (const KQException& e) {
            EXPECT_EQ(e.reason(), text);
        }
    }
}

TEST_F(PhoneRootViewControllerTests, TheSidebarWidthFollowsTheScreenAndMirrorsRightToLeft) {
    struct Case {
        GRSize portrait;
        double scale;
        double width;
    };
    // Classes 6 (2208 pixels), 7 (2732) and 0 (1136): content sizes 1, 3 and 2.
    for (const auto& c : std::vector<Case>{{{414, 736}, 3, 315}, {{1024, 1366}, 2, 375}, {{320, 568}, 2, 320}}) {
        for (bool rightToLeft : {false, true}) {
            // Every round is a new start of the app. The old class, process state and remembered
            // screen size are dropped before the new screen is configured, or the width of the
            // previous round could be used again.
            UXApplication::_setPrincipalClass(nullptr);
            PhoneApplication::_resetProcessState();
            PHUIConfiguration::_resetScreenSize();
            UXScreenTesting::configureMainScreen(c.portrait, c.scale);
            UXSetApplicationLayoutDirection(rightToLeft ? UXUserInterfaceLayoutDirection::RightToLeft
                                                        : UXUserInterfaceLayoutDirection::LeftToRight);
            tabBar_ = FakeTabBar::init();
            auto root = sidebarRoot();
            const auto& content = root->contentView();
            double rootWidth = root->view()->bounds().width();
            EXPECT_EQ(content->bounds().width(), c.width) << c.portrait.width;
            EXPECT_EQ(content->bounds().height(), root->view()->bounds().height());
            // The centre is rounded down to a whole point. With a root 414 wide and a sidebar of
            // 315, that is floor(157.5) = 157 from left to right and floor(414 - 157.5) = 256
            // mirrored.
            EXPECT_EQ(content->center().x, rightToLeft ? std::floor(rootWidth - c.width / 2) : std::floor(c.width / 2));
        }
    }
}

TEST_F(PhoneRootViewControllerTests, ASlidingContentViewWaitsForThePasscode) {
    // Locked before the launch, because it is the launch that tries to present the content view
    // and has to hold it back.
    KQDeviceTesting::setDeviceLockState(1);
    auto root = sidebarRoot();
    EXPECT_EQ(logged("[PhoneRootViewController: Preventing presentation of the content view as a passcode is required to unlock"),
              1u);
    EXPECT_TRUE(root->contentView()->isHidden());
    KQDeviceTesting::setDeviceLockState(0);
    bool finished = false;
    // Unlocking alone is not relied on to show the content: the test asks for it again here, and
    // this time it appears without an offset.
    root->animateInUI();
    runUntilIdle();
    EXPECT_FALSE(root->contentView()->isHidden());
    EXPECT_TRUE(root->contentView()->transform().isIdentity());
    // The completion is called with true even when no animation is wanted, so callers can use one
    // path for both cases.
    root->hideContentViewAnimated(false, [&](bool done) { finished = done; });
    runUntilIdle();
    EXPECT_TRUE(finished);
    EXPECT_TRUE(root->contentView()->isHidden());
    // Hidden content is parked one full width to the left as well as being marked hidden.
    EXPECT_EQ(root->contentView()->transform().tx, -root->contentView()->bounds().width());
}

}  // namespace
