/*
 * Brings up the daemon's shared objects and installs its process-wide handlers, for launch events,
 * termination and state capture. JVDStartDaemon does this once and returns; later work happens in
 * the handlers. A state capture gathers the component states, joins them into one text and wraps
 * that as a property-list record.
 */
#include <cstdlib>

#include "platform/device/KQDeviceAnswers.h"
#include "platform/devicelink/QLXSocketLink.h"
#include "platform/diagnostics/KQSystemStateCapture.h"
#include "platform/launch/KQDaemonRuntime.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/plist/KQPlist.h"
#include "watchapp-connectivity/daemon/JVDNudgecraftManager.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

// Empty states leave no blank line: "a", "" and "b" give a newline, then a, b and the end line.
// Even an empty list yields text, because the first newline and the end line are fixed.
std::string JVDStateDumpText(const std::vector<std::string>& componentStates) {
    std::string text = "\n";
    for (const auto& state : componentStates)
        if (!state.empty()) text += state + "\n";
    return text + "Wristlane State End\n";
}

// The bytes must be a property list because the record type declares one. Empty text or a failed
// encoding gives no record.
std::optional<KQData> JVDStateDumpRecord(const std::string& text) {
    if (text.empty()) return std::nullopt;
    auto data = KQPlist::dataFromValue(KQValue(text), KQPlistFormat::Binary);
    if (!data) return std::nullopt;
    return KQStateRecordBytes({KQStateRecordTypePropertyList, "Wristlane State", *data});
}

void JVDStartDaemon() {
    auto log = JVDLogDaemon();
    KQLogDefault(log, "Starting up");
    // The link is installed only when the runtime uses sockets. A failed install is logged and
    // start-up goes on.
    if (KQDaemonRuntime::usesSockets() &&
        !QLXSocketLink::install({JVDMainServiceIdentifier, JVDClassDServiceIdentifier}))
        KQLogError(log, "No watch simulator: the watch cannot be reached");
    // The device-link wake-up carries nothing of its own: the message itself arrives on the link.
    KQLaunchEvents::setHandler("com.kq.devicelink", KQQueue::main(), [](KQValue) {});
    if (KQDeviceAnswers::boolAnswer(KQDeviceAnswerInternalBuild))
        KQLogDefault(log, "Daemon Build Time: %{public}s", __DATE__ " " __TIME__);
    // The stream exists so that the launch manager can start the daemon on a matching notification.
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [](KQValue event) {
        // Only an event whose name is a string is logged; others are accepted silently.
        KQValue name = event.dictionaryValue().get(KQLaunchEventNameKey);
        if (name.isString()) KQLogDefault(JVDLogDaemon(), "launched for event: %{public}s", name.stringValue());
    });
    auto monitor = JVDSystemMonitor::sharedSystemMonitor();
    auto daemon = WristlaneDaemon::sharedDaemon();
    auto pushes = JVDNudgecraftManager::sharedNudgecraftManager();
    KQDaemonRuntime::setTerminationHandler([] {
        KQLogDefault(JVDLogDaemon(), "SIGTERM received, shutting down.");
        KQDaemonRuntime::exitNow(0);
    });
    // Captures nothing and fetches the shared objects anew at each dump.
    KQSystemStateCapture::addStateHandler(KQQueue::main(), [] {
        KQLogDefault(JVDLogDaemon(), "Dumping state");
        auto daemon = WristlaneDaemon::sharedDaemon();
        return JVDStateDumpRecord(JVDStateDumpText({JVDSystemMonitor::sharedSystemMonitor()->state(), daemon->state(),
                                                    daemon->neighbours().pushes->state()}));
    });
}
