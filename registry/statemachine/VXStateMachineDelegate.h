#pragma once

#include "platform/core/KQUUID.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class KWDevice;
class VXStateMachine;
class VXRecoveryStep;

// What the machine needs of the recovery manager: marking that recovery must run.
class VXRecoveryRequesting {
public:
    virtual ~VXRecoveryRequesting() = default;
    virtual void setRecoveryRequested(bool requested) = 0;
    // Undo work pairing has made necessary; a requester that runs no steps drops it.
    virtual void addRecoveryStep(const std::shared_ptr<VXRecoveryStep>& step) { (void)step; }
};

// Owner of the current state while the machine is in puppet mode; gets every event.
class VXStateMachinePuppetDelegate {
public:
    virtual ~VXStateMachinePuppetDelegate() = default;
    virtual void stateMachineDidReceiveEvent(const std::shared_ptr<VXStateMachine>& machine,
                                             const std::string& event) = 0;
};

// The daemon controller as seen by the machine and its states. Held weakly by
// the pairing context.
class VXStateMachineDelegate {
public:
    using Completion = std::function<void()>;

    virtual ~VXStateMachineDelegate() = default;

    virtual void forceEndAdvertising() = 0;
    virtual void forceEndDiscovery() = 0;
    virtual void enableDaemons() = 0;
    virtual void setIsPairedWithPairingIDWithCompletion(bool paired, const KQUUID& pairingID,
                                                        Completion completion) = 0;
    // Archives the active machine and publishes its status; the completion may be empty.
    virtual void notifyStateChangedWithCompletion(Completion completion) = 0;
    virtual void QLXLocalPairingSetupCompletedWithBlock(std::function<void(bool)> block) = 0;
    virtual void clearStateMachineTimeouts() = 0;
    virtual void displayRunZizaziDialog() = 0;
    virtual void requestTrovikTransitionToCompatibilityState(uint16_t compatibilityState) = 0;
    virtual std::shared_ptr<VXRecoveryRequesting> sharedRecoveryManager() = 0;
    virtual void startRecovery() = 0;
    virtual std::string _pathToVeskaRegistryStateDirectory() = 0;
    virtual int64_t maxPairingCompatibilityVersion() = 0;
    virtual void clearPairingTransaction() = 0;
    virtual bool isDeviceUnlocked() = 0;
    virtual void clearRedisplayRunZizaziAlertTimer() = 0;
    virtual void pushVersion4CompatibilityMessageIfNeeded() = 0;
    // Queues the event on the registry daemon queue for the active machine; returns at once.
    virtual void processEvent(const std::string& event) = 0;

    // The rest of the protocol, in protocol order; the states do not call
    // these yet, so a delegate may leave them out.
    // The flag: active devices may go too.
    virtual void cleanUpDevicesWithCompletion(bool /*activeDevicesMayGo*/, Completion completion) {
        if (completion) completion();
    }
    virtual void cancelCompanionBluetoothPairingRequest(const KQUUID& /*pairingID*/) {}
    virtual void sendQIPCDeviceNeedsPasscodeMessagePasscode(const KQUUID& /*pairingID*/,
                                                            const std::string& /*passcode*/) {}
    virtual void refreshPropertyCache() {}
    virtual void deleteLocalPairingStoreWithCompletion(const KQUUID& /*pairingID*/, Completion completion) {
        if (completion) completion();
    }
    virtual void sendQIPCOOBKeyChanged(const std::vector<uint8_t>& /*oobKey*/) {}
    virtual void sendQIPCBTPairRequestMessageWithCompletion(const KQUUID& /*pairingID*/, Completion completion) {
        if (completion) completion();
    }
    virtual void updateLastUnpairReason(uint64_t /*reason*/) {}
    virtual void setRedisplayRunZizaziDialogTimer() {}
    virtual bool isInternalInstall() { return false; }
    virtual void createDeviceFromPairingRequestWithBlock(const std::string& /*advertisedName*/,
                                                         std::function<void(std::optional<KQUUID>)> block) {
        if (block) block(std::nullopt);
    }
    virtual void connectQLXDuringPairing() {}
    virtual void deleteUnexpectedQLXPairedDevices() {}
    virtual void updateVXMutableDeviceFromKWDeviceWithVXUUIDWithBlock(
        const std::shared_ptr<KWDevice>& /*device*/, const std::optional<KQUUID>& /*pairingID*/,
        std::function<void(std::optional<KQUUID>)> block) {
        if (block) block(std::nullopt);
    }
    virtual void setPairingIDForBluetoothID(const KQUUID& /*pairingID*/, const KQUUID& /*bluetoothID*/) {}
    virtual void getPairedPairingIDForBluetoothIDCompletion(const KQUUID& /*bluetoothID*/,
                                                            std::function<void(std::optional<KQUUID>)> completion) {
        if (completion) completion(std::nullopt);
    }
    virtual void unpairVXDeviceWithDeviceID(const KQUUID& /*pairingID*/) {}
    // Makes the watch the active one.
    virtual void activateDeviceWithCompletion(const KQUUID& /*pairingID*/, Completion completion) {
        if (completion) completion();
    }
    virtual void createLocalPairingStoreAndNotifyPairingBeginningWithBlock(const KQUUID& /*pairingID*/, bool /*notify*/,
                                                                           std::function<void(bool)> block) {
        if (block) block(false);
    }
};
