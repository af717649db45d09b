// A rotation round trip (portrait, landscape, portrait) of a window showing
// the keypads: both size transitions with their cross-fades and completions,
// once both keypads have their buttons. Nothing is built during the loop.

#include <benchmark/benchmark.h>

#include "calculator/interface/KeypadViewController.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXAnimationTesting.h"
#include "platform/ui/UXTestDriver.h"

static void BM_KeypadRotationRoundTrip(benchmark::State& state)
{
    KQRunLoop::useVirtualTime();
    auto window = UXWindow::init();
    auto controller = KeypadViewController::init();
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto turn = [](UXDeviceOrientation orientation) {
        UXTestDriver::rotate(orientation);
        KQRunLoop::main().runFor(0);
    };
    turn(UXDeviceOrientation::LandscapeLeft);
    turn(UXDeviceOrientation::Portrait);
    for (auto _ : state) {
        turn(UXDeviceOrientation::LandscapeLeft);
        turn(UXDeviceOrientation::Portrait);
        // The animation journal would otherwise grow with every turn.
        UXAnimationTesting::clearRecords();
    }
    benchmark::DoNotOptimize(controller->activeKeypad());
}
BENCHMARK(BM_KeypadRotationRoundTrip);
