#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXApplicationTesting.h"
#include "platform/ui/UXTestDriver.h"
#include "platform/ui/UXViewController.h"

namespace {

class Controller : public UXViewController {
    KQ_CLASS(Controller, UXViewController)

public:
    static std::shared_ptr<Controller> make(std::vector<std::string>* log, std::string name)
    {
        auto c = std::shared_ptr<Controller>(new Controller());
        c->log_ = log;
        c->name_ = std::move(name);
        return c;
    }
    void loadView() override
    {
        note("loadView");
        UXViewController::loadView();
    }
    void viewDidLoad() override { note("viewDidLoad"); }
    void viewWillLayoutSubviews() override { note("willLayout"); }
    void viewDidLayoutSubviews() override { note("didLayout"); }
    void willMoveToParentViewController(const std::shared_ptr<UXViewController>& p) override
    {
        note(p ? "willMove" : "willMove nil");
    }
    void didMoveToParentViewController(const std::shared_ptr<UXViewController>& p) override
    {
        note(p ? "didMove" : "didMove nil");
    }
    void viewWillTransitionToSizeWithTransitionCoordinator(GRSize size, const UXTransitionCoordinatorRef& c) override
    {
        note("transition " + std::to_string(int(size.width)) + "x" + std::to_string(int(size.height)));
        c->animateAlongsideTransitionCompletion([this](const auto&) { note("alongside"); },
                                                [this](const auto&) { note("completion"); });
        UXViewController::viewWillTransitionToSizeWithTransitionCoordinator(size, c);
    }
    GRSize sizeForChildContentContainerWithParentContainerSize(const UXViewController&, GRSize s) const override
    {
        return {s.width / 2, s.height};
    }

protected:
    Controller() = default;

private:
    void note(const std::string& what) { log_->push_back(name_ + " " + what); }
    std::vector<std::string>* log_ = nullptr;
    std::string name_;
};

}  // namespace

class UXViewControllerTests : public KQTestEnvironment {
protected:
    std::vector<std::string> log;
};

TEST_F(UXViewControllerTests, ViewLoadsOnFirstAccessAndLayoutIsBracketed)
{
    auto c = Controller::make(&log, "c");
    EXPECT_FALSE(c->isViewLoaded());
    auto view = c->view();
    EXPECT_EQ(c->view(), view);
    EXPECT_EQ(view->frame(), UXScreen::mainScreen()->bounds());
    view->layoutIfNeeded();
    view->layoutIfNeeded();  // nothing to do the second time
    EXPECT_EQ(log, (std::vector<std::string>{"c loadView", "c viewDidLoad", "c willLayout", "c didLayout"}));
}

TEST_F(UXViewControllerTests, ContainmentCallsTheMoveHooks)
{
    auto parent = Controller::make(&log, "p");
    auto child = Controller::make(&log, "k");
    parent->addChildViewController(child);
    child->didMoveToParentViewController(parent);
    EXPECT_EQ(child->parentViewController(), parent);
    EXPECT_EQ(parent->childViewControllers().size(), 1u);
    child->willMoveToParentViewController(nullptr);
    child->removeFromParentViewController();
    EXPECT_EQ(child->parentViewController(), nullptr);
    EXPECT_TRUE(parent->childViewControllers().empty());
    EXPECT_EQ(log, (std::vector<std::string>{"k willMove", "k didMove", "k willMove nil", "k didMove nil"}));
}

TEST_F(UXViewControllerTests, RotationRunsASizeTransitionThroughTheChildren)
{
    auto window = UXWindow::init();
    auto root = Controller::make(&log, "p");
    auto child = Controller::make(&log, "k");
    window->setRootViewController(root);
    root->addChildViewController(child);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    log.clear();

    UXAnimationTesting::clearRecords();
    UXTestDriver::rotate(UXDeviceOrientation::LandscapeLeft);
    EXPECT_EQ(root->view()->frame(), (GRRect{0, 0, 667, 375}));
    EXPECT_EQ(log, (std::vector<std::string>{"p transition 667x375", "k transition 333x375", "p alongside",
                                             "k alongside", "p willLayout", "p didLayout"}));
    log.clear();
    runUntilIdle();
    EXPECT_EQ(log, (std::vector<std::string>{"p completion", "k completion"}));
    auto records = UXAnimationTesting::recordsChanging(*root->view(), "frame");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration, UXTestDriver::kRotationDuration);

    // Face up does not turn the interface.
    log.clear();
    UXTestDriver::rotate(UXDeviceOrientation::FaceUp);
    EXPECT_TRUE(log.empty());
}

TEST_F(UXViewControllerTests, ZeroDurationAnimationInsideATransitionTakesItsTiming)
{
    auto view = UXView::initWithFrame({});
    auto coordinator = UXViewControllerTransitionCoordinator::initWithContainerViewDuration(view, 0.4);
    coordinator->animateAlongsideTransitionCompletion(
        [&](const auto&) { UXView::animateWithDuration(0, [&] { view->setAlpha(0); }); }, {});
    UXAnimationTesting::clearRecords();
    coordinator->performTransition({});
    auto records = UXAnimationTesting::recordsChanging(*view, "alpha");
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].duration, 0.4);
    // Outside any animation a zero duration stays zero.
    UXView::animateWithDuration(0, [&] { view->setAlpha(1); });
    EXPECT_EQ(UXAnimationTesting::recordsChanging(*view, "alpha").back().duration, 0);
}

TEST_F(UXViewControllerTests, DataOnlySwitchesAndLaunchImageMode)
{
    auto view = UXView::initWithFrame({});
    EXPECT_TRUE(view->translatesAutoresizingMaskIntoConstraints());
    EXPECT_FALSE(view->isMultipleTouchEnabled());
    EXPECT_FALSE(UXApplication::shouldMakeUIForDefaultPNG());
    UXApplicationTesting::setShouldMakeUIForDefaultPNG(true);
    EXPECT_TRUE(UXApplication::shouldMakeUIForDefaultPNG());
}
