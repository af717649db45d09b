/*
 * Measures what one repeated advertisement costs the pairing daemon, from the discovery call until
 * all queues are idle. A stub set of neighbours stands in for the daemon's collaborators, so the
 * time is mostly the daemon's own. The fixture builds the daemon on a temporary root under a
 * deterministic scheduler, adds one test peer and starts discovery; the benchmark then feeds
 * advertisements through the registry daemon queue. The registry's change token, read before and
 * after the loop, shows whether the duplicates wrote anything.
 */
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/bluetooth/RVCentralManager.h"
#include "platform/bluetooth/RVTesting.h"
#include "platform/dispatch/KQDispatchTesting.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "registry/bluetooth/KWVeskaRegistryStatusCodeElection.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/daemon/VXTethraFacade.h"
#include "registry/devicelink/VXQueue.h"
#include "registry/statemachine/VXPairingStates.h"

// The discovery path, scan to record: a burst of advertisements from one
// watch. The first records it; the rest are duplicates that must not write.

namespace {

// Neighbours that do nothing but elect.
class QuietNeighbours : public VXPairingDaemonNeighbours {
public:
    void registerPairingStates() override { VXRegisterPairingStates(); }
    std::shared_ptr<KWVeskaRegistryStatusCodeElection> createStatusCodeElection(
        KQQueueRef queue, std::weak_ptr<VXPairingDaemon> delegate) override {
        // Locking first turns the daemon into a delegate pointer; if the daemon is already gone,
        // the election gets an empty weak delegate.
        return KWVeskaRegistryStatusCodeElection::initWithQueue(
            queue, std::weak_ptr<KWVeskaRegistryStatusCodeElectionDelegate>(delegate.lock()));
    }
    std::shared_ptr<VXTethraFacade> createTethra(const std::shared_ptr<KWFactory>& factory) override {
        return std::make_shared<VXTethraPlaceholder>(factory);
    }
    void createRepeatingAlertEngine(KQQueueRef) override {}
    void repeatingAlertEngineResume() override {}
    void repeatingAlertEngineSigTerm() override {}
    void repeatingAlertEngineSetPhoneMigrator(std::weak_ptr<VXRepeatingAlertMigrator>) override {}
    void repeatingAlertEngineSetEnabled(bool, const std::string&) override {}
    void createRootCommander() override {}
    void rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue, std::function<void(bool, KQErrorRef)> done) override {
        // The answer is queued, not called inline, so the caller's own call can return before its
        // callback runs. The recovery flag reads as not set, with no error.
        queue->async([done] { done(false, nullptr); });
    }
    void rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> done) override {
        // Only this callback may be empty; the other stubs call theirs unchecked.
        if (done) queue->async([done] { done(nullptr); });
    }
    void rootCommanderEnableVeskaDaemons(bool, KQQueueRef queue, std::function<void(KQErrorRef)> done) override {
        queue->async([done] { done(nullptr); });
    }
    // An empty hash is still a present value, which a caller can tell from nullopt.
    std::optional<KQData> rootCommanderBackupHash() override { return KQData{}; }
    void rootCommanderCleanupPairedStores(std::vector<KQUUID>, uint64_t, KQQueueRef queue,
                                          std::function<void(KQErrorRef)> done) override {
        queue->async([done] { done(nullptr); });
    }
    void switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon>) override {}
    void switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon>, KQQueueRef) override {}
    void switchTrackerReceivedQLXDevicesChanged(const KQUUID&) override {}
    void switchTrackerReceivedQLXConnected(const KQUUID&) override {}
    void switchTrackerReceivedCompatibilityStateNormal(const KQUUID&) override {}
    void switchTrackerSetFirstUnlocked(bool) override {}
    void switchTrackerReceivedUserSwitchRequest(const KQUUID&, const std::optional<KQUUID>&, uint32_t) override {}
    void switchTrackerCalledQLXSwitch(const KQUUID&) override {}
    void switchTrackerReceivedQLXSwitchCompletion() override {}
    void badgerSetRegistry(std::weak_ptr<VXPairingDaemon>) override {}
    void rootCommanderDeletePairedStore(const KQUUID&, KQQueueRef) override {}
    void repeatingAlertEngineResetState(const std::string&) override {}
    void repeatingAlertEnginePresentAlertsIfNeeded() override {}
    std::optional<uint64_t> twinSyncStatus() override { return 0; }
    bool twinSyncAdvising() override { return false; }
    void createPhoneMigrator(std::shared_ptr<VXPairingDaemon>, KQQueueRef, std::function<bool()>) override {}
    bool phoneMigratorResumeRollbackIfNeeded(const std::shared_ptr<KQObject>&, const std::shared_ptr<KQObject>&,
                                             const std::shared_ptr<KQObject>&) override {
        return false;
    }
};

