#pragma once

// The cellular-plan manager. Plan details are not modelled: callers only
// learn that the plan information changed (eSIM added, carrier switched),
// through KQCellularPlanInfoDidChangeNotification on the default
// notification centre.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQCellularPlanInfoDidChangeNotification = "KQCellularPlanInfoDidChangeNotification";

// The active watch's plans are known once fetched: `cellularPlans` is none
// until then. A fetch delivers what the test face scripted (nothing: the
// plans stay unknown) and then posts the change notification, with the
// manager as its object, from a global queue.
class KQCellularPlanManager : public KQObject {
    KQ_CLASS(KQCellularPlanManager, KQObject)

public:
    // Made once per process; obtain it off the main queue, as it may wait
    // for the telephony service.
    static std::shared_ptr<KQCellularPlanManager> sharedManager();

    std::optional<KQArray> cellularPlans();
    bool cellularPlanIsSetUp();
    void updateCellularPlansWithFetch(bool fetch);
    // Asks the telephony service to provision the paired watch's own plans (recorded).
    void startRemoteProvisioning();
    // The plans installed on the paired watch ("remote" plan items), asked of
    // the telephony service: the completion runs on a global queue, after the
    // test face's answer delay, with the scripted plans (none) or error.
    using RemotePlanItemsCompletion = std::function<void(std::optional<KQArray> plans, KQErrorRef error)>;
    void remotePlanItemsWithCompletion(RemotePlanItemsCompletion completion);

private:
    friend struct KQCellularPlanTesting;
    std::mutex mutex_;
    std::optional<KQArray> plans_;
    bool setUp_ = false;
    std::optional<KQArray> fetchedPlans_;
    bool fetchedSetUp_ = false;
    std::optional<KQArray> remotePlans_;
    KQErrorRef remoteError_;
    double remoteDelay_ = 0;
    int remoteProvisioningStarts_ = 0;
};

struct KQCellularPlanTesting {
    // Known at once, without a notification.
    static void setPlans(const std::optional<KQArray>& plans, bool setUp);
    // What the next fetches deliver.
    static void setFetchedPlans(const std::optional<KQArray>& plans, bool setUp);
    // What remotePlanItemsWithCompletion answers, after `delaySeconds` (virtual under the deterministic scheduler).
    static void setRemotePlanItems(const std::optional<KQArray>& plans, KQErrorRef error, double delaySeconds = 0);
    // How often startRemoteProvisioning was asked.
    static int remoteProvisioningStarts();
};
