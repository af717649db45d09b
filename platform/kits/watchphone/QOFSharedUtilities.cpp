#include "platform/kits/watchphone/QOFSharedUtilities.h"

#include <chrono>
#include <deque>
#include <map>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswerNames.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQClock.h"
#include "platform/dispatch/KQDelayedPerform.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocalizedSearch.h"
#include "platform/notify/KQNotificationQueue.h"
#include "platform/prefs/KQPreferences.h"

extern "C" {
const char VESKAPHONE_APPLICATION_BUNDLE_ID[] = "com.orvane.VeskaPhone";
const char PreferencesWiFiCallingSettingsURLString[] =
    "settingshost:root=Phone&path=com.orvane.settings.WiFiCallingSettingsBundle";
}

namespace {

// The module's once-made values.
struct State {
    std::once_flag basebandOnce;
    bool baseband = false;
    std::once_flag roamlyOnce;
    bool roamly = false;
    std::once_flag uppercaseOnce;
    std::map<std::string, std::string> serviceNames;
    std::once_flag bundleOnce;
    std::shared_ptr<KQBundle> bundle;
    std::mutex mutex;  // program name and idle blocks
    std::string programName;
    bool idleObserving = false;
    std::deque<std::function<void()>> idleBlocks;
};

std::shared_ptr<State> state() {
    return KQShared<State>::get([] { return std::make_shared<State>(); });
}

bool deviceAnswer(const char* key) { return KQDeviceAnswers::boolAnswer(key); }

}  // namespace

KQ_LOG_HANDLE(qof_general_log, "com.orvane.VeskaPhone", "general")

bool QOFIsDebugBuild() { return false; }

bool QOFDeviceOSIsInternalInstall() { return deviceAnswer(KQDeviceAnswerOrvaneInternalInstall); }

bool QOFDeviceHasBaseband() {
    auto s = state();
    std::call_once(s->basebandOnce, [&] { s->baseband = deviceAnswer(KQDeviceAnswerHasBaseband); });
    return s->baseband;
}

bool QOFIsRoamlyEnabled() {
    auto s = state();
    std::call_once(s->roamlyOnce, [&] {
        KQValue group = KQPreferences::sharedInstance()->valueForKey("com.orvane.da", "ExperimentGroup");
        s->roamly = group.isString() && group.stringValue() == "roamly" && QOFDeviceOSIsInternalInstall();
    });
    return s->roamly;
}

std::string QOFWiFiStringKey(const std::string& key) { return key + (deviceAnswer(KQDeviceAnswerWAPI) ? "_WLAN" : "_WIFI"); }

void QOFDeriveProgramName(const char* path) {
    if (!path) return;
    std::string text(path);
    auto slash = text.rfind('/');
    auto s = state();
    std::lock_guard<std::mutex> lock(s->mutex);
    s->programName = slash == std::string::npos ? text : text.substr(slash + 1);
}

std::string QOFProgramName() {
    auto s = state();
    std::lock_guard<std::mutex> lock(s->mutex);
    return s->programName;
}

int64_t QOFSharedUtilitiesLocaleHaptic() { return -1; }
int64_t QOFSharedUtilitiesLocaleHapticDucked() { return -1; }

std::string QOFSharedUtilitiesAppendBuildVersion(const std::string& string) {
    KQValue build = KQDeviceAnswers::copyAnswer(KQDeviceAnswerBuildVersion);
    return KQFormat("%@.%@.", string, build.isString() ? build.stringValue() : std::string("unknown"));
}

const char* KQStringFromWXCallDisconnectedReason(uint32_t reason) {
    static const char* const texts[] = {
        "local disconnection", "answered elsewhere", "declined", "declined elsewhere", "declined with text",
        "declined or unanswered", "remote disconnect", "handed-off", "relay call failure",
        "no relay device available", "host device is busy",
        "dialwrightd crashed",  // the call-services daemon (ours)
        "relay device has relay disabled", "no network connection", "call dropped/failed", "remote busy",
        "client device busy", "dial attempt failed", "account unsupported", "network unsupported",
        "unknown reason", "filtered-out", "call provider crashed", "media failed to start",
        "mediaharbord crashed",  // the media server daemon (ours)
    };
    return reason < std::size(texts) ? texts[reason] : "unknown reason";
}

double host_ticks_elapsed_to_seconds(int64_t ticks) {
    KQTimebase timebase = KQClock::timebase();
    if (timebase.denom == 0) return 0;
    int64_t nanoseconds = ticks * static_cast<int64_t>(timebase.numer) / static_cast<int64_t>(timebase.denom);
    return static_cast<double>(nanoseconds) / 1000000000.0;
}

void qof_ensure_on_main_queue(std::function<void()> block) { KQQueue::main()->asyncUnlessCurrent(std::move(block)); }

std::shared_ptr<KQBundle> QOFBSFrameworkBundle() {
    auto s = state();
    std::call_once(s->bundleOnce, [&] { s->bundle = KQBundle::bundleWithIdentifier("com.orvane.DialZizaziSettings"); });
    return s->bundle;
}

