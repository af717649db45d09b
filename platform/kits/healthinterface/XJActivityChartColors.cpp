/*
 * Builds the chart's colours from 0 to 255 channel values. One macro writes the five functions of
 * a ring from two RGB triples, so the goal line, the met bars and the missed bars of a ring share
 * the same numbers.
 */
#include "platform/kits/healthinterface/XJActivityChartColors.h"

namespace {
// Channels are divided by 255 but alpha is not, so alpha is given from 0 to 1: 250 becomes about
// 0.98, while 0.4 is passed on unchanged.
UXColorRef rgb(double r, double g, double b, double a = 1) { return UXColor::colorWithRedGreenBlueAlpha(r / 255, g / 255, b / 255, a); }
}  // namespace

// Goal line in the ring's colour; met bars from it to a deeper shade; missed bars the same at 40 %.
#define XJ_ACTIVITY_RING_COLORS(Ring, r, g, b, dr, dg, db)                                       \
    UXColorRef xj_activity##Ring##GoalLineColor() { return rgb(r, g, b); }                       \
    UXColorRef xj_activity##Ring##GoalMetGradientTopColor() { return rgb(r, g, b); }             \
    UXColorRef xj_activity##Ring##GoalMetGradientBottomColor() { return rgb(dr, dg, db); }       \
    UXColorRef xj_activity##Ring##GoalMissedGradientTopColor() { return rgb(r, g, b, 0.4); }     \
    UXColorRef xj_activity##Ring##GoalMissedGradientBottomColor() { return rgb(dr, dg, db, 0.4); }

// Each line gives the ring's own colour first, then the deeper shade for the bottom of its
// gradients.
XJ_ACTIVITY_RING_COLORS(Move, 250, 17, 79, 190, 10, 60)
XJ_ACTIVITY_RING_COLORS(Exercise, 146, 232, 0, 96, 170, 0)
XJ_ACTIVITY_RING_COLORS(Stand, 0, 212, 224, 0, 150, 170)
#undef XJ_ACTIVITY_RING_COLORS

UXColorRef xj_activityLegendLabelColor() { return rgb(142, 142, 147); }
UXColorRef xj_chartGrayGraphColor() { return rgb(199, 199, 204); }
