#pragma once

// The phone's own device properties, as the registry daemon describes the
// phone to its watch: 41 properties read from platform sources, the last
// value of each kept in a cache (the null marker for a value that read as
// absent), and observers told which properties changed.
//
// Everything but the chip-ID store runs on the registry daemon queue: callers
// use the monitor there, every change source hops there, and observers are
// called there. The monitor itself takes no lock.
//
// The paired-watch count comes from the registry's device history. The
// store cannot reach the daemon controller, so the daemon registers its
// registry server as the history source at start-up (tests register theirs).

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/notify/KQNotificationCenter.h"

class VXDeviceCollectionHistory;
class VXLocalPropertyMonitor;
class VXRegistryServer;

class VXLocalPropertyMonitorObserver {
public:
    virtual ~VXLocalPropertyMonitorObserver() = default;
    // `properties` maps property keys to values (the null marker for one that
    // is now absent); `all` is YES when it holds every property.
    virtual void localMonitorPropertiesDidChangeThisIsAllOfThem(const std::shared_ptr<VXLocalPropertyMonitor>& monitor,
                                                              const KQDictionary& properties, bool all) = 0;
};

class VXLocalPropertyMonitor : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXLocalPropertyMonitor, KQObject)

public:
    using Getter = std::function<KQValue()>;

    static constexpr double kSlowReadSeconds = 0.1;

    static std::shared_ptr<VXLocalPropertyMonitor> init();
    static std::shared_ptr<VXLocalPropertyMonitor> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;
    ~VXLocalPropertyMonitor() override;

    std::string description() const override;

    void addPropertyObserver(const std::shared_ptr<VXLocalPropertyMonitorObserver>& observer);
    void removePropertyObserver(const std::shared_ptr<VXLocalPropertyMonitorObserver>& observer);

    // Both do nothing when already in that state.
    void registerForNotifications();
    void unregisterFromNotifications();
    bool hasRegisteredForNotifications() const { return registered_; }

    // Observers get the changed properties, flag NO.
    void pollProperties();
    // Empties the cache, then observers get every property, flag YES.
    void refreshPropertyCache();
    // Observers get every property (flag YES); answers a copy of the cache.
    KQDictionary properties();
    // Runs the property's getter alone: no timing, value log or cache update.
    KQValue objectForKeyedSubscript(const std::string& key);

    // The active watch's chip ID; a change polls.
    void setRemoteDeviceChipIDNumber(const KQValue& number);
    static KQValue remoteDeviceChipIDNumber();

    const KQDictionary& propertyCache() const { return cache_; }
    bool logAllPropertyReads() const { return logAllPropertyReads_; }

    // Where the paired-watch count comes from (the daemon's registry server).
    static void setHistorySource(std::weak_ptr<VXRegistryServer> server);
    // Fetched once per process; nil (with an error line at each call) when
    // there is no source.
    static std::shared_ptr<const VXDeviceCollectionHistory> deviceCollectionHistory();

    // Every property key of the getter table, in table order.
    static std::vector<std::string> propertyKeys();
    // Answer key to property key, as the named-string reader filled it.
    static KQDictionary answerKeyMap();
    // The capability set as it reads now (a set of UUIDs).
    static KQSet capabilities();

    // The device-answer readers.
    static KQValue _getFerrowNumber(const std::string& answerKey);
    static KQValue _getFerrowString(const std::string& answerKey);
    static KQValue _getFerrowStringValueWithName(const std::string& answerKey, const std::string& propertyKey);
    static KQValue _getFerrowData(const std::string& answerKey);
    static KQValue _getFerrowDictionary(const std::string& answerKey);

    // Reads one property; writes the cache when asked; `isUpdated` (when
    // given) is set when the value changed and left alone otherwise.
    KQValue _readPropertyShouldUpdateCacheIsUpdated(const std::string& key, bool shouldUpdateCache, bool* isUpdated);
    void _pollPropertiesAllOfThemDontSendChanges(bool all, bool dontSend);
    void _notifyObserversPropertiesDidChangeThisIsAllOfThem(const KQDictionary& properties, bool all);

protected:
    VXLocalPropertyMonitor();

private:
    void _rereadAndNotify(const std::vector<std::string>& keys);

    bool registered_ = false;
    bool logAllPropertyReads_ = false;
    KQDictionary cache_;
    uint64_t answerToken_ = 0;  // 0: not registered
    KQObserverToken localeToken_;
    KQObserverToken planToken_;
    std::vector<std::weak_ptr<VXLocalPropertyMonitorObserver>> observers_;
    uint64_t deviceCollectionObserver_ = 0;
};
