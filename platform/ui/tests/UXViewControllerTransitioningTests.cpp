// Custom navigation transitions: an animation controller (and an interaction
// controller) that completes the context when told, layout-to-layout pushes
// that share one collection view, and interactive layout transitions.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXCollectionViewController.h"
#include "platform/ui/UXCollectionViewFlowLayout.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTestDriver.h"

namespace {

class Named : public UXCollectionViewController {
    KQ_CLASS(Named, UXCollectionViewController)

public:
    static std::shared_ptr<Named> make(std::string name, std::vector<std::string>* log)
    {
        auto made = std::shared_ptr<Named>(new Named());
        made->_initWithLayoutNameBundle(std::nullopt, nullptr);
        made->name_ = std::move(name);
        made->log_ = log;
        return made;
    }
    void viewWillAppear(bool) override { log_->push_back(name_ + " will appear"); }
    void viewDidAppear(bool) override { log_->push_back(name_ + " did appear"); }
    void viewWillDisappear(bool) override { log_->push_back(name_ + " will disappear"); }
    void viewDidDisappear(bool) override { log_->push_back(name_ + " did disappear"); }
    std::shared_ptr<UXCollectionViewTransitionLayout> collectionViewTransitionLayoutForOldLayoutNewLayout(
        std::shared_ptr<UXCollectionViewLayout> oldLayout, std::shared_ptr<UXCollectionViewLayout> newLayout) override
    {
        log_->push_back(name_ + " makes the transition layout");
        return UXCollectionViewController::collectionViewTransitionLayoutForOldLayoutNewLayout(oldLayout, newLayout);
    }

protected:
    Named() = default;

private:
    std::string name_;
    std::vector<std::string>* log_ = nullptr;
};

// Keeps the context; the test completes it.
class Animator : public UXViewControllerAnimatedTransitioning,
                 public UXViewControllerInteractiveTransitioning,
                 public UXNavigationControllerDelegate {
public:
    UXTransitionContextRef context;
    bool interactive = false;
    bool animatedTold = false;
    std::vector<std::string> shown;
    double transitionDuration(const UXTransitionContextRef&) override { return 0.5; }
    void animateTransition(const UXTransitionContextRef& c) override
    {
        animatedTold = true;
        start(c);
    }
    void startInteractiveTransition(const UXTransitionContextRef& c) override { start(c); }
    void start(const UXTransitionContextRef& c)
    {
        context = c;
        c->containerView()->addSubview(c->toViewController()->view());
    }
    std::shared_ptr<UXViewControllerAnimatedTransitioning> navigationControllerAnimationControllerForOperationFromViewControllerToViewController(
        UXNavigationController&, UXNavigationControllerOperation, const std::shared_ptr<UXViewController>&,
        const std::shared_ptr<UXViewController>&) override
    {
        return std::shared_ptr<UXViewControllerAnimatedTransitioning>(self.lock(), this);
    }
    std::shared_ptr<UXViewControllerInteractiveTransitioning> navigationControllerInteractionControllerForAnimationController(
        UXNavigationController&, const std::shared_ptr<UXViewControllerAnimatedTransitioning>&) override
    {
        return interactive ? std::shared_ptr<UXViewControllerInteractiveTransitioning>(self.lock(), this) : nullptr;
    }
    void navigationControllerDidShowViewControllerAnimated(UXNavigationController&, const std::shared_ptr<UXViewController>& c,
                                                           bool) override
    {
        shown.push_back(c == nullptr ? "" : "shown");
    }
    std::weak_ptr<Animator> self;
};

class UXViewControllerTransitioningTests : public KQTestEnvironment {
protected:
    void SetUp() override
    {
        KQTestEnvironment::SetUp();
        window_ = UXWindow::initWithFrame({0, 0, 320, 480});
        window_->makeKeyAndVisible();
        root_ = Named::make("root", &events_);
        navigation_ = UXNavigationController::initWithRootViewController(root_);
        window_->setRootViewController(navigation_);
        runUntilIdle();
        animator_->self = animator_;
        navigation_->setDelegate(animator_);
        events_.clear();
    }

