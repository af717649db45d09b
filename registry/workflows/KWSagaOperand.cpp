#include "registry/workflows/KWSagaOperand.h"

#include "platform/core/KQFormat.h"
#include "platform/kits/registry/VXDeviceDiff.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/KWRoutingSlipEntry.h"

KQ_REGISTER_SECURE_CODING(KWSagaOperandDynamic)
KQ_REGISTER_SECURE_CODING(KWSagaOperandString)
KQ_REGISTER_SECURE_CODING(KWSagaOperandUUID)
KQ_REGISTER_SECURE_CODING(KWSagaOperandNumber)
KQ_REGISTER_SECURE_CODING(KWSagaOperandDiff)

const KQClassSet& KWSagaOperandClasses() {
    static const KQClassSet classes{KWSagaOperandDynamic::kqClass(), KWSagaOperandString::kqClass(),
                                    KWSagaOperandUUID::kqClass(), KWSagaOperandNumber::kqClass(),
                                    KWSagaOperandDiff::kqClass()};
    return classes;
}

// ---- dynamic

std::shared_ptr<KWSagaOperandDynamic> KWSagaOperandDynamic::init() {
    return std::shared_ptr<KWSagaOperandDynamic>(new KWSagaOperandDynamic());
}

std::shared_ptr<KWSagaOperandDynamic> KWSagaOperandDynamic::initWithEntryNameOperandName(std::string entryName,
                                                                                        std::string operandName) {
    auto operand = init();
    operand->entryName_ = std::move(entryName);
    operand->operandName_ = std::move(operandName);
    return operand;
}

std::shared_ptr<KWSagaOperandDynamic> KWSagaOperandDynamic::initWithCoder(KQCoder& coder) {
    auto operand = init();
    operand->entryName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "entryName").stringValue();
    operand->operandName_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "operandName").stringValue();
    return operand;
}

void KWSagaOperandDynamic::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(entryName_, "entryName");
    coder.encodeObjectForKey(operandName_, "operandName");
}

KQValue KWSagaOperandDynamic::value() const {
    // Operands pointing at each other (only a damaged archive makes them)
    // would otherwise recurse until the stack runs out.
    thread_local int depth = 0;
    if (depth >= kMaximumChainLength) return {};
    auto slip = routingSlip_.lock();
    if (!slip) return {};
    auto entry = slip->objectForKeyedSubscript(entryName_);
    if (!entry) return {};
    ++depth;
    KQValue result = entry->objectForKeyedSubscript(operandName_);
    --depth;
    return result;
}

std::string KWSagaOperandDynamic::description() const {
    return KQFormat("%@: %@[%@] = %@", className(), entryName_, operandName_, value());
}

// ---- fixed kinds

std::string KWSagaFixedOperand::description() const { return KQFormat("%@: %@", className(), value_); }

std::shared_ptr<KWSagaOperandString> KWSagaOperandString::init() {
    return std::shared_ptr<KWSagaOperandString>(new KWSagaOperandString());
}

std::shared_ptr<KWSagaOperandUUID> KWSagaOperandUUID::init() {
    return std::shared_ptr<KWSagaOperandUUID>(new KWSagaOperandUUID());
}

std::shared_ptr<KWSagaOperandNumber> KWSagaOperandNumber::init() {
    return std::shared_ptr<KWSagaOperandNumber>(new KWSagaOperandNumber());
}

std::shared_ptr<KWSagaOperandDiff> KWSagaOperandDiff::init() {
    return std::shared_ptr<KWSagaOperandDiff>(new KWSagaOperandDiff());
}

std::shared_ptr<KWSagaOperandDiff> KWSagaOperandDiff::initWithDiff(std::shared_ptr<const VXDeviceCollectionDiff> diff) {
    return make<KWSagaOperandDiff>(diff ? KQValue(diff) : KQValue());
}

std::shared_ptr<KWSagaOperandDiff> KWSagaOperandDiff::initWithCoder(KQCoder& coder) {
    return decode<KWSagaOperandDiff>(coder, VXDeviceCollectionDiff::kqClass());
}

std::shared_ptr<const VXDeviceCollectionDiff> KWSagaOperandDiff::diff() const {
    return value_.objectAs<VXDeviceCollectionDiff>();
}
