#include "platform/kits/registry/VXDeviceDiff.h"

#include "platform/archive/KQBoxedValue.h"
#include "platform/core/KQError.h"
#include "platform/kits/registry/VXSecureDevicePropertyStore.h"

KQ_REGISTER_SECURE_CODING(VXDevicePropertyDiff)
KQ_REGISTER_SECURE_CODING(VXDevicePropertyDiffType)
KQ_REGISTER_SECURE_CODING(VXDeviceDiff)
KQ_REGISTER_SECURE_CODING(VXDeviceDiffType)
KQ_REGISTER_SECURE_CODING(VXDeviceCollectionDiff)

namespace {
constexpr const char* kValueKey = "value";
constexpr const char* kDiffKey = "diff";
constexpr const char* kDiffsKey = "diffs";
constexpr const char* kChangeTypeKey = "changeType";

std::optional<VXDiffChangeType> changeTypeFromCoder(KQCoder& coder) {
    int64_t raw = coder.decodeInt64ForKey(kChangeTypeKey);
    if (raw < 0 || raw > static_cast<int64_t>(VXDiffChangeType::Remove)) return std::nullopt;
    return static_cast<VXDiffChangeType>(raw);
}

bool sameObject(const std::shared_ptr<const KQObject>& a, const std::shared_ptr<const KQObject>& b) {
    if (a == b) return true;
    return a && b && a->isEqual(*b);
}

const char* changeTypeName(VXDiffChangeType type) {
    switch (type) {
        case VXDiffChangeType::Add: return "add";
        case VXDiffChangeType::Update: return "update";
        case VXDiffChangeType::Remove: return "remove";
    }
    return "?";
}
}  // namespace

KQClassSet VXDevicePropertyValueClasses() {
    KQClassSet classes = KQValueClasses::propertyListClasses();
    classes.insert(KQError::kqClass());
    classes.insert(VXSecureDevicePropertyID::kqClass());
    classes.insert(KQBoxedValue::kqClass());
    return classes;
}

// ---- VXDevicePropertyDiff

std::shared_ptr<VXDevicePropertyDiff> VXDevicePropertyDiff::initWithValue(KQValue value) {
    return std::shared_ptr<VXDevicePropertyDiff>(new VXDevicePropertyDiff(std::move(value)));
}

std::shared_ptr<VXDevicePropertyDiff> VXDevicePropertyDiff::initWithCoder(KQCoder& coder) {
    return initWithValue(coder.decodeObjectOfClassesForKey(VXDevicePropertyValueClasses(), kValueKey));
}

void VXDevicePropertyDiff::encodeWithCoder(KQCoder& coder) const { coder.encodeObjectForKey(value_, kValueKey); }

std::string VXDevicePropertyDiff::description() const { return value_.description(); }

bool VXDevicePropertyDiff::isEqual(const KQObject& other) const {
    auto* diff = kq::as<VXDevicePropertyDiff>(&other);
    return diff && diff->value_.isEqual(value_);
}

uint64_t VXDevicePropertyDiff::hash() const { return value_.hash(); }

// ---- VXDevicePropertyDiffType

std::shared_ptr<VXDevicePropertyDiffType> VXDevicePropertyDiffType::initWithDiff(
    std::shared_ptr<const VXDevicePropertyDiff> diff, VXDiffChangeType changeType) {
    if (changeType == VXDiffChangeType::Remove) diff.reset();
    return std::shared_ptr<VXDevicePropertyDiffType>(new VXDevicePropertyDiffType(std::move(diff), changeType));
}

std::shared_ptr<VXDevicePropertyDiffType> VXDevicePropertyDiffType::setValue(KQValue value) {
    return initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)), VXDiffChangeType::Update);
}

std::shared_ptr<VXDevicePropertyDiffType> VXDevicePropertyDiffType::addValue(KQValue value) {
    return initWithDiff(VXDevicePropertyDiff::initWithValue(std::move(value)), VXDiffChangeType::Add);
}

