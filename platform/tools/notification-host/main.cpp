// notification-host: the notification-content-extension host. Loads an
// extension bundle, shows its view at the host's width and plays a session of
// steps on the virtual clock, then writes the report: the events the
// extension told its context (media playing or paused, URLs it opened), the
// response options it answered, and the texts it shows (labels and text views).
// Exits 0 when the extension loaded and the session ran, 1 otherwise; a bad
// command line exits 2.
#include <cstdio>
#include <string>

#include "platform/dispatch/KQRunLoop.h"
#include "platform/tools/session-host/KQSessionHost.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXNotificationExtensionHost.h"
#include "platform/ui/UXPNGWriter.h"
#include "platform/ui/UXSession.h"
#include "platform/ui/UXTextView.h"

namespace {

// Parses the options, switches to virtual time, loads the bundle and hands playSession a callback
// that turns a step into calls on the host. The callback shares two locals with main: the last
// delivered notification, which an action step answers, and the list of response options. Once the
// session ends, main reads the context's events and walks the view tree with collectLabels, so the
// report shows the final state. The report is written before the optional picture.
const char* kUsage =
    "usage: notification-host <bundle> --session <script.json> --report <file> [--width <points>] [--png <file>]\n"
    "  The notification host: loads a notification content extension, plays the session's steps against it\n"
    "  and writes what it did as JSON (events, responses, labels). Time is virtual: a wait costs no real\n"
    "  time. URLs the extension opens are recorded and reported opened.\n"
    "  --session <script.json>  the session to play (steps below)\n"
    "  --report <file>          where the report goes\n"
    "  --width <points>         the extension's width (default 359, 100 to 2000)\n"
    "  --png <file>             also a picture of its view as it ends\n"
    "session steps, each {\"step\": \"<kind>\", ...}:\n"
    "  deliver   shows a notification (\"identifier\", \"userInfo\": {...})\n"
    "  media     presses the media button\n"
    "  wait      lets \"seconds\" pass (0 to 600)\n"
    "  action    answers the last notification with the action \"identifier\"";

// Each label and text view with its text, whether it shows and its frame in the extension's view
// ([x, y, width, height]).
void collectLabels(const std::shared_ptr<UXView>& view, const UXView& root, bool shown, KQArray& out) {
    // Visibility is inherited: a label with alpha 1 inside a view with alpha 0 counts as not
    // shown. Hidden views are still walked and their texts listed, with "shown" false.
    const bool visible = shown && !view->isHidden() && view->alpha() > 0;
    std::optional<std::string> text;
    if (auto label = std::dynamic_pointer_cast<UXLabel>(view)) text = label->text();
    else if (auto textView = std::dynamic_pointer_cast<UXTextView>(view); textView && textView->attributedText())
        text = textView->attributedText()->string();
    if (text && !text->empty()) {
        // Nested views have frames relative to their parent, so the bounds are converted to the
        // root's coordinates to make the listed frames comparable. With plain offsets, a label at
        // (10, 5) in a view at (0, 40) is listed at (10, 45).
        const GRRect frame = view->convertRectToView(view->bounds(), &root);
        out.add(KQDictionary{{"text", *text}, {"shown", visible}, {"frame", KQArray{frame.x(), frame.y(), frame.width(), frame.height()}}});
    }
    // Passes on the combined visibility, not the caller's, so a hidden ancestor reaches down
    // through all levels. A parent's text comes before those of its subviews.
    for (const auto& sub : view->subviews()) collectLabels(sub, root, visible, out);
}

}  // namespace

int main(int argc, char** argv) {
    auto parsed = kq::tools::parseSessionHostOptions(argc, argv, kUsage, 359, true);
    // An int in the result is an exit status, and the program ends with it before anything is
    // loaded.
    if (auto* status = std::get_if<int>(&parsed)) return *status;
    const auto& options = std::get<kq::tools::SessionHostOptions>(parsed);

    // Set before the bundle loads, so code it runs while loading already meets the virtual clock.
    UXSession::useVirtualTime();
    std::string error;
    auto host = UXNotificationExtensionHost::loadBundle(options.bundle, options.width, &error);
    if (!host) {
        std::fprintf(stderr, "notification-host: %s\n", error.c_str());
        return 1;
    }
    host->context()->setURLOpener([](const KQURL&) { return true; });

    // Outlives the single step because a later action needs it. An action before any deliver goes
    // out with a default notification.
    UXNotification last;
    KQArray responses;
    std::string failure;
    const size_t played = kq::tools::playSession(*options.session, failure, [&](const KQDictionary& step,
                                                                                const std::string& name) {
        const KQValue seconds = step.get("seconds");
        if (name == "deliver") {
            // Cleared first, so nothing of the previous notification carries over into this one.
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
            // Gives the extension 0.1 s of virtual time to answer before its option is read.
            KQRunLoop::main().runFor(0.1);
            const auto& option = host->lastResponseOption();
            // A missing answer is stored as null, so the responses stay lined up with the action
            // steps that ran.
            responses.add(option ? KQValue(static_cast<int64_t>(*option)) : KQValue::null());
        } else {
            return false;
        }
        // Refits the height after an accepted step, since its content may have changed; the next
        // step and the final frames then use the new height. A refused step returns before this.
        host->fitHeight();
        return true;
    });
    KQArray events, labels;
    for (const auto& event : host->context()->events()) events.add(event);
    collectLabels(host->controller()->view(), *host->controller()->view(), true, labels);
    KQDictionary report{{"completed", failure.empty()},
                        {"steps", static_cast<int64_t>(played)},
                        {"events", events},
                        {"responses", responses},
                        {"labels", labels}};
    if (!failure.empty()) report.set("failure", failure);
    // A failed session is reported too, with "completed" false and the failure text, so the steps,
    // events and responses up to that point are kept.
    if (!kq::tools::writeReport(report, options.report)) {
        std::fprintf(stderr, "notification-host: cannot write %s\n", options.report->c_str());
        return 1;
    }
    // A picture that cannot be written makes the exit status 1, but the report is already in place
    // by then.
    if (std::string error; options.picture && !UXWriteViewPNG(*host->controller()->view(), *options.picture, error)) {
        std::fprintf(stderr, "notification-host: %s\n", error.c_str());
        return 1;
    }
    return failure.empty() ? 0 : 1;
}
