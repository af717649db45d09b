#pragma once

// What the performance-test harness offers an app beside the test entry:
// turning the device to the orientation a test needs, and the harness's
// scroll test of a view. Main thread.

#include <cstdint>
#include <functional>
#include <string>

#include "platform/ui/UXScreen.h"

class UXApplication;
class UXView;

// The session step "runTest" ({"name": …, "options": {…}}) starts one of the
// app's performance tests as the harness would; it fails when the app runs
// no such test.

// Turns the device (and the interface with it) only when it does not already face `orientation`.
// Whether it turned.
bool UXApplicationRotateIfNeeded(UXApplication& application, UXDeviceOrientation orientation);

// The harness's scroll test of a scrolling view (the internal
// "_performScrollTest:iterations:delta:"), recorded as the harness's
// "scroll <name> iterations=<n> delta=<d>", then run: `iterations` steps of
// `delta` points, each laid out at once. A table moves
// its content down to its end, then back up, telling its delegate of each
// offset as a user's scroll does; any other scroll view its offset alone. The
// steps are timed in real time: the log says "Scroll test <name>: <n> steps
// of <d> points in <ms> ms" and every later session report of the process
// lists "scroll tests=<name> steps=<n> ms=<ms>".
void UXPerformScrollTest(UXView& view, const std::string& name, int64_t iterations, int64_t delta);
// The same for a view that scrolls by its own means (a chart): `step` moves it `delta` points.
void UXPerformScrollTestWithSteps(UXView& view, const std::string& name, int64_t iterations, int64_t delta,
                                  const std::function<void(double delta)>& step);
