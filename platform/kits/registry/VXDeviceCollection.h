#pragma once

// The registry's devices by pairing ID. Enumeration follows the order in
// which devices first entered the collection, so it is the same in every
// run and a new device never reorders the others.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceDiff.h"

class VXMutableDeviceCollection;

class VXDeviceCollection : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDeviceCollection, KQObject)

public:
    using Entry = std::pair<KQUUID, std::shared_ptr<const VXDevice>>;
    using const_iterator = std::vector<Entry>::const_iterator;

    static std::shared_ptr<VXDeviceCollection> init();
    static std::shared_ptr<VXDeviceCollection> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // The first active device in enumeration order.
    std::optional<KQUUID> activeDeviceID() const;
    std::shared_ptr<const VXDevice> activeDevice() const;
    // Whether any device is paired.
    bool paired() const;
    std::vector<KQUUID> allPairingIDs() const;
    size_t count() const { return entries_.size(); }
    std::shared_ptr<const VXDevice> objectForKeyedSubscript(const KQUUID& pairingID) const;

    const_iterator begin() const { return entries_.begin(); }
    const_iterator end() const { return entries_.end(); }
    void enumerateDevices(const std::function<void(const KQUUID&, const std::shared_ptr<const VXDevice>&)>& block) const;

    // What turns `from` into `to` (either may be null, meaning empty).
    static std::shared_ptr<VXDeviceCollectionDiff> diffFrom(const VXDeviceCollection* from, const VXDeviceCollection* to);

    std::shared_ptr<VXMutableDeviceCollection> mutableCopy() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    std::shared_ptr<KQObject> copy() const override;

protected:
    VXDeviceCollection() = default;
    VXDeviceCollection(const VXDeviceCollection& other) : KQObject(), KQSecureCoding(), entries_(other.entries_) {}
    static bool decodeEntries(KQCoder& coder, VXDeviceCollection& collection);
    const Entry* find(const KQUUID& pairingID) const;

    std::vector<Entry> entries_;
};

class VXMutableDeviceCollection : public VXDeviceCollection {
    KQ_CLASS(VXMutableDeviceCollection, VXDeviceCollection)

public:
    // Told after each applied diff that changed something.
    using Observer = std::function<void(const std::shared_ptr<const VXDeviceCollectionDiff>& diff,
                                        const std::shared_ptr<const VXDeviceCollection>& collection)>;
    // Told once per device of a diff whose property changed: its pairing ID,
    // the property's change type and its new value (nil when removed).
    using PropertyChangeBlock =
        std::function<void(const KQUUID& pairingID, VXDiffChangeType changeType, const KQValue& newValue)>;

    static std::shared_ptr<VXMutableDeviceCollection> init();
    static std::shared_ptr<VXMutableDeviceCollection> initWithCoder(KQCoder& coder);

    // The changes that took effect (entries that changed nothing left out),
    // or nullptr when the diff changed nothing. A device that a diff creates
    // gets its pairing ID property when the diff does not set one.
    std::shared_ptr<VXDeviceCollectionDiff> applyDiff(const VXDeviceCollectionDiff& diff);

    // Without a queue the observer runs inside applyDiff. The token is never 0.
    uint64_t addObserver(KQQueueRef queue, Observer observer);
    void removeObserver(uint64_t token);

    static void parseDiff(const VXDeviceCollectionDiff& diff, std::string_view propertyKey,
                          const PropertyChangeBlock& block);

    // Observers are not copied.
    std::shared_ptr<KQObject> copy() const override;

protected:
    VXMutableDeviceCollection() = default;
    VXMutableDeviceCollection(const VXDeviceCollection& other) : VXDeviceCollection(other) {}
    friend class VXDeviceCollection;

private:
    struct ObserverEntry {
        KQQueueRef queue;
        Observer observer;
    };
    std::mutex observersMutex_;
    uint64_t nextObserverToken_ = 1;
    std::map<uint64_t, ObserverEntry> observers_;
};
