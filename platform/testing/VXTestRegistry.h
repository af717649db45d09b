#pragma once

// A fake registry daemon for the tests of the registry's clients: a real
// registry server (its own state root files, change tokens and
// notifications) serving the registry connection service, seeded with
// devices in one call each.
//
//   auto registry = VXTestRegistry::init();
//   KQUUID watch = registry->addDevice("Watch", {"119C9267-..."});
//   registry->startListening();   // clients may now connect
//
// Every seeded device gets a pairing data store directory and its path under
// VXDevicePropertyLocalPairingDataStorePath. Seeding writes land at once.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQUUID.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairingProxy.h"
#include "platform/kits/registry/VXRegistryServer.h"
#include "platform/kits/registry/VXWatchPairingExtendedMetadata.h"

struct VXTestRegistryDevice {
    std::string name = "Watch";
    bool paired = true;
    bool active = true;
    bool archived = false;
    // Capability UUID texts.
    std::set<std::string> capabilities{};
    // Further properties, key to value; they win over the fields above.
    KQDictionary properties{};
    // Secure properties: stored in the secure store, the record keeps their IDs.
    KQDictionary secureProperties{};
    // A fixed pairing ID; a random one when none.
    std::optional<KQUUID> pairingID{};
};

class VXTestRegistry : public VXRegistryServer {
    KQ_CLASS(VXTestRegistry, VXRegistryServer)

public:
    // Declared by the endpoint; holding any one of them unlocks secure properties.
    static VXEntitlementSet registryEntitlements();

    static std::shared_ptr<VXTestRegistry> init();
    // Listening, with one paired, active watch named "Watch" (its ID in `watch`):
    // the fixture every per-pairing test starts from.
    static std::shared_ptr<VXTestRegistry> initListeningWithWatch(KQUUID& watch);
    // Listening, with the one device given.
    static std::shared_ptr<VXTestRegistry> initListeningWithDevice(const VXTestRegistryDevice& device);
    // Listening, with the watch the watch simulator plays when its script names
    // none (that pairing ID), on system 9.0 build 16R200.
    static std::shared_ptr<VXTestRegistry> initListeningWithSimulatorWatch();

    // An active device makes every other device inactive.
    KQUUID addDevice(const VXTestRegistryDevice& device);
    // A paired, active device.
    KQUUID addDevice(const std::string& name, const std::set<std::string>& capabilities = {});
    void removeDevice(const KQUUID& pairingID);
    // None: no device is active.
    void setActiveDevice(const std::optional<KQUUID>& pairingID);
    void setCapabilities(const KQUUID& pairingID, const std::set<std::string>& capabilities);
    // The watch's system version text ("4.0") and hardware model.
    void setSystemVersion(const KQUUID& pairingID, const std::string& version);
    void setHardwareModel(const KQUUID& pairingID, const std::string& model);
    // The watch's system build ("15R100"): what property observers of the build hear of.
    void setSystemBuildVersion(const KQUUID& pairingID, const std::string& build) {
        setProperty(pairingID, VXDevicePropertySystemBuildVersion, KQValue(build));
    }
    void setProperty(const KQUUID& pairingID, const std::string& key, const KQValue& value);
    // The status and compatibility state the daemon publishes on the active record.
    void publishStatus(const KQUUID& pairingID, int64_t status, uint16_t compatibilityState);
    // Where the device's pairing data store lives ("" for an unknown device).
    std::string pairingDataStorePath(const KQUUID& pairingID);

    // Serves the registry connection service until invalidated.
    void startListening();
    // Migration consents clients sent, by pairing ID.
    std::optional<bool> migrationConsent(const KQUUID& pairingID);

    // Switch assertions: a client's switch with an assertion makes the watch
    // active and pins it; another watch is refused while one is held.
    std::optional<std::string> takeActiveDeviceAssertion(const KQUUID& pairingID);
    void releaseActiveDeviceAssertion(const std::string& identifier);
    // Identifiers held now, in the order taken.
    std::vector<std::string> activeDeviceAssertions();

    // --- Pairing, scripted ---
    // What every pairing and unpairing request answers (none: the operation began).
    void setPairingAnswer(KQErrorRef error);
    // What the metadata wait answers for that advertised name; a name without
    // metadata answers a failed wait.
    void setPairingMetadata(const std::string& advertisedName, std::shared_ptr<VXWatchPairingExtendedMetadata> metadata);
    // The pairing requests clients sent, in order: "oobPair <name> <options>",
    // "passcodePair <ID> <options>", "unpair <ID> <options>", "passcode <code> <ID>",
    // "metadata <name>", "pairingShouldContinue", "startWatchSetupPush",
    // "stopWatchSetupPush", "beginDiscovery", "endDiscovery", "phase <phase>",
    // "resumeCrashMonitoring", "abort <reason>", "beginMigration <ID>",
    // "retriggerUnpairInfoDialog", "switch <ID>" (a user's switch, which the
    // pairing answer also decides).
    std::vector<std::string> pairingRequests();
    // Runs each migration a client begins instead of answering at once, as the
    // daemon would; the handler calls the reply once.
    using MigrationHandler = std::function<void(const KQUUID& pairingID, std::function<void(KQErrorRef)> reply)>;
    void setMigrationHandler(MigrationHandler handler);
    MigrationHandler _migrationHandler();
    // Asks the client that last sent a pairing request for the passkey of that watch.
    void requestPasscode(const KQUUID& pairingID);

    // The endpoint's side of the script.
    void _recordPairingRequest(std::string request, std::weak_ptr<VXPairingProxy> from);
    KQErrorRef _pairingAnswer();
    std::shared_ptr<VXWatchPairingExtendedMetadata> _pairingMetadata(const std::string& advertisedName);

    const KQClass* proxyClass() const override;

protected:
    VXTestRegistry() = default;

private:
    std::mutex pairingMutex_;
    KQErrorRef pairingAnswer_;
    MigrationHandler migrationHandler_;
    std::map<std::string, std::shared_ptr<VXWatchPairingExtendedMetadata>> metadata_;
    std::vector<std::string> pairingRequests_;
    std::weak_ptr<VXPairingProxy> lastPairingClient_;
    std::mutex assertionMutex_;
    std::vector<std::pair<std::string, KQUUID>> assertions_;
    uint64_t nextAssertion_ = 0;
    void writeNow(const std::shared_ptr<VXDeviceCollectionDiff>& diff);
};
