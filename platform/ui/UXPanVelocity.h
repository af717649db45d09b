#pragma once

// The speed of a pan in points per second, as whoever feeds the drag reports
// it (the headless driver has no finger to measure). Without a report it is
// the translation so far, which points the same way as the first movement.
// Main thread.

#include "platform/ui/GRGeometry.h"

class UXPanGestureRecognizer;
class UXView;

GRPoint UXPanGestureRecognizerVelocityInView(const UXPanGestureRecognizer& pan, const UXView* view);
// Reported by the drag's driver; kept until cleared or reported again.
void UXPanGestureRecognizerSetVelocity(const UXPanGestureRecognizer& pan, GRPoint velocity);
void UXPanGestureRecognizerClearVelocity(const UXPanGestureRecognizer& pan);
