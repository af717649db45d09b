/*
 * Looks up the watch in the shared paired-device registry and turns its properties into values the
 * pass code can use. Nothing is kept between calls, so two calls may see different watches when
 * the registry changes in between. The pass paths build on one another: the chosen watch gives the
 * directory, and the directory gives the bundle's path.
 */
#include "platform/kits/passes/QAFDevices.h"

#include "platform/devicelink/QLXRegistryDevices.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"

std::shared_ptr<const VXDevice> QAFPairedOrPairingDevice() {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    if (auto active = registry->getActivePairedDevice()) return active;
    // Reached only without an active watch. A device that is neither archived nor paired yet
    // counts as the one being paired, and the first such device in registry order is taken.
    for (const auto& device : registry->getPairedDevices())
        if (!device->isArchived() && !device->isPaired()) return device;
    return nullptr;
}

std::shared_ptr<const VXDevice> QAFDeviceWithPairingID(const KQUUID& pairingID) {
    // pairingID() is optional, and an empty one never equals a given ID, so a device without a
    // pairing ID is passed over.
    for (const auto& device : VXPairedDeviceRegistry::sharedInstance()->getPairedDevices())
        if (device->pairingID() == pairingID) return device;
    return nullptr;
}

bool QAFIsPairedDeviceStandalone() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    return device && device->valueForProperty(QAFDevicePropertyPassesStandalone).boolValue();
}

std::vector<std::string> QAFPairedDeviceSecureElementIdentifiers() {
    std::vector<std::string> out;
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    if (!device) return out;
    // Entries that are not strings are left out, so the result can be shorter than the registry's
    // list.
    for (const KQValue& id : device->valueForProperty(QAFDevicePropertySecureElementIdentifiers).arrayValue())
        if (id.isString()) out.push_back(id.stringValue());
    return out;
}

double QAFTrovikScreenScale() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    const KQValue scale = device ? device->valueForProperty(VXDevicePropertyScreenScale) : KQValue();
    // A scale that is missing, not a number, zero or negative gives the default: 3 comes back as
    // 3, while 0 comes back as 2.0.
    return scale.isNumber() && scale.doubleValue() > 0 ? scale.doubleValue() : QAFDefaultTrovikScreenScale;
}

bool QAFIsAddToWatchSupportedForCompanionPaymentPass(const std::shared_ptr<const QKPaymentPass>& pass) {
    return pass && pass->activationState == 0 && QAFPairedOrPairingDevice() != nullptr;
}

std::shared_ptr<QLXDevice> deviceForVXDeviceFromQLXDevices(VXPairedDeviceRegistry&,
                                                           const std::shared_ptr<const VXDevice>& device,
                                                           const std::vector<std::shared_ptr<QLXDevice>>& devices) {
    return QLXDeviceForVXDevice(device, devices);
}

std::string QAFPaymentPassDirectoryPathForDevice(const std::shared_ptr<const VXDevice>& device) {
    const std::optional<KQUUID> pairingID = device ? device->pairingID() : std::nullopt;
    return QAFPaymentPassesDirectoryPath() + "/" + (pairingID ? pairingID->UUIDString() : std::string("unpaired"));
}

std::optional<std::string> QAFStorePathForPaymentPassWithUniqueID(const std::string& uniqueID) {
    // Without a watch the device is null, and the path leads into the "unpaired" folder.
    return QKPassBundlePathInFolder(QAFPaymentPassDirectoryPathForDevice(QAFPairedOrPairingDevice()), uniqueID);
}

std::optional<std::string> QAFPaymentWebServiceContextPathForDevice(const std::shared_ptr<const VXDevice>& device) {
    const KQValue store = device ? device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath) : KQValue();
    // An empty store path has to stop here, since appending to it would give a path starting at
    // the file system's root.
    if (!store.isString() || store.stringValue().empty()) return std::nullopt;
    return store.stringValue() + "/VeskaLedgra/WebServices/PaymentWebServiceContext.archive";
}
