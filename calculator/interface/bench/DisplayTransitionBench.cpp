// One size transition of the display (prepare, animate, complete) showing a
// long result, as a rotation runs it, both ways.

#include <benchmark/benchmark.h>

#include "calculator/interface/DisplayView.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/ui/UXAnimationTesting.h"

static void BM_DisplaySizeTransition(benchmark::State& state)
{
    KQRunLoop::useVirtualTime();
    auto display = DisplayView::initWithFrame({0, 0, 375, 400});
    display->setMaximumResultDigits(9);
    display->setOperand(Operand("123456789"));
    display->setStyle(CalculationViewStyle::Large);
    display->layoutIfNeeded();
    bool wide = false;
    for (auto _ : state) {
        // Flipped before use, so the first pass leaves the 375 by 400 start for 667 by 71.5 and
        // the next returns; no pass animates to the size it already has.
        wide = !wide;
        GRSize size = wide ? GRSize{667, 71.5} : GRSize{375, 400};
        display->prepareForSizeTransition();
        // Style, transition and frame change in one block, between prepare and complete, so they
        // share the 0.4 second animation.
        UXView::animateWithDuration(0.4, [&] {
            display->setStyle(wide ? CalculationViewStyle::Compact : CalculationViewStyle::Large);
            display->animateTransitionToSize(size);
            display->setFrame({{0, 0}, size});
        });
        display->completeSizeTransition();
        KQRunLoop::main().runFor(0);
        // Without this the animation records would pile up with the iteration count.
        UXAnimationTesting::clearRecords();
    }
    benchmark::DoNotOptimize(display->valueLabel()->frame());
}
BENCHMARK(BM_DisplaySizeTransition);
