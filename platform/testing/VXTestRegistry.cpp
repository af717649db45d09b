#include "platform/testing/VXTestRegistry.h"

#include "platform/fs/KQFileManager.h"
#include "platform/kits/registry/VXDataFilePaths.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXQIPCPairingDelegate.h"
#include "platform/kits/registry/VXQIPCRegistryDelegate.h"

namespace {

// The endpoint of the fake: the registry operations with the one gate the
// real endpoint always applies, secure properties for entitled clients only;
// the pairing requests setup sends answer from the registry's script (the
// others never answer).
class VXTestRegistryEndpoint : public VXPairingProxy, public VXQIPCRegistryDelegate {
    KQ_CLASS(VXTestRegistryEndpoint, VXPairingProxy)

public:
    // Hides the base's, which makes a plain pairing endpoint.
    static std::shared_ptr<VXTestRegistryEndpoint> init() {
        return std::shared_ptr<VXTestRegistryEndpoint>(new VXTestRegistryEndpoint());
    }
    std::shared_ptr<KQQIPCInterface> registryAccessInterface() const override {
        return VXQIPCRegistryInterface::serverExportedInterface();
    }
    VXEntitlementSet entitlements() const override { return VXTestRegistry::registryEntitlements(); }

    void qipcCompanionOOBDiscoverAndPairWithNameWithOutOfBandPairingKeyWithOptionsOperationHasBegun(
        std::string advertisedName, KQData, KQDictionary options, ErrorReply reply) override {
        answer("oobPair " + advertisedName + " " + KQValue(options).description(), reply);
    }
    void qipcCompanionPasscodePairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                                           ErrorReply reply) override {
        answer("passcodePair " + pairingID.UUIDString() + " " + KQValue(options).description(), reply);
    }
    void qipcUnpairWithDeviceIDWithOptionsOperationHasBegun(KQUUID pairingID, KQDictionary options,
                                                            ErrorReply reply) override {
        answer("unpair " + pairingID.UUIDString() + " " + KQValue(options).description(), reply);
    }
    void qipcBeginMigrationWithDeviceIDCompletion(KQUUID pairingID, ErrorReply reply) override {
        record("beginMigration " + pairingID.UUIDString());
        auto registry = targetAs<VXTestRegistry>();
        auto handler = registry ? registry->_migrationHandler() : nullptr;
        if (handler) return handler(pairingID, reply);
        reply(registry ? registry->_pairingAnswer() : vxGetPairingError(5));
    }
    void qipcNotifyPasscodeWithDeviceID(std::string passcode, KQUUID pairingID) override {
        record("passcode " + passcode + " " + pairingID.UUIDString());
    }
    void qipcEnterCompatibilityStateWithDeviceID(int64_t state, KQUUID pairingID) override {
        record("compatibilityState " + std::to_string(state) + " " + pairingID.UUIDString());
    }
    void qipcWaitForWatchPairingExtendedMetadataForAdvertisedNameCompletion(std::string advertisedName,
                                                                            MetadataReply reply) override {
        record("metadata " + advertisedName);
        auto registry = targetAs<VXTestRegistry>();
        auto metadata = registry ? registry->_pairingMetadata(advertisedName) : nullptr;
        reply(metadata != nullptr, metadata);
    }
    void qipcPairingShouldContinue() override { record("pairingShouldContinue"); }
    void qipcRetriggerUnpairInfoDialogWithBlock(Done reply) override { record("retriggerUnpairInfoDialog"), reply(); }
    // A user's switch: the watch becomes active unless the script answers an error.
    void qipcSwitchActiveDeviceWithDeviceIDIsMagicSwitchOperationHasCompleted(std::optional<KQUUID> pairingID,
                                                                            bool isMagicSwitch, ErrorReply reply) override {
        record(std::string(isMagicSwitch ? "magicSwitch " : "switch ") + (pairingID ? pairingID->UUIDString() : "none"));
        auto registry = targetAs<VXTestRegistry>();
        KQErrorRef error = registry ? registry->_pairingAnswer() : vxGetPairingError(5);
        if (!error && pairingID) registry->setActiveDevice(*pairingID);
        reply(error);
    }
    void qipcAbortPairingReasonWithBlock(std::string reason, Done reply) override { record("abort " + reason), reply(); }
    void qipcStartWatchSetupPushWithBlock(Done reply) override { record("startWatchSetupPush"), reply(); }
    void qipcStopWatchSetupPushWithBlock(Done reply) override { record("stopWatchSetupPush"), reply(); }
    void qipcBeginDiscoveryWithBlock(Done reply) override { record("beginDiscovery"), reply(); }
    void qipcEndDiscoveryWithBlock(Done reply) override { record("endDiscovery"), reply(); }
    void qipcPairingClientDidEnterPhaseWithBlock(std::string phase, Done reply) override {
        record("phase " + phase), reply();
    }
    void qipcResumePairingClientCrashMonitoring(Done reply) override { record("resumeCrashMonitoring"), reply(); }

