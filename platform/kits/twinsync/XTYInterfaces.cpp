#include "platform/kits/twinsync/XTYInterfaces.h"

#include "platform/ipc/KQQIPCLastingInterface.h"

void XTYActivityRemote::beginSyncWithOptionsCompletion(std::shared_ptr<XTYSyncOptions> options,
                                                       std::function<void(bool, KQErrorRef)> completion) {
    call("beginSyncWithOptions:completion:", options, std::move(completion));
}

void XTYActivityRemote::abortSyncWithCompletion(std::function<void(bool, KQErrorRef)> completion) {
    call("abortSyncWithCompletion:", std::move(completion));
}

void XTYActivityProgressRemote::activityDidCompleteSending() { call("activityDidCompleteSending"); }

void XTYActivityProgressRemote::activityDidUpdateProgress(float progress) {
    call("activityDidUpdateProgress:", progress);
}

void XTYSyncStateProviderRemote::requestDeviceSyncStateEntriesForPairingIDsCompletion(
    KQArray pairingIDs, std::function<void(KQDictionary)> completion) {
    call("requestDeviceSyncStateEntriesForPairingIDs:completion:", pairingIDs, std::move(completion));
}

void XTYSyncStateProviderRemote::registerSyncStateObserverIfNeeded() { call("registerSyncStateObserverIfNeeded"); }

void XTYSyncStateObserverRemote::didUpdateSyncForPairingID(KQUUID pairingID) {
    call("didUpdateSyncForPairingID:", pairingID);
}

void XTYSyncStateObserverRemote::didResetSyncForPairingID(KQUUID pairingID) {
    call("didResetSyncForPairingID:", pairingID);
}

std::shared_ptr<KQQIPCInterface> XTYActivityQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYActivity, XTYActivityRemote>(
        "XTYActivity",
        {
            KQQIPCOperation("beginSyncWithOptions:completion:", &XTYActivity::beginSyncWithOptionsCompletion),
            KQQIPCOperation("abortSyncWithCompletion:", &XTYActivity::abortSyncWithCompletion),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYActivityProgressQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYActivityProgress, XTYActivityProgressRemote>(
        "XTYActivityProgress",
        {
            KQQIPCOperation("activityDidCompleteSending", &XTYActivityProgress::activityDidCompleteSending),
            KQQIPCOperation("activityDidUpdateProgress:", &XTYActivityProgress::activityDidUpdateProgress),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncStateProviderQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYSyncStateProviderInterface, XTYSyncStateProviderRemote>(
            "XTYSyncStateProviderInterface",
            {
                // UUIDs only; the server also checks each element.
                KQQIPCOperation("requestDeviceSyncStateEntriesForPairingIDs:completion:",
                                &XTYSyncStateProviderInterface::requestDeviceSyncStateEntriesForPairingIDsCompletion)
                    .argumentClasses(0, {KQValueClasses::array()})
                    .replyClasses(0, {KQValueClasses::dictionary(), XTYDeviceSyncStateEntry::kqClass()}),
                KQQIPCOperation("registerSyncStateObserverIfNeeded",
                                &XTYSyncStateProviderInterface::registerSyncStateObserverIfNeeded),
            }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncStateObserverQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYSyncStateObserverInterface, XTYSyncStateObserverRemote>(
            "XTYSyncStateObserverInterface",
            {
                KQQIPCOperation("didUpdateSyncForPairingID:", &XTYSyncStateObserverInterface::didUpdateSyncForPairingID),
                KQQIPCOperation("didResetSyncForPairingID:", &XTYSyncStateObserverInterface::didResetSyncForPairingID),
            }));
    return iface;
}

void XTYToolRemote::startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) {
    call("startSyncWithOptions:", options);
}
void XTYToolRemote::getOrderedActivityInfosWithCompletion(std::function<void(KQArray)> completion) {
    call("getOrderedActivityInfosWithCompletion:", std::move(completion));
}
void XTYToolRemote::clearCurrentResumeContext() { call("clearCurrentResumeContext"); }
void XTYToolRemote::cancelSyncSession() { call("cancelSyncSession"); }

void XTYConnectionRemote::startSyncWithOptions(std::shared_ptr<XTYSyncOptions> options) {
    call("startSyncWithOptions:", options);
}

void XTYSyncSessionProviderRemote::checkin(std::function<void(bool)> reply) { call("checkin:", std::move(reply)); }
void XTYSyncSessionProviderRemote::requestActiveSyncSessionWithCompletion(
    std::function<void(XTYSyncSessionRef, std::optional<KQSet>, KQErrorRef)> reply) {
    call("requestActiveSyncSessionWithCompletion:", std::move(reply));
}

void XTYSyncSessionObserverRemote::syncSessionWillStart(XTYSyncSessionRef session) {
    call("syncSessionWillStart:", session);
}
void XTYSyncSessionObserverRemote::updateSyncSession(XTYSyncSessionRef session) { call("updateSyncSession:", session); }
void XTYSyncSessionObserverRemote::invalidateSyncSession(XTYSyncSessionRef session) {
    call("invalidateSyncSession:", session);
}

std::shared_ptr<KQQIPCInterface> XTYToolInterfaceQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYToolInterface, XTYToolRemote>(
        "XTYToolInterface",
        {
            KQQIPCOperation("startSyncWithOptions:", &XTYToolInterface::startSyncWithOptions),
            KQQIPCOperation("getOrderedActivityInfosWithCompletion:",
                            &XTYToolInterface::getOrderedActivityInfosWithCompletion)
                .replyClasses(0, {KQValueClasses::array(), XTYActivityInfo::kqClass()}),
            KQQIPCOperation("clearCurrentResumeContext", &XTYToolInterface::clearCurrentResumeContext),
            KQQIPCOperation("cancelSyncSession", &XTYToolInterface::cancelSyncSession),
        }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYConnectionQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYConnectionInterface, XTYConnectionRemote>(
        "XTYConnectionInterface",
        {KQQIPCOperation("startSyncWithOptions:", &XTYConnectionInterface::startSyncWithOptions)}));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncSessionProviderQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYSyncSessionProviderInterface, XTYSyncSessionProviderRemote>(
            "XTYSyncSessionProviderInterface",
            {
                KQQIPCOperation("checkin:", &XTYSyncSessionProviderInterface::checkin),
                KQQIPCOperation("requestActiveSyncSessionWithCompletion:",
                                &XTYSyncSessionProviderInterface::requestActiveSyncSessionWithCompletion)
                    .replyClasses(1, {KQValueClasses::set(), KQValueClasses::uuid()}),
            }));
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncSessionObserverQIPCInterface() {
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<XTYSyncSessionObserverInterface, XTYSyncSessionObserverRemote>(
            "XTYSyncSessionObserverInterface",
            {
                KQQIPCOperation("syncSessionWillStart:", &XTYSyncSessionObserverInterface::syncSessionWillStart),
                KQQIPCOperation("updateSyncSession:", &XTYSyncSessionObserverInterface::updateSyncSession),
                KQQIPCOperation("invalidateSyncSession:", &XTYSyncSessionObserverInterface::invalidateSyncSession),
            }));
    return iface;
}
