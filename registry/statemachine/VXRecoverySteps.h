#pragma once

// The local recovery steps. Each undoes on the phone one thing pairing did.
// Equality follows what a step carries: class-only steps are all equal
// within their class; the others compare their identifier or path.

#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVPairingAgent.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QAFCompanionAgentConnection.h"
#include "registry/statemachine/VXRecoveryStep.h"

// Steps that store nothing but their class.
class VXRecoveryClassOnlyStep : public VXRecoveryStep {
    KQ_CLASS(VXRecoveryClassOnlyStep, VXRecoveryStep)

public:
    void encodeWithCoder(KQCoder& coder) const override { (void)coder; }
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override { return 0; }
    std::string description() const override { return className(); }

protected:
    VXRecoveryClassOnlyStep() = default;
};

// Steps that store one UUID under "deviceID" (a Bluetooth UUID or a pairing ID).
class VXRecoveryIdentifiedStep : public VXRecoveryStep {
    KQ_CLASS(VXRecoveryIdentifiedStep, VXRecoveryStep)

public:
    void encodeWithCoder(KQCoder& coder) const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::optional<KQUUID> deviceID() const;
    void setDeviceID(const std::optional<KQUUID>& deviceID);

protected:
    VXRecoveryIdentifiedStep() = default;
    static std::optional<KQUUID> decodeDeviceID(KQCoder& coder);
    // A new T carrying `deviceID`; nullptr when it is required and missing.
    template <class T>
    static std::shared_ptr<T> makeWithDeviceID(const std::optional<KQUUID>& deviceID, bool required) {
        if (required && !deviceID) return nullptr;
        auto step = std::static_pointer_cast<T>(kq::detail::ClassFactory<T>::create());
        step->deviceID_ = deviceID;
        return step;
    }
    template <class T>
    static std::shared_ptr<T> decodeWithDeviceID(KQCoder& coder) {
        return makeWithDeviceID<T>(decodeDeviceID(coder), false);
    }
    // Takes a differing "bluetoothUUID": the null marker; otherwise nil.
    KQValue migrateDeviceID(const KQDictionary& parameters);
    std::string describe(const char* format) const;

    mutable std::mutex mutex_;  // guards deviceID_ and the run's fields of subclasses
    std::optional<KQUUID> deviceID_;
};

#define VX_RECOVERY_STEP_BOILERPLATE(Name, Base)                  \
    KQ_CLASS(Name, Base)                                          \
                                                                  \
public:                                                           \
    static std::shared_ptr<Name> initWithCoder(KQCoder& coder);   \
    double start(const std::shared_ptr<VXRecoveryManagerStepDelegate>& delegate) override;

class VXRecoveryStepDisableDaemons : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepDisableDaemons, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepDisableDaemons> init();
    bool respondsToInvalidate() const override { return true; }
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepDisableDaemons() = default;
};

class VXRecoveryStepResetNVRAM : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepResetNVRAM, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepResetNVRAM> init();
    bool respondsToInvalidate() const override { return true; }

protected:
    VXRecoveryStepResetNVRAM() = default;
};

class VXRecoveryStepTriggerHealthSync : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepTriggerHealthSync, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepTriggerHealthSync> init();
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepTriggerHealthSync() = default;
};

class VXRecoveryStepDeleteAccounts : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepDeleteAccounts, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepDeleteAccounts> init();
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepDeleteAccounts() = default;
};

class VXRecoveryStepNimbrelDeletePaymentCards : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepNimbrelDeletePaymentCards, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepNimbrelDeletePaymentCards> init();
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override;

protected:
    VXRecoveryStepNimbrelDeletePaymentCards() = default;

private:
    std::mutex mutex_;
    std::shared_ptr<KQObject> connection_;
};

class VXRecoveryStepQLXUnpairStart : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQLXUnpairStart, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepQLXUnpairStart> init();
    std::string description() const override { return className() + " [DEPRECATED]"; }
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override;

protected:
    VXRecoveryStepQLXUnpairStart() = default;
};

class VXRecoveryStepQLXFinalize : public VXRecoveryClassOnlyStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQLXFinalize, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepQLXFinalize> init();
    std::string description() const override { return className() + " [DEPRECATED]"; }
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override;

protected:
    VXRecoveryStepQLXFinalize() = default;
};

class VXRecoveryStepQuarrowReset : public VXRecoveryClassOnlyStep, public KQSecureElementObserver {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQuarrowReset, VXRecoveryClassOnlyStep)
    static std::shared_ptr<VXRecoveryStepQuarrowReset> init();
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override;
    void secureElementDeletionOfAppletsDidUpdateToProgress(const std::shared_ptr<KQSecureElement>& element,
                                                           double progress) override;
    void secureElementDeletionOfAppletsDidFinishWithSuccess(const std::shared_ptr<KQSecureElement>& element,
                                                            bool success) override;
    // The phone has no secure element; kept for a platform that hands one out.
    void setSecureElement(std::shared_ptr<KQSecureElement> element);

protected:
    VXRecoveryStepQuarrowReset() = default;

private:
    std::mutex mutex_;
    std::weak_ptr<VXRecoveryManagerStepDelegate> recoveryManager_;
    std::shared_ptr<KQSecureElement> secureElement_;
};

