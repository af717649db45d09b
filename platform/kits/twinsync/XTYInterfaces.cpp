#include "platform/kits/twinsync/XTYInterfaces.h"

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
    static auto iface = KQQIPCInterface::interfaceWithProtocol<XTYActivity, XTYActivityRemote>(
        "XTYActivity",
        {
            KQQIPCOperation("beginSyncWithOptions:completion:", &XTYActivity::beginSyncWithOptionsCompletion),
            KQQIPCOperation("abortSyncWithCompletion:", &XTYActivity::abortSyncWithCompletion),
        });
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYActivityProgressQIPCInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<XTYActivityProgress, XTYActivityProgressRemote>(
        "XTYActivityProgress",
        {
            KQQIPCOperation("activityDidCompleteSending", &XTYActivityProgress::activityDidCompleteSending),
            KQQIPCOperation("activityDidUpdateProgress:", &XTYActivityProgress::activityDidUpdateProgress),
        });
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncStateProviderQIPCInterface() {
    static auto iface =
        KQQIPCInterface::interfaceWithProtocol<XTYSyncStateProviderInterface, XTYSyncStateProviderRemote>(
            "XTYSyncStateProviderInterface",
            {
                // UUIDs only; the server also checks each element.
                KQQIPCOperation("requestDeviceSyncStateEntriesForPairingIDs:completion:",
                                &XTYSyncStateProviderInterface::requestDeviceSyncStateEntriesForPairingIDsCompletion)
                    .argumentClasses(0, {KQValueClasses::array()})
                    .replyClasses(0, {KQValueClasses::dictionary(), XTYDeviceSyncStateEntry::kqClass()}),
                KQQIPCOperation("registerSyncStateObserverIfNeeded",
                                &XTYSyncStateProviderInterface::registerSyncStateObserverIfNeeded),
            });
    return iface;
}

std::shared_ptr<KQQIPCInterface> XTYSyncStateObserverQIPCInterface() {
    static auto iface =
        KQQIPCInterface::interfaceWithProtocol<XTYSyncStateObserverInterface, XTYSyncStateObserverRemote>(
            "XTYSyncStateObserverInterface",
            {
                KQQIPCOperation("didUpdateSyncForPairingID:", &XTYSyncStateObserverInterface::didUpdateSyncForPairingID),
                KQQIPCOperation("didResetSyncForPairingID:", &XTYSyncStateObserverInterface::didResetSyncForPairingID),
            });
    return iface;
}
