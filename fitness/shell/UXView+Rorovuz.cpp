/*
 * Computes positions from the main screen's width, ignoring the view argument except in the column
 * function, which also reads its bounds.
 */
#include "fitness/shell/UXView+Rorovuz.h"

#include "fitness/shell/FitnessConstants.h"
#include "fitness/shell/FitnessTextHelpers.h"

using namespace qy::detail;

double scaledValueForSmallWidthBigWidth(const UXView&, double small, double big) {
    // With 10 and 20 on a 375-point screen: 10 + 10 / 94 * 55 = 15.85, or 16 on a half-point grid.
    return roundToPixels(small + (big - small) / 94.0 * (mainScreenWidth() - 320.0));
}

double valueForSmallWidthMediumWidthLargeWidth(const UXView&, double small, double medium, double large) {
    double width = mainScreenWidth();
    // Both limits are inclusive: 375 is still medium.
    if (width <= 320) return small;
    if (width <= 375) return medium;
    return large;
}

double centerXForElementAtWidthPercent(const UXView& view, int64_t index, double width, double percent) {
    double column = (view.bounds().size.width - 10) / 7;
    double x7 = 5 + column * double(index) + column / 2 - width / 2;
    double result = x7;
    // Up to and including 0.01 the calendar position stands unblended.
    if (percent > 0.01) {
        double compact = scaledValueForSmallWidthBigWidth(view, kFitWeekLeftMarginSmall + kFitWeekMinimizedLeftMarginSmall,
                                                          kFitWeekLeftMarginLarge + kFitWeekMinimizedLeftMarginLarge) +
                         (scaledValueForSmallWidthBigWidth(view, kSmallRingsDiameter, kLargeRingsDiameter) + 6) * double(index);
        // Blends unrounded values so that rounding happens once, at the end: halfway from 125.36
        // to 180.5 is 152.93, giving 153.
        result = x7 + (compact - x7) * percent;
    }
    return roundToPixels(result);
}

void qy_transformViewsForRightToLeftLanguages(const std::vector<std::shared_ptr<UXView>>& views) {
    for (const auto& view : views) {
        if (!view) continue;
        auto superview = view->superview();
        if (!superview) continue;
        GRRect frame = view->frame();
        // Applying this twice restores the original position, so call it once per layout.
        frame.origin.x = superview->bounds().size.width - frame.size.width - frame.origin.x;
        view->setFrame(frame);
    }
}
