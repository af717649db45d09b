#pragma once

// What the performance-test harness offers an app beside the test entry:
// turning the device to the orientation a test needs, and the harness's
// scroll test of a view. Main thread.

#include <cstdint>
#include <string>

#include "platform/ui/UXScreen.h"

class UXApplication;
class UXView;

// Turns the device (and the interface with it) only when it does not already face `orientation`.
// Whether it turned.
bool UXApplicationRotateIfNeeded(UXApplication& application, UXDeviceOrientation orientation);

// The harness's scroll test of a scrolling view (the internal "_performScrollTest:iterations:delta:"),
// recorded as the harness's "scroll <name> iterations=<n> delta=<d>".
void UXPerformScrollTest(UXView& view, const std::string& name, int64_t iterations, int64_t delta);
