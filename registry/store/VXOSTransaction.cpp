#include "registry/store/VXOSTransaction.h"

#include "registry/store/VXOSTransactionLogger.h"

#include "platform/core/KQFormat.h"
#include "platform/core/KQUUID.h"

#include <atomic>

namespace kq::detail {
namespace {
uint64_t nextTransactionIdentity() {
    static std::atomic<uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}
} // namespace
} // namespace kq::detail

VXOSTransaction::VXOSTransaction(std::string name)
    : name_(std::move(name)), identityKey_(kq::detail::nextTransactionIdentity()) {}

std::shared_ptr<VXOSTransaction> VXOSTransaction::transactionWithName(const std::string& name) {
    return initWithName(name);
}

std::shared_ptr<VXOSTransaction> VXOSTransaction::initWithName(const std::string& name) {
    const std::string suffix = KQUUID::random().UUIDString().substr(0, 4);
    std::shared_ptr<VXOSTransaction> transaction(new VXOSTransaction(KQFormat("%@.%@", name, suffix)));
    auto logger = VXOSTransactionLogger::sharedInstance();
    transaction->logger_ = logger;
    logger->addTransaction(transaction.get());
    return transaction;
}

VXOSTransaction::~VXOSTransaction() {
    if (auto logger = logger_.lock()) logger->removeTransaction(this);
}

std::string VXOSTransaction::description() const {
    return "VXOSTransaction: " + name_;
}