    std::vector<std::string> events_;
    std::shared_ptr<UXWindow> window_;
    std::shared_ptr<Named> root_;
    std::shared_ptr<UXNavigationController> navigation_;
    std::shared_ptr<Animator> animator_ = std::make_shared<Animator>();
};

TEST_F(UXViewControllerTransitioningTests, ACustomPushIsKeptWhenCompletedAndUndoneWhenNot)
{
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        events_.clear();
        animator_->shown.clear();
        auto detail = Named::make("detail", &events_);
        int completions = 0;
        animator_->interactive = !complete;
        navigation_->pushViewControllerAnimatedCompletion(detail, true, [&] { ++completions; });
        ASSERT_NE(animator_->context, nullptr);
        EXPECT_EQ(animator_->context->isInteractive(), !complete);
        EXPECT_EQ(animator_->animatedTold, complete);
        EXPECT_TRUE(navigation_->_isTransitioning());
        EXPECT_EQ(animator_->context->fromViewController(), root_);
        EXPECT_EQ(animator_->context->toViewController(), detail);
        // Both views are in the container while it runs.
        EXPECT_EQ(root_->view()->superview(), navigation_->view());
        EXPECT_EQ(detail->view()->superview(), navigation_->view());
        EXPECT_EQ(events_, (std::vector<std::string>{"detail will appear", "root will disappear"}));

        animator_->context->completeTransition(complete);
        animator_->context->completeTransition(!complete);  // only the first counts
        animator_->context.reset();
        runUntilIdle();
        EXPECT_FALSE(navigation_->_isTransitioning());
        EXPECT_EQ(completions, 1);
        if (complete) {
            EXPECT_EQ(events_, (std::vector<std::string>{"detail will appear", "root will disappear", "root did disappear",
                                                         "detail did appear"}));
            EXPECT_EQ(navigation_->topViewController(), detail);
            EXPECT_EQ(root_->view()->superview(), nullptr);
            EXPECT_EQ(animator_->shown.size(), 1u);
        } else {
            EXPECT_EQ(events_, (std::vector<std::string>{"detail will appear", "root will disappear", "detail will disappear",
                                                         "root will appear", "root did appear", "detail did disappear"}));
            EXPECT_EQ(navigation_->topViewController(), root_);
            EXPECT_EQ(detail->parentViewController(), nullptr);
            EXPECT_EQ(detail->view()->superview(), nullptr);
            EXPECT_TRUE(animator_->shown.empty());
        }
    }
}

TEST_F(UXViewControllerTransitioningTests, ACustomPopLeavesTheTopOnlyWhenCompleted)
{
    auto detail = Named::make("detail", &events_);
    navigation_->setDelegate(std::weak_ptr<UXNavigationControllerDelegate>());
    navigation_->pushViewControllerAnimated(detail, false);
    navigation_->setDelegate(animator_);
    for (bool complete : {false, true}) {
        SCOPED_TRACE(complete);
        events_.clear();
        EXPECT_EQ(navigation_->popViewControllerAnimated(true), detail);
        ASSERT_NE(animator_->context, nullptr);
        EXPECT_EQ(navigation_->topViewController(), detail);  // until the end
        animator_->context->completeTransition(complete);
        animator_->context.reset();
        runUntilIdle();
        if (complete) {
            EXPECT_EQ(events_, (std::vector<std::string>{"root will appear", "detail will disappear", "root did appear",
                                                         "detail did disappear"}));
            EXPECT_EQ(navigation_->topViewController(), root_);
            EXPECT_EQ(detail->parentViewController(), nullptr);
        } else {
            EXPECT_EQ(events_, (std::vector<std::string>{"root will appear", "detail will disappear", "root will disappear",
                                                         "detail will appear", "root did disappear", "detail did appear"}));
            EXPECT_EQ(navigation_->topViewController(), detail);
            EXPECT_EQ(root_->view()->superview(), nullptr);
        }
    }
}

TEST_F(UXViewControllerTransitioningTests, ALayoutToLayoutPushSharesTheCollectionViewUntilThePop)
{
    auto shared = root_->collectionView();
    // Something the root drew over its collection view stays over it when the view comes back.
    auto overlay = UXView::initWithFrame({0, 0, 10, 10});
    root_->view()->addSubview(overlay);
    auto detail = Named::make("detail", &events_);
    auto own = detail->collectionView();
    detail->setUseLayoutToLayoutNavigationTransitions(true);

    // A cancelled push gives the view back at once.
    navigation_->pushViewControllerAnimated(detail, true);
    EXPECT_EQ(detail->collectionView(), shared);
    EXPECT_EQ(shared->superview(), detail->view());
    EXPECT_EQ(own->superview(), nullptr);
    animator_->context->completeTransition(false);
    EXPECT_EQ(shared->superview(), root_->view());

    navigation_->pushViewControllerAnimated(detail, true);
    animator_->context->completeTransition(true);
    EXPECT_EQ(shared->superview(), detail->view());
    // Without an animation controller too: the pop gives it back.
    navigation_->setDelegate(std::weak_ptr<UXNavigationControllerDelegate>());
    navigation_->popViewControllerAnimated(false);
    EXPECT_EQ(shared->superview(), root_->view());
    EXPECT_EQ(root_->collectionView(), shared);
    EXPECT_EQ(root_->view()->subviews().front(), shared);
    EXPECT_EQ(root_->view()->subviews().back(), overlay);
}

