#pragma once

// The pairing-by-hand flow the app uses: the list of watches the registry
// discovers nearby, by advertised name, and the passkey page that starts the
// registry's passcode pairing with the chosen watch and hands it the code.

#include <memory>
#include <string>

#include "companion/setup/ZEBManualPairing.h"
#include "companion/setup/ZEBPasskeyEntryViewController.h"

// Posted 250 ms after the passkey went to the registry: another path than the camera began connecting.
inline constexpr const char ZEBDeviceAlternatePathBeganConnectingNotification[] =
    "ZEBDeviceAlternatePathBeganConnectingNotification";

// An advertised name as it may be shown or logged: control characters
// dropped, cut to kZEBAdvertisedNameDisplayLimit characters.
inline constexpr size_t kZEBAdvertisedNameDisplayLimit = 32;
std::string ZEBDisplayableAdvertisedName(const std::string& name);

class ZEBSecurePairingFlowViewController : public ZEBManualPairingFlowViewController {
    KQ_CLASS(ZEBSecurePairingFlowViewController, ZEBManualPairingFlowViewController)

public:
    static std::shared_ptr<ZEBSecurePairingFlowViewController> init();
    const KQClass* pairingControllerClass() override;
    bool darkStyle() const { return darkStyle_; }
    void setDarkStyle(bool dark) { darkStyle_ = dark; }
    bool isOverCamera() const { return !darkStyle_; }

protected:
    ZEBSecurePairingFlowViewController() = default;

private:
    bool darkStyle_ = false;
};

class ZEBSecurePairingHeader : public ZEBManualPairingHeader {
    KQ_CLASS(ZEBSecurePairingHeader, ZEBManualPairingHeader)

public:
    UXAttributedStringRef pairingInstructionAttributedString() override;
    std::string deviceListTitleName() override;

protected:
    ZEBSecurePairingHeader() = default;
};

class ZEBSecurePairingViewController : public ZEBManualPairingViewController {
    KQ_CLASS(ZEBSecurePairingViewController, ZEBManualPairingViewController)

public:
    const KQClass* headerClass() override;
    void beginDiscovery() override;
    void endDiscovery() override;
    bool updateDiscoveredDevices() override;
    std::string cellNameForRow(int64_t row) override;
    std::shared_ptr<UXViewController> didSelectRowAtIndexPath(UXIndexPath path) override;
    const std::shared_ptr<VXDeviceDiscoveryController>& discoveryController();

protected:
    ZEBSecurePairingViewController() = default;

private:
    std::shared_ptr<VXDeviceDiscoveryController> discovery_;
};

class ZEBSecurePairingPasskeyEntryViewController : public ZEBPasskeyEntryViewController {
    KQ_CLASS(ZEBSecurePairingPasskeyEntryViewController, ZEBPasskeyEntryViewController)

public:
    static constexpr double kAlternatePathDelay = 0.25;
    static std::shared_ptr<ZEBSecurePairingPasskeyEntryViewController> initWithDevice(VXPairedDeviceRegistry::DeviceRef device);
    ~ZEBSecurePairingPasskeyEntryViewController() override;

    const VXPairedDeviceRegistry::DeviceRef& device() const { return device_; }
    void setDevice(VXPairedDeviceRegistry::DeviceRef device) { device_ = std::move(device); }
    void enteredPasskey(const std::string& passkey) override;
    void pressedCancel();
    void gotPinAndDevice(const KQNotification& notification);
    // The registry asked for the code the watch shows: a passkey typed before then reaches nobody.
    bool _wasAskedForPasskey() const { return asked_; }

protected:
    ZEBSecurePairingPasskeyEntryViewController() = default;

private:
    void pairingRefused();

    VXPairedDeviceRegistry::DeviceRef device_;
    KQObserverToken passcodeObserver_;
    bool asked_ = false;
};
