/*
 * Derives the margins and columns of the workout detail rows from the main screen's width, and
 * builds their separator lines. The split columns build on the leading margin and the second
 * column offset, so changing either moves them too.
 */
#include "fitness/workouts/QYWorkoutDetailLayout.h"

#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

namespace {
constexpr double kNarrowScreenWidth = 320;
}

bool WorkoutDetailIsWideScreen() { return UXScreen::mainScreen()->bounds().width() > kNarrowScreenWidth; }

double WorkoutDetailLeadingMargin() { return 15; }

double WorkoutDetailSecondColumnOffset() { return WorkoutDetailIsWideScreen() ? 168 : 152; }

// These are steps to be added up: the wide set puts its columns at 15, 95, 167 and 251.
std::array<double, 4> WorkoutDetailSegmentColumnOffsets() {
    if (WorkoutDetailIsWideScreen()) return {15, 80, 72, 84};
    return {15, 57, 80, 80};
}

std::array<double, 3> WorkoutDetailSplitColumnOffsets() {
    bool wide = WorkoutDetailIsWideScreen();
    double width = UXScreen::mainScreen()->bounds().width();
    double c1 = 0.1 * width + WorkoutDetailLeadingMargin() + (wide ? 0 : 4);
    double c2 = WorkoutDetailSecondColumnOffset();
    // Repeats the first gap after c2: a width of 375 gives 52.5, 168 and 283.5, a width of 320
    // gives 51, 152 and 241.
    double c3 = c2 + (c2 - c1) - (wide ? 0 : 12);
    return {c1, c2, c3};
}

std::vector<UXLayoutConstraintRef> WorkoutDetailSeparatorConstraints(UXView& separator, UXView& container, bool top,
                                                                     double offset) {
    return {
        separator.leadingAnchor().constraintEqualToAnchor(container.leadingAnchor(), WorkoutDetailLeadingMargin()),
        top ? separator.topAnchor().constraintEqualToAnchor(container.topAnchor(), offset)
            : separator.bottomAnchor().constraintEqualToAnchor(container.bottomAnchor(), offset),
        separator.trailingAnchor().constraintEqualToAnchor(container.trailingAnchor()),
        separator.heightAnchor().constraintEqualToConstant(1.0 / UXScreen::mainScreen()->scale()),
    };
}
