#pragma once

// The activity chart's named colours: per ring (move, exercise, stand) its
// goal line, and the top and bottom of the gradients of bars that met and that
// missed the goal (the missed ones the met ones, dimmed); and the legend text.

#include "platform/ui/UXColor.h"

#define XJ_ACTIVITY_RING_COLORS(Ring)                            \
    UXColorRef xj_activity##Ring##GoalLineColor();               \
    UXColorRef xj_activity##Ring##GoalMetGradientTopColor();     \
    UXColorRef xj_activity##Ring##GoalMetGradientBottomColor();  \
    UXColorRef xj_activity##Ring##GoalMissedGradientTopColor();  \
    UXColorRef xj_activity##Ring##GoalMissedGradientBottomColor();

XJ_ACTIVITY_RING_COLORS(Move)
XJ_ACTIVITY_RING_COLORS(Exercise)
XJ_ACTIVITY_RING_COLORS(Stand)
#undef XJ_ACTIVITY_RING_COLORS

UXColorRef xj_activityLegendLabelColor();
// The chart's grey of axis lines and borders.
UXColorRef xj_chartGrayGraphColor();
