// One picture of the companion app's My Watch list as a person sees it with
// one paired, active watch: the time to paint the whole window, the tab bar,
// navigation bar and every visible row with its icon, texts and accessory
// included. The watch comes from the in-process registry the app tests use.
// The "views" counter is the size of the window's tree.

#include <benchmark/benchmark.h>

#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/tests/ZEBGalleryBundle.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/testing/KQBenchRoot.h"
#include "platform/testing/VXTestRegistry.h"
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

void PaintTheMyWatchList(benchmark::State& state)
{
    KQBenchRoot root("zizazi-picture");
    KQRunLoop::useVirtualTime();
    KQUUID watch;
    auto registry = VXTestRegistry::initListeningWithWatch(watch);
    installGalleryBundle();
    UXApplication::_setPrincipalClass(ZEBPreferencesAppController::kqClass());
    auto app = ZEBPreferencesAppController::shared();
    app->setDelegate(app);
    app->_finishLaunching({});
    KQRunLoop::main().runFor(2);
    if (auto window = UXApplication::sharedApplication()->keyWindow()) {
        for (auto _ : state) {
            if (state.range(0)) UXTestDriver::relayoutWholeTree(*window);
            benchmark::DoNotOptimize(UXViewPictureImage(*window));
        }
        state.counters["views"] = double(viewsIn(*window));
    } else {
        state.SkipWithError("the app made no window");
    }
    UXReleasePictureCaches();
    // The registry's deliveries stop before the app and the registry go, as at the app's exit.
    app->stopRegistryDeliveries();
    app.reset();
    UXApplication::_setPrincipalClass(nullptr);
    KQRunLoop::main().runFor(1);
    registry.reset();
}
// Arg 0: the picture alone; 1: every view laid out again first, as a frame after a rotation.
BENCHMARK(PaintTheMyWatchList)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
