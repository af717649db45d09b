// Custom modal presentation through a transitioning delegate, the property
// animator's spring and end positions, motion effects as data, the
// small-screen class and the grey-level read of colours.

#include <gtest/gtest.h>

#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXColorGrey.h"
#include "platform/ui/UXDeviceClass.h"
#include "platform/ui/UXMotionEffect.h"
#include "platform/ui/UXPresentationController.h"
#include "platform/ui/UXViewController.h"
#include "platform/ui/UXViewPropertyAnimator.h"

namespace {

class Journaled : public UXPresentationController {
    // Registers the class with the toolkit's own class macro. The controller answers the
    // transition callbacks by writing a word for each into a journal, so a test can compare the
    // whole order of calls with one vector.
    KQ_CLASS(Journaled, UXPresentationController)

public:
    // The constructor is protected, so std::make_shared cannot reach it. The object is made with
    // new and then given its two view controllers by the init call before anyone else sees it.
    static std::shared_ptr<Journaled> make(const std::shared_ptr<UXViewController>& presented,
                                           const std::shared_ptr<UXViewController>& presenting) {
        auto made = std::shared_ptr<Journaled>(new Journaled());
        made->_initWithPresentedViewControllerPresentingViewController(presented, presenting);
        return made;
    }
    void presentationTransitionWillBegin() override {
        journal.push_back("present will");
        // The coordinator may be null, in which case no "alongside" entry is written. The block
        // captures a bare this, so the controller has to stay alive until the transition has run
        // it.
        if (auto coordinator = presentedViewController()->transitionCoordinator())
            coordinator->animateAlongsideTransitionCompletion([this](const auto&) { journal.push_back("alongside"); },
                                                              nullptr);
    }
    // A transition that ends with completed false is journaled as "cancelled". That flag starts
    // out as Animator::completes, handed to completeTransition.
    void presentationTransitionDidEnd(bool completed) override { journal.push_back(completed ? "present did" : "present cancelled"); }
    void dismissalTransitionWillBegin() override { journal.push_back("dismiss will"); }
    void dismissalTransitionDidEnd(bool completed) override { journal.push_back(completed ? "dismiss did" : "dismiss cancelled"); }
    // Animator asks the context for the final frame and puts it on the presented view, so this
    // rectangle is what the first test reads back from that view.
    GRRect frameOfPresentedViewInContainerView() override { return {10, 20, 100, 200}; }
    std::vector<std::string> journal;

protected:
    Journaled() = default;
};

// Completes each transition with the outcome it is told.
struct Animator : UXViewControllerAnimatedTransitioning {
    // The outcome handed to the context. Tests flip it between transitions, since one animator
    // serves both the presentation and the dismissal.
    bool completes = true;
    // Half a second is an arbitrary but recognisable value: the first test looks for it as the
    // duration of the last animation record.
    double transitionDuration(const UXTransitionContextRef&) override { return 0.5; }
    void animateTransition(const UXTransitionContextRef& context) override {
        auto to = context->viewForKey(UXTransitionContextViewKey::To);
        // Tells the two directions apart. When presenting, the controller being shown has a
        // presenter, so its view is sized and put in the container. When dismissing, the
        // controller being shown is the root, which has no presenter, and its view must stay where
        // it is.
        if (context->toViewController()->presentingViewController() && to) {
            to->setFrame(context->finalFrameForViewController(*context->toViewController()));
            context->containerView()->addSubview(to);
        }
        // Finishes in the same call instead of after a real animation, which is why the tests can
        // check the outcome right after present or dismiss without running the loop.
        context->completeTransition(completes);
    }
};

struct Delegate : UXViewControllerTransitioningDelegate {
    std::shared_ptr<Animator> animator = std::make_shared<Animator>();
    // The controller of the latest presentation. Each request replaces it, so after a second
    // presentation the journal read through it starts afresh.
    std::shared_ptr<Journaled> presentation;
    std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerForPresentedControllerPresentingControllerSourceController(
        const std::shared_ptr<UXViewController>&, const std::shared_ptr<UXViewController>&,
        const std::shared_ptr<UXViewController>&) override {
        return animator;
    }
    std::shared_ptr<UXViewControllerAnimatedTransitioning> animationControllerForDismissedController(
        const std::shared_ptr<UXViewController>&) override {
        return animator;
    }
    std::shared_ptr<UXPresentationController> presentationControllerForPresentedViewControllerPresentingViewControllerSourceViewController(
        const std::shared_ptr<UXViewController>& presented, const std::shared_ptr<UXViewController>& presenting,
        const std::shared_ptr<UXViewController>&) override {
        // Kept as well as returned, so a test can reach the very object the toolkit is using.
        presentation = Journaled::make(presented, presenting);
        return presentation;
    }
};

class UXCustomPresentationTest : public KQTestEnvironment {
protected:
    // The base class sets up first, because the window is created on top of its environment. Style
    // and delegate are both in place before a test presents anything.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        window = UXWindow::init();
        window->setRootViewController(root);
        window->makeKeyAndVisible();
        presented->setModalPresentationStyle(UXModalPresentationStyleCustom);
        UXViewControllerSetTransitioningDelegate(*presented, delegate);
    }
    std::shared_ptr<UXWindow> window;
    std::shared_ptr<UXViewController> root = UXViewController::init();
    std::shared_ptr<UXViewController> presented = UXViewController::init();
    std::shared_ptr<Delegate> delegate = std::make_shared<Delegate>();
};