std::string qof_localizedUppercaseString(const std::string& text) {
    auto s = state();
    std::call_once(s->uppercaseOnce, [&] {
        auto ui = KQBundle::bundleWithIdentifier("com.orvane.private.VeskaPhoneUI");
        for (const char* key : {"CALL_SERVICE_OCUTEL_AUDIO", "CALL_SERVICE_OCUTEL_VIDEO", "CALL_SERVICE_OCUTEL_AUDIO_UPPERCASE",
                                "CALL_SERVICE_OCUTEL_VIDEO_UPPERCASE"})
            s->serviceNames[key] = ui ? ui->localizedStringForKey(key, {}, "") : std::string();
    });
    const auto& names = s->serviceNames;
    if (!names.at("CALL_SERVICE_OCUTEL_AUDIO").empty() && text == names.at("CALL_SERVICE_OCUTEL_AUDIO"))
        return names.at("CALL_SERVICE_OCUTEL_AUDIO_UPPERCASE");
    if (!names.at("CALL_SERVICE_OCUTEL_VIDEO").empty() && text == names.at("CALL_SERVICE_OCUTEL_VIDEO"))
        return names.at("CALL_SERVICE_OCUTEL_VIDEO_UPPERCASE");
    return KQLocalizedUppercaseString(text);
}

KQValue qof_max(const KQArray& array, const std::function<bool(const KQValue&, const KQValue&)>& block) {
    if (array.empty()) return {};
    KQValue kept = array.get(0);
    for (const auto& element : array)
        if (block(element, kept)) kept = element;
    return kept;
}

KQArray qof_objectsPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test) {
    KQArray passing;
    for (const auto& element : array)
        if (test(element)) passing.add(element);
    return passing;
}

KQValue qof_firstObjectPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test) {
    for (const auto& element : array)
        if (test(element)) return element;
    return {};
}

bool qof_hasObjectPassingTest(const KQArray& array, const std::function<bool(const KQValue&)>& test) {
    return !qof_firstObjectPassingTest(array, test).isNil();
}

KQArray qof_map(const KQArray& array, const std::function<KQValue(const KQValue&)>& block) {
    KQArray mapped;
    for (const auto& element : array) mapped.add(block(element));
    return mapped;
}

void performBlockAtIdle(std::function<void()> block) {
    KQLogDefault(qof_general_log(), "%s", "performBlockAtIdle");
    auto s = state();
    bool observe = false;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->idleObserving) observe = s->idleObserving = true;
        s->idleBlocks.push_back(std::move(block));
    }
    if (observe)
        KQNotificationCenter::defaultCenter().addObserverForName(
            QOFIdleNotification, nullptr, nullptr, [weak = std::weak_ptr<State>(s)](const KQNotification&) {
                // A later module state (after a test reset) has its own observer.
                if (weak.lock() == KQShared<State>::peek()) _QOFIdleTimeNotification();
            });
    QOFRequestIdleTimeNotification();
}

void QOFRequestIdleTimeNotification() {
    KQLogDefault(qof_general_log(), "%s", "QOFRequestIdleTimeNotification");
    KQNotification notification;
    notification.name = QOFIdleNotification;
    KQNotificationQueue::defaultQueue().enqueueNotificationPostingStyle(notification, KQPostingStyle::WhenIdle);
}

void _QOFIdleTimeNotification() {
    auto s = state();
    std::function<void()> block;
    size_t waiting;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        waiting = s->idleBlocks.size();
        if (waiting) block = s->idleBlocks.front();
    }
    KQLogDefault(qof_general_log(), "%s sIdleBlocks.count:%lu", "_QOFIdleTimeNotification", static_cast<uint64_t>(waiting));
    if (!block) return;
    uint64_t start = KQHostClock::ticks();
    block();
    double milliseconds = static_cast<double>(KQHostClock::ticks() - start) / KQHostClock::ticksPerSecond() * 1000.0;
    if (milliseconds > 100) KQLogDefault(qof_general_log(), "******* %s BLOCKING MAIN THREAD: %f", "_QOFIdleTimeNotification", milliseconds);
    bool more;
    {
        std::lock_guard<std::mutex> lock(s->mutex);
        if (!s->idleBlocks.empty()) s->idleBlocks.pop_front();
        more = !s->idleBlocks.empty();
    }
    if (more) QOFRequestIdleTimeNotification();
}

void qof_debounce(const std::shared_ptr<KQObject>& receiver, const KQSelector& selector, double delay) {
    if (!receiver) return;
    KQDelayedPerform::cancelPreviousPerformRequestsWithTargetSelectorObject(receiver.get(), selector, KQValue());
    KQDelayedPerform::performSelectorWithObjectAfterDelay(receiver, selector, KQValue(), delay);
}

void _QOFSharedUtilitiesResetForTesting() { KQShared<State>::reset(); }
