#pragma once

// The daemon controller with scripted neighbours, on a fresh test root.

#include <gtest/gtest.h>

#include "platform/device/KQDeviceTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/testing/KQTestEnvironment.h"
#include "registry/daemon/VXPairingDaemon.h"
#include "registry/statemachine/VXStateMachine.h"
#include "registry/statemachine/VXStateMachineState.h"

class RecordingNeighbours : public VXPairingDaemonNeighbours {
public:
    std::vector<std::string> calls;
    bool flagged = true;
    KQErrorRef cleanupError;
    std::vector<KQUUID> kept;
    uint64_t cleanupIndex = 0;
    int alertSigTerms = 0;
    std::optional<bool> postFailsafeObliteration;

    void registerPairingStates() override { calls.push_back("pairingStates"); }
    void createStatusCodeElection(KQQueueRef, std::weak_ptr<VXPairingDaemon>) override { calls.push_back("election"); }
    void createTethra(const std::shared_ptr<KWFactory>& factory) override {
        calls.push_back(factory ? "tethra" : "tethra without factory");
    }
    void tethraSetPostFailsafeObliteration(bool enabled) override { postFailsafeObliteration = enabled; }
    void createRepeatingAlertEngine(KQQueueRef) override { calls.push_back("alerts"); }
    void repeatingAlertEngineSigTerm() override { ++alertSigTerms; }
    void createRootCommander() override { calls.push_back("rootCommander"); }
    void rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                std::function<void(bool, KQErrorRef)> completion) override {
        calls.push_back("flagged?");
        queue->async([completion, flagged = flagged] { completion(flagged, nullptr); });
    }
    void rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) override {
        calls.push_back("clearFlag");
        queue->async([completion] { completion(nullptr); });
    }
    void rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                          std::function<void(KQErrorRef)> completion) override {
        calls.push_back("cleanup");
        kept = std::move(keep);
        cleanupIndex = index;
        queue->async([completion, error = cleanupError] { completion(error); });
    }
    void switchTrackerSetRegistry(std::weak_ptr<VXPairingDaemon>) override { calls.push_back("trackerRegistry"); }
    void switchTrackerAddObserver(std::weak_ptr<VXPairingDaemon>, KQQueueRef) override {
        calls.push_back("trackerObserver");
    }
    void badgerSetRegistry(std::weak_ptr<VXPairingDaemon>) override { calls.push_back("badger"); }
};

struct SeedDevice {
    std::string name;
    bool paired = false;
    bool active = false;
    bool archived = false;
};

class VXPairingDaemonTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        KQDeviceTesting::setInternalInstall(false);
    }
    void TearDown() override {
        daemon.reset();
        runUntilIdle();
        KQDeviceTesting::setInternalInstall(std::nullopt);
        KQTestEnvironment::TearDown();
    }

    // The controller, with its start-up chain run to the end.
    void start(const std::vector<SeedDevice>& devices = {}) {
        daemon = VXPairingDaemon::initWithNeighbours(neighbours);
        for (const auto& device : devices) seeded.push_back(seed(device));
        runUntilIdle();
    }

    KQUUID seed(const SeedDevice& device) {
        const KQUUID pairingID = KQUUID::random();
        VXDevicePropertyDiffs diffs = {
            {VXDevicePropertyPairingID, VXDevicePropertyDiffType::setValue(pairingID)},
            {VXDevicePropertyName, VXDevicePropertyDiffType::setValue(device.name)},
            {VXDevicePropertyIsPaired, VXDevicePropertyDiffType::setValue(device.paired)},
            {VXDevicePropertyIsActive, VXDevicePropertyDiffType::setValue(device.active)},
            {VXDevicePropertyIsArchived, VXDevicePropertyDiffType::setValue(device.archived)},
        };
        auto diff = VXDeviceCollectionDiff::initWithDevice(pairingID, std::move(diffs), VXDiffChangeType::Add);
        daemon->grabHistoryWithWriteBlock(
            [&](const auto& history, const auto&) { return history->applyDiff(*diff) != nullptr; });
        return pairingID;
    }

    // A fresh active machine in `stateName` (none: no state yet).
    std::shared_ptr<VXStateMachine> machineIn(const std::optional<std::string>& stateName) {
        auto machine = VXStateMachine::init();
        if (stateName) machine->state()->setCurrentStateName(*stateName);
        daemon->setActiveMachine(machine);
        return machine;
    }

    std::shared_ptr<RecordingNeighbours> neighbours = std::make_shared<RecordingNeighbours>();
    std::shared_ptr<VXPairingDaemon> daemon;
    std::vector<KQUUID> seeded;
};