TEST_F(UXCustomPresentationTest, TheDelegatesObjectsRunThePresentationAndTheDismissal) {
    // Drops records left by the setup, so that back() further down belongs to this presentation.
    UXAnimationTesting::clearRecords();
    bool presentedDone = false;
    root->presentViewControllerAnimatedCompletion(presented, true, [&] { presentedDone = true; });
    // Holds a reference of its own, because the view controller gives up its presentation
    // controller on dismissal and the journal is still read after that.
    auto presentation = delegate->presentation;
    ASSERT_TRUE(presentation);
    EXPECT_EQ(UXViewControllerPresentationController(*presented), presentation);
    ASSERT_TRUE(presentation->containerView());
    EXPECT_EQ(presentation->containerView()->superview(), window);
    EXPECT_EQ(presented->view()->superview(), presentation->containerView());
    EXPECT_EQ(presented->view()->frame(), (GRRect{10, 20, 100, 200}));
    // "alongside" sits between the other two: the block is queued in the will-begin callback and
    // runs with the transition, before the did-end callback.
    EXPECT_EQ(presentation->journal, (std::vector<std::string>{"present will", "alongside", "present did"}));
    ASSERT_FALSE(UXAnimationTesting::records().empty());
    EXPECT_DOUBLE_EQ(UXAnimationTesting::records().back().duration, 0.5);
    EXPECT_TRUE(presentedDone);
    EXPECT_EQ(root->presentedViewController(), presented);

    // Sent to the presenter, not to the presented controller.
    root->dismissViewControllerAnimatedCompletion(true, nullptr);
    EXPECT_EQ(presentation->journal.back(), "dismiss did");
    // The container can still be reached through the controller after the dismissal, but it has
    // left the window.
    EXPECT_FALSE(presentation->containerView()->superview());
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(UXViewControllerPresentationController(*presented));
}

// The two cancellations leave opposite results: a cancelled presentation leaves root with nothing
// presented and the container detached, while a cancelled dismissal leaves both controller links
// as they were.
TEST_F(UXCustomPresentationTest, ACancelledPresentationIsUndoneAndACancelledDismissalStaysPresented) {
    delegate->animator->completes = false;
    root->presentViewControllerAnimatedCompletion(presented, true, nullptr);
    EXPECT_EQ(delegate->presentation->journal.back(), "present cancelled");
    EXPECT_FALSE(root->presentedViewController());
    EXPECT_FALSE(delegate->presentation->containerView()->superview());

    // Set back to true so that this presentation succeeds. Only then does the refused dismissal
    // have something to keep. It also shows that a controller can be presented again after a
    // cancelled attempt.
    delegate->animator->completes = true;
    root->presentViewControllerAnimatedCompletion(presented, true, nullptr);
    delegate->animator->completes = false;
    root->dismissViewControllerAnimatedCompletion(true, nullptr);
    EXPECT_EQ(delegate->presentation->journal.back(), "dismiss cancelled");
    EXPECT_EQ(root->presentedViewController(), presented);
    EXPECT_EQ(presented->presentingViewController(), root);
}

TEST_F(UXCustomPresentationTest, WithoutADelegateTheCustomStyleFillsTheWindow) {
    auto plain = UXViewController::init();
    plain->setModalPresentationStyle(UXModalPresentationStyleCustom);
    root->presentViewControllerAnimatedCompletion(plain, false, nullptr);
    // With no delegate there is no container between the two: the view goes straight into the
    // window and takes its bounds.
    EXPECT_EQ(plain->view()->superview(), window);
    EXPECT_EQ(plain->view()->frame(), window->bounds());
}

