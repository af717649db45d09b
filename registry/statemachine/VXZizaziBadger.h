#pragma once

// Keeps the companion app's icon badge in line with the active watch: a badge
// while the watch needs a compatibility update, otherwise the software-update
// flag the update relay writes into the watch's synced companion-app domain.
// All its work runs on the registry daemon queue.

#include "platform/core/KQObject.h"
#include "registry/statemachine/VXSwitchProgressTracker.h"

#include <cstdint>
#include <memory>

class QEJDomainAccessor;
class VXRegistryServer;

inline constexpr const char* VXZizaziBundleIdentifier = "com.orvane.Zizazi";
inline constexpr const char* VXBadgedForSoftwareUpdateKey = "kBadgedForSoftwareUpdateKey";

class VXZizaziBadger : public KQObject, public VXSwitchProgressTrackerObserving {
    KQ_CLASS(VXZizaziBadger, KQObject)

public:
    static std::shared_ptr<VXZizaziBadger> sharedInstance();
    // Observes `tracker` (the shared one for the process's badger).
    static std::shared_ptr<VXZizaziBadger> initWithTracker(const std::shared_ptr<VXSwitchProgressTracker>& tracker);
    ~VXZizaziBadger() override;

    // Once: a second, different registry is refused.
    void setRegistry(const std::shared_ptr<VXRegistryServer>& registry);
    void setBadge() { setBadgeValue(1); }
    void clearBadge() { setBadgeValue(0); }
    void setBadgeValue(int64_t value);
    void refreshUpdateBadge();

    void switchProgressTrackerDidChangeProgressToForSwitchID(const std::shared_ptr<VXSwitchProgressTracker>& tracker,
                                                             VXSwitchProgress progress, const KQUUID& switchID) override;
    void switchProgressTrackerDidAbortSwitch(const std::shared_ptr<VXSwitchProgressTracker>& tracker,
                                             const KQUUID& switchID) override;

    std::shared_ptr<VXRegistryServer> registry() const { return registry_.lock(); }
    const std::shared_ptr<QEJDomainAccessor>& zizaziDomainAccessor() const { return zizaziDomainAccessor_; }
    void setZizaziDomainAccessor(std::shared_ptr<QEJDomainAccessor> accessor) {
        zizaziDomainAccessor_ = std::move(accessor);
    }

protected:
    VXZizaziBadger() = default;

private:
    void queueRefresh();
    void applyActiveWatch(const std::optional<KQUUID>& pairingID, bool paired, const std::optional<std::string>& dataStore,
                          uint16_t compatibilityState);

    std::weak_ptr<VXRegistryServer> registry_;
    uint64_t diffObserverToken_ = 0;
    std::shared_ptr<QEJDomainAccessor> zizaziDomainAccessor_;
};
