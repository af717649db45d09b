/*
 * Launches a phone app in the background and keeps it running for a limited time. A launch opens
 * the app suspended, takes a short assertion, and once that is granted replaces the app's
 * background assertion with a new one. Two tables, keyed by bundle identifier, hold the running
 * assertions, each beside the timer that ends it. An entry can go through its timer, a clean-up or
 * release, or, for process assertions, the system, so each path looks the entry up again before
 * touching it.
 */
#include "watchapp-connectivity/daemon/JVDBackgroundLauncher.h"

#include <mutex>

#include "platform/core/KQString.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/media/KQAudioController.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"
#include "watchapp-connectivity/support/JVCompactString.h"

namespace {

KQLogHandle logger() { return JVDLogDaemon(); }

constexpr const char kReasonText[] = "Location in use on paired watch by 3rd party app";

// What the acquisition handler records; shared so a late answer touches nothing of the waiter.
struct Acquisition {
    // Guards acquired, which the handler writes on a global queue while the waiter reads it on its
    // own.
    std::mutex mutex;
    bool acquired = false;
    KQSemaphoreRef done = KQSemaphore::create(0);
};

}  // namespace

std::shared_ptr<JVDBackgroundLauncher> JVDBackgroundLauncher::init() {
    return std::shared_ptr<JVDBackgroundLauncher>(new JVDBackgroundLauncher());
}

// Cancelling does not take the block off the queue: it still runs at its time, sees the shared
// flag and does nothing. The flag is a plain bool, so cancel() belongs on the main queue, where
// the block runs.
JVDBackgroundLauncher::Timer JVDBackgroundLauncher::after(double seconds, std::function<void()> fire) {
    Timer timer;
    KQQueue::main()->after(seconds, [cancelled = timer.cancelled, fire = std::move(fire)] {
        if (!*cancelled) fire();
    });
    return timer;
}

JVDBackgroundLauncher::Timer JVDBackgroundLauncher::createBackgroundAssertionTimerForIdentifier(const std::string& bundleID) {
    // A weak reference, so a pending timer does not keep the launcher alive.
    return after(kBackgroundAssertionSeconds, [self = weak(), bundleID] {
        auto launcher = self.lock();
        if (!launcher) return;
        auto it = launcher->companionAppAssertions_.find(bundleID);
        if (it == launcher->companionAppAssertions_.end()) return;
        KQLogDefault(logger(), "companionAppIdentifier: %{public}@ invalidating process assertion", bundleID);
        // The copy keeps the assertion alive once its entry is erased. Erasing before invalidating
        // means that the invalidation handler finds no entry to remove.
        auto ending = it->second.assertion;
        launcher->companionAppAssertions_.erase(it);
        ending->invalidate();
    });
}

JVDBackgroundLauncher::Timer JVDBackgroundLauncher::createLocationInUseTimerForIdentifier(const std::string& bundleID) {
    return after(kLocationInUseSeconds, [self = weak(), bundleID] {
        auto launcher = self.lock();
        if (!launcher) return;
        auto it = launcher->locationInUseAssertions_.find(bundleID);
        if (it == launcher->locationInUseAssertions_.end()) return;
        it->second.assertion->invalidate();
        launcher->locationInUseAssertions_.erase(it);
    });
}

void JVDBackgroundLauncher::launchCompanionAppIDIsInUse(const std::string& bundleID, bool isInUse) {
    KQLogDefault(logger(), "companionAppIdentifier: %{public}@, isInUse: %s", bundleID, KQString::yesNo(isInUse));
    KQAudioController::setAllowAppToInitiatePlaybackTemporarily(bundleID);
    // Taken before the app is opened, so that it is already in place when the app starts. A failed
    // launch does not end it; its timer or a release does.
    if (isInUse) acquireLocationInUseAssertionForIdentifier(bundleID);
    auto self = weak();
    KQApplicationLauncher::openApplication(
        bundleID, KQDictionary{{KQOpenApplicationOptionActivateSuspended, true}}, [self, bundleID](KQErrorRef error) {
            if (error) {
                KQLogError(logger(), "couldn't launch companionAppIdentifier: %{public}@", bundleID);
                return;
            }
            auto reset = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName(bundleID, 1, 10004, "Reset timeout");
            // The handler holds the assertion itself, which keeps it alive after this callback
            // returns and lets the handler end it.
            reset->setAcquisitionHandler([self, bundleID, reset](bool acquired) {
                if (!acquired) return;
                if (auto launcher = self.lock()) {
                    // The old entry has to go first, because the acquisition returns at once when
                    // one exists. With launches granted at 0 s and 6 s, the app is held until 16
                    // s; without this step it would stop at 10 s.
                    launcher->cleanUpProcessAssertionForIdentifier(bundleID);
                    launcher->acquireBackgroundAssertionForIdentifier(bundleID);
                }
                reset->invalidate();
            });
        });
}

