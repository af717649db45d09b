#pragma once

// The watch pass framework's device look-ups over the registry client, and
// the registry client's pick of a registry device's device-link entry.
//
// Whether a watch keeps its passes by itself is the registry device property
// QAFDevicePropertyPassesStandalone (ours); its secure elements are listed
// under QAFDevicePropertySecureElementIdentifiers (ours).

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/devicelink/QLXDevice.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

class QKPaymentPass;

inline constexpr const char QAFDevicePropertyPassesStandalone[] = "passesStandalone";
inline constexpr const char QAFDevicePropertySecureElementIdentifiers[] = "secureElementIdentifiers";
inline constexpr double QAFDefaultTrovikScreenScale = 2.0;

// The active watch, else the one being paired; nil when neither.
std::shared_ptr<const VXDevice> QAFPairedOrPairingDevice();
std::shared_ptr<const VXDevice> QAFDeviceWithPairingID(const KQUUID& pairingID);
bool QAFIsPairedDeviceStandalone();
std::vector<std::string> QAFPairedDeviceSecureElementIdentifiers();
// The active watch's screen scale; QAFDefaultTrovikScreenScale without one.
double QAFTrovikScreenScale();
// Whether the phone's card can be offered for the watch: there is a watch
// paired or being paired, and the card works on the phone (activated), since
// one still waiting for verification there cannot be set up on another device.
// NO for no pass.
bool QAFIsAddToWatchSupportedForCompanionPaymentPass(const std::shared_ptr<const QKPaymentPass>& pass);

// The payment-pass bundles of one watch: "<QAFPaymentPassesDirectoryPath()>/<pairing ID>"
// ("unpaired" for a device without one). Not created here.
std::string QAFPaymentPassDirectoryPathForDevice(const std::shared_ptr<const VXDevice>& device);
// The payment web-service context of a watch that is not the current one, in
// the owner-only folder "VeskaLedgra/WebServices" of its pairing data store;
// nullopt for a device without a pairing data store. Peer-payment files have
// no per-watch form: they always belong to the current pairing.
std::optional<std::string> QAFPaymentWebServiceContextPathForDevice(const std::shared_ptr<const VXDevice>& device);
// The bundle of `uniqueID` in the paired-or-pairing watch's directory;
// nullopt for an ID that is not a valid path component.
std::optional<std::string> QAFStorePathForPaymentPassWithUniqueID(const std::string& uniqueID);
// The suffix of the watch's own image variants (ours).
inline constexpr const char* QAFWatchSpecificAssetSuffix = "-watch";

// The device-link device whose Bluetooth identifier is the registry device's;
// nil for a device the link does not know.
std::shared_ptr<QLXDevice> deviceForVXDeviceFromQLXDevices(VXPairedDeviceRegistry& registry,
                                                           const std::shared_ptr<const VXDevice>& device,
                                                           const std::vector<std::shared_ptr<QLXDevice>>& devices);