class VXRecoveryStepQLXUnpair : public VXRecoveryIdentifiedStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQLXUnpair, VXRecoveryIdentifiedStep)
    static constexpr double kDeleteWait = 120;
    // Nullptr without a device ID.
    static std::shared_ptr<VXRecoveryStepQLXUnpair> initWithPairedBluetoothDeviceID(const std::optional<KQUUID>& deviceID);
    static std::shared_ptr<VXRecoveryStepQLXUnpair> init();
    std::string description() const override { return describe("%@ BluetoothPairingID: %@"); }
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override { return migrateDeviceID(parameters); }
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepQLXUnpair();

private:
    const KQQueueRef unpairQueue_;
    const KQQueueRef deleteQueue_;
};

class VXRecoveryStepQLXUnpairStartQS : public VXRecoveryIdentifiedStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQLXUnpairStartQS, VXRecoveryIdentifiedStep)
    static std::shared_ptr<VXRecoveryStepQLXUnpairStartQS> initWithPairedBluetoothDeviceID(
        const std::optional<KQUUID>& deviceID);
    std::string description() const override { return describe("%@ btID:%@"); }
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override { return migrateDeviceID(parameters); }

protected:
    VXRecoveryStepQLXUnpairStartQS() = default;

private:
    std::weak_ptr<VXRecoveryManagerStepDelegate> recoveryManager_;
};

class VXRecoveryStepUnpairBluetooth : public VXRecoveryIdentifiedStep,
                                      public RVCentralManagerDelegate,
                                      public RVPairingAgentDelegate {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepUnpairBluetooth, VXRecoveryIdentifiedStep)
    static constexpr const char* kQueueLabel = "com.orvane.veskaregistry.recoverymanager.unpairbluetooth";
    static std::shared_ptr<VXRecoveryStepUnpairBluetooth> initWithPairedBluetoothDeviceID(
        const std::optional<KQUUID>& deviceID);
    std::string description() const override { return describe("%@ BluetoothPairingID: %@"); }
    std::shared_ptr<RVPeer> getPairedPeer(const KQUUID& uuid);
    void unpairPeer(const KQUUID& uuid);
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override;
    void centralManagerDidUpdateState(const std::shared_ptr<RVCentralManager>& manager) override;
    void pairingAgentPeerDidUnpair(const std::shared_ptr<RVPairingAgent>& agent, const std::shared_ptr<RVPeer>& peer) override;
    bool respondsToMigrateWithDictionary() const override { return true; }
    KQValue migrateWithDictionary(const KQDictionary& parameters) override { return migrateDeviceID(parameters); }
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepUnpairBluetooth() = default;

private:
    void report();

    std::weak_ptr<VXRecoveryManagerStepDelegate> recoveryManager_;
    KQQueueRef queue_;
    std::shared_ptr<RVCentralManager> btManager_;
    std::shared_ptr<RVPairingAgent> btAgent_;
};

class VXRecoveryStepQLXFinalizeQS : public VXRecoveryIdentifiedStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepQLXFinalizeQS, VXRecoveryIdentifiedStep)
    static std::shared_ptr<VXRecoveryStepQLXFinalizeQS> initWithPairedBluetoothDeviceID(
        const std::optional<KQUUID>& deviceID);
    std::string description() const override { return describe("%@ btID:%@"); }
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepQLXFinalizeQS() = default;
};

class VXRecoveryStepDeletePairingStore : public VXRecoveryIdentifiedStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepDeletePairingStore, VXRecoveryIdentifiedStep)
    static std::shared_ptr<VXRecoveryStepDeletePairingStore> initWithPairedVXDeviceID(const std::optional<KQUUID>& deviceID);
    std::string description() const override { return describe("%@ VXPairingID: %@"); }
    bool respondsToInvalidate() const override { return true; }
    std::optional<ClassSet> dependencies() const override;

protected:
    VXRecoveryStepDeletePairingStore() = default;
};

class VXRecoveryStepBackup : public VXRecoveryIdentifiedStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepBackup, VXRecoveryIdentifiedStep)
    static std::shared_ptr<VXRecoveryStepBackup> initWithPairedVXDeviceID(const std::optional<KQUUID>& deviceID);
    std::string description() const override { return describe("%@ VXPairingID: %@"); }
    bool respondsToInvalidate() const override { return true; }
    void invalidate() override;

protected:
    VXRecoveryStepBackup() = default;

private:
    std::shared_ptr<KQObject> backupManager_;
};

class VXRecoveryStepObliterate : public VXRecoveryStep {
    VX_RECOVERY_STEP_BOILERPLATE(VXRecoveryStepObliterate, VXRecoveryStep)
    static std::shared_ptr<VXRecoveryStepObliterate> initWithDeviceRegistryStatePath(const std::optional<std::string>& path);
    void encodeWithCoder(KQCoder& coder) const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;
    std::string description() const override;
    std::optional<ClassSet> dependencies() const override;
    const std::optional<std::string>& statePath() const { return statePath_; }
    void setStatePath(std::optional<std::string> path) { statePath_ = std::move(path); }

protected:
    VXRecoveryStepObliterate() = default;

private:
    std::optional<std::string> statePath_;
};

#undef VX_RECOVERY_STEP_BOILERPLATE