std::shared_ptr<VXDevicePropertyDiffType> VXDevicePropertyDiffType::remove() {
    return initWithDiff(nullptr, VXDiffChangeType::Remove);
}

std::shared_ptr<VXDevicePropertyDiffType> VXDevicePropertyDiffType::initWithCoder(KQCoder& coder) {
    auto changeType = changeTypeFromCoder(coder);
    if (!changeType) return nullptr;
    return initWithDiff(coder.decodeObjectOfClassForKey<VXDevicePropertyDiff>(kDiffKey), *changeType);
}

void VXDevicePropertyDiffType::encodeWithCoder(KQCoder& coder) const {
    if (diff_) coder.encodeObjectForKey(KQValue(diff_), kDiffKey);
    coder.encodeInt64ForKey(static_cast<int64_t>(changeType_), kChangeTypeKey);
}

std::string VXDevicePropertyDiffType::description() const {
    return std::string(changeTypeName(changeType_)) + (diff_ ? ' ' + diff_->description() : "");
}

bool VXDevicePropertyDiffType::isEqual(const KQObject& other) const {
    auto* type = kq::as<VXDevicePropertyDiffType>(&other);
    return type && type->changeType_ == changeType_ && sameObject(type->diff_, diff_);
}

uint64_t VXDevicePropertyDiffType::hash() const {
    return (diff_ ? diff_->hash() : 0) * 31 + static_cast<uint64_t>(changeType_);
}

// ---- VXDeviceDiff

std::shared_ptr<VXDeviceDiff> VXDeviceDiff::initWithDiffs(VXDevicePropertyDiffs diffs) {
    std::erase_if(diffs, [](const auto& entry) { return entry.second == nullptr; });
    return std::shared_ptr<VXDeviceDiff>(new VXDeviceDiff(std::move(diffs)));
}

std::shared_ptr<VXDeviceDiff> VXDeviceDiff::initWithCoder(KQCoder& coder) {
    KQValue diffs =
        coder.decodeObjectOfClassesForKey({KQValueClasses::dictionary(), VXDevicePropertyDiffType::kqClass()}, kDiffsKey);
    if (!diffs.isNil() && !diffs.isDictionary()) return nullptr;
    VXDevicePropertyDiffs result;
    for (const auto& [key, value] : diffs.dictionaryValue()) {
        auto type = value.objectAs<VXDevicePropertyDiffType>();
        if (!key.isString() || !type) return nullptr;
        result[key.stringValue()] = type;
    }
    return initWithDiffs(std::move(result));
}

void VXDeviceDiff::encodeWithCoder(KQCoder& coder) const {
    KQDictionary diffs;
    for (const auto& [key, type] : diffs_) diffs.set(key, KQValue(type));
    coder.encodeObjectForKey(diffs, kDiffsKey);
}

std::shared_ptr<const VXDevicePropertyDiffType> VXDeviceDiff::objectForKeyedSubscript(std::string_view key) const {
    auto it = diffs_.find(key);
    return it == diffs_.end() ? nullptr : it->second;
}

std::string VXDeviceDiff::description() const {
    std::string text = "{";
    for (const auto& [key, type] : diffs_) text += " " + key + ": " + type->description() + ";";
    return text + " }";
}

bool VXDeviceDiff::isEqual(const KQObject& other) const {
    auto* diff = kq::as<VXDeviceDiff>(&other);
    if (!diff || diff->diffs_.size() != diffs_.size()) return false;
    for (const auto& [key, type] : diffs_) {
        auto it = diff->diffs_.find(key);
        if (it == diff->diffs_.end() || !it->second->isEqual(*type)) return false;
    }
    return true;
}

uint64_t VXDeviceDiff::hash() const { return diffs_.size(); }

// ---- VXDeviceDiffType

std::shared_ptr<VXDeviceDiffType> VXDeviceDiffType::initWithDiff(std::shared_ptr<const VXDeviceDiff> diff,
                                                                  VXDiffChangeType changeType) {
    if (!diff) diff = VXDeviceDiff::initWithDiffs();
    return std::shared_ptr<VXDeviceDiffType>(new VXDeviceDiffType(std::move(diff), changeType));
}

