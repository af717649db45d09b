#include "platform/kits/registry/VXDeviceCollection.h"

#include <algorithm>
#include <set>

KQ_REGISTER_SECURE_CODING(VXDeviceCollection)
KQ_REGISTER_SECURE_CODING(VXMutableDeviceCollection)

namespace {
constexpr const char* kDevicesKey = "devices";
}  // namespace

std::shared_ptr<VXDeviceCollection> VXDeviceCollection::init() {
    return std::shared_ptr<VXDeviceCollection>(new VXDeviceCollection());
}

bool VXDeviceCollection::decodeEntries(KQCoder& coder, VXDeviceCollection& collection) {
    KQValue devices = coder.decodeObjectOfClassesForKey({KQValueClasses::array(), VXDevice::kqClass()}, kDevicesKey);
    if (!devices.isNil() && !devices.isArray()) return false;
    std::set<KQUUID> seen;
    for (const auto& member : devices.arrayValue()) {
        auto device = member.objectAs<VXDevice>();
        if (!device) return false;
        auto pairingID = device->pairingID();
        if (!pairingID || !seen.insert(*pairingID).second) return false;
        collection.entries_.emplace_back(*pairingID, device);
    }
    return true;
}

std::shared_ptr<VXDeviceCollection> VXDeviceCollection::initWithCoder(KQCoder& coder) {
    auto collection = init();
    return decodeEntries(coder, *collection) ? collection : nullptr;
}

void VXDeviceCollection::encodeWithCoder(KQCoder& coder) const {
    KQArray devices;
    for (const auto& [pairingID, device] : entries_) devices.add(KQValue(device));
    coder.encodeObjectForKey(devices, kDevicesKey);
}

const VXDeviceCollection::Entry* VXDeviceCollection::find(const KQUUID& pairingID) const {
    auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == pairingID; });
    return it == entries_.end() ? nullptr : &*it;
}

std::optional<KQUUID> VXDeviceCollection::activeDeviceID() const {
    for (const auto& [pairingID, device] : entries_) {
        if (device->isActive()) return pairingID;
    }
    return std::nullopt;
}

std::shared_ptr<const VXDevice> VXDeviceCollection::activeDevice() const {
    auto pairingID = activeDeviceID();
    return pairingID ? objectForKeyedSubscript(*pairingID) : nullptr;
}

bool VXDeviceCollection::paired() const {
    return std::any_of(entries_.begin(), entries_.end(), [](const Entry& e) { return e.second->isPaired(); });
}

std::vector<KQUUID> VXDeviceCollection::allPairingIDs() const {
    std::vector<KQUUID> ids;
    ids.reserve(entries_.size());
    for (const auto& entry : entries_) ids.push_back(entry.first);
    return ids;
}

std::shared_ptr<const VXDevice> VXDeviceCollection::objectForKeyedSubscript(const KQUUID& pairingID) const {
    const Entry* entry = find(pairingID);
    return entry ? entry->second : nullptr;
}

void VXDeviceCollection::enumerateDevices(
    const std::function<void(const KQUUID&, const std::shared_ptr<const VXDevice>&)>& block) const {
    for (const auto& [pairingID, device] : entries_) block(pairingID, device);
}

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollection::diffFrom(const VXDeviceCollection* from,
                                                                     const VXDeviceCollection* to) {
    VXDeviceDiffs diffs;
    if (to) {
        for (const auto& [pairingID, device] : *to) {
            auto old = from ? from->objectForKeyedSubscript(pairingID) : nullptr;
            if (old == device) continue;
            VXDevicePropertyDiffs properties = VXMutableDevice::diffFrom(old.get(), device.get());
            if (old && properties.empty()) continue;
            diffs[pairingID] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(properties)),
                                                              old ? VXDiffChangeType::Update : VXDiffChangeType::Add);
        }
    }
    if (from) {
        for (const auto& [pairingID, device] : *from) {
            if (!to || !to->objectForKeyedSubscript(pairingID)) {
                diffs[pairingID] = VXDeviceDiffType::initWithDiff(nullptr, VXDiffChangeType::Remove);
            }
        }
    }
    return VXDeviceCollectionDiff::initWithDiffs(std::move(diffs));
}

std::shared_ptr<VXMutableDeviceCollection> VXDeviceCollection::mutableCopy() const {
    return std::shared_ptr<VXMutableDeviceCollection>(new VXMutableDeviceCollection(*this));
}

