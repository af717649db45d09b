#include "registry/store/VXOSTransactionLogger.h"

#include "registry/store/VXOSTransaction.h"

#include "platform/core/KQAssert.h"
#include "platform/core/KQError.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"

namespace {
constexpr const char* kLoggerQueueLabel = "com.orvane.veskaregistryd.VXOSTransaction";
constexpr const char* kStateDirectory = "/var/owner/Library/DeviceRegistry.state";
constexpr const char* kKeepAliveFileName = "KeepAlive";
} // namespace

VXOSTransactionLogger::VXOSTransactionLogger()
    : queue_(KQQueue::serial(kLoggerQueueLabel, KQQueueAttributes::autoreleasing())) {}

std::shared_ptr<VXOSTransactionLogger> VXOSTransactionLogger::sharedInstance() {
    return KQShared<VXOSTransactionLogger>::get(
        [] { return std::shared_ptr<VXOSTransactionLogger>(new VXOSTransactionLogger()); });
}

void VXOSTransactionLogger::addTransaction(const VXOSTransaction* transaction) {
    if (!transaction) return;
    // Waiting for our own queue from inside it could never end; fail loudly instead.
    KQ_ASSERT_MSG(!queue_->isCurrent(), "a VXOSTransaction was created on the transaction logger's queue");
    const uint64_t key = transaction->identityKey();
    const std::string name = transaction->name();
    queue_->sync([&] {
        if (!masterTransaction_) {
            masterTransaction_ = KQOSTransaction::create(kMasterTransactionName);
            createKeepAliveFile();
            KQLogDefault(vx_daemon_log(), "VXOSTransaction master os-transaction created");
        }
        outstandingTransactions_[key] = name;
        dumpTransactionsIsAdded(key, true);
    });
}

void VXOSTransactionLogger::removeTransaction(const VXOSTransaction* transaction) {
    if (!transaction) return;
    const uint64_t key = transaction->identityKey();
    auto self = kq::as<VXOSTransactionLogger>(shared_from_this());
    queue_->async([self, key] { self->_queue_removeTransaction(key); });
}

void VXOSTransactionLogger::_queue_removeTransaction(uint64_t key) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!outstandingTransactions_.contains(key)) return;
    // Logged before the removal so the line still shows the token that ends.
    dumpTransactionsIsAdded(key, false);
    outstandingTransactions_.erase(key);
    if (outstandingTransactions_.empty()) {
        deleteKeepAliveFile();
        KQLogDefault(vx_daemon_log(), "VXOSTransaction master os-transaction dropped");
        masterTransaction_.reset();
    }
}

void VXOSTransactionLogger::dumpTransactionsIsAdded(std::optional<uint64_t> key, bool isAdded) {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::string line = "VXOSTransaction transactions: ";
    bool first = true;
    for (const auto& [entryKey, name] : outstandingTransactions_) {
        if (!first) line += ", ";
        first = false;
        if (key && *key == entryKey) line += isAdded ? "+" : "-";
        line += name;
    }
    KQLogDefault(vx_daemon_log(), "%{public}@", line);
}

std::string VXOSTransactionLogger::keepAliveFilePath() {
    return KQRoot::resolve(kStateDirectory) + "/" + kKeepAliveFileName;
}

void VXOSTransactionLogger::createKeepAliveFile() {
    auto fileManager = KQFileManager::defaultManager();
    const std::string path = keepAliveFilePath();
    if (fileManager->fileExistsAtPath(path)) return;

    const std::string directory = KQRoot::resolve(kStateDirectory);
    KQErrorRef error;
    if (!fileManager->createDirectoryAtPath(directory, true, {}, &error)) {
        KQLogError(vx_daemon_log(), "Can't create path %{public}@! error=%{public}@", directory, error);
        return;
    }
    // No protection: the marker must be readable before the first unlock.
    if (!fileManager->writeData(KQData(), path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error)) {
        if (error && error->is(KQBaseErrorDomain, KQFileWriteFileExistsError)) return;
        KQLogError(vx_daemon_log(), "Failed to create KeepAlive file with error: %{public}@", error);
    }
}

void VXOSTransactionLogger::deleteKeepAliveFile() {
    auto fileManager = KQFileManager::defaultManager();
    const std::string path = keepAliveFilePath();
    if (!fileManager->fileExistsAtPath(path)) return;
    KQErrorRef error;
    if (!fileManager->removeItemAtPath(path, &error)) {
        if (error && error->is(KQBaseErrorDomain, KQFileNoSuchFileError)) return;
        KQLogError(vx_daemon_log(), "Failed to delete KeepAlive file with error: %{public}@", error);
    }
}

VXOSTransactionLogger::TransactionTable VXOSTransactionLogger::outstandingTransactions() {
    if (queue_->isCurrent()) return outstandingTransactions_;
    TransactionTable snapshot;
    queue_->sync([&] { snapshot = outstandingTransactions_; });
    return snapshot;
}

std::shared_ptr<KQOSTransaction> VXOSTransactionLogger::masterTransaction() {
    if (queue_->isCurrent()) return masterTransaction_;
    std::shared_ptr<KQOSTransaction> snapshot;
    queue_->sync([&] { snapshot = masterTransaction_; });
    return snapshot;
}