// One controller for the process (the state kinds and the engine queue are once per process).
struct Discovering {
    // The order matters: the root and the scheduler are in place before the daemon exists, so its
    // startup work is queued where runUntilIdle can drain it.
    Discovering() {
        KQLogSetStderrEnabled(false);
        std::string pattern = std::filesystem::temp_directory_path().string() + "/kq-discovery-bench-XXXXXX";
        // mkdtemp fills in the X characters inside the pattern's own buffer, hence data() on a
        // non-const string.
        root = ::mkdtemp(pattern.data());
        KQRoot::setPathForTesting(root);
        // The daemon waits on the main queue at times: the deterministic scheduler pumps it with the rest.
        KQDispatchTesting::installDeterministicScheduler();
        daemon = VXPairingDaemon::initWithNeighbours(std::make_shared<QuietNeighbours>());
        KQDispatchTesting::runUntilIdle();
        RVTestPeer peer;
        peer.identifier = KQUUID::random();
        peer.name = name;
        RVTesting::addPeer(peer);
        // Runs on the daemon's queue, like the later discoveries. The peripheral is looked up
        // before discovery begins, and stays null if the central does not know the peer.
        VXQueue::registryDaemonQueue()->dispatchAsync([this, id = peer.identifier] {
            auto found = daemon->central()->retrievePeripheralsWithIdentifiers({id});
            if (!found.empty()) peripheral = found.front();
            daemon->beginDiscoveryWithDeviceIDToDiscover(false, std::nullopt);
        });
        KQDispatchTesting::runUntilIdle();
    }
    // One advertisement, scan to stored record, on the daemon queue as the central delivers it.
    void discover(int64_t rssi) {
        VXQueue::registryDaemonQueue()->dispatchAsync([this, rssi] {
            daemon->createDeviceFromBluetoothDiscoveryWithAdvertisementDataWithBluetoothPeerWithRSSIWithBlock(
                KQDictionary{{RVAdvertisementDataLocalNameKey, name}}, peripheral, rssi, nullptr);
        });
        // Draining here makes each call synchronous: the timed loop includes all the work the
        // advertisement set off, and the captured this outlives the block.
        KQDispatchTesting::runUntilIdle();
    }
    const std::string name = "Watch 1234";
    std::string root;
    std::shared_ptr<VXPairingDaemon> daemon;
    std::shared_ptr<RVPeripheral> peripheral;
};

void BM_DuplicateAdvertisementBurst(benchmark::State& state) {
    // The library may call this function several times to settle on an iteration count. The static
    // keeps one fixture across those calls, and it is never deleted.
    static Discovering* discovering = new Discovering();
    // Recorded before the token is read, so the first sighting is not counted as a write by a
    // duplicate.
    discovering->discover(-50);
    const uint64_t before = discovering->daemon->changeToken();
    int64_t step = 0;
    for (auto _ : state) {
        // Step cycles 3, 6, 0, giving -51, -48, -54: the signal changes on each pass, by at most 6
        // dB, and stays within 4 dB of the first -50.
        step = (step + 3) % 9;
        discovering->discover(-54 + step);  // within the 10 dB a duplicate may differ by
    }
    state.SetItemsProcessed(state.iterations());
    // A total for the whole run, not per iteration; 0 means no duplicate moved the token.
    state.counters["registry_writes"] = static_cast<double>(discovering->daemon->changeToken() - before);
}
BENCHMARK(BM_DuplicateAdvertisementBurst)->Unit(benchmark::kMicrosecond);

}  // namespace
