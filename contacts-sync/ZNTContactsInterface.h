#pragma once

// The contacts daemon's one way into the contact store: every unit of work
// runs on one serial queue and gets the store object of its nest of uses.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/log/KQTransmissionLogger.h"
#include "platform/stores/contacts/PCContactStore.h"

class ZNTContactsInterface : public KQObject {
    KQ_CLASS(ZNTContactsInterface, KQObject)

public:
    using AccessBlock = std::function<void(const PCContactStoreRef& store)>;

    static std::shared_ptr<ZNTContactsInterface> sharedInstance();
    static std::shared_ptr<ZNTContactsInterface> init();

    // Runs on the queue while the caller waits; from the queue itself it runs
    // inline as a nested use instead of waiting for itself.
    void accessSync(const AccessBlock& block);
    // Queued; holds the OS transaction "accessAsync" until it has run.
    void accessAsync(AccessBlock block);
    std::string description() const override;

    int32_t inUse() const { return inUse_; }
    const KQQueueRef& queue() const { return q_; }

protected:
    ZNTContactsInterface() = default;

private:
    void run(const AccessBlock& block);

    PCContactStoreRef store_;
    int32_t inUse_ = 0;
    KQQueueRef q_;
};

class ZNTContactsIterator {
public:
    // Called with each raw contact and the share of unified contacts done
    // (0 to below 1); answers whether to stop.
    using Visitor = std::function<bool(const PCContactRef& contact, double progress)>;

    static std::unique_ptr<ZNTContactsIterator> init();

    // Batches of 200 unified contacts, each one use of the interface. Never
    // from the interface's queue.
    void enumerateAllContactsWithKeysBlock(const std::vector<std::string>& keys, const Visitor& visitor);

    KQTransmissionLogger* logger() const { return logger_.get(); }
    void setLogger(std::unique_ptr<KQTransmissionLogger> logger) { logger_ = std::move(logger); }

    static constexpr int64_t kBatchSize = 200;

private:
    ZNTContactsIterator() = default;
    std::unique_ptr<KQTransmissionLogger> logger_;
};
