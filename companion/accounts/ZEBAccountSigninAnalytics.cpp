#include "companion/accounts/ZEBAccountSigninAnalytics.h"

#include <cstdlib>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXServerRequestReporter.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/settingskit/XTProcessControl.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/stores/accounts/ATAccount.h"

namespace {
// The alert level of a stop alert.
constexpr int32_t kStopAlertLevel = 0;
}  // namespace

std::shared_ptr<ZEBAccountSigninAnalytics> ZEBAccountSigninAnalytics::sharedInstance() {
    static const std::shared_ptr<ZEBAccountSigninAnalytics> shared = initWithPrefix("");
    return shared;
}

std::shared_ptr<ZEBAccountSigninAnalytics> ZEBAccountSigninAnalytics::initWithPrefix(std::string prefix) {
    return std::shared_ptr<ZEBAccountSigninAnalytics>(new ZEBAccountSigninAnalytics(std::move(prefix)));
}

ZEBAccountSigninAnalytics::ZEBAccountSigninAnalytics(std::string prefix)
    : queue_(KQQueue::serial("ZEBAccountSigninAnalytics")), prefix_(std::move(prefix)) {}

ZEBAccountSigninAnalytics::~ZEBAccountSigninAnalytics() {
    for (auto& [name, timer] : timers_) timer->invalidate();
    timers_.clear();
    reporters_.clear();
}

int64_t ZEBAccountSigninAnalytics::reportCodeForError(const KQErrorRef& error) {
    if (!error) return 200;
    // In 64 bits: the magnitude of the smallest 32-bit code does not fit 32.
    const int64_t code = static_cast<int32_t>(error->code());
    return std::llabs(code) + 10;
}

void ZEBAccountSigninAnalytics::startTiming(const std::string& name) {
    queue_->sync([&] {
        const std::string fullName = prefix_ + name;
        if (reporters_.count(fullName)) return;
        reporters_[fullName] = VXServerRequestReporterWithType(fullName);
        std::weak_ptr<ZEBAccountSigninAnalytics> weak = weak_from_this();
        auto timer = KQPersistentTimer::initWithTimeInterval(kTimeoutSeconds, fullName, [weak](const KQPersistentTimerRef& t) {
            if (auto self = weak.lock()) self->timeout(t);
        });
        timer->setMinimumEarlyFireProportion(1.0);
        timers_[fullName] = timer;
        timer->scheduleInQueue(queue_);
    });
}

void ZEBAccountSigninAnalytics::endTimingWithError(const std::string& name, const KQErrorRef& error) {
    queue_->sync([&] { endTiming(prefix_ + name, false, error); });
}

void ZEBAccountSigninAnalytics::endTiming(const std::string& fullName, bool timedOut, const KQErrorRef& error) {
    auto it = reporters_.find(fullName);
    if (it == reporters_.end()) return;
    auto reporter = it->second;
    reporters_.erase(it);
    if (auto t = timers_.find(fullName); t != timers_.end()) {
        t->second->invalidate();
        timers_.erase(t);
    }
    if (timedOut)
        reporter->requestTimedOut();
    else
        reporter->requestCompletedWithErrorCode(reportCodeForError(error));
}

void ZEBAccountSigninAnalytics::timeout(const KQPersistentTimerRef& timer) {
    std::string fullName;
    for (const auto& [name, t] : timers_)
        if (t == timer) fullName = name;
    if (fullName.empty()) return;
    KQLogDefault(zeb_setup_log(), "Account signin timing %{public}@ timed out", fullName);
    endTiming(fullName, true, nullptr);
    if (!alreadyTimedOut_ && XTIsInternalInstall() && !ZEBShouldShowInternalAutomationUI()) {
        alreadyTimedOut_ = true;
        presentAlertWithName(fullName);
    }
}

bool ZEBAccountSigninAnalytics::presentAlertWithName(const std::string& name) {
    if (alertSourceUp_) return true;
    presentedAlertName_ = name;
    KQDictionary dictionary{
        {KQUserNotificationAlertHeaderKey, "🛑 Account Signin Timeout"},
        {KQUserNotificationAlertMessageKey,
         KQFormat("Signin to %@ took longer than %ld seconds.", name, static_cast<long>(kTimeoutSeconds))},
        {KQUserNotificationDefaultButtonTitleKey, "Keep waiting 😴"},
        {KQUserNotificationAlternateButtonTitleKey, "Continue without signing in 🙈"},
    };
    int32_t error = 0;
    alert_ = KQUserNotification::create(0, kStopAlertLevel, dictionary, &error);
    if (!alert_) {
        dismissAlert();
        KQLogError(zeb_setup_log(), "Could not show the account signin time-out alert: %d", error);
        return false;
    }
    alertSourceUp_ = true;
    std::weak_ptr<ZEBAccountSigninAnalytics> weak = weak_from_this();
    alert_->setResponseHandler([weak](uint32_t flags) {
        if (auto self = weak.lock()) self->alertResponseWithResponseFlags(flags);
    });
    return true;
}

void ZEBAccountSigninAnalytics::alertResponseWithResponseFlags(uint32_t responseFlags) {
    queue_->sync([&] {
        recordButtonPress(responseFlags & KQUserNotificationButtonMask);
        dismissAlert();
    });
}

void ZEBAccountSigninAnalytics::recordButtonPress(uint32_t response) {
    switch (response) {
        case 0: KQLogDefault(zeb_setup_log(), "Account signin time-out: keep waiting"); break;
        case 1:
            KQLogDefault(zeb_setup_log(), "Account signin time-out: continue without signing in");
            if (!XTKillProcessNamed(ATAccountsDaemonProcessName))
                KQLogError(zeb_setup_log(), "Could not end the accounts daemon");
            break;
        case 3: KQLogDefault(zeb_setup_log(), "Account signin time-out alert cancelled"); break;
        default: KQLogDefault(zeb_setup_log(), "Account signin time-out alert: response %u", response); break;
    }
}

void ZEBAccountSigninAnalytics::dismissAlert() {
    alertSourceUp_ = false;
    if (alert_) alert_->cancel();
    alert_.reset();
}
