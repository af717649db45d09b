/*
 * Supplies fixed colours as top and bottom gradient pairs, and a list of metric colours. The
 * single colours are made on the first call and the same object is returned afterwards, while the
 * list is built anew on each call.
 */
#pragma once

// The category colours the heart-rate contexts are drawn in: workouts,
// mindfulness (breathe sessions) and vitals.

#include <vector>

#include "platform/ui/UXColor.h"

inline UXColorRef XJWorkoutGradientTopColor() {
    // C++ runs this initialiser once even when first calls overlap, and the inline function shares
    // one colour across the program.
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(0.706, 1.0, 0.0, 1);
    return color;
}
inline UXColorRef XJWorkoutGradientBottomColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(0.533, 0.851, 0.0, 1);
    return color;
}
// The workout context view's metric colours: energy, heart rate, distance.
inline std::vector<UXColorRef> XJWorkoutContextViewMetricColors() {
    // Callers tell the colours apart by position, so the order must stay.
    return {UXColor::colorWithRedGreenBlueAlpha(0.98, 0.07, 0.31, 1), UXColor::colorWithRedGreenBlueAlpha(1.0, 0.176, 0.333, 1),
            XJWorkoutGradientBottomColor()};
}
inline UXColorRef XJMindfulnessGradientTopColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(0.298, 0.835, 0.855, 1);
    return color;
}
inline UXColorRef XJMindfulnessGradientBottomColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(0.176, 0.659, 0.804, 1);
    return color;
}
inline UXColorRef XJVitalsGradientTopColor() {
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.388, 0.361, 1);
    return color;
}
inline UXColorRef XJVitalsGradientBottomColor() {
    // Same components as the heart rate metric colour above, but set separately.
    static const UXColorRef color = UXColor::colorWithRedGreenBlueAlpha(1.0, 0.176, 0.333, 1);
    return color;
}
