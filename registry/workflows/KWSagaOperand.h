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

class KWSagaOperandString : public KWSagaOperand {
    KQ_CLASS(KWSagaOperandString, KWSagaOperand)

public:
    static std::shared_ptr<KWSagaOperandString> init();
    static std::shared_ptr<KWSagaOperandString> initWithString(std::string string);
    static std::shared_ptr<KWSagaOperandString> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQValue value() const override { return string_ ? KQValue(*string_) : KQValue(); }
    const std::optional<std::string>& string() const { return string_; }
    std::string description() const override;

protected:
    KWSagaOperandString() = default;

private:
    std::optional<std::string> string_;
};

class KWSagaOperandUUID : public KWSagaOperand {
    KQ_CLASS(KWSagaOperandUUID, KWSagaOperand)

public:
    static std::shared_ptr<KWSagaOperandUUID> init();
    static std::shared_ptr<KWSagaOperandUUID> initWithUUID(const KQUUID& uuid);
    static std::shared_ptr<KWSagaOperandUUID> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQValue value() const override { return uuid_ ? KQValue(*uuid_) : KQValue(); }
    const std::optional<KQUUID>& uuid() const { return uuid_; }
    std::string description() const override;

protected:
    KWSagaOperandUUID() = default;

private:
    std::optional<KQUUID> uuid_;
};

class KWSagaOperandNumber : public KWSagaOperand {
    KQ_CLASS(KWSagaOperandNumber, KWSagaOperand)

public:
    static std::shared_ptr<KWSagaOperandNumber> init();
    // A value that is not a number leaves the operand empty.
    static std::shared_ptr<KWSagaOperandNumber> initWithNumber(const KQValue& number);
    static std::shared_ptr<KWSagaOperandNumber> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQValue value() const override { return number_; }
    const KQValue& number() const { return number_; }
    std::string description() const override;

protected:
    KWSagaOperandNumber() = default;

private:
    KQValue number_;
};

class KWSagaOperandDiff : public KWSagaOperand {
    KQ_CLASS(KWSagaOperandDiff, KWSagaOperand)

public:
    static std::shared_ptr<KWSagaOperandDiff> init();
    static std::shared_ptr<KWSagaOperandDiff> initWithDiff(std::shared_ptr<const VXDeviceCollectionDiff> diff);
    static std::shared_ptr<KWSagaOperandDiff> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    KQValue value() const override;
    const std::shared_ptr<const VXDeviceCollectionDiff>& diff() const { return diff_; }
    std::string description() const override;

protected:
    KWSagaOperandDiff() = default;

private:
    std::shared_ptr<const VXDeviceCollectionDiff> diff_;
};