std::shared_ptr<VXDeviceDiffType> VXDeviceDiffType::initWithCoder(KQCoder& coder) {
    auto changeType = changeTypeFromCoder(coder);
    if (!changeType) return nullptr;
    return initWithDiff(coder.decodeObjectOfClassForKey<VXDeviceDiff>(kDiffKey), *changeType);
}

void VXDeviceDiffType::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(KQValue(diff_), kDiffKey);
    coder.encodeInt64ForKey(static_cast<int64_t>(changeType_), kChangeTypeKey);
}

std::string VXDeviceDiffType::description() const {
    return std::string(changeTypeName(changeType_)) + " " + diff_->description();
}

bool VXDeviceDiffType::isEqual(const KQObject& other) const {
    auto* type = kq::as<VXDeviceDiffType>(&other);
    return type && type->changeType_ == changeType_ && type->diff_->isEqual(*diff_);
}

uint64_t VXDeviceDiffType::hash() const { return diff_->hash() * 31 + static_cast<uint64_t>(changeType_); }

// ---- VXDeviceCollectionDiff

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollectionDiff::initWithDiffs(VXDeviceDiffs diffs) {
    std::erase_if(diffs, [](const auto& entry) { return entry.second == nullptr; });
    return std::shared_ptr<VXDeviceCollectionDiff>(new VXDeviceCollectionDiff(std::move(diffs)));
}

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollectionDiff::initWithDevice(const KQUUID& pairingID,
                                                                                VXDevicePropertyDiffs propertyDiffs,
                                                                                VXDiffChangeType changeType) {
    VXDeviceDiffs diffs;
    diffs[pairingID] = VXDeviceDiffType::initWithDiff(VXDeviceDiff::initWithDiffs(std::move(propertyDiffs)), changeType);
    return initWithDiffs(std::move(diffs));
}

std::shared_ptr<VXDeviceCollectionDiff> VXDeviceCollectionDiff::initWithCoder(KQCoder& coder) {
    KQValue diffs =
        coder.decodeObjectOfClassesForKey({KQValueClasses::dictionary(), VXDeviceDiffType::kqClass()}, kDiffsKey);
    if (!diffs.isNil() && !diffs.isDictionary()) return nullptr;
    VXDeviceDiffs result;
    for (const auto& [key, value] : diffs.dictionaryValue()) {
        auto type = value.objectAs<VXDeviceDiffType>();
        if (!key.isUUID() || !type) return nullptr;
        result[key.uuidValue()] = type;
    }
    return initWithDiffs(std::move(result));
}

void VXDeviceCollectionDiff::encodeWithCoder(KQCoder& coder) const {
    KQDictionary diffs;
    for (const auto& [pairingID, type] : diffs_) diffs.set(pairingID, KQValue(type));
    coder.encodeObjectForKey(diffs, kDiffsKey);
}

std::shared_ptr<const VXDeviceDiffType> VXDeviceCollectionDiff::objectForKeyedSubscript(const KQUUID& pairingID) const {
    auto it = diffs_.find(pairingID);
    return it == diffs_.end() ? nullptr : it->second;
}

std::string VXDeviceCollectionDiff::description() const {
    std::string text = "{";
    for (const auto& [pairingID, type] : diffs_) text += ' ' + pairingID.UUIDString() + ": " + type->description() + ';';
    return text + " }";
}

bool VXDeviceCollectionDiff::isEqual(const KQObject& other) const {
    auto* diff = kq::as<VXDeviceCollectionDiff>(&other);
    if (!diff || diff->diffs_.size() != diffs_.size()) return false;
    for (const auto& [pairingID, type] : diffs_) {
        auto it = diff->diffs_.find(pairingID);
        if (it == diff->diffs_.end() || !it->second->isEqual(*type)) return false;
    }
    return true;
}

uint64_t VXDeviceCollectionDiff::hash() const { return diffs_.size(); }
