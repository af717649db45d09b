#pragma once

// Diffs of the registry model. A collection diff maps pairing IDs to device
// diffs, a device diff maps property keys to property diffs; each level
// pairs its diff with a change type. Every class crosses connections and
// archives through secure coding.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

// Add and Update both create the device or property when it is missing and
// change it otherwise; they differ only in what observers are told. Remove
// drops the device or property and carries no value. The numbers travel and
// are archived (the migration routing slip); nothing reads 0 and 1 apart.
enum class VXDiffChangeType : uint8_t {
    Add = 0,
    Update = 1,
    Remove = 2,
};

// Classes a property value may be made of when it is decoded.
KQClassSet VXDevicePropertyValueClasses();

class VXDevicePropertyDiff : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDevicePropertyDiff, KQObject)

public:
    static std::shared_ptr<VXDevicePropertyDiff> initWithValue(KQValue value);
    static std::shared_ptr<VXDevicePropertyDiff> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const KQValue& value() const { return value_; }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit VXDevicePropertyDiff(KQValue value) : value_(std::move(value)) {}

private:
    KQValue value_;
};

class VXDevicePropertyDiffType : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDevicePropertyDiffType, KQObject)

public:
    // A Remove carries no diff; any diff given with it is dropped.
    static std::shared_ptr<VXDevicePropertyDiffType> initWithDiff(std::shared_ptr<const VXDevicePropertyDiff> diff,
                                                                  VXDiffChangeType changeType);
    // Shorthands: set a value (Update), set it as an Add (the writes that
    // record the platform's type 0), remove the property.
    static std::shared_ptr<VXDevicePropertyDiffType> setValue(KQValue value);
    static std::shared_ptr<VXDevicePropertyDiffType> addValue(KQValue value);
    static std::shared_ptr<VXDevicePropertyDiffType> remove();
    static std::shared_ptr<VXDevicePropertyDiffType> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::shared_ptr<const VXDevicePropertyDiff>& diff() const { return diff_; }
    VXDiffChangeType changeType() const { return changeType_; }
    // The new value, nil for a removal.
    KQValue value() const { return diff_ ? diff_->value() : KQValue(); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    VXDevicePropertyDiffType(std::shared_ptr<const VXDevicePropertyDiff> diff, VXDiffChangeType changeType)
        : diff_(std::move(diff)), changeType_(changeType) {}

private:
    std::shared_ptr<const VXDevicePropertyDiff> diff_;
    VXDiffChangeType changeType_;
};

// Property key to property diff; what the device diff builders return.
using VXDevicePropertyDiffs = std::map<std::string, std::shared_ptr<const VXDevicePropertyDiffType>, std::less<>>;

class VXDeviceDiff : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDeviceDiff, KQObject)

public:
    static std::shared_ptr<VXDeviceDiff> initWithDiffs(VXDevicePropertyDiffs diffs = {});
    static std::shared_ptr<VXDeviceDiff> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const VXDevicePropertyDiffs& diffs() const { return diffs_; }
    std::shared_ptr<const VXDevicePropertyDiffType> objectForKeyedSubscript(std::string_view key) const;
    size_t count() const { return diffs_.size(); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit VXDeviceDiff(VXDevicePropertyDiffs diffs) : diffs_(std::move(diffs)) {}

private:
    VXDevicePropertyDiffs diffs_;
};

class VXDeviceDiffType : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDeviceDiffType, KQObject)

public:
    // A missing diff counts as one without property diffs.
    static std::shared_ptr<VXDeviceDiffType> initWithDiff(std::shared_ptr<const VXDeviceDiff> diff,
                                                          VXDiffChangeType changeType);
    static std::shared_ptr<VXDeviceDiffType> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::shared_ptr<const VXDeviceDiff>& diff() const { return diff_; }
    VXDiffChangeType changeType() const { return changeType_; }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    VXDeviceDiffType(std::shared_ptr<const VXDeviceDiff> diff, VXDiffChangeType changeType)
        : diff_(std::move(diff)), changeType_(changeType) {}

private:
    std::shared_ptr<const VXDeviceDiff> diff_;
    VXDiffChangeType changeType_;
};

using VXDeviceDiffs = std::map<KQUUID, std::shared_ptr<const VXDeviceDiffType>>;

class VXDeviceCollectionDiff : public KQObject, public KQSecureCoding {
    KQ_CLASS(VXDeviceCollectionDiff, KQObject)

public:
    static std::shared_ptr<VXDeviceCollectionDiff> initWithDiffs(VXDeviceDiffs diffs = {});
    // One device's entry.
    static std::shared_ptr<VXDeviceCollectionDiff> initWithDevice(const KQUUID& pairingID,
                                                                  VXDevicePropertyDiffs propertyDiffs,
                                                                  VXDiffChangeType changeType);
    static std::shared_ptr<VXDeviceCollectionDiff> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const VXDeviceDiffs& diffs() const { return diffs_; }
    std::shared_ptr<const VXDeviceDiffType> objectForKeyedSubscript(const KQUUID& pairingID) const;
    size_t count() const { return diffs_.size(); }
    bool isEmpty() const { return diffs_.empty(); }

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    explicit VXDeviceCollectionDiff(VXDeviceDiffs diffs) : diffs_(std::move(diffs)) {}

private:
    VXDeviceDiffs diffs_;
};