std::string VXDeviceCollection::description() const {
    std::string text = '<' + className() + ' ' + std::to_string(entries_.size()) + " devices";
    auto active = activeDeviceID();
    if (active) text += ", active " + active->UUIDString();
    return text + ">";
}

bool VXDeviceCollection::isEqual(const KQObject& other) const {
    auto* collection = kq::as<VXDeviceCollection>(&other);
    if (!collection || collection->entries_.size() != entries_.size()) return false;
    for (size_t i = 0; i < entries_.size(); ++i) {
        if (entries_[i].first != collection->entries_[i].first) return false;
        if (!entries_[i].second->isEqual(*collection->entries_[i].second)) return false;
    }
    return true;
}

std::shared_ptr<KQObject> VXDeviceCollection::copy() const {
    return std::shared_ptr<VXDeviceCollection>(new VXDeviceCollection(*this));
}

// ---- VXMutableDeviceCollection

std::shared_ptr<VXMutableDeviceCollection> VXMutableDeviceCollection::init() {
    return std::shared_ptr<VXMutableDeviceCollection>(new VXMutableDeviceCollection());
}

std::shared_ptr<VXMutableDeviceCollection> VXMutableDeviceCollection::initWithCoder(KQCoder& coder) {
    auto collection = init();
    return decodeEntries(coder, *collection) ? collection : nullptr;
}

std::shared_ptr<VXDeviceCollectionDiff> VXMutableDeviceCollection::applyDiff(const VXDeviceCollectionDiff& diff) {
    VXDeviceDiffs applied;
    for (const auto& [pairingID, type] : diff.diffs()) {
        auto it = std::find_if(entries_.begin(), entries_.end(), [&](const Entry& e) { return e.first == pairingID; });
        if (type->changeType() == VXDiffChangeType::Remove) {
            if (it == entries_.end()) continue;
            entries_.erase(it);
            applied[pairingID] = type;
            continue;
        }
        if (it == entries_.end()) {
            auto device = VXMutableDevice::init();
            device->applyDiff(*type->diff());
            // The record must always name its own pairing ID, or it cannot be found again after a reload.
            device->setObjectForKeyedSubscript(pairingID, VXDevicePropertyPairingID);
            entries_.emplace_back(pairingID, device);
            applied[pairingID] = type;
            continue;
        }
        auto device = it->second->mutableCopy();
        if (!device->applyDiff(*type->diff())) continue;
        device->setObjectForKeyedSubscript(pairingID, VXDevicePropertyPairingID);
        it->second = device;
        applied[pairingID] = type;
    }
    if (applied.empty()) return nullptr;
    auto effective = VXDeviceCollectionDiff::initWithDiffs(std::move(applied));

    std::vector<ObserverEntry> observers;
    {
        std::lock_guard lock(observersMutex_);
        for (const auto& [token, entry] : observers_) observers.push_back(entry);
    }
    if (!observers.empty()) {
        std::shared_ptr<const VXDeviceCollection> snapshot = std::static_pointer_cast<VXDeviceCollection>(
            std::shared_ptr<KQObject>(VXDeviceCollection::copy()));
        for (auto& entry : observers) {
            if (entry.queue) {
                entry.queue->async([observer = entry.observer, effective, snapshot] { observer(effective, snapshot); });
            } else {
                entry.observer(effective, snapshot);
            }
        }
    }
    return effective;
}

uint64_t VXMutableDeviceCollection::addObserver(KQQueueRef queue, Observer observer) {
    if (!observer) return 0;
    std::lock_guard lock(observersMutex_);
    uint64_t token = nextObserverToken_++;
    observers_[token] = ObserverEntry{std::move(queue), std::move(observer)};
    return token;
}

void VXMutableDeviceCollection::removeObserver(uint64_t token) {
    std::lock_guard lock(observersMutex_);
    observers_.erase(token);
}

void VXMutableDeviceCollection::parseDiff(const VXDeviceCollectionDiff& diff, std::string_view propertyKey,
                                          const PropertyChangeBlock& block) {
    for (const auto& [pairingID, type] : diff.diffs()) {
        if (type->changeType() == VXDiffChangeType::Remove) continue;
        auto property = type->diff()->objectForKeyedSubscript(propertyKey);
        if (property) block(pairingID, property->changeType(), property->value());
    }
}

std::shared_ptr<KQObject> VXMutableDeviceCollection::copy() const { return mutableCopy(); }
