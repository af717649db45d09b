#pragma once

// The wheelchair-use characteristic as the health data framework caches it
// for interface code, with observers told of changes; the connected-gym
// preference names; the workouts log handle.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/log/KQLog.h"

class XJHealthStore;

inline constexpr const char kXJConnectedGymPreferencesDomain[] = "com.orvane.connectedgym";
inline constexpr const char kXJConnectedGymPreferencesNFCAlwaysOn[] = "NFCAlwaysOn";
// The entry that holds the value used while the user has chosen none.
inline constexpr const char kXJConnectedGymPreferencesDefaultNFCAlwaysOn[] = "DefaultNFCAlwaysOn";
inline constexpr const char kXJConnectedGymPreferencesChangedNotification[] = "ConnectedGymPreferencesChangedNotification";

// ("com.orvane.rivora", "workouts").
const KQLogHandle& XJLogWorkouts();

class XJWheelchairUseCharacteristicCache;

class XJWheelchairUseCharacteristicCacheObserver {
public:
    virtual ~XJWheelchairUseCharacteristicCacheObserver() = default;
    virtual void wheelchairUseCharacteristicCacheWheelchairUsageDidChange(XJWheelchairUseCharacteristicCache& cache,
                                                                          bool wheelchairUser) = 0;
};

class XJWheelchairUseCharacteristicCache : public KQObject {
    KQ_CLASS(XJWheelchairUseCharacteristicCache, KQObject)

public:
    static std::shared_ptr<XJWheelchairUseCharacteristicCache> initWithHealthStore(
        const std::shared_ptr<XJHealthStore>& store);

    bool isWheelchairUser() const;
    // Held weakly; told on the main queue after the stored value changes.
    void addObserver(const std::shared_ptr<XJWheelchairUseCharacteristicCacheObserver>& observer);
    void removeObserver(const XJWheelchairUseCharacteristicCacheObserver* observer);
    // The store's call when the characteristic changed.
    void wheelchairUseChanged(bool wheelchair);

protected:
    XJWheelchairUseCharacteristicCache() = default;

private:
    std::shared_ptr<XJHealthStore> store_;
    std::vector<std::weak_ptr<XJWheelchairUseCharacteristicCacheObserver>> observers_;
};
