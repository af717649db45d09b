#pragma once

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQOSTransaction.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>

class VXOSTransaction;

// Keeps the one OS transaction and the "KeepAlive" marker while any
// VXOSTransaction lives, and logs every token's start and end with the list
// of tokens still alive.
class VXOSTransactionLogger : public KQObject {
    KQ_CLASS(VXOSTransactionLogger, KQObject)

public:
    // Identity key of a token -> its name, enumerated in creation order.
    using TransactionTable = std::map<uint64_t, std::string>;

    static std::shared_ptr<VXOSTransactionLogger> sharedInstance();

    // Waits until the token is recorded. Must not be called on queue().
    void addTransaction(const VXOSTransaction* transaction);
    // Never waits: it runs while the token is being destroyed. Nil does nothing.
    void removeTransaction(const VXOSTransaction* transaction);
    // Queue side: logs the table, marking the entry of `key` with "+" or "-".
    void dumpTransactionsIsAdded(std::optional<uint64_t> key, bool isAdded);

    static void createKeepAliveFile();
    static void deleteKeepAliveFile();
    static std::string keepAliveFilePath();

    // Snapshots taken on the logger's queue.
    TransactionTable outstandingTransactions();
    std::shared_ptr<KQOSTransaction> masterTransaction();
    KQQueueRef queue() const { return queue_; }

    static constexpr const char* kMasterTransactionName = "com.orvane.veskaregistryd";

protected:
    VXOSTransactionLogger();

private:
    void _queue_removeTransaction(uint64_t key);

    const KQQueueRef queue_;
    TransactionTable outstandingTransactions_;            // on queue_
    std::shared_ptr<KQOSTransaction> masterTransaction_;  // on queue_; present iff the table is not empty
};