TEST_F(UXCustomPresentationTest, ThePropertyAnimatorRecordsItsSpringAndTellsWhereItEnded) {
    auto view = UXView::initWithFrame({0, 0, 10, 10});
    // The first pass runs to its end with alpha 0.2, the second is cut short. The second aims for
    // 0.5, so it still changes the 0.2 that the first left behind.
    for (bool interrupt : {false, true}) {
        UXAnimationTesting::clearRecords();
        // Empty until the completion runs, so the comparison below also fails if the completion is
        // never called.
        std::optional<UXViewAnimatingPosition> ended;
        auto animator = UXViewPropertyAnimator::initWithDurationDampingRatioAnimations(0.4, 0.7, [&] { view->setAlpha(interrupt ? 0.5 : 0.2); });
        animator->addCompletion([&](UXViewAnimatingPosition position) { ended = position; });
        animator->startAnimation();
        EXPECT_TRUE(animator->isRunning());
        auto records = UXAnimationTesting::recordsChanging(*view, "alpha");
        ASSERT_EQ(records.size(), 1u);
        EXPECT_DOUBLE_EQ(records[0].duration, 0.4);
        EXPECT_EQ(records[0].springDamping, std::optional<double>(0.7));
        // Taking the animations off the view before the loop runs is the interruption. The
        // completion then reports Current instead of End.
        if (interrupt) view->removeAllAnimations();
        runUntilIdle();
        EXPECT_EQ(ended, interrupt ? UXViewAnimatingPosition::Current : UXViewAnimatingPosition::End);
        EXPECT_FALSE(animator->isRunning());
    }
}

TEST_F(UXCustomPresentationTest, MotionEffectsStayWithTheirViewAsData) {
    auto view = UXView::initWithFrame({});
    auto effect = UXInterpolatingMotionEffect::initWithKeyPathType("center.x", UXInterpolatingMotionEffectType::TiltAlongHorizontalAxis);
    effect->setMinimumRelativeValue(-4.0);
    effect->setMaximumRelativeValue(4.0);
    auto group = UXMotionEffectGroup::init();
    group->setMotionEffects({effect});
    UXViewAddMotionEffect(*view, group);
    // The view lists the group itself and not the effect inside it.
    EXPECT_EQ(UXViewMotionEffects(*view), (std::vector<std::shared_ptr<UXMotionEffect>>{group}));
    // A fresh view has none, so the effects are kept per view and not in one shared list.
    EXPECT_TRUE(UXViewMotionEffects(*UXView::initWithFrame({})).empty());
    // Removal goes by the address of the object; the local pointer keeps the group alive through
    // the call.
    UXViewRemoveMotionEffect(*view, group.get());
    EXPECT_TRUE(UXViewMotionEffects(*view).empty());
}

TEST_F(UXCustomPresentationTest, TheSmallScreenClassAndTheGreyLevelRead) {
    UXDeviceClassTesting::setHas4InchScreen(true);
    EXPECT_TRUE(UXDeviceHas4InchScreen());
    UXDeviceClassTesting::setHas4InchScreen(false);
    EXPECT_FALSE(UXDeviceHas4InchScreen());
    // answers says whether the colour can be read as a grey level, and white is the level expected
    // when it can. The last case has three equal components of 0.3 and is still refused, so equal
    // components alone do not make a colour readable as grey.
    struct Case {
        UXColorRef color;
        bool answers;
        double white;
    } cases[] = {{UXColor::colorWithWhiteAlpha(0.3, 0.5), true, 0.3}, {UXColor::whiteColor(), true, 1},
                 {UXColor::blackColor(), true, 0}, {UXColor::colorWithRedGreenBlueAlpha(0.3, 0.3, 0.3, 1), false, 0}};
    for (const auto& c : cases) {
        // Minus one lies outside the range of both values, so an output that was not written can
        // be told from a real 0.
        double white = -1, alpha = -1;
        EXPECT_EQ(UXColorGetWhiteAlpha(*c.color, &white, &alpha), c.answers);
        if (c.answers) {
            EXPECT_EQ(white, c.white);
            EXPECT_EQ(alpha, c.color->alpha());
        } else {
            EXPECT_EQ(white, -1);
        }
    }
    // Equal components compare equal whichever way the colour was made.
    EXPECT_TRUE(UXColorEqual(UXColor::colorWithWhiteAlpha(1, 1), UXColor::colorWithRedGreenBlueAlpha(1, 1, 1, 1)));
}

}  // namespace
