/*
 * Keeps a first-unlock flag for each side, phone and watch. The phone's flag comes from the lock
 * state and goes out through the shared daemon; the watch's answer is kept in the user defaults,
 * and each send erases it first. The watch's flag arrives as a payload, goes to the system monitor
 * and the defaults, and is answered with an acknowledgement. A start-up send that comes before the
 * monitor is set up is parked until the observer callback.
 */
#include "watchapp-connectivity/daemon/JVDFirstUnlockManager.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQLockState.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "watchapp-connectivity/daemon/WristlaneDaemon.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

namespace {

std::shared_ptr<KQUserDefaults> defaults() { return KQUserDefaults::standardUserDefaults(); }

}  // namespace

std::shared_ptr<JVDFirstUnlockManager> JVDFirstUnlockManager::init() {
    auto manager = std::shared_ptr<JVDFirstUnlockManager>(new JVDFirstUnlockManager());
    manager->remoteDeviceFirstUnlocked_ = false;
    // Read before the queued send below, so that the send compares and reports the phone's real
    // state.
    manager->updateLocalFirstUnlockState();
    // The queued block and the lock notification hold the manager weakly: neither keeps it alive,
    // and both do nothing once it is gone.
    std::weak_ptr<JVDFirstUnlockManager> weak = manager;
    // After the central object finished its own start-up.
    KQQueue::main()->async([weak] {
        if (auto m = weak.lock()) m->sendStateIfNeccessary();
    });
    JVDSystemMonitor::sharedSystemMonitor()->addObserver(manager);
    manager->lockToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, KQQueue::main(), [weak](int) {
        if (auto m = weak.lock()) m->handlLocalFirstUnlockStateChanged();
    });
    return manager;
}

JVDFirstUnlockManager::~JVDFirstUnlockManager() {
    if (lockToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(lockToken_);
}

void JVDFirstUnlockManager::updateLocalFirstUnlockState() {
    // The flag is only ever set to true. Any answer other than 1 leaves it as it was, so empty
    // means that no unlock has been seen yet.
    if (KQLockState::unlockedSinceBoot() == 1) localDeviceFirstUnlocked_ = true;
}

void JVDFirstUnlockManager::sendStateIfNeccessary() {
    KQLogDefault(JVDLogDaemon(), "sendStateIfNeccessary");
    // Until the monitor knows the active watch nothing could be sent; the start-up send waits for it.
    if (!JVDSystemMonitor::sharedSystemMonitor()->initialSetUpComplete()) {
        startSendWaiting_ = true;
        return;
    }
    startSendWaiting_ = false;
    // Only an acknowledgement of the same value stops the send. If the watch acknowledged false
    // and the phone has since been unlocked, false differs from true and the state goes out; with
    // nothing stored it goes out too.
    KQValue acknowledged = defaults()->objectForKey(JVDRemoteAcknowledgedStateKey);
    if (acknowledged.isNil() || acknowledged.boolValue() != localDeviceFirstUnlocked_.value_or(false))
        sendFirstUnlockState();
}

void JVDFirstUnlockManager::handlLocalFirstUnlockStateChanged() {
    // Once the flag is set, later lock changes end here, so this path sends at most once in the
    // manager's life.
    if (localDeviceFirstUnlocked_) return;
    updateLocalFirstUnlockState();
    if (localDeviceFirstUnlocked_) sendFirstUnlockState();
}

void JVDFirstUnlockManager::sendFirstUnlockState() {
    // Erased and synchronized before the send: if no acknowledgement comes back, the next start
    // finds none and sends again.
    defaults()->removeObjectForKey(JVDRemoteAcknowledgedStateKey);
    defaults()->synchronize();
    auto message = JVDProtoFirstUnlockState::init();
    message->setVersion(1);
    message->setFirstUnlocked(localDeviceFirstUnlocked_.value_or(false));
    KQLogDefault(JVDLogDaemon(), "%s", KQString::yesNo(message->firstUnlocked()));
    WristlaneDaemon::sharedDaemon()->sendFirstUnlockState(message);
}

void JVDFirstUnlockManager::handleFirstUnlockAck(const KQData& payload) {
    auto message = JVDProtoFirstUnlockAck::initWithData(payload);
    // A payload that cannot be read or carries no state stores nothing, so the phone's state still
    // counts as unacknowledged.
    if (!message || !message->hasAcknowledgedState()) return;
    KQLogDefault(JVDLogDaemon(), "%s", KQString::yesNo(message->acknowledgedState()));
    // Stored as the watch reports it, even if it differs from the phone's state;
    // sendStateIfNeccessary makes the comparison.
    defaults()->setObjectForKey(KQValue(message->acknowledgedState()), JVDRemoteAcknowledgedStateKey);
    defaults()->synchronize();
}

void JVDFirstUnlockManager::handleFirstUnlockState(const KQData& payload) {
    auto message = JVDProtoFirstUnlockState::initWithData(payload);
    // An unreadable state counts as not unlocked.
    setRemoteDeviceFirstUnlocked(message && message->firstUnlocked());
    KQLogDefault(JVDLogDaemon(), "%s", KQString::yesNo(remoteDeviceFirstUnlocked_));
    // Sent even when the state did not change, and echoes the value now held, which is false after
    // an unreadable payload.
    auto ack = JVDProtoFirstUnlockAck::init();
    ack->setVersion(1);
    ack->setAcknowledgedState(remoteDeviceFirstUnlocked_);
    WristlaneDaemon::sharedDaemon()->sendFirstUnlockAck(ack);
}

void JVDFirstUnlockManager::setRemoteDeviceFirstUnlocked(bool unlocked) {
    if (unlocked == remoteDeviceFirstUnlocked_) return;
    remoteDeviceFirstUnlocked_ = unlocked;
    auto monitor = JVDSystemMonitor::sharedSystemMonitor();
    monitor->setRemoteFirstUnlocked(unlocked);
    // Saves what the monitor reports after the update, not the argument, so the stored value
    // follows the monitor.
    defaults()->setObjectForKey(KQValue(monitor->remoteFirstUnlocked()), JVDRemoteFirstUnlockStateKey);
    defaults()->synchronize();
}

// An explicit request is answered without looking at the stored acknowledgement.
void JVDFirstUnlockManager::handleFirstUnlockRequest(const KQData&) { sendFirstUnlockState(); }

bool JVDFirstUnlockManager::systemObserverInitialSetUpComplete() {
    // Sends only if an earlier attempt was parked. If set-up completes before the block queued in
    // init has run, that block does the sending.
    if (startSendWaiting_) sendStateIfNeccessary();
    return true;
}

bool JVDFirstUnlockManager::systemObserverPairedListChanged() {
    if (JVDSystemMonitor::sharedSystemMonitor()->isPaired()) requestFirstUnlockStateIfNeccessary();
    return true;
}

std::string JVDFirstUnlockManager::state() {
    std::string text = std::string(className()) + "\n-------------\n";
    text += KQFormat("Local Device First Unlocked: %s\n", KQString::yesNo(localDeviceFirstUnlocked_.value_or(false)));
    text += KQFormat("Remote Acknowledged State: %s\n",
                     KQString::yesNo(defaults()->objectForKey(JVDRemoteAcknowledgedStateKey).boolValue()));
    return text;
}