void JVDBackgroundLauncher::acquireBackgroundAssertionForIdentifier(const std::string& bundleID) {
    if (companionAppAssertions_.count(bundleID)) return;
    auto assertion = KQProcessAssertion::initWithBundleIdentifierFlagsReasonName(bundleID, 1, 16, "Wristlane Background Launch");
    auto acquisition = std::make_shared<Acquisition>();
    // The handler must run on another queue: the main queue is blocked in the wait below, so a
    // handler sent there could not run until the wait had timed out.
    assertion->setAcquisitionHandlerOnQueue(
        [acquisition](bool acquired) {
            {
                std::lock_guard<std::mutex> lock(acquisition->mutex);
                acquisition->acquired = acquired;
            }
            acquisition->done->signal();
        },
        KQQueue::global());
    // The main queue waits, as the launch of a background app is worth it; at most 3 s.
    if (!acquisition->done->wait(kAcquisitionWaitSeconds)) KQLogError(logger(), "Kovra app assertion semaphore timed out");
    bool acquired;
    {
        // Read under the lock even after a timeout, so an answer that came in just after the limit
        // still counts. Without an answer the value is still false, and a timeout ends like a
        // refusal.
        std::lock_guard<std::mutex> lock(acquisition->mutex);
        acquired = acquisition->acquired;
    }
    if (!acquired) {
        KQLogError(logger(), "companionAppIdentifier: %{public}@, failed to acquire process assertion", bundleID);
        assertion->invalidate();
        return;
    }
    handleAquiredAssertionIdentifier(assertion, bundleID);
}

void JVDBackgroundLauncher::handleAquiredAssertionIdentifier(const std::shared_ptr<KQProcessAssertion>& assertion,
                                                             const std::string& bundleID) {
    if (!assertion) {
        KQLogFault(logger(), "no background assertion object for identifier %{public}@", bundleID);
        return;
    }
    KQLogDefault(logger(), "companionAppIdentifier: %{public}@, acquired process assertion", bundleID);
    auto self = weak();
    // The 10 s start here, when the assertion has been granted, not when the launch was requested.
    companionAppAssertions_[bundleID] = {assertion, createBackgroundAssertionTimerForIdentifier(bundleID)};
    // Ended by the system: the entry goes (only if it is still this assertion's). Weak, not
    // the address: a renewed assertion may be allocated where the ended one was.
    std::weak_ptr<KQProcessAssertion> ended = assertion;
    assertion->setInvalidationHandler([self, bundleID, ended] {
        auto launcher = self.lock();
        if (!launcher) return;
        auto it = launcher->companionAppAssertions_.find(bundleID);
        auto endedAssertion = ended.lock();
        if (endedAssertion && it != launcher->companionAppAssertions_.end() && it->second.assertion == endedAssertion) {
            // Without this the old timer would still fire, and as it searches by bundle identifier
            // only, it could end a later assertion of the same app.
            it->second.timer.cancel();
            launcher->companionAppAssertions_.erase(it);
        }
    });
}

void JVDBackgroundLauncher::cleanUpProcessAssertionForIdentifier(const std::string& bundleID) {
    auto it = companionAppAssertions_.find(bundleID);
    if (it == companionAppAssertions_.end()) return;
    KQLogDefault(logger(), "companionAppIdentifier: %{public}@ removing old process assertion", bundleID);
    // A copy, because the entry is erased before its assertion and timer are used.
    auto entry = it->second;
    companionAppAssertions_.erase(it);
    entry.assertion->invalidate();
    KQLogDefault(logger(), "companionAppIdentifier: %{public}@ canceling old timer", bundleID);
    // With launches at 0 s and 6 s, the first timer would otherwise fire at 10 s and end the new
    // assertion after only 4 s.
    entry.timer.cancel();
}

void JVDBackgroundLauncher::acquireLocationInUseAssertionForIdentifier(const std::string& bundleID) {
    // An existing entry is left as it is, timer included: a second request at 30 s still ends at
    // 40 s.
    if (bundleID.empty() || locationInUseAssertions_.count(bundleID)) return;
    auto assertion = KQLocationInUseAssertion::newAssertionForBundleIdentifierWithReason(bundleID, kReasonText);
    if (!assertion) {
        KQLogFault(logger(), "failed to take InUse assertion");
        return;
    }
    locationInUseAssertions_[bundleID] = {assertion, createLocationInUseTimerForIdentifier(bundleID)};
    KQLogDefault(logger(), "%{public}@", bundleID);
}

void JVDBackgroundLauncher::releaseLocationInUseAssertionForIdentifier(const std::string& bundleID) {
    auto it = locationInUseAssertions_.find(bundleID);
    if (it == locationInUseAssertions_.end()) return;
    KQLogDefault(logger(), "%{public}@", bundleID);
    it->second.assertion->invalidate();
    // If the app takes a new assertion after this release, the old timer must not cut that one
    // short.
    it->second.timer.cancel();
    locationInUseAssertions_.erase(it);
}

// Lists the bundle identifiers that hold a location assertion now, without their remaining time.
std::string JVDBackgroundLauncher::locationInUseAssertionsDescription() {
    std::set<std::string> apps;
    for (const auto& [id, entry] : locationInUseAssertions_) apps.insert(id);
    return JVCompactStringFromCollection(apps);
}
