/*
 * Funnels contact store work through one serial queue and builds a batched walk over the contacts
 * on top of it. Synchronous and asynchronous access both end in run, which counts nested uses and
 * keeps one store object from the start of the outermost use to its end. The count and the store
 * pointer are changed without a lock, so run must execute on the queue. The iterator enters the
 * shared interface once for the total and again for each batch, which leaves the queue free for
 * other work in between.
 */
#include "contacts-sync/ZNTContactsInterface.h"

#include "platform/core/KQAutoreleasePool.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/launch/KQOSTransaction.h"
#include "contacts-sync/ZNTLog.h"

KQ_REGISTER_CLASS(ZNTContactsInterface)

namespace {
const KQLogHandle& contactsLog() { return ZNTPhoneLog(); }
}  // namespace

std::shared_ptr<ZNTContactsInterface> ZNTContactsInterface::sharedInstance() {
    return KQShared<ZNTContactsInterface>::get([] { return init(); });
}

std::shared_ptr<ZNTContactsInterface> ZNTContactsInterface::init() {
    auto i = std::shared_ptr<ZNTContactsInterface>(new ZNTContactsInterface());
    i->q_ = KQQueue::serial("ZNTContactsInterface");
    return i;
}

void ZNTContactsInterface::run(const AccessBlock& block) {
    // Begin a use: the outermost one makes the store object of the nest.
    if (inUse_++ == 0) store_ = PCContactStore::init();
    {
        // The pool closes before the count drops, so what the block autoreleased goes while store_
        // still holds the store.
        KQAutoreleasePool pool;
        PCContactStoreRef store = store_;
        block(store);
    }
    // A nested call takes the count from 1 to 2 and back and sees the same store; only the step
    // from 1 to 0 lets it go.
    if (inUse_-- == 1) store_.reset();
}

void ZNTContactsInterface::accessSync(const AccessBlock& block) {
    if (q_->isCurrent()) {
        run(block);
        return;
    }
    auto self = std::static_pointer_cast<ZNTContactsInterface>(shared_from_this());
    // Capturing the block by reference is enough because sync returns after it has run;
    // accessAsync has to move its block into the closure instead.
    q_->sync([self, &block] { self->run(block); });
}

void ZNTContactsInterface::accessAsync(AccessBlock block) {
    auto self = std::static_pointer_cast<ZNTContactsInterface>(shared_from_this());
    auto transaction = KQOSTransaction::create("accessAsync");
    q_->async([self, block = std::move(block), transaction] { self->run(block); });
}

std::string ZNTContactsInterface::description() const {
    return KQFormat("<%@: %p inUse=%d store=%p>", className(), static_cast<const void*>(this), int(inUse_),
                    static_cast<const void*>(store_.get()));
}

std::unique_ptr<ZNTContactsIterator> ZNTContactsIterator::init() {
    auto it = std::unique_ptr<ZNTContactsIterator>(new ZNTContactsIterator());
    it->logger_ = KQTransmissionLogger::createWithTag("watch.contactsync");
    return it;
}

void ZNTContactsIterator::enumerateAllContactsWithKeysBlock(const std::vector<std::string>& keys,
                                                            const Visitor& visitor) {
    auto interface = ZNTContactsInterface::sharedInstance();
    // Stays 0 when there is no store or the count fails, so the loop below does not run and the
    // visitor is not called.
    int64_t total = 0;
    interface->accessSync([&](const PCContactStoreRef& store) {
        KQErrorRef error;
        auto count = store ? store->unifiedContactCountWithError(&error) : std::nullopt;
        if (!count) {
            KQLogError(contactsLog(), "Failure to fetch contact count: %{public}@", error);
            return;
        }
        total = *count;
    });
    bool stop = false;
    // The total is read once up front: 450 unified contacts give batches at offsets 0, 200 and
    // 400.
    for (int64_t offset = 0; total >= 1 && offset < total && !stop; offset += kBatchSize) {
        interface->accessSync([&](const PCContactStoreRef& store) {
            if (!store) return;
            auto request = PCContactFetchRequest::initWithKeysToFetch(keys);
            request->setPredicate(PCContactPredicate::predicateForContactsInRange(offset, kBatchSize));
            request->setSortOrder(PCContactSortOrder::FamilyName);
            request->setUnifyResults(true);
            if (logger_ && logger_->acceptsInfo()) logger_->logInfo("Reading contacts");
            int64_t k = 0;
            KQErrorRef ignored;  // a failed batch visits nothing; the next one is tried
            store->enumerateContactsWithFetchRequestError(request, &ignored, [&](const PCContactRef& unified,
                                                                                 bool* storeStop) {
                // Counts unified contacts, so the linked contacts of one share a value: the 51st
                // contact of the batch at 200, out of 450, reports 250/450, about 0.56.
                const double progress = double(offset + k) / double(total);
                auto visit = [&](const PCContactRef& contact) {
                    // The outer flag ends the batch loop and storeStop ends the enumeration of
                    // this batch; both are needed to finish the walk early.
                    if (visitor(contact, progress)) stop = true;
                    if (stop) *storeStop = true;
                };
                if (unified->linkedContacts().empty()) {
                    visit(unified);
                } else {
                    // The rest of a unified contact is still visited after a stop.
                    for (const auto& linked : unified->linkedContacts()) visit(linked);
                }
                ++k;
            });
        });
    }
}
