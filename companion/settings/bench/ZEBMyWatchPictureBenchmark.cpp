// One picture of the companion app's My Watch list as a person sees it with
// one paired, active watch: the time to paint the whole window, the tab bar,
// navigation bar and every visible row with its icon, texts and accessory
// included. The watch comes from the test registry, so this benchmark is
// built where the tests are. The "views" counter is the size of the window's tree.

#include <benchmark/benchmark.h>

#include "companion/shell/tests/ZEBAppTestFixture.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

// The app-level test fixture, run by hand around the timing loop.
class MyWatchScreen : public ZEBAppTest {
public:
    void TestBody() override {}
    void start()
    {
        SetUp();
        registry = VXTestRegistry::initListeningWithWatch(watch);
        launch();
    }
    void stop() { TearDown(); }
    KQUUID watch;
};

size_t viewsIn(const UXView& view)
{
    size_t count = 1;
    for (const auto& sub : view.subviews()) count += viewsIn(*sub);
    return count;
}

void PaintTheMyWatchList(benchmark::State& state)
{
    MyWatchScreen screen;
    screen.start();
    auto window = UXApplication::sharedApplication()->keyWindow();
    if (!window) {
        state.SkipWithError("the app made no window");
        screen.stop();
        return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(UXViewPictureImage(*window));
    state.counters["views"] = double(viewsIn(*window));
    UXReleasePictureCaches();
    window.reset();
    screen.stop();
}
BENCHMARK(PaintTheMyWatchList)->Unit(benchmark::kMillisecond);

}  // namespace
