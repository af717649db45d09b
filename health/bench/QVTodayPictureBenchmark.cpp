// One picture of the health app's Today screen as a person sees it after
// launch (first run done, the tour's fixture of samples in the store): the
// time to paint the whole window, every view kind's look, text and table row
// included. The "views" counter is the size of the window's tree.

#include <benchmark/benchmark.h>

#include <filesystem>

#include "health/QVAppDelegate.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/testing/KQBenchRoot.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXTestDriver.h"

namespace {

size_t viewsIn(const UXView& view)
{
    size_t count = 1;
    for (const auto& sub : view.subviews()) count += viewsIn(*sub);
    return count;
}

void PaintTheTodayScreen(benchmark::State& state)
{
    KQBenchRoot root("rivora-picture");
    std::filesystem::create_directories(root.path + "/fixtures");
    std::filesystem::copy_file(QV_BENCH_HEALTH_FIXTURE, root.path + "/fixtures/health.json");
    KQRunLoop::useVirtualTime();
    KQUserDefaults::standardUserDefaults()->setObjectForKey(KQValue(true), kXJInternalSettingsKeyCompletePathmate);
    auto delegate = QVAppDelegate::init();
    UXTestDriver::launch(delegate);
    KQRunLoop::main().runFor(2);
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) {
        state.SkipWithError("the app made no window");
        return;
    }
    for (auto _ : state) {
        if (state.range(0)) UXTestDriver::relayoutWholeTree(*window);
        benchmark::DoNotOptimize(UXViewPictureImage(*window));
    }
    state.counters["views"] = double(viewsIn(*window));
    UXReleasePictureCaches();
}
// Arg 0: the picture alone; 1: every view laid out again first, as a frame after a rotation.
BENCHMARK(PaintTheTodayScreen)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
