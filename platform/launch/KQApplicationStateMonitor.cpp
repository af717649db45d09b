/*
 * Passes application state changes from the launcher on to one handler. init() registers with the
 * launcher, which then delivers changes on the monitor's serial queue to changed(); that filters
 * them by the interest list and hands the handler a dictionary. The interest list, the handler and
 * the token are changed under one mutex once the monitor is set up, and calls out to the launcher
 * or the handler are made without holding it. invalidate() ends the registration.
 */
#include "platform/launch/KQApplicationStateMonitor.h"

#include "platform/core/KQFormat.h"
#include "platform/launch/KQApplicationLauncher.h"

KQ_REGISTER_CLASS(KQApplicationStateMonitor)

const char* const KQApplicationStateDisplayIDKey = "KQApplicationStateDisplayID";
const char* const KQApplicationStateKey = "KQApplicationState";

KQApplicationStateMonitor::KQApplicationStateMonitor() : queue_(KQQueue::serial("com.kq.application-state-monitor")) {}

std::shared_ptr<KQApplicationStateMonitor> KQApplicationStateMonitor::init() {
    auto monitor = std::shared_ptr<KQApplicationStateMonitor>(new KQApplicationStateMonitor());
    std::weak_ptr<KQApplicationStateMonitor> weak = monitor;
    // Captures the monitor weakly: a strong capture held by the launcher would keep it alive, and
    // the destructor that unregisters it would not run.
    monitor->token_ = KQApplicationLauncher::addStateObserver(
        monitor->queue_, [weak](const std::string& bundleID, KQApplicationState state) {
            if (auto self = weak.lock()) self->changed(bundleID, static_cast<uint32_t>(state));
        });
    return monitor;
}

KQApplicationStateMonitor::~KQApplicationStateMonitor() { invalidate(); }

void KQApplicationStateMonitor::invalidate() {
    uint64_t token;
    {
        std::lock_guard lock(mutex_);
        // Taking the token out under the lock lets one call unregister; a later one, such as the
        // destructor's, finds 0 and skips removal.
        token = token_;
        token_ = 0;
        handler_ = nullptr;
    }
    if (token) KQApplicationLauncher::removeStateObserver(token);
}

void KQApplicationStateMonitor::updateInterestedBundleIDs(const std::vector<std::string>& bundleIDs) {
    std::lock_guard lock(mutex_);
    interest_ = std::set<std::string>(bundleIDs.begin(), bundleIDs.end());
}

void KQApplicationStateMonitor::setHandler(Handler handler) {
    std::lock_guard lock(mutex_);
    handler_ = std::move(handler);
}

uint32_t KQApplicationStateMonitor::applicationStateForApplication(const std::string& bundleID) const {
    return static_cast<uint32_t>(KQApplicationLauncher::mostElevatedApplicationState(bundleID));
}

void KQApplicationStateMonitor::changed(const std::string& bundleID, uint32_t state) {
    Handler handler;
    {
        std::lock_guard lock(mutex_);
        // With only "a" listed, a change of "b" ends here.
        if (!interest_.empty() && !interest_.count(bundleID)) return;
        handler = handler_;
    }
    if (!handler) return;
    KQDictionary information;
    information.set(KQValue(KQApplicationStateDisplayIDKey), KQValue(bundleID));
    information.set(KQValue(KQApplicationStateKey), KQValue(uint64_t{state}));
    // Called without the mutex, so the handler may itself call setHandler() or
    // updateInterestedBundleIDs() without deadlock.
    handler(information);
}

std::string KQApplicationStateMonitor::description() const {
    std::lock_guard lock(mutex_);
    return KQFormat("<KQApplicationStateMonitor: %p; interested: %lu>", static_cast<const void*>(this),
                    static_cast<unsigned long>(interest_.size()));
}
