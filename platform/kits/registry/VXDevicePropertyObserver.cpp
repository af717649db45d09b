// Property observers of registry devices: each watch remembers the values it
// last told, and every registry change compares the device's values to them.
#include "platform/kits/registry/VXDevice.h"
#include "platform/kits/registry/VXDeviceCollection.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"

void VXDevice::addPropertyObserverForPropertyChanges(const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                                     const std::vector<std::string>& properties) const {
    if (!observer || properties.empty()) return;
    VXPairedDeviceRegistry::sharedInstance()->addPropertyObserver(
        std::static_pointer_cast<const VXDevice>(shared_from_this()), observer, properties);
}

void VXPairedDeviceRegistry::addPropertyObserver(const DeviceRef& device,
                                                 const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                                 const std::vector<std::string>& properties) {
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID || !observer) return;
    std::map<std::string, KQValue> values;
    for (const auto& property : properties) values[property] = device->valueForProperty(property);
    std::weak_ptr<VXDevicePropertyObserver> weak = observer;
    devicesQueue_->async([this, keep = shared_from_this(), id = *pairingID, weak, values] {
        for (auto& watch : propertyWatches_) {
            if (watch.pairingID != id || watch.observer.lock() != weak.lock()) continue;
            for (const auto& [property, value] : values) watch.lastValues.emplace(property, value);
            return;
        }
        propertyWatches_.push_back({id, weak, values});
    });
}

void VXDevice::removePropertyObserverForPropertyChanges(const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                                        const std::vector<std::string>& properties) const {
    if (!observer) return;
    VXPairedDeviceRegistry::sharedInstance()->removePropertyObserver(
        std::static_pointer_cast<const VXDevice>(shared_from_this()), observer, properties);
}

void VXPairedDeviceRegistry::removePropertyObserver(const DeviceRef& device,
                                                    const std::shared_ptr<VXDevicePropertyObserver>& observer,
                                                    const std::vector<std::string>& properties) {
    auto pairingID = device ? device->pairingID() : std::nullopt;
    if (!pairingID || !observer) return;
    std::weak_ptr<VXDevicePropertyObserver> weak = observer;
    devicesQueue_->async([this, keep = shared_from_this(), id = *pairingID, weak, properties] {
        auto held = weak.lock();
        for (auto& watch : propertyWatches_) {
            if (watch.pairingID != id || watch.observer.lock() != held) continue;
            if (properties.empty()) watch.lastValues.clear();
            for (const auto& property : properties) watch.lastValues.erase(property);
        }
        std::erase_if(propertyWatches_, [](const PropertyWatch& watch) { return watch.lastValues.empty(); });
    });
}

// Compared on the devices queue, told on the main queue (observers are often views), in order.
void VXPairedDeviceRegistry::_queue_notifyPropertyObservers(const std::shared_ptr<const VXDeviceCollection>& collection) {
    std::erase_if(propertyWatches_, [](const PropertyWatch& watch) { return watch.observer.expired(); });
    if (!collection) return;
    struct Change {
        std::weak_ptr<VXDevicePropertyObserver> observer;
        DeviceRef device;
        std::string property;
        KQValue before;
    };
    std::vector<Change> changes;
    for (auto& watch : propertyWatches_) {
        auto device = collection->objectForKeyedSubscript(watch.pairingID);
        if (!device) continue;
        for (auto& [property, last] : watch.lastValues) {
            KQValue now = device->valueForProperty(property);
            if (now == last) continue;
            changes.push_back({watch.observer, device, property, std::exchange(last, now)});
        }
    }
    if (changes.empty()) return;
    std::weak_ptr<VXPairedDeviceRegistry> weak = std::static_pointer_cast<VXPairedDeviceRegistry>(shared_from_this());
    KQQueue::main()->async([weak, changes = std::move(changes)] {
        if (!weak.lock()) return;
        for (const auto& change : changes)
            if (auto observer = change.observer.lock())
                observer->devicePropertyDidChangeFromValue(change.device, change.property, change.before);
    });
}
