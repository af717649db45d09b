#include "registry/workflows/KWRoutingSlipEntry.h"

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "registry/workflows/KWRoutingSlip.h"
#include "registry/workflows/KWSagaOperand.h"
#include "registry/workflows/KWTransaction.h"

KQ_REGISTER_SECURE_CODING(KWRoutingSlipEntry)

namespace {

const KQClassSet& operandDictionaryClasses() {
    static const KQClassSet classes = [] {
        KQClassSet set = KWSagaOperandClasses();
        set.insert(KQValueClasses::dictionary());
        set.insert(KQValueClasses::string());
        return set;
    }();
    return classes;
}

[[noreturn]] void refuse(const std::string& reason) {
    throw KQException(KQInvalidUnarchiveOperationException, "KWRoutingSlipEntry: " + reason);
}

}  // namespace

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlipEntry::init() {
    return std::shared_ptr<KWRoutingSlipEntry>(new KWRoutingSlipEntry());
}

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlipEntry::initWithNameTransactionClassOperands(
    std::string name, const KQClass* transactionClass, Operands operands) {
    auto entry = init();
    entry->name_ = std::move(name);
    entry->transactionClass_ = transactionClass;
    entry->transactionClassName_ = transactionClass ? transactionClass->name() : std::string();
    entry->setOperands(std::move(operands));
    return entry;
}

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlipEntry::initWithNameTransactionClassNameOperands(
    std::string name, std::string className, Operands operands) {
    auto entry = initWithNameTransactionClassOperands(std::move(name), KWTransactionClassNamed(className),
                                                      std::move(operands));
    entry->transactionClassName_ = std::move(className);
    return entry;
}

std::shared_ptr<KWRoutingSlipEntry> KWRoutingSlipEntry::initWithCoder(KQCoder& coder) {
    auto entry = init();
    entry->name_ = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "name").stringValue();

    // The archive layer admits inert values inside an allowed dictionary, so
    // every member is checked to be a named operand here.
    KQValue operands = coder.decodeObjectOfClassesForKey(operandDictionaryClasses(), "operands");
    for (const auto& [key, value] : operands.dictionaryValue()) {
        auto operand = value.objectAs<KWSagaOperand>();
        if (!key.isString() || !operand) refuse("operands hold something other than named operands");
        entry->operands_[key.stringValue()] = operand;
    }

    entry->transactionClassName_ =
        coder.decodeObjectOfClassForKey(KQValueClasses::string(), "transactionClassName").stringValue();
    entry->transactionClass_ = KWTransactionClassNamed(entry->transactionClassName_);

    KQValue errors = coder.decodeObjectOfClassesForKey({KQValueClasses::mutableArray(), KQError::kqClass()}, "errors");
    for (const KQValue& value : errors.arrayValue()) {
        auto error = value.objectAs<KQError>();
        if (!error) refuse("errors hold something other than errors");
        entry->errors_.push_back(error);
    }
    return entry;
}

void KWRoutingSlipEntry::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(name_, "name");
    KQDictionary operands;
    for (const auto& [key, operand] : operands_) operands.set(key, KQValue(operand));
    coder.encodeObjectForKey(operands, "operands");
    coder.encodeObjectForKey(transactionClassName_, "transactionClassName");
    KQArray errors;
    for (const auto& error : errors_) errors.add(KQValue(error));
    coder.encodeObjectForKey(errors, "errors");
}

void KWRoutingSlipEntry::setRoutingSlip(const std::shared_ptr<KWRoutingSlip>& routingSlip) {
    routingSlip_ = routingSlip;
    for (const auto& [name, operand] : operands_) operand->setRoutingSlip(routingSlip);
}

KQQueueRef KWRoutingSlipEntry::queue() const {
    auto slip = routingSlip();
    return slip ? slip->queue() : nullptr;
}

KQValue KWRoutingSlipEntry::objectForKeyedSubscript(std::string_view operandName) const {
    auto it = operands_.find(operandName);
    return it == operands_.end() ? KQValue() : it->second->value();
}

std::shared_ptr<KWTransaction> KWRoutingSlipEntry::newTransaction() const {
    return KWTransactionClassCreate(transactionClass_);
}

std::string KWRoutingSlipEntry::description() const {
    KQDictionary operands;
    for (const auto& [key, operand] : operands_) operands.set(key, KQValue(operand));
    KQArray errors;
    for (const auto& error : errors_) errors.add(KQValue(error));
    return KQFormat("%@: %@ %@(%@) %@", className(), transactionClassName_, name_, operands, errors);
}

void KWRoutingSlipEntry::persist() {
    if (auto slip = routingSlip()) slip->persist();
}

void KWRoutingSlipEntry::setOperands(Operands operands) {
    operands_.clear();
    auto slip = routingSlip();
    for (auto& [key, operand] : operands) {
        if (!operand) continue;
        operand->setRoutingSlip(slip);
        operands_.emplace(key, std::move(operand));
    }
}

void KWRoutingSlipEntry::setOperandForName(std::shared_ptr<KWSagaOperand> operand, std::string_view operandName) {
    auto it = operands_.find(operandName);
    if (!operand) {
        if (it != operands_.end()) operands_.erase(it);
        return;
    }
    operand->setRoutingSlip(routingSlip());
    if (it != operands_.end()) {
        it->second = std::move(operand);
    } else {
        operands_.emplace(std::string(operandName), std::move(operand));
    }
}

void KWRoutingSlipEntry::addError(KQErrorRef error) {
    if (error) errors_.push_back(std::move(error));
}
