#pragma once

// One step of a routing slip: its name, the transaction class that carries
// it out, its operands and the errors recorded for it. Entries are touched
// only on their slip's queue.

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class KWRoutingSlip;
class KWSagaOperand;
class KWTransaction;

class KWRoutingSlipEntry : public KQObject, public KQSecureCoding {
    KQ_CLASS(KWRoutingSlipEntry, KQObject)

public:
    using Operands = std::map<std::string, std::shared_ptr<KWSagaOperand>, std::less<>>;

    static std::shared_ptr<KWRoutingSlipEntry> init();
    static std::shared_ptr<KWRoutingSlipEntry> initWithNameTransactionClassOperands(std::string name,
                                                                                   const KQClass* transactionClass,
                                                                                   Operands operands = {});
    // The same by class name: a name that is not a registered transaction
    // class is kept, and the entry then has no class (the slip cannot run it).
    static std::shared_ptr<KWRoutingSlipEntry> initWithNameTransactionClassNameOperands(std::string name,
                                                                                       std::string className,
                                                                                       Operands operands = {});
    // Raises KQInvalidUnarchiveOperationException when an operand, error or
    // key is not what the archive allows.
    static std::shared_ptr<KWRoutingSlipEntry> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    // Weak; setting it also sets it on every operand.
    std::shared_ptr<KWRoutingSlip> routingSlip() const { return routingSlip_.lock(); }
    void setRoutingSlip(const std::shared_ptr<KWRoutingSlip>& routingSlip);
    // The slip's queue; nullptr when the slip is gone.
    KQQueueRef queue() const;

    // The value of the named operand; nil when there is none.
    KQValue objectForKeyedSubscript(std::string_view operandName) const;
    // A new transaction of the entry's class; nullptr when the class is
    // missing or not a registered transaction class.
    std::shared_ptr<KWTransaction> newTransaction() const;

    // "KWRoutingSlipEntry: <class> <name>(<operands>) <errors>"
    std::string description() const override;
    // Asks the owning slip to have itself archived.
    void persist();

    const std::string& name() const { return name_; }
    const Operands& operands() const { return operands_; }
    void setOperands(Operands operands);
    // Stores a result (nullptr removes it); the operand learns the entry's slip.
    void setOperandForName(std::shared_ptr<KWSagaOperand> operand, std::string_view operandName);
    // Nullptr when an archive named a class that is not known here.
    const KQClass* transactionClass() const { return transactionClass_; }
    // The name archived for the class, kept even when the class is missing.
    const std::string& transactionClassName() const { return transactionClassName_; }
    // A non-empty list marks the entry as failed.
    const std::vector<KQErrorRef>& errors() const { return errors_; }
    void addError(KQErrorRef error);

    static bool supportsSecureCoding() { return true; }

protected:
    KWRoutingSlipEntry() = default;

private:
    std::weak_ptr<KWRoutingSlip> routingSlip_;
    Operands operands_;
    std::string name_;
    const KQClass* transactionClass_ = nullptr;
    std::string transactionClassName_;
    std::vector<KQErrorRef> errors_;
};