    void qipcGetDeviceCollectionWithBlock(
        std::function<void(std::shared_ptr<VXMutableDeviceCollection>, std::shared_ptr<VXSecureDevicePropertyStore>, uint64_t)>
            reply) override {
        bool entitled = hasEntitlements();
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(nullptr, nullptr, 0);
        registry->qipcGetDeviceCollectionWithBlock([reply, entitled](auto collection, auto store, uint64_t token) {
            reply(collection, entitled ? store : nullptr, token);
        });
    }
    void qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(
        uint64_t token, bool wantSecureProperties,
        std::function<void(std::shared_ptr<VXDeviceCollectionDiff>, std::optional<KQDictionary>, bool, uint64_t)> reply)
        override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(nullptr, std::nullopt, true, 0);
        registry->qipcGetDiffSinceTokenValueGetSecurePropertiesWithBlock(token, wantSecureProperties && hasEntitlements(),
                                                                         reply);
    }
    void qipcRetrieveSecurePropertiesBlock(KQSet propertyIDs, std::function<void(std::optional<KQDictionary>)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry || !hasEntitlements()) return reply(std::nullopt);
        registry->qipcRetrieveSecurePropertiesBlock(std::move(propertyIDs), reply);
    }
    void qipcGetChangeHistoryWithBlock(std::function<void(std::shared_ptr<VXDeviceCollectionHistory>)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(nullptr);
        registry->qipcGetChangeHistoryWithBlock(reply);
    }
    void qipcSwitchIndex(std::function<void(uint32_t)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(0);
        registry->qipcSwitchIndex(reply);
    }
    void qipcDeviceIDAtSwitchIndexWithBlock(uint32_t index,
                                            std::function<void(std::optional<KQUUID>, std::optional<KQDate>)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(std::nullopt, std::nullopt);
        registry->qipcDeviceIDAtSwitchIndexWithBlock(index, reply);
    }
    void qipcClientInfo(std::function<void(std::optional<KQArray>)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(std::nullopt);
        registry->qipcClientInfo(reply);
    }
    void qipcApplyDiffWithSecurePropertiesBlock(std::shared_ptr<VXDeviceCollectionDiff> diff, KQDictionary secureProperties,
                                                std::function<void(KQErrorRef)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        if (!registry) return reply(KQError::make(VXRegistryErrorDomain, VXRegistryErrorInvalidDiff));
        registry->qipcApplyDiffWithSecurePropertiesBlock(std::move(diff), std::move(secureProperties), reply);
    }
    void qipcSetMigrationConsentedForDeviceIDWithBlock(bool consented, KQUUID pairingID,
                                                       std::function<void()> reply) override {
        if (auto registry = targetAs<VXTestRegistry>()) {
            registry->setProperty(pairingID, VXDevicePropertyMigrationConsent, consented);
        }
        reply();
    }

    void qipcSetActivePairedDeviceWithAssertionBlock(
        KQUUID pairingID, std::function<void(std::optional<std::string>, KQErrorRef)> reply) override {
        auto registry = targetAs<VXTestRegistry>();
        auto identifier = registry ? registry->takeActiveDeviceAssertion(pairingID) : std::nullopt;
        reply(identifier, identifier ? nullptr : KQError::make(VXRegistryErrorDomain, VXRegistryErrorSwitchRefused));
    }
    void qipcReleaseActiveDeviceAssertion(std::string identifier) override {
        if (auto registry = targetAs<VXTestRegistry>()) registry->releaseActiveDeviceAssertion(identifier);
    }