class Items : public UXCollectionViewDataSource {
public:
    int64_t collectionViewNumberOfItemsInSection(UXCollectionView&, int64_t) override { return 3; }
    std::shared_ptr<UXCollectionViewCell> collectionViewCellForItemAtIndexPath(UXCollectionView& view, UXIndexPath path) override
    {
        return view.dequeueReusableCellWithReuseIdentifierForIndexPath("cell", path);
    }
};

TEST_F(UXViewControllerTransitioningTests, AnInteractiveLayoutTransitionFinishesOrCancelsWithOrWithoutItsFinalAnimation)
{
    auto items = std::make_shared<Items>();
    auto view = root_->collectionView();
    view->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "cell");
    view->setDataSource(items);
    view->setDelegate(root_);
    auto rows = UXCollectionViewFlowLayout::init();
    auto pages = UXCollectionViewFlowLayout::init();
    pages->horizontal = true;
    view->setCollectionViewLayout(rows);

    struct Case {
        bool finish, animated;
    };
    for (const Case c : {Case{true, true}, Case{false, true}, Case{true, false}, Case{false, false}}) {
        SCOPED_TRACE(std::to_string(c.finish) + " " + std::to_string(c.animated));
        events_.clear();
        std::vector<bool> ends;
        auto transition = view->startInteractiveTransitionToCollectionViewLayoutCompletion(
            pages, [&](bool finished) { ends.push_back(finished); });
        ASSERT_NE(transition, nullptr);
        EXPECT_EQ(events_, std::vector<std::string>{"root makes the transition layout"});
        EXPECT_EQ(view->collectionViewLayout(), transition);
        EXPECT_EQ(view->startInteractiveTransitionToCollectionViewLayoutCompletion(pages, {}), nullptr);
        transition->setTransitionProgress(0.3);
        UXAnimationTesting::clearRecords();
        if (c.finish) view->finishInteractiveTransitionAnimated(c.animated);
        else view->cancelInteractiveTransitionAnimated(c.animated);
        view->finishInteractiveTransitionAnimated(false);  // already ending
        EXPECT_EQ(UXAnimationTesting::records().size(), c.animated ? 1u : 0u);
        if (c.animated) {
            EXPECT_EQ(transition->transitionProgress(), c.finish ? 1 : 0);
            EXPECT_TRUE(ends.empty());
            runUntilIdle();
        }
        EXPECT_EQ(ends, std::vector<bool>{c.finish});
        EXPECT_FALSE(view->_isInteractivelyTransitioning());
        EXPECT_EQ(view->collectionViewLayout(), c.finish ? pages : rows);
        if (c.finish) view->setCollectionViewLayout(rows);
    }
}

class RestingLayout : public UXCollectionViewFlowLayout {
public:
    static std::shared_ptr<RestingLayout> init() { return std::shared_ptr<RestingLayout>(new RestingLayout()); }
    GRPoint targetContentOffsetForProposedContentOffset(GRPoint) override { return {0, 7}; }
};

TEST_F(UXViewControllerTransitioningTests, AnInteractiveLayoutTransitionLandsWhereTheLayoutItEndsOnPutsTheOffset)
{
    auto items = std::make_shared<Items>();
    auto view = root_->collectionView();
    view->registerClassForCellWithReuseIdentifier(UXCollectionViewCell::kqClass(), "cell");
    view->setDataSource(items);
    auto pages = UXCollectionViewFlowLayout::init();
    pages->horizontal = true;
    auto rows = RestingLayout::init();
    for (bool finish : {true, false}) {
        SCOPED_TRACE(finish);
        view->setCollectionViewLayout(pages);
        view->setContentOffsetAnimated({750, 0}, false);
        ASSERT_NE(view->startInteractiveTransitionToCollectionViewLayoutCompletion(rows, {}), nullptr);
        if (finish) view->finishInteractiveTransitionAnimated(false);
        else view->cancelInteractiveTransitionAnimated(false);
        // The rows rest at their own offset; the pages keep theirs.
        EXPECT_EQ(view->contentOffset(), finish ? (GRPoint{0, 7}) : (GRPoint{750, 0}));
    }
}

}  // namespace
