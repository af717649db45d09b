// notification-host: the notification-content-extension host. Loads an
// extension bundle, shows its view at the host's width and plays a session of
// steps on the virtual clock, then writes the report: the events the
// extension told its context (media playing or paused, URLs it opened), the
// response options it answered, and the texts it shows.
// Exits 0 when the extension loaded and the session ran, 1 otherwise; a bad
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
#include "platform/ui/UXNotificationExtensionHost.h"
#include "platform/ui/UXPNGWriter.h"

namespace {

const char* kUsage =
    "usage: notification-host <bundle> --session <script.json> --report <file> [--width <points, default 359>]\n"
    "       [--png <file>]\n"
    "  plays the session's steps against the extension and writes what it did (--png: and a picture\n"
    "  of its view as it ends):\n"
    "  {\"step\": \"deliver\", \"identifier\": <text>, \"userInfo\": {...}} shows a notification;\n"
    "  {\"step\": \"media\"} presses the media button; {\"step\": \"wait\", \"seconds\": <0 to 600>};\n"
    "  {\"step\": \"action\", \"identifier\": <action>} answers the last notification with that action.\n"
    "  Time is virtual: a wait costs no real time. URLs the extension opens are recorded and reported opened.";

// Each label with its text, whether it shows and its frame in the extension's view ([x, y, width, height]).
void collectLabels(const std::shared_ptr<UXView>& view, const UXView& root, bool shown, KQArray& out) {
    const bool visible = shown && !view->isHidden() && view->alpha() > 0;
    if (auto label = std::dynamic_pointer_cast<UXLabel>(view))
        if (auto text = label->text(); text && !text->empty()) {
            const GRRect frame = view->convertRectToView(view->bounds(), &root);
            out.add(KQDictionary{{"text", *text}, {"shown", visible}, {"frame", KQArray{frame.x(), frame.y(), frame.width(), frame.height()}}});
        }
    for (const auto& sub : view->subviews()) collectLabels(sub, root, visible, out);
}

bool writeJSON(const KQDictionary& value, const std::string& path) {
    auto json = KQJSON::dataWithValue(KQValue(value));
    return json && KQFileManager::defaultManager()->writeData(*json, path);
}

}  // namespace

int main(int argc, char** argv) {
    if (kq::commandLineAsksForHelp(argc, argv)) return kq::usageStatus(kUsage, true);
    if (argc < 2 || argv[1][0] == '-') return kq::usageStatus(kUsage, false);
    double width = 359;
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
    if (!session || !reportPath) return kq::usageStatus(kUsage, false);

    KQRunLoop::useVirtualTime();
    std::string error;
    auto host = UXNotificationExtensionHost::loadBundle(argv[1], width, &error);
    if (!host) {
        std::fprintf(stderr, "notification-host: %s\n", error.c_str());
        return 1;
    }
    host->context()->setURLOpener([](const KQURL&) { return true; });

    KQErrorRef readError;
    auto data = KQFileManager::defaultManager()->contentsAtPath(*session);
    KQValue script = data ? KQJSON::valueWithData(*data, &readError) : KQValue();
    std::string failure;
    if (!script.isDictionary() || !script.dictionaryValue().get("steps").isArray()) failure = "the session is no {\"steps\": [...]}";
    UXNotification last;
    KQArray responses;
    size_t played = 0;
    for (const auto& value : failure.empty() ? script.dictionaryValue().get("steps").arrayValue() : KQArray()) {
        const auto step = value.dictionaryValue();
        const std::string name = step.get("step").stringValue();
        const KQValue seconds = step.get("seconds");
        if (name == "deliver") {
            last = {};
            last.identifier = step.get("identifier").isString() ? step.get("identifier").stringValue() : "notification";
            last.content.userInfo = step.get("userInfo").dictionaryValue();
            host->deliver(last);
        } else if (name == "media") {
            host->pressMediaButton();
        } else if (name == "wait" && seconds.isNumber() && seconds.doubleValue() >= 0 && seconds.doubleValue() <= 600) {
            KQRunLoop::main().runFor(seconds.doubleValue());
        } else if (name == "action" && step.get("identifier").isString()) {
            host->respond({last, step.get("identifier").stringValue()});
            KQRunLoop::main().runFor(0.1);
            const auto& option = host->lastResponseOption();
            responses.add(option ? KQValue(static_cast<int64_t>(*option)) : KQValue::null());
        } else {
            failure = "step " + std::to_string(played + 1) + ": unknown step \"" + name + "\"";
            break;
        }
        host->layout();
        ++played;
    }
    KQArray events, labels;
    for (const auto& event : host->context()->events()) events.add(event);
    collectLabels(host->controller()->view(), *host->controller()->view(), true, labels);
    KQDictionary report{{"completed", failure.empty()},
                        {"steps", static_cast<int64_t>(played)},
                        {"events", events},
                        {"responses", responses},
                        {"labels", labels}};
    if (!failure.empty()) report.set("failure", failure);
    if (!writeJSON(report, *reportPath)) {
        std::fprintf(stderr, "notification-host: cannot write %s\n", reportPath->c_str());
        return 1;
    }
    if (std::string error; picturePath && !UXWriteViewPNG(*host->controller()->view(), *picturePath, error)) {
        std::fprintf(stderr, "notification-host: %s\n", error.c_str());
        return 1;
    }
    return failure.empty() ? 0 : 1;
}
