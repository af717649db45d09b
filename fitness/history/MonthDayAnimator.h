#pragma once

// The history tab's transition between the month calendar and the day
// pager: the new screen fades in over 0.91 s on the shared spring while the
// week strip expands (to a day) or collapses (back to the month, the old
// screen fading out and touches allowed meanwhile). The transition always
// completes as finished. Main thread.

#include <memory>

#include "platform/core/KQObject.h"
#include "platform/ui/UXViewControllerTransitioning.h"

class PaletteViewController;

class MonthDayAnimator : public KQObject, public UXViewControllerAnimatedTransitioning {
    KQ_CLASS(MonthDayAnimator, KQObject)

public:
    static std::shared_ptr<MonthDayAnimator> initWithPaletteVC(std::shared_ptr<PaletteViewController> paletteVC);
    // False: month to day; true: day to month.
    bool reverse() const { return reverse_; }
    void setReverse(bool reverse) { reverse_ = reverse; }
    const std::shared_ptr<PaletteViewController>& paletteVC() const { return paletteVC_; }
    double transitionDuration(const UXTransitionContextRef& context) override;
    void animateTransition(const UXTransitionContextRef& context) override;

protected:
    MonthDayAnimator() = default;

private:
    std::shared_ptr<PaletteViewController> paletteVC_;
    bool reverse_ = false;
};
