#include "platform/kits/registry/VXDeviceCollectionHistory.h"

#include <algorithm>

KQ_REGISTER_SECURE_CODING(VXDeviceCollectionHistory)

namespace {
constexpr const char* kCollectionKey = "collection";
constexpr const char* kSwitchIndexKey = "switchIndex";
constexpr const char* kNextIndexKey = "nextIndex";
constexpr const char* kSwitchesKey = "switches";
constexpr const char* kRecordIndexKey = "index";
constexpr const char* kRecordPairingIDKey = "pairingID";
constexpr const char* kRecordDateKey = "date";
}  // namespace

std::shared_ptr<VXDeviceCollectionHistory> VXDeviceCollectionHistory::init() {
    return std::shared_ptr<VXDeviceCollectionHistory>(new VXDeviceCollectionHistory());
}

std::shared_ptr<VXDeviceCollectionHistory> VXDeviceCollectionHistory::initWithCoder(KQCoder& coder) {
    auto history = init();
    if (coder.containsValueForKey(kCollectionKey)) {
        auto collection = coder.decodeObjectOfClassForKey<VXMutableDeviceCollection>(kCollectionKey);
        if (!collection) return nullptr;
        history->collection_ = collection;
    }
    uint64_t switchIndex = coder.decodeUInt64ForKey(kSwitchIndexKey);
    if (switchIndex > UINT32_MAX) return nullptr;
    history->switchIndex_ = static_cast<uint32_t>(switchIndex);
    history->nextIndex_ = coder.decodeUInt64ForKey(kNextIndexKey);

    KQValue switches = coder.decodeObjectOfClassesForKey({KQValueClasses::array(), KQValueClasses::dictionary()}, kSwitchesKey);
    if (!switches.isNil() && !switches.isArray()) return nullptr;
    for (const auto& member : switches.arrayValue()) {
        KQDictionary entry = member.dictionaryValue();
        KQValue index = entry.get(kRecordIndexKey);
        KQValue pairingID = entry.get(kRecordPairingIDKey);
        KQValue date = entry.get(kRecordDateKey);
        if (!member.isDictionary() || !index.isInteger() || index.unsignedValue() > switchIndex ||
            !(pairingID.isNil() || pairingID.isUUID()) || !date.isDate()) {
            return nullptr;
        }
        SwitchRecord record;
        record.switchIndex = static_cast<uint32_t>(index.unsignedValue());
        if (pairingID.isUUID()) record.pairingID = pairingID.uuidValue();
        record.date = date.dateValue();
        history->switches_.push_back(record);
    }
    return history;
}

void VXDeviceCollectionHistory::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(collection_), kCollectionKey);
    coder.encodeUInt64ForKey(switchIndex_, kSwitchIndexKey);
    coder.encodeUInt64ForKey(nextIndex_, kNextIndexKey);
    KQArray switches;
    for (const auto& record : switches_) {
        KQDictionary entry;
        entry.set(kRecordIndexKey, static_cast<uint64_t>(record.switchIndex));
        if (record.pairingID) entry.set(kRecordPairingIDKey, *record.pairingID);
        entry.set(kRecordDateKey, record.date);
        switches.add(entry);
    }
    coder.encodeObjectForKey(switches, kSwitchesKey);
}

std::optional<KQUUID> VXDeviceCollectionHistory::deviceIDAtSwitchIndex(uint32_t index, std::optional<KQDate>* date) const {
    auto it = std::find_if(switches_.begin(), switches_.end(),
                           [&](const SwitchRecord& record) { return record.switchIndex == index; });
    if (it == switches_.end()) return std::nullopt;
    if (date) *date = it->date;
    return it->pairingID;
}

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollectionHistory::applyDiff(const VXDeviceCollectionDiff& diff) {
    return applyDiff(diff, KQDate::now());
}

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollectionHistory::applyDiff(const VXDeviceCollectionDiff& diff,
                                                                             const KQDate& date) {
    auto before = collection_->activeDeviceID();
    auto applied = collection_->applyDiff(diff);
    if (!applied) return nullptr;
    ++nextIndex_;
    auto after = collection_->activeDeviceID();
    if (after != before) {
        ++switchIndex_;
        switches_.push_back(SwitchRecord{switchIndex_, after, date});
    }
    return applied;
}

std::string VXDeviceCollectionHistory::description() const {
    return "<VXDeviceCollectionHistory switchIndex=" + std::to_string(switchIndex_) +
           " nextIndex=" + std::to_string(nextIndex_) + " " + collection_->description() + ">";
}

bool VXDeviceCollectionHistory::isEqual(const KQObject& other) const {
    auto* history = kq::as<VXDeviceCollectionHistory>(&other);
    if (!history || history->switchIndex_ != switchIndex_ || history->nextIndex_ != nextIndex_ ||
        history->switches_.size() != switches_.size() || !history->collection_->isEqual(*collection_)) {
        return false;
    }
    for (size_t i = 0; i < switches_.size(); ++i) {
        const auto& a = switches_[i];
        const auto& b = history->switches_[i];
        if (a.switchIndex != b.switchIndex || a.pairingID != b.pairingID || a.date != b.date) return false;
    }
    return true;
}
