/*
 * Runs the animated switch between the month screen and a day screen. The direction is chosen with
 * setReverse before the transition starts; animateTransition then puts the incoming view in the
 * container, animates both views and the week strip in one spring animation, and reports the end
 * to the context.
 */
#include "fitness/history/MonthDayAnimator.h"

#include "fitness/history/DayPagingViewController.h"
#include "fitness/shell/FitnessConstants.h"
#include "platform/ui/UXAnimationFactory.h"
#include "platform/ui/UXViewController.h"

KQ_REGISTER_CLASS(MonthDayAnimator)

namespace {

constexpr uint64_t kToDayOptions = 0x60000;
constexpr uint64_t kToMonthOptions = 0x60002;  // the same curve, touches allowed

}  // namespace

std::shared_ptr<MonthDayAnimator> MonthDayAnimator::initWithPaletteVC(std::shared_ptr<PaletteViewController> paletteVC) {
    auto animator = std::shared_ptr<MonthDayAnimator>(new MonthDayAnimator());
    animator->paletteVC_ = std::move(paletteVC);
    return animator;
}

double MonthDayAnimator::transitionDuration(const UXTransitionContextRef&) { return kMonthDayNavigationAnimationDuration; }

void MonthDayAnimator::animateTransition(const UXTransitionContextRef& context) {
    if (!context) return;
    auto to = context->toViewController(), from = context->fromViewController();
    auto toView = to ? to->view() : nullptr;
    auto fromView = from ? from->view() : nullptr;
    if (toView && context->containerView()) context->containerView()->addSubview(toView);
    // Set outside the animation block, so that zero is the value the fade starts from.
    if (toView) toView->setAlpha(0);
    // Direction and palette are copied, so the block does not reach back into the animator: a
    // later setReverse leaves this run alone.
    const bool reverse = reverse_;
    auto palette = paletteVC_;
    UXView_animateWithDurationDelayOptionsFactoryAnimationsCompletion(
        kMonthDayNavigationAnimationDuration, 0, static_cast<UXViewAnimationOptions>(reverse ? kToMonthOptions : kToDayOptions),
        SpringFactory::sharedFactory(),
        [reverse, palette, toView, fromView] {
            if (reverse && fromView) fromView->setAlpha(0);
            if (palette) palette->setIsExpandedCollapseDayMarkers(!reverse, false);
            if (toView) toView->setAlpha(1);
        },
        [context](bool) { context->completeTransition(true); });
}
