#pragma once

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQPersistentTimer.h"
#include "platform/launch/KQPowerAssertion.h"

#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class VXOSTransaction;

class VXPowerAssertionActivityInfo : public KQObject {
    KQ_CLASS(VXPowerAssertionActivityInfo, KQObject)

public:
    static std::shared_ptr<VXPowerAssertionActivityInfo> initWithUUIDName(KQUUID uuid, std::string name);
    const KQUUID& uuid() const { return uuid_; }
    const std::string& name() const { return name_; }

protected:
    VXPowerAssertionActivityInfo(KQUUID uuid, std::string name) : uuid_(uuid), name_(std::move(name)) {}

private:
    const KQUUID uuid_;
    const std::string name_;
};

// The daemon's one power assertion. It is held while every name of at least
// one registered activity group is live, for at most one lockout period per
// stretch; components hold named activities, never the assertion itself.
class VXPowerAssertion : public KQObject {
    KQ_CLASS(VXPowerAssertion, KQObject)

public:
    static constexpr const char* kBaseName = "com.orvane.veskaregistry";
    static constexpr double kAssertionTimeout = 480;
    // Shorter than the platform's own time-out, so the lockout always comes first.
    static constexpr double kLockoutInterval = 456;
    static constexpr const char* kLockoutTimerServiceIdentifier =
        "com.orvane.veskaregistry.VXPowerAssertion.assertionLockoutTimer";
    static constexpr const char* kQueueLabel = "com.orvane.veskaregistryd.VXPowerAssertion";
    static constexpr const char* kTransactionName = "powerAssertion";

    static std::shared_ptr<VXPowerAssertion> sharedInstance();
    ~VXPowerAssertion() override;

    // Waits on the assertion queue, so never call it from there.
    std::optional<KQUUID> addActivityWithName(const std::string& name);
    void removeActivityWithUUID(const std::optional<KQUUID>& uuid);
    // Takes effect at the next activity change.
    void addActivityGroup(const std::set<std::string>& names);
    // Re-takes a held assertion under "<base>.<suffix>".
    void renameAssertionWithSuffix(const std::string& suffix);

    // 0 on failure.
    static KQPowerAssertionID takeAssertionWithSuffix(const std::optional<std::string>& suffix);
    static void releaseAssertion(KQPowerAssertionID identifier);

    // Queue side.
    void takeAssertion();
    void releaseAssertion();
    bool containsProcessGroup() const;
    void dumpProcessesIsAdded(const KQUUID& uuid, bool isAdded) const;
    void _powerAssertionLockoutTimeout(const KQPersistentTimerRef& timer);

    // Snapshots read on the queue.
    KQPowerAssertionID assertion() const;
    bool assertionLockoutTimerDidTimeOut() const;
    bool hasTransaction() const;
    bool hasLockoutTimer() const;
    std::vector<std::set<std::string>> activityGroups() const;
    const KQQueueRef& queue() const { return queue_; }

protected:
    VXPowerAssertion();

private:
    template <class T>
    T readOnQueue(const std::function<T()>& read) const;

    const KQQueueRef queue_;
    bool assertionLockoutTimerDidTimeOut_ = false;
    KQPowerAssertionID assertion_ = 0;
    std::map<KQUUID, std::shared_ptr<VXPowerAssertionActivityInfo>> liveActivityInfos_;
    std::multiset<std::string> liveActivities_;
    std::vector<std::set<std::string>> activityGroups_;
    std::shared_ptr<VXOSTransaction> transaction_;
    std::optional<std::string> assertionSuffix_;
    KQPersistentTimerRef assertionLockoutTimer_;
};

// A live named activity: it counts towards the group rule from its creation
// until its last reference drops.
class VXPowerAssertionActivity : public KQObject {
    KQ_CLASS(VXPowerAssertionActivity, KQObject)

public:
    // nullptr when no UUID came back.
    static std::shared_ptr<VXPowerAssertionActivity> activityWithName(const std::string& name);
    static std::shared_ptr<VXPowerAssertionActivity> initWithName(const std::string& name);
    ~VXPowerAssertionActivity() override;

    static void addActivityGroup(const std::set<std::string>& names);
    static void renameAssertionWithSuffix(const std::string& suffix);

    const KQUUID& uuid() const { return uuid_; }

protected:
    VXPowerAssertionActivity(KQUUID uuid, std::weak_ptr<VXPowerAssertion> owner)
        : uuid_(uuid), owner_(std::move(owner)) {}

private:
    const KQUUID uuid_;
    // Weak: an activity never keeps a replaced instance alive (tests reset shared instances).
    const std::weak_ptr<VXPowerAssertion> owner_;
};
