/*
 * Runs a scroll test as a counted loop of one step and one immediate layout, timed on the steady
 * clock, and registers the session step that starts an app's own tests. The plain scroll test
 * hands that loop a step which bounces the offset between top and end; a view that scrolls by its
 * own means passes its own. The application is told of a run before the clock starts.
 */
#include "platform/ui/UXPerformanceTesting.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "platform/core/KQSessionSteps.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXTableView.h"
#include "platform/ui/UXTableViewScrolling.h"

bool UXApplicationRotateIfNeeded(UXApplication&, UXDeviceOrientation orientation) {
    auto device = UXDevice::currentDevice();
    if (device->orientation() == orientation) return false;
    device->setOrientation(orientation);
    return true;
}

void UXPerformScrollTestWithSteps(UXView& view, const std::string& name, int64_t iterations, int64_t delta,
                                  const std::function<void(double delta)>& step) {
    UXApplication::sharedApplication()->runScrollTestIterationsDelta(name, iterations, delta);
    const auto start = std::chrono::steady_clock::now();
    int64_t steps = 0;
    for (; steps < iterations; ++steps) {
        // An empty step is allowed; the loop then times layout alone.
        if (step) step(double(delta));
        // Laid out inside the loop so that each step pays for its own layout instead of many
        // offset changes sharing one pass.
        view.layoutIfNeeded();
    }
    const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    KQLogDefault(KQLogDefaultHandle(), "Scroll test %{public}@: %lld steps of %lld points in %f ms", name, static_cast<long long>(steps),
                 static_cast<long long>(delta), ms);
    char text[64];
    std::snprintf(text, sizeof text, " steps=%lld ms=%.1f", static_cast<long long>(steps), ms);
    KQSessionSteps::noteForReports("scroll tests", name + text);
}

void UXPerformScrollTest(UXView& view, const std::string& name, int64_t iterations, int64_t delta) {
    auto* scroll = dynamic_cast<UXScrollView*>(&view);
    double direction = 1;
    // Capturing the direction by reference is sound because the loop calls the step only before
    // this function returns.
    UXPerformScrollTestWithSteps(view, name, iterations, delta, [scroll, &direction](double points) {
        if (!scroll) return;
        auto* table = dynamic_cast<UXTableView*>(scroll);
        const double content = table ? UXTableViewContentHeight(*table) : scroll->contentSize().height;
        // Worked out at each step, so content that changes height during the run moves the end.
        // Content shorter than the view gives 0, and the offset stays at the top.
        const double end = std::max(0.0, content - scroll->bounds().height());
        GRPoint offset = scroll->contentOffset();
        // Down to the end, then back up: the harness's bounce.
        offset.y = std::clamp(offset.y + direction * points, 0.0, end);
        // Turns round on the step that touches an edge. From 0 with an end of 250 and steps of
        // 100, the offsets run 100, 200, 250, 150, 50, 0, 100.
        if ((direction > 0 && offset.y >= end) || (direction < 0 && offset.y <= 0)) direction = -direction;
        if (table) UXTableViewScrollToContentOffset(*table, offset);
        else scroll->setContentOffset(offset);
    });
}

namespace {
// The harness starting one of the app's performance tests:
//   {"step": "runTest", "name": "today", "options": {"testType": "todayViewScrollTest", "iterations": 20}}
// fails when the app answers that it runs no such test.
const bool kRegistered = [] {
    // Registered while statics are initialised; the constant exists only to run this. A returned
    // string is the reason for failure, nullopt means success.
    KQSessionSteps::registerStep("runTest", "asks the app to run its performance test \"name\" with \"options\"", [](const KQDictionary& arguments) -> std::optional<std::string> {
        if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"name", "options"})) return unknown;
        std::optional<std::string> error;
        const auto name = KQSessionSteps::string(arguments, "name", error);
        if (error) return error;
        if (!name) return std::string("needs a name");
        const KQValue options = arguments.get("options");
        if (!options.isNil() && !options.isDictionary()) return std::string("\"options\" is no object");
        if (!UXApplication::sharedApplication()->runTestOptions(*name, options.isDictionary() ? options.dictionaryValue() : KQDictionary()))
            return "the app runs no test " + *name;
        return std::nullopt;
    });
    return true;
}();
}  // namespace
