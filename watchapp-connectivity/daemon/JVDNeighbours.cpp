#include "watchapp-connectivity/daemon/JVDNeighbours.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "watchapp-connectivity/daemon/JVDBackgroundLauncher.h"
#include "watchapp-connectivity/daemon/JVDContentStore.h"
#include "watchapp-connectivity/daemon/JVDFirstUnlockManager.h"
#include "watchapp-connectivity/daemon/JVDIndexManager.h"
#include "watchapp-connectivity/daemon/JVDNudgecraftManager.h"
#include "watchapp-connectivity/daemon/JVDTwinSyncManager.h"

namespace {

struct FactoryState {
    std::mutex mutex;
    std::function<JVDNeighbours()> factory;
};

FactoryState& factoryState() {
    static FactoryState* state = [] {
        auto* created = new FactoryState();
        kq::detail::addTestResetHook([] { JVDSetNeighboursFactoryForTesting({}); });
        return created;
    }();
    return *state;
}

}  // namespace

JVDNeighbours JVDMakeNeighbours() {
    std::function<JVDNeighbours()> factory;
    {
        std::lock_guard<std::mutex> lock(factoryState().mutex);
        factory = factoryState().factory;
    }
    JVDNeighbours n = factory ? factory() : JVDNeighbours{};
    if (!n.firstUnlock) n.firstUnlock = JVDFirstUnlockManager::init();
    if (!n.twinSync) n.twinSync = JVDTwinSyncManager::init();
    if (!n.content) n.content = JVDContentStore::init();
    if (!n.indexes) n.indexes = JVDIndexManager::sharedManager();
    if (!n.launcher) n.launcher = JVDBackgroundLauncher::init();
    if (!n.pushes) n.pushes = JVDNudgecraftManager::pushesNeighbour();
    if (!n.alerts) n.alerts = std::make_shared<JVDSnagbookAlerts>();
    return n;
}

void JVDSetNeighboursFactoryForTesting(std::function<JVDNeighbours()> factory) {
    std::lock_guard<std::mutex> lock(factoryState().mutex);
    factoryState().factory = std::move(factory);
}
