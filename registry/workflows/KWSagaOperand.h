#pragma once

// Parameters of routing-slip entries. Four kinds hold a fixed value; the
// dynamic kind names another entry's operand and reads it anew through the
// slip on every access, so a later step sees what an earlier one stored.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"

class KWRoutingSlip;
class VXDeviceCollectionDiff;

class KWSagaOperand : public KQObject, public KQSecureCoding {
    KQ_CLASS(KWSagaOperand, KQObject)

public:
    // What a transaction receives; nil when there is nothing to give.
    virtual KQValue value() const = 0;
    // Only the dynamic kind keeps its slip; the fixed kinds ignore it.
    virtual std::shared_ptr<KWRoutingSlip> routingSlip() const { return nullptr; }
    virtual void setRoutingSlip(const std::shared_ptr<KWRoutingSlip>& routingSlip) { (void)routingSlip; }

protected:
    KWSagaOperand() = default;
};

// Exactly the five operand classes; made once, on first use.
const KQClassSet& KWSagaOperandClasses();

class KWSagaOperandDynamic : public KWSagaOperand {
    KQ_CLASS(KWSagaOperandDynamic, KWSagaOperand)

public:
    static std::shared_ptr<KWSagaOperandDynamic> init();
    static std::shared_ptr<KWSagaOperandDynamic> initWithEntryNameOperandName(std::string entryName,
                                                                              std::string operandName);
    static std::shared_ptr<KWSagaOperandDynamic> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Nil when the slip is gone, no entry has the name, the entry has no
    // such operand, or the chain of dynamic operands runs too deep (a cycle).
    KQValue value() const override;
    std::shared_ptr<KWRoutingSlip> routingSlip() const override { return routingSlip_.lock(); }
    void setRoutingSlip(const std::shared_ptr<KWRoutingSlip>& routingSlip) override { routingSlip_ = routingSlip; }
    const std::string& entryName() const { return entryName_; }
    const std::string& operandName() const { return operandName_; }
    std::string description() const override;

    // Longest chain of dynamic operands followed before giving up.
    static constexpr int kMaximumChainLength = 32;

protected:
    KWSagaOperandDynamic() = default;

private:
    std::string entryName_;
    std::string operandName_;
    std::weak_ptr<KWRoutingSlip> routingSlip_;
};

// The four fixed kinds: one value kept under one archive key, never a slip.
class KWSagaFixedOperand : public KWSagaOperand {
    KQ_CLASS(KWSagaFixedOperand, KWSagaOperand)

public:
    KQValue value() const override { return value_; }
    void encodeWithCoder(KQCoder& coder) const override { coder.encodeObjectForKey(value_, archiveKey()); }
    // "<class name>: <value>"
    std::string description() const override;

protected:
    KWSagaFixedOperand() = default;
    virtual const char* archiveKey() const = 0;

    // A new operand of T holding what the coder has under T's key, of T's class.
    template <class T>
    static std::shared_ptr<T> decode(KQCoder& coder, const KQClass* valueClass) {
        auto operand = T::init();
        operand->value_ = coder.decodeObjectOfClassForKey(valueClass, operand->archiveKey());
        return operand;
    }
    template <class T>
    static std::shared_ptr<T> make(KQValue value) {
        auto operand = T::init();
        operand->value_ = std::move(value);
        return operand;
    }

    KQValue value_;
};

class KWSagaOperandString : public KWSagaFixedOperand {
    KQ_CLASS(KWSagaOperandString, KWSagaFixedOperand)

public:
    static std::shared_ptr<KWSagaOperandString> init();
    static std::shared_ptr<KWSagaOperandString> initWithString(std::string string) {
        return make<KWSagaOperandString>(std::move(string));
    }
    static std::shared_ptr<KWSagaOperandString> initWithCoder(KQCoder& coder) {
        return decode<KWSagaOperandString>(coder, KQValueClasses::string());
    }
    std::optional<std::string> string() const {
        return value_.isString() ? std::optional<std::string>(value_.stringValue()) : std::nullopt;
    }

protected:
    KWSagaOperandString() = default;
    const char* archiveKey() const override { return "string"; }
    friend class KWSagaFixedOperand;
};

class KWSagaOperandUUID : public KWSagaFixedOperand {
    KQ_CLASS(KWSagaOperandUUID, KWSagaFixedOperand)

public:
    static std::shared_ptr<KWSagaOperandUUID> init();
    static std::shared_ptr<KWSagaOperandUUID> initWithUUID(const KQUUID& uuid) { return make<KWSagaOperandUUID>(uuid); }
    static std::shared_ptr<KWSagaOperandUUID> initWithCoder(KQCoder& coder) {
        return decode<KWSagaOperandUUID>(coder, KQValueClasses::uuid());
    }
    std::optional<KQUUID> uuid() const {
        return value_.isUUID() ? std::optional<KQUUID>(value_.uuidValue()) : std::nullopt;
    }

protected:
    KWSagaOperandUUID() = default;
    const char* archiveKey() const override { return "uuid"; }
    friend class KWSagaFixedOperand;
};

class KWSagaOperandNumber : public KWSagaFixedOperand {
    KQ_CLASS(KWSagaOperandNumber, KWSagaFixedOperand)

public:
    static std::shared_ptr<KWSagaOperandNumber> init();
    // A value that is not a number leaves the operand empty.
    static std::shared_ptr<KWSagaOperandNumber> initWithNumber(const KQValue& number) {
        return make<KWSagaOperandNumber>(number.isNumber() ? number : KQValue());
    }
    static std::shared_ptr<KWSagaOperandNumber> initWithCoder(KQCoder& coder) {
        return decode<KWSagaOperandNumber>(coder, KQValueClasses::number());
    }
    const KQValue& number() const { return value_; }

protected:
    KWSagaOperandNumber() = default;
    const char* archiveKey() const override { return "number"; }
    friend class KWSagaFixedOperand;
};

class KWSagaOperandDiff : public KWSagaFixedOperand {
    KQ_CLASS(KWSagaOperandDiff, KWSagaFixedOperand)

public:
    static std::shared_ptr<KWSagaOperandDiff> init();
    static std::shared_ptr<KWSagaOperandDiff> initWithDiff(std::shared_ptr<const VXDeviceCollectionDiff> diff);
    static std::shared_ptr<KWSagaOperandDiff> initWithCoder(KQCoder& coder);
    std::shared_ptr<const VXDeviceCollectionDiff> diff() const;

protected:
    KWSagaOperandDiff() = default;
    const char* archiveKey() const override { return "diff"; }
    friend class KWSagaFixedOperand;
};
