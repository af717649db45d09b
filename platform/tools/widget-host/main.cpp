// widget-host: the today-widget host. Loads a widget bundle, shows its view at
// the host's width, and either shows it and asks for one update (printing the
// report), or plays a session of steps and writes the report: the update
// results, the URLs the widget asked to open, the texts it shows, its
// preferred size and the display modes it offers and is shown in.
// Exits 0 when the widget loaded and the session ran, 1 otherwise; a bad
// command line exits 2.
#include <cstdio>
#include <optional>
#include <string>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/tools/session-host/KQSessionHost.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXWidgetHost.h"

namespace {

// The ranges named for the session steps (maxHeight up to 4000, seconds 0 to 60) are enforced by
// the step callback in main, so a change to one needs the same change in the other.
const char* kUsage =
    "usage: widget-host <bundle> [--width <points>] [--session <script.json> --report <file>] [--png <file>]\n"
    "  The today-widget host: loads a widget bundle, shows the widget and asks it for an update, then prints\n"
    "  what it shows as JSON (its labels, results, opened URLs and size).\n"
    "  --width <points>         the screen's width (default 375, 100 to 2000)\n"
    "  --session <script.json>  plays the session's steps (below) instead\n"
    "  --report <file>          where the session's report goes (with --session)\n"
    "  --png <file>             also a picture of the widget as it ends\n"
    "session steps, each {\"step\": \"<kind>\", ...}:\n"
    "  appear      the widget comes into view\n"
    "  disappear   the widget goes out of view\n"
    "  update      asks the widget for an update\n"
    "  tap         taps the widget\n"
    "  mode        asks for display \"mode\" compact or expanded (\"maxHeight\": points, at most 4000)\n"
    "  wait        lets \"seconds\" pass (0 to 60)";

// Seconds the main run loop is given after a step, or after the single update without a session,
// so that work the widget has queued can run before the view is laid out and read. Ten steps add
// 10 x 0.3 = 3 seconds of run loop time.
constexpr double kSettle = 0.3;

// Each label with its text, whether it shows and its frame in the widget's view ([x, y, width, height]).
void collectLabels(const std::shared_ptr<UXView>& view, const UXView& root, double alpha, KQArray& out) {
    // Opacity multiplies on the way down: a label at 0.5 inside a view at 0.5 arrives at 0.25, and
    // a view at 0 takes everything below it to 0 too.
    const double shown = alpha * view->alpha();
    // Attributed text wins over plain text. A label with neither yields an empty string and is
    // left out of the report.
    if (auto label = std::dynamic_pointer_cast<UXLabel>(view)) {
        auto attributed = label->attributedText();
        const std::string text = attributed ? attributed->string() : label->text().value_or("");
        // Converted into the root's coordinates, so frames of labels nested at different depths
        // can be compared with one another. A label that does not show is still listed, with
        // "shown" false.
        const GRRect frame = view->convertRectToView(view->bounds(), &root);
        if (!text.empty())
            out.add(KQDictionary{{"text", text},
                                 {"shown", shown > 0 && !view->isHidden()},
                                 {"frame", KQArray{frame.x(), frame.y(), frame.width(), frame.height()}}});
    }
    // Runs for labels as well as other views, so text nested inside a label is found too. A parent
    // is listed before its subviews.
    for (const auto& sub : view->subviews()) collectLabels(sub, root, shown, out);
}

// Reads the widget as it stands at the moment of the call, so both callers in main settle the run
// loop and lay out beforehand. Without a session nothing can be refused, hence the default of 0.
KQDictionary report(const UXWidgetHost& host, size_t steps, bool completed, const std::string& failure,
                    size_t refused = 0) {
    KQArray results, urls, labels;
    for (auto r : host.results()) results.add(static_cast<int64_t>(r));
    for (const auto& url : host.context()->openedURLs()) urls.add(url);
    // The same view is both the start and the root of the coordinates, and the walk begins at full
    // opacity.
    collectLabels(host.controller()->view(), *host.controller()->view(), 1, labels);
    KQDictionary out{{"completed", completed},
                     {"steps", static_cast<int64_t>(steps)},
                     {"results", results},
                     {"openedURLs", urls},
                     {"labels", labels},
                     {"height", host.controller()->preferredContentSize().height},
                     {"width", host.controller()->preferredContentSize().width},
                     {"largestDisplayMode", static_cast<int64_t>(host.context()->widgetLargestAvailableDisplayMode())},
                     {"activeDisplayMode", static_cast<int64_t>(host.context()->widgetActiveDisplayMode())},
                     {"refusedModes", static_cast<int64_t>(refused)}};
    // The key exists just when there is something to tell; for a session it therefore appears
    // exactly when "completed" is false.
    if (!failure.empty()) out.set("failure", failure);
    return out;
}

// The widget's view as the host shows it.
bool writePicture(const UXWidgetHost& host, const std::optional<std::string>& path) {
    // No path means no picture was asked for, which counts as success so that callers can use the
    // answer directly in their exit status.
    if (!path) return true;
    std::string error;
    if (UXWriteViewPNG(*host.controller()->view(), *path, error)) return true;
    std::fprintf(stderr, "widget-host: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = kq::tools::parseSessionHostOptions(argc, argv, kUsage, 375, false);
    // The parser hands back either options or a finished exit status; the latter ends the run
    // before any widget is loaded.
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const auto& options = std::get<kq::tools::SessionHostOptions>(parsed);

    // The widget sizes itself by the phone's screen, which is as wide as the host.
    UXScreenTesting::configureMainScreen({options.width, options.width * 16 / 9}, 2);
    std::string error;
    // Loaded after the screen is configured, so that code the widget runs while loading already
    // meets the right screen size.
    auto host = UXWidgetHost::loadBundle(options.bundle, options.width, &error);
    if (!host) {
        std::fprintf(stderr, "widget-host: %s\n", error.c_str());
        return 1;
    }
    // Without a session the widget gets one fixed round: appear, update, settle, layout. The order
    // matters, because the report reads label frames that the layout sets.
    if (!options.session) {
        host->appear();
        host->update();
        KQRunLoop::main().runFor(kSettle);
        host->layout();
        // The && writes the picture after the report and skips it if the report failed. The
        // results of the widget's update are in the report but do not change the exit status.
        return kq::tools::writeReport(report(*host, 0, true, {}), std::nullopt) && writePicture(*host, options.picture)
                   ? 0
                   : 1;
    }

    size_t refused = 0;
    std::string failure;
    // The callback answers false for an unknown kind of step or a field out of range, before it
    // has touched the host. Success is judged afterwards by whether `failure` stayed empty.
    const size_t played = kq::tools::playSession(*options.session, failure, [&](const KQDictionary& step,
                                                                                const std::string& name) {
        // The checks on fields sit in the conditions themselves, so a bad value drops to the final
        // else. A mode step with maxHeight 5000 fails the 4000 limit, is no wait step either, and
        // is refused as a whole.
        if (name == "appear") host->appear();
        else if (name == "disappear") host->disappear();
        else if (name == "update") host->update();
        else if (name == "tap") host->tap();
        else if (name == "mode" && (step.get("mode").stringValue() == "compact" || step.get("mode").stringValue() == "expanded") &&
                 (!step.contains("maxHeight") || (step.get("maxHeight").isNumber() && step.get("maxHeight").doubleValue() >= 0 &&
                                             step.get("maxHeight").doubleValue() <= 4000))) {
            const auto mode = step.get("mode").stringValue() == "expanded" ? UXWidgetDisplayMode::Expanded
                                                                            : UXWidgetDisplayMode::Compact;
            // A missing maxHeight stays distinct from 0: the first passes no value at all, the
            // second passes a real height of zero.
            std::optional<double> maximumHeight;
            if (step.contains("maxHeight")) maximumHeight = step.get("maxHeight").doubleValue();
            // A refused mode is not a failed step. The session goes on, and the count ends up in
            // the report as "refusedModes".
            if (!host->setDisplayMode(mode, maximumHeight)) ++refused;
        } else if (name == "wait" && step.get("seconds").isNumber() && step.get("seconds").doubleValue() >= 0 &&
                 step.get("seconds").doubleValue() <= 60)
            KQRunLoop::main().runFor(step.get("seconds").doubleValue());
        else
            return false;
        // Applies to a wait step as well, so waiting 2 seconds runs the loop for 2.3 in all. The
        // layout comes last so that the next step, or the report, finds the view up to date.
        KQRunLoop::main().runFor(kSettle);
        host->layout();
        return true;
    });
    // Written even when a step failed, because the report is what carries the failure and the
    // number of steps played.
    if (!kq::tools::writeReport(report(*host, played, failure.empty(), failure, refused), options.report)) {
        std::fprintf(stderr, "widget-host: cannot write %s\n", options.report->c_str());
        return 1;
    }
    if (!writePicture(*host, options.picture)) return 1;
    // A failed session exits with 1 even though its report and picture were written.
    return failure.empty() ? 0 : 1;
}