protected:
    VXTestRegistryEndpoint() = default;

private:
    void record(std::string request) {
        if (auto registry = targetAs<VXTestRegistry>())
            registry->_recordPairingRequest(std::move(request),
                                            std::static_pointer_cast<VXPairingProxy>(shared_from_this()));
    }
    void answer(std::string request, const ErrorReply& reply) {
        record(std::move(request));
        auto registry = targetAs<VXTestRegistry>();
        reply(registry ? registry->_pairingAnswer() : vxGetPairingError(5));
    }
};

}  // namespace

KQ_REGISTER_CLASS(VXTestRegistryEndpoint)

VXEntitlementSet VXTestRegistry::registryEntitlements() {
    return {"com.orvane.bluetoothregistry",
            "com.orvane.veska.veskaregistry",
            "com.orvane.veska.veskaregistry.pairunpairobliterate",
            "com.orvane.veska.veskaregistry.qlx.plugin",
            "com.orvane.veska.veskaregistry.applydiff",
            "com.orvane.veska.veskaregistry.internal",
            "com.orvane.veska.veskaregistry.unpairwithbrick",
            "com.orvane.veskaregistry.BDE85C67-0FDD-4A95-A9B9-3CB5DD0C06A2"};
}

std::shared_ptr<VXTestRegistry> VXTestRegistry::init() { return std::shared_ptr<VXTestRegistry>(new VXTestRegistry()); }

std::shared_ptr<VXTestRegistry> VXTestRegistry::initListeningWithWatch(KQUUID& watch) {
    auto registry = init();
    watch = registry->addDevice("Watch");
    registry->startListening();
    return registry;
}

std::shared_ptr<VXTestRegistry> VXTestRegistry::initListeningWithDevice(const VXTestRegistryDevice& device) {
    auto registry = init();
    registry->addDevice(device);
    registry->startListening();
    return registry;
}

std::shared_ptr<VXTestRegistry> VXTestRegistry::initListeningWithSimulatorWatch() {
    VXTestRegistryDevice device;
    device.pairingID = *KQUUID::initWithUUIDString("5A1D0E2C-0000-4000-8000-00000000A11C");
    device.properties = {{VXDevicePropertySystemVersion, "9.0"}, {VXDevicePropertySystemBuildVersion, "16R200"}};
    return initListeningWithDevice(device);
}

void VXTestRegistry::writeNow(const std::shared_ptr<VXDeviceCollectionDiff>& diff) {
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
}

KQUUID VXTestRegistry::addDevice(const VXTestRegistryDevice& device) {
    const KQUUID pairingID = device.pairingID.value_or(KQUUID::random());
    const std::string storePath = VXDataFilePaths::pathToPairingDataStore(pairingID);
    KQFileManager::defaultManager()->createDirectoryAtPath(storePath, true, {}, nullptr);

    KQSet capabilities;
    for (const auto& text : device.capabilities) {
        if (auto uuid = KQUUID::initWithUUIDString(text)) capabilities.add(*uuid);
    }
    KQDictionary properties = {
        {VXDevicePropertyPairingID, pairingID},
        {VXDevicePropertyName, device.name},
        {VXDevicePropertyIsPaired, device.paired},
        {VXDevicePropertyIsActive, device.active},
        {VXDevicePropertyIsArchived, device.archived},
        {VXDevicePropertyCapabilities, capabilities},
        {VXDevicePropertyLocalPairingDataStorePath, storePath},
    };
    properties.addEntries(device.properties);
    if (!device.secureProperties.empty()) {
        auto store = secureProperties();
        for (const auto& [key, value] : device.secureProperties) {
            // Before the first unlock there is no store: the value stays out of the record.
            if (auto propertyID = store ? store->storeSecureProperty(value) : nullptr) {
                properties.set(key, KQValue(propertyID));
            }
        }
    }
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
        VXDevicePropertyDiffs diffs;
        for (const auto& [key, value] : properties) diffs[key.stringValue()] = VXDevicePropertyDiffType::setValue(value);
        VXDeviceDiffs deviceDiffs;
        deviceDiffs[pairingID] =
            VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(diffs)), VXDiffChangeType::Update);
        if (device.active) {
            for (const auto& id : history->deviceCollection()->allPairingIDs()) {
                if (id == pairingID) continue;
                deviceDiffs[id] = VXDeviceDiffType::initWithDiff(
                    VXDeviceDiff::initWithDiffs({{VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(false)}}),
                    VXDiffChangeType::Add);
            }
        }
        return history->applyDiff(*VXDeviceCollectionDiff::initWithDiffs(std::move(deviceDiffs))) != nullptr;
    });
    return pairingID;
}

