/*
 * Keeps reported speeds in one table for the whole process, keyed by the recognizer's address. The
 * key keeps nothing alive and an entry outlasts its recognizer, so a driver clears it when the
 * drag is over.
 */
#include "platform/ui/UXPanVelocity.h"

#include <map>

#include "platform/ui/UXGestureRecognizer.h"

namespace {
std::map<const UXPanGestureRecognizer*, GRPoint>& reported() {
    static std::map<const UXPanGestureRecognizer*, GRPoint> velocities;
    return velocities;
}
}  // namespace

GRPoint UXPanGestureRecognizerVelocityInView(const UXPanGestureRecognizer& pan, const UXView* view) {
    auto it = reported().find(&pan);
    return it != reported().end() ? it->second : pan.translationInView(view);
}

void UXPanGestureRecognizerSetVelocity(const UXPanGestureRecognizer& pan, GRPoint velocity) { reported()[&pan] = velocity; }

void UXPanGestureRecognizerClearVelocity(const UXPanGestureRecognizer& pan) { reported().erase(&pan); }
