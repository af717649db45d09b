// The month-to-day transition in both directions: 0.91 s on the shared
// spring, the strip expanding or collapsing inside, the new screen fading
// in, the old one fading only on the way back, and the context completed
// as finished even when the animation is cut short.

#include <gtest/gtest.h>

#include "fitness/history/DayPagingViewController.h"
#include "fitness/history/MonthDayAnimator.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXAnimationFactory.h"
#include "platform/ui/UXAnimationTesting.h"

namespace {

// Holds one animator with its strip, and a container that already contains the old screen's view;
// adding the new view is left to the animator. The animation and factory logs outlive a test, so
// SetUp clears both.
class MonthDayAnimatorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        UXAnimationTesting::clearRecords();
        UXAnimationFactoryTesting::reset();
        palette = PaletteViewController::initWithNavigationPaletteDateCache(nullptr, nullptr);
        animator = MonthDayAnimator::initWithPaletteVC(palette);
        container = UXView::initWithFrame({0, 0, 375, 667});
        from = UXViewController::init();
        to = UXViewController::init();
        container->addSubview(from->view());
    }
    // Starts a transition on a fresh context and returns at once. The context completes only when
    // the caller runs the queue.
    UXTransitionContextRef run(bool reverse) {
        animator->setReverse(reverse);
        auto context = UXViewControllerContextTransitioning::initWithContainerView(container, from, to, false, nullptr);
        animator->animateTransition(context);
        return context;
    }

    std::shared_ptr<PaletteViewController> palette;
    std::shared_ptr<MonthDayAnimator> animator;
    std::shared_ptr<UXView> container;
    std::shared_ptr<UXViewController> from, to;
};

TEST_F(MonthDayAnimatorTest, BothDirectionsFadeTheNewScreenInOnTheSpringAndMoveTheStrip) {
    struct Case {
        const char* name;
        bool reverse;
        uint64_t options;
        double fromAlpha;
    };
    // Both cases share the same views and strip. Going to a day first leaves the strip expanded,
    // so the way back has something to collapse.
    for (const Case& c : {Case{"to a day", false, 0x60000, 1}, Case{"back to the month", true, 0x60002, 0}}) {
        SCOPED_TRACE(c.name);
        UXAnimationTesting::clearRecords();
        from->view()->setAlpha(1);
        auto context = run(c.reverse);
        EXPECT_DOUBLE_EQ(animator->transitionDuration(context), 0.91);
        EXPECT_EQ(to->view()->superview(), container);
        auto fades = UXAnimationTesting::recordsChanging(*to->view(), "alpha");
        ASSERT_EQ(fades.size(), 1u);
        EXPECT_DOUBLE_EQ(fades[0].duration, 0.91);
        EXPECT_EQ(uint64_t(fades[0].options), c.options);
        // The first case leaves the new view at 1, so a start value of 0 in the second shows that
        // the animator itself hides the view before fading it in.
        EXPECT_DOUBLE_EQ(std::get<double>(fades[0].changeOf(*to->view(), "alpha")->from), 0);
        // The view already reads its end value here, before the queue has run; the fade itself is
        // seen only in the record.
        EXPECT_DOUBLE_EQ(to->view()->alpha(), 1);
        EXPECT_DOUBLE_EQ(from->view()->alpha(), c.fromAlpha);
        EXPECT_EQ(palette->paletteView()->isExpanded(), !c.reverse);
        EXPECT_DOUBLE_EQ(palette->paletteView()->alpha(), 1) << "the markers are not collapsed";
        // The factory log is not cleared between the cases, so the last entry is the one from this
        // run.
        EXPECT_EQ(UXAnimationFactoryTesting::factoriesUsed().back(), SpringFactory::sharedFactory());
        runUntilIdle();
        EXPECT_TRUE(context->_isComplete());
        EXPECT_TRUE(context->_didComplete());
    }
}

TEST_F(MonthDayAnimatorTest, ACutShortAnimationStillCompletesTheTransition) {
    auto context = run(false);
    EXPECT_FALSE(context->_isComplete());
    // Ends the fade early, so its record says unfinished. The context must still be reported as
    // completed, or the transition would never end.
    to->view()->removeAllAnimations();
    runUntilIdle();
    auto fades = UXAnimationTesting::recordsChanging(*to->view(), "alpha");
    ASSERT_EQ(fades.size(), 1u);
    EXPECT_EQ(fades[0].finished, false);
    EXPECT_TRUE(context->_didComplete());
}

}  // namespace