KQUUID VXTestRegistry::addDevice(const std::string& name, const std::set<std::string>& capabilities) {
    VXTestRegistryDevice device;
    device.name = name;
    device.capabilities = capabilities;
    return addDevice(device);
}

void VXTestRegistry::removeDevice(const KQUUID& pairingID) {
    writeNow(VXDeviceCollectionDiff::initWithDevice(pairingID, {}, VXDiffChangeType::Remove));
}

void VXTestRegistry::setActiveDevice(const std::optional<KQUUID>& pairingID) {
    grabHistoryWithWriteBlock([&](const auto& history, const auto&) {
        VXDeviceDiffs diffs;
        for (const auto& id : history->deviceCollection()->allPairingIDs()) {
            diffs[id] = VXDeviceDiffType::initWithDiff(
                VXDeviceDiff::initWithDiffs({{VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(id == pairingID)}}),
                VXDiffChangeType::Add);
        }
        return history->applyDiff(*VXDeviceCollectionDiff::initWithDiffs(std::move(diffs))) != nullptr;
    });
}

void VXTestRegistry::setCapabilities(const KQUUID& pairingID, const std::set<std::string>& capabilities) {
    KQSet set;
    for (const auto& text : capabilities) {
        if (auto uuid = KQUUID::initWithUUIDString(text)) set.add(*uuid);
    }
    setProperty(pairingID, VXDevicePropertyCapabilities, set);
}

void VXTestRegistry::setProperty(const KQUUID& pairingID, const std::string& key, const KQValue& value) {
    if (!collection()->objectForKeyedSubscript(pairingID)) return;
    auto type = value.isNil() ? VXDevicePropertyDiffType::remove() : VXDevicePropertyDiffType::setValue(value);
    writeNow(VXDeviceCollectionDiff::initWithDevice(pairingID, {{key, type}}, VXDiffChangeType::Add));
}

void VXTestRegistry::publishStatus(const KQUUID& pairingID, int64_t status, uint16_t compatibilityState) {
    if (!collection()->objectForKeyedSubscript(pairingID)) return;
    writeNow(VXDeviceCollectionDiff::initWithDevice(
        pairingID, VXMutableDevice::diffsToSetStatusCode(status, compatibilityState), VXDiffChangeType::Add));
}

void VXTestRegistry::setSystemVersion(const KQUUID& pairingID, const std::string& version) {
    setProperty(pairingID, VXDevicePropertySystemVersion, version);
}

void VXTestRegistry::setHardwareModel(const KQUUID& pairingID, const std::string& model) {
    setProperty(pairingID, VXDevicePropertyHWModelString, model);
}

std::string VXTestRegistry::pairingDataStorePath(const KQUUID& pairingID) {
    auto device = collection()->objectForKeyedSubscript(pairingID);
    return device ? device->valueForProperty(VXDevicePropertyLocalPairingDataStorePath).stringValue() : std::string();
}

