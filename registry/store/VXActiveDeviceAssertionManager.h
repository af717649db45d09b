#pragma once

#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQWeakContainers.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/launch/KQPersistentTimer.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VXOSTransaction;

class VXActiveDeviceAssertionManagerObserver {
public:
    virtual ~VXActiveDeviceAssertionManagerObserver() = default;
    // Only on the change from no assertion to some, and back.
    virtual void activeDeviceAssertionManagerChangedState() = 0;
};

// Bookkeeper of switch assertions: while one is outstanding the active watch
// is pinned. Main queue only; it has no lock of its own.
class VXActiveDeviceAssertionManager : public KQObject {
    KQ_CLASS(VXActiveDeviceAssertionManager, KQObject)

public:
    static constexpr double kAssertionTimeout = 1200;  // seconds after the latest take
    static constexpr const char* kExpiryTimerServiceIdentifier = "com.orvane.veskaregistry.switchassertion";
    static constexpr const char* kTransactionName = "ActiveDeviceAssertion";

    static std::shared_ptr<VXActiveDeviceAssertionManager> sharedInstance();
    ~VXActiveDeviceAssertionManager() override;

    // The new identifier, or nullopt when another watch is pinned.
    std::optional<std::string> takeAssertionForPairingIDRequestorPIDProcessName(const std::optional<KQUUID>& pairingID,
                                                                                int32_t requestorPID,
                                                                                const std::string& processName);
    void releaseAssertionWithIdentifier(const std::string& identifier);
    void releaseAllAssertions();

    bool hasActiveAssertion() const;
    // In the order taken; nullopt when none is outstanding.
    std::optional<std::vector<std::string>> activeAssertions() const;
    std::optional<KQUUID> assertedPairingID() const { return assertedPairingID_; }

    void addObserver(const std::shared_ptr<VXActiveDeviceAssertionManagerObserver>& observer);
    void removeObserver(const std::shared_ptr<VXActiveDeviceAssertionManagerObserver>& observer);

    // The expiry timer's action.
    void switchAssertionTimeout(const KQPersistentTimerRef& timer);

    void updateTokenValue();
    void notifyObserversStateChanged();

    int32_t notifyToken() const { return notifyToken_; }
    const KQPersistentTimerRef& assertionExpiryTimer() const { return assertionExpiryTimer_; }
    const std::shared_ptr<VXOSTransaction>& assertionTransaction() const { return assertionTransaction_; }

protected:
    VXActiveDeviceAssertionManager() = default;

private:
    void start();
    void restartExpiryTimer();

    std::optional<KQUUID> assertedPairingID_;
    KQWeakSet<VXActiveDeviceAssertionManagerObserver> observers_;
    std::optional<std::vector<std::string>> outstandingAssertions_;
    std::shared_ptr<VXOSTransaction> assertionTransaction_;
    int32_t notifyToken_ = -1;
    KQPersistentTimerRef assertionExpiryTimer_;
};
