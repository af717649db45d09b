#pragma once

#include "platform/core/KQObject.h"

#include <cstdint>
#include <memory>
#include <string>

class VXOSTransactionLogger;

// A named keep-alive token. While any token lives the daemon holds one OS
// transaction and the "KeepAlive" marker; the token ends when its last
// reference drops.
class VXOSTransaction : public KQObject {
    KQ_CLASS(VXOSTransaction, KQObject)

public:
    // The name becomes "<name>.XXXX" with the first four characters of a new UUID.
    static std::shared_ptr<VXOSTransaction> transactionWithName(const std::string& name);
    static std::shared_ptr<VXOSTransaction> initWithName(const std::string& name);
    ~VXOSTransaction() override;

    const std::string& name() const { return name_; }
    std::string description() const override;

    // Stands for the token in the logger's table; unique per token for the
    // life of the process, so a freed token's slot can never be mistaken for a new one.
    uint64_t identityKey() const { return identityKey_; }

protected:
    explicit VXOSTransaction(std::string name);

private:
    const std::string name_;
    const uint64_t identityKey_;
    // The logger this token registered with; weak so a token never keeps a
    // logger alive that has been replaced (tests reset shared instances).
    std::weak_ptr<VXOSTransactionLogger> logger_;
};
