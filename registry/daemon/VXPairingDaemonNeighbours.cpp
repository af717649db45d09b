#include "registry/daemon/VXPairingDaemonNeighbours.h"

#include "registry/statemachine/VXRootCommander.h"

void VXProcessNeighbours::createRootCommander() { rootCommander_ = VXRootCommander::init(); }

void VXProcessNeighbours::rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                                 std::function<void(bool, KQErrorRef)> completion) {
    rootCommander_->checkIfFlaggedForRecoveryWithQueueCompletion(std::move(queue), std::move(completion));
}

void VXProcessNeighbours::rootCommanderClearRecoveryFlag(KQQueueRef queue, std::function<void(KQErrorRef)> completion) {
    rootCommander_->clearRecoveryFlagWithQueueCompletion(std::move(queue), std::move(completion));
}

void VXProcessNeighbours::rootCommanderCleanupPairedStores(std::vector<KQUUID> keep, uint64_t index, KQQueueRef queue,
                                                           std::function<void(KQErrorRef)> completion) {
    rootCommander_->cleanupPairedStoreWithUUIDsWithIndexWithQueueWithCompletion(keep, index, std::move(queue),
                                                                               std::move(completion));
}
