#include "watchapp-connectivity/daemon/JVDNeighbours.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/kits/connectivity/JVConnectivity.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

bool JVDContentHandling::sendComplicationUserInfo(const KQData&, const std::string&, const std::string&,
                                                  const std::optional<std::string>&, const std::string&,
                                                  std::function<void(KQErrorRef)> completion) {
    if (completion) completion(jvErrorWithCode(JVErrorCodeGenericError));
    return false;
}

void JVDAppLaunching::launchCompanionAppIDIsInUse(const std::string& bundleID, bool isInUse) {
    (void)isInUse;
    KQLogDefault(JVDLogDaemon(), "launching %{public}@ suspended", bundleID);
    KQApplicationLauncher::openApplication(bundleID, KQDictionary{{KQOpenApplicationOptionActivateSuspended, true}},
                                           [bundleID](KQErrorRef error) {
                                               if (error)
                                                   KQLogError(JVDLogDaemon(), "launch of %{public}@ failed: %{public}@",
                                                              bundleID, error->description());
                                           });
}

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
    if (!n.firstUnlock) n.firstUnlock = std::make_shared<JVDFirstUnlockManaging>();
    if (!n.twinSync) n.twinSync = std::make_shared<JVDTwinSyncManaging>();
    if (!n.content) n.content = std::make_shared<JVDContentHandling>();
    if (!n.indexes) n.indexes = std::make_shared<JVDContentIndexing>();
    if (!n.launcher) n.launcher = std::make_shared<JVDAppLaunching>();
    return n;
}

void JVDSetNeighboursFactoryForTesting(std::function<JVDNeighbours()> factory) {
    std::lock_guard<std::mutex> lock(factoryState().mutex);
    factoryState().factory = std::move(factory);
}