const KQClass* VXTestRegistry::proxyClass() const { return VXTestRegistryEndpoint::kqClass(); }

void VXTestRegistry::startListening() {
    // The same pairing interfaces the registry daemon serves.
    VXPairingProxy::setPairingInterfaces(VXQIPCPairingInterface::serverExportedInterface(),
                                         VXQIPCPairingInterface::clientRemoteObjectInterface());
    startListeningWithTarget(kq::weakSelf(this));
}

void VXTestRegistry::setPairingAnswer(KQErrorRef error) {
    std::lock_guard lock(pairingMutex_);
    pairingAnswer_ = std::move(error);
}

void VXTestRegistry::setPairingMetadata(const std::string& advertisedName,
                                        std::shared_ptr<VXWatchPairingExtendedMetadata> metadata) {
    std::lock_guard lock(pairingMutex_);
    metadata_[advertisedName] = std::move(metadata);
}

std::vector<std::string> VXTestRegistry::pairingRequests() {
    std::lock_guard lock(pairingMutex_);
    return pairingRequests_;
}

void VXTestRegistry::requestPasscode(const KQUUID& pairingID) {
    std::shared_ptr<VXPairingProxy> client;
    {
        std::lock_guard lock(pairingMutex_);
        client = lastPairingClient_.lock();
    }
    if (auto remote = client ? client->remoteObjectProxy<VXQIPCPairingClientDelegate>() : nullptr)
        remote->qipcDeviceIDNeedsPasscode(pairingID, "");
}

void VXTestRegistry::_recordPairingRequest(std::string request, std::weak_ptr<VXPairingProxy> from) {
    std::lock_guard lock(pairingMutex_);
    pairingRequests_.push_back(std::move(request));
    lastPairingClient_ = std::move(from);
}

void VXTestRegistry::setMigrationHandler(MigrationHandler handler) {
    std::lock_guard lock(pairingMutex_);
    migrationHandler_ = std::move(handler);
}

VXTestRegistry::MigrationHandler VXTestRegistry::_migrationHandler() {
    std::lock_guard lock(pairingMutex_);
    return migrationHandler_;
}

KQErrorRef VXTestRegistry::_pairingAnswer() {
    std::lock_guard lock(pairingMutex_);
    return pairingAnswer_;
}

std::shared_ptr<VXWatchPairingExtendedMetadata> VXTestRegistry::_pairingMetadata(const std::string& advertisedName) {
    std::lock_guard lock(pairingMutex_);
    auto it = metadata_.find(advertisedName);
    return it == metadata_.end() ? nullptr : it->second;
}

std::optional<bool> VXTestRegistry::migrationConsent(const KQUUID& pairingID) {
    auto device = collection()->objectForKeyedSubscript(pairingID);
    KQValue value = device ? device->valueForProperty(VXDevicePropertyMigrationConsent) : KQValue();
    if (value.isNil()) return std::nullopt;
    return value.boolValue();
}

std::optional<std::string> VXTestRegistry::takeActiveDeviceAssertion(const KQUUID& pairingID) {
    auto device = collection()->objectForKeyedSubscript(pairingID);
    if (!device || !device->isPaired()) return std::nullopt;
    std::string identifier;
    {
        std::lock_guard lock(assertionMutex_);
        if (!assertions_.empty() && assertions_.front().second != pairingID) return std::nullopt;
        identifier = "test-assertion-" + std::to_string(++nextAssertion_);
        assertions_.emplace_back(identifier, pairingID);
    }
    if (!device->isActive()) setActiveDevice(pairingID);
    return identifier;
}

void VXTestRegistry::releaseActiveDeviceAssertion(const std::string& identifier) {
    std::lock_guard lock(assertionMutex_);
    std::erase_if(assertions_, [&](const auto& a) { return a.first == identifier; });
}

std::vector<std::string> VXTestRegistry::activeDeviceAssertions() {
    std::lock_guard lock(assertionMutex_);
    std::vector<std::string> ids;
    for (const auto& a : assertions_) ids.push_back(a.first);
    return ids;
}
