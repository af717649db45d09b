#include "registry/daemon/VXPairingDaemonNeighbours.h"

#include "platform/kits/registry/VXPairingError.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

namespace {
template <class F>
void answerOn(const KQQueueRef& queue, F answer) {
    if (queue)
        queue->async(std::move(answer));
    else
        answer();
}
}  // namespace

void VXPlaceholderNeighbours::rootCommanderCheckIfFlaggedForRecovery(KQQueueRef queue,
                                                                     std::function<void(bool, KQErrorRef)> completion) {
    if (completion) answerOn(queue, [completion] { completion(false, nullptr); });
}

void VXPlaceholderNeighbours::rootCommanderClearRecoveryFlag(KQQueueRef queue,
                                                             std::function<void(KQErrorRef)> completion) {
    if (completion) answerOn(queue, [completion] { completion(nullptr); });
}

void VXPlaceholderNeighbours::rootCommanderCleanupPairedStores(std::vector<KQUUID>, uint64_t, KQQueueRef queue,
                                                               std::function<void(KQErrorRef)> completion) {
    KQLogError(vx_daemon_log(), "Could not connect to root daemon");
    if (completion) answerOn(queue, [completion] { completion(vxGetPairingError(5)); });
}
