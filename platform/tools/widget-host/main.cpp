// widget-host: the today-widget host. Loads a widget bundle, shows its view at
// the host's width, and either shows it and asks for one update (printing the
// report), or plays a session of steps and writes the report: the update
// results, the URLs the widget asked to open, the texts it shows, its
// preferred size and the display modes it offers and is shown in.
// Exits 0 when the widget loaded and the session ran, 1 otherwise; a bad
// command line exits 2.
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/core/KQCommandLine.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQFileManager.h"
#include "platform/plist/KQJSON.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXScreenTesting.h"
#include "platform/ui/UXWidgetHost.h"

namespace {

const char* kUsage =
    "usage: widget-host <bundle> [--width <screen points, default 375>] [--session <script.json> --report <file>]\n"
    "       [--png <file>]\n"
    "  shows the widget and asks it for an update, printing what it shows (--png: and a picture of\n"
    "  it as it ends); a session's steps are\n"
    "  {\"step\": \"appear\" | \"disappear\" | \"update\" | \"tap\" | \"wait\" | \"mode\",\n"
    "   \"seconds\": <for wait>, \"mode\": \"compact\" | \"expanded\", \"maxHeight\": <points, for mode>}.";

constexpr double kSettle = 0.3;

// Each label with its text, whether it shows and its frame in the widget's view ([x, y, width, height]).
void collectLabels(const std::shared_ptr<UXView>& view, const UXView& root, double alpha, KQArray& out) {
    const double shown = alpha * view->alpha();
    if (auto label = std::dynamic_pointer_cast<UXLabel>(view)) {
        auto attributed = label->attributedText();
        const std::string text = attributed ? attributed->string() : label->text().value_or("");
        const GRRect frame = view->convertRectToView(view->bounds(), &root);
        if (!text.empty())
            out.add(KQDictionary{{"text", text},
                                 {"shown", shown > 0 && !view->isHidden()},
                                 {"frame", KQArray{frame.x(), frame.y(), frame.width(), frame.height()}}});
    }
    for (const auto& sub : view->subviews()) collectLabels(sub, root, shown, out);
}

KQDictionary report(const UXWidgetHost& host, size_t steps, bool completed, const std::string& failure,
                    size_t refused = 0) {
    KQArray results, urls, labels;
    for (auto r : host.results()) results.add(static_cast<int64_t>(r));
    for (const auto& url : host.context()->openedURLs()) urls.add(url);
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
    if (!failure.empty()) out.set("failure", failure);
    return out;
}

bool writeJSON(const KQDictionary& value, const std::optional<std::string>& path) {
    auto json = KQJSON::dataWithValue(KQValue(value));
    if (!json) return false;
    if (!path) {
        std::fwrite(json->data(), 1, json->size(), stdout);
        std::printf("\n");
        return true;
    }
    return KQFileManager::defaultManager()->writeData(*json, *path);
}

// The widget's view as the host shows it.
bool writePicture(const UXWidgetHost& host, const std::optional<std::string>& path) {
    if (!path) return true;
    std::string error;
    if (UXWriteViewPNG(*host.controller()->view(), *path, error)) return true;
    std::fprintf(stderr, "widget-host: %s\n", error.c_str());
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    if (argc < 2 || argv[1][0] == '-') return kq::usageStatus(kUsage, false);
    double width = 375;
    std::optional<std::string> session, reportPath, picturePath;
    for (int i = 2; i < argc; i += 2) {
        const std::string option = argv[i];
        if (i + 1 >= argc) return kq::usageStatus(kUsage, false);
        if (option == "--width") {
            char* end = nullptr;
            width = std::strtod(argv[i + 1], &end);
            if (*end || !(width >= 100 && width <= 2000)) return kq::usageStatus(kUsage, false);
        } else if (option == "--session") session = argv[i + 1];
        else if (option == "--report") reportPath = argv[i + 1];
        else if (option == "--png") picturePath = argv[i + 1];
        else return kq::usageStatus(kUsage, false);
    }
    if (session.has_value() != reportPath.has_value()) return kq::usageStatus(kUsage, false);

    // The widget sizes itself by the phone's screen, which is as wide as the host.
    UXScreenTesting::configureMainScreen({width, width * 16 / 9}, 2);
    std::string error;
    auto host = UXWidgetHost::loadBundle(argv[1], width, &error);
    if (!host) {
        std::fprintf(stderr, "widget-host: %s\n", error.c_str());
        return 1;
    }
    if (!session) {
        host->appear();
        host->update();
        KQRunLoop::main().runFor(kSettle);
        host->layout();
        return writeJSON(report(*host, 0, true, {}), std::nullopt) && writePicture(*host, picturePath) ? 0 : 1;
    }

    KQErrorRef readError;
    auto data = KQFileManager::defaultManager()->contentsAtPath(*session);
    KQValue script = data ? KQJSON::valueWithData(*data, &readError) : KQValue();
    size_t played = 0, refused = 0;
    std::string failure;
    if (!script.isDictionary() || !script.dictionaryValue().get("steps").isArray()) failure = "the session is no {\"steps\": [...]}";
    for (const auto& value : failure.empty() ? script.dictionaryValue().get("steps").arrayValue() : KQArray()) {
        const auto step = value.dictionaryValue();
        const std::string name = step.get("step").stringValue();
        if (name == "appear") host->appear();
        else if (name == "disappear") host->disappear();
        else if (name == "update") host->update();
        else if (name == "tap") host->tap();
        else if (name == "mode" && (step.get("mode").stringValue() == "compact" || step.get("mode").stringValue() == "expanded") &&
                 (!step.contains("maxHeight") || (step.get("maxHeight").isNumber() && step.get("maxHeight").doubleValue() >= 0 &&
                                             step.get("maxHeight").doubleValue() <= 4000))) {
            const auto mode = step.get("mode").stringValue() == "expanded" ? UXWidgetDisplayMode::Expanded
                                                                            : UXWidgetDisplayMode::Compact;
            std::optional<double> maximumHeight;
            if (step.contains("maxHeight")) maximumHeight = step.get("maxHeight").doubleValue();
            if (!host->setDisplayMode(mode, maximumHeight)) ++refused;
        } else if (name == "wait" && step.get("seconds").isNumber() && step.get("seconds").doubleValue() >= 0 &&
                 step.get("seconds").doubleValue() <= 60)
            KQRunLoop::main().runFor(step.get("seconds").doubleValue());
        else {
            failure = "step " + std::to_string(played + 1) + ": unknown step \"" + name + "\"";
            break;
        }
        KQRunLoop::main().runFor(kSettle);
        host->layout();
        ++played;
    }
    if (!writeJSON(report(*host, played, failure.empty(), failure, refused), reportPath)) {
        std::fprintf(stderr, "widget-host: cannot write %s\n", reportPath->c_str());
        return 1;
    }
    if (!writePicture(*host, picturePath)) return 1;
    return failure.empty() ? 0 : 1;
}
