/*
 * Ties one collection's folder to a store queue and an observer queue, both serial. Asynchronous
 * work goes out inside a named transaction, while reads that need an answer wait on the store
 * queue.
 */
#include "faces/store/QELDStoreBase.h"

#include "faces/store/QELDActivityTracker.h"
#include "faces/store/QELDStoreFiles.h"
#include "platform/kits/faces/QELDefines.h"

QELDStoreBase::QELDStoreBase(Names names, std::string collectionIdentifier, std::optional<KQUUID> deviceUUID,
                             std::string storeDirectory)
    : storeDirectory_(std::move(storeDirectory)),
      collectionIdentifier_(std::move(collectionIdentifier)),
      deviceUUID_(deviceUUID),
      names_(names) {
    queue_ = qeld::serialQueueForObject(names.queue, this);
    observerCallbackQueue_ = qeld::serialQueueForObject(names.observerQueue, this);
}

// Static, so a subclass can check an identifier before it builds a store whose folder would carry
// that name.
bool QELDStoreBase::acceptsCollectionIdentifier(const char* kind, const std::string& collectionIdentifier,
                                                const std::optional<KQUUID>& deviceUUID) {
    if (qeld::isValidFolderName(collectionIdentifier)) return true;
    KQLogError(QELLoggingObjectForDomain(8), "refusing %@ for invalid collection identifier '%@' (device %@)",
               std::string(kind), collectionIdentifier, qeld::uuidText(deviceUUID));
    return false;
}

std::string QELDStoreBase::description() const {
    return collectionIdentifier_ + ":" + (deviceUUID_ ? deviceUUID_->UUIDString() : std::string("global"));
}

void QELDStoreBase::synchronize() {
    // The queue is serial, so the empty block runs after all work queued earlier, and sync returns
    // once it has run.
    queue_->sync([] {});
}

void QELDStoreBase::_onQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(queue_, names_.asyncWorkTransaction, std::move(block));
}

void QELDStoreBase::_onObserverQueue_async(std::function<void()> block) {
    QELDAsyncInTransaction(observerCallbackQueue_, names_.observerTransaction, std::move(block));
}

float QELDStoreBase::version() {
    float value = 0;
    // Reading on the store queue keeps this in order with version writes made there; value may be
    // captured by reference because sync waits.
    queue_->sync([&] { value = qeld::readVersion(path("version.string")); });
    return value;
}

// Does not switch queues itself: the caller must already be on the store queue.
void QELDStoreBase::_queue_writeVersion(float version) { qeld::writeVersion(path("version.string"), version); }
