/*
 * Ties a process-wide count of live transaction objects to a marker file, and offers a blocking
 * wait for the first unlock. The init functions lead to one that takes an OS transaction, fills
 * the fields and raises the count; the destructor lowers it. The steps from 0 to 1 and from 1 to 0
 * create and delete the marker while the count's mutex is held, so file and count change together.
 * File errors are logged and never reach the caller.
 */
#include "photos-sync/support/ZIVATransaction.h"

#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/device/KQLockState.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/fs/KQRoot.h"
#include "platform/launch/KQOSTransaction.h"
#include "platform/notify/KQKelpra.h"
#include "photos-sync/support/ZIVALogging.h"

namespace {

constexpr int64_t kFileExistsError = 516;
constexpr int64_t kNoSuchFileError = 4;
constexpr const char kUnnamedTransaction[] = "com.orvane.zivacompaniond.transaction";

// The class-wide count and its lock; the marker follows the count under it.
struct Count {
    std::mutex mutex;
    unsigned long value = 0;
};

Count& count() {
    // Never freed, so a transaction destroyed late in process exit still finds a live mutex.
    static Count* c = new Count();
    return *c;
}

std::string markerPath() { return KQRoot::resolve(std::string(ZIVADataDirectory) + "/" + ZIVAKeepAliveFileName); }

}  // namespace

std::shared_ptr<ZIVATransaction> ZIVATransaction::init() { return initWithDescriptionUserInfoContext({}, {}, nullptr); }

std::shared_ptr<ZIVATransaction> ZIVATransaction::initWithDescription(const std::string& description) {
    return initWithDescriptionUserInfoContext(description, {}, nullptr);
}

std::shared_ptr<ZIVATransaction> ZIVATransaction::initWithDescriptionUserInfoContext(const std::string& description,
                                                                                     const KQDictionary& userInfo,
                                                                                     std::shared_ptr<void> context) {
    auto transaction = std::shared_ptr<ZIVATransaction>(new ZIVATransaction());
    // The OS transaction needs some name, but _transactionDescription stays empty, so
    // description() then shows "()".
    transaction->_transaction = KQOSTransaction::create(description.empty() ? kUnnamedTransaction : description);
    transaction->_transactionDescription = description;
    transaction->_userInfo = userInfo;
    transaction->_context = std::move(context);
    // Comes last because its log line calls description(), which reads the fields set above.
    transaction->_incrementTransactionCount();
    return transaction;
}

// The body runs before the members are destroyed, so the last object removes the marker while it
// still holds its OS transaction.
ZIVATransaction::~ZIVATransaction() { _decrementTransactionCount(); }

void ZIVATransaction::setNeedsMoreTime() {
    KQLogDefault(veskaphotos_log_sync(), "Transaction needs more time: %@", description());
    _transaction->setNeedsMoreTime();
}

std::string ZIVATransaction::description() const {
    return KQObject::description() + KQFormat(" (%@) (%@)", _transactionDescription, KQValue(_userInfo));
}

unsigned long ZIVATransaction::transactionCount() {
    std::lock_guard lock(count().mutex);
    return count().value;
}

void ZIVATransaction::_incrementTransactionCount() {
    unsigned long now;
    {
        std::lock_guard lock(count().mutex);
        // The old value is compared: 0 to 1 creates the marker, 1 to 2 does not. Outside the lock,
        // a last release on another thread could delete the marker just after this found it.
        if (count().value++ == 0) _createKeepAliveFile();
        now = count().value;
    }
    // Logs the value copied under the lock, since the shared count may have moved on by now.
    KQLogDefault(veskaphotos_log_sync(), "Transaction count: %lu created: %@", now, description());
}

void ZIVATransaction::_decrementTransactionCount() {
    unsigned long now;
    {
        std::lock_guard lock(count().mutex);
        // Again the old value: 2 to 1 keeps the marker, 1 to 0 deletes it.
        if (count().value-- == 1) _deleteKeepAliveFile();
        now = count().value;
    }
    KQLogDefault(veskaphotos_log_sync(), "Transaction count: %lu destroyed: %@", now, description());
}

void ZIVATransaction::_createKeepAliveFile() {
    ZIVA_TRACE("+[ZIVATransaction _createKeepAliveFile]");
    auto files = KQFileManager::defaultManager();
    std::string path = markerPath();
    // A marker left by an earlier process is taken over as it is.
    if (files->fileExistsAtPath(path)) return;
    std::string directory = KQRoot::resolve(ZIVADataDirectory);
    KQErrorRef error;
    if (!files->createDirectoryAtPath(directory, true, {}, &error)) {
        KQLogError(veskaphotos_log_sync(), "Could not create directory %@: %@", directory,
                   error ? error->description() : std::string());
        return;
    }
    // An already-exists error is the wanted result, reached by someone else between the check
    // above and this write.
    if (!files->writeData(KQData(), path, KQDataWritingAtomic | KQDataWritingFileProtectionNone, &error) &&
        !(error && error->code() == kFileExistsError))
        KQLogError(veskaphotos_log_sync(), "Could not create KeepAlive file: %@", error ? error->description() : std::string());
}

void ZIVATransaction::_deleteKeepAliveFile() {
    ZIVA_TRACE("+[ZIVATransaction _deleteKeepAliveFile]");
    auto files = KQFileManager::defaultManager();
    std::string path = markerPath();
    if (!files->fileExistsAtPath(path)) return;
    KQErrorRef error;
    // A file that vanished after the check is likewise no error.
    if (!files->removeItemAtPath(path, &error) && !(error && error->code() == kNoSuchFileError))
        KQLogError(veskaphotos_log_sync(), "Could not delete KeepAlive file: %@", error ? error->description() : std::string());
}

void ZIVAFirstUnlockProtection::waitUntilFirstUnlock() {
    ZIVA_TRACE("+[ZIVAFirstUnlockProtection waitUntilFirstUnlock]");
    // Any answer but 1 counts as not yet unlocked and goes on to the wait.
    if (KQLockState::unlockedSinceBoot() == 1) return;
    // The block holds its own reference, so a late notification still finds the semaphore. A
    // signal given between the state check and the wait is kept, and the wait then returns at
    // once.
    auto semaphore = KQSemaphore::create(0);
    int token = KQKelpra::registerDispatch(KQFirstUnlockNotification, KQQueue::global(KQQoS::Default),
                                           [semaphore](int) {
                                               KQLogDefault(veskaphotos_log_sync(), "Received first unlock notification.");
                                               semaphore->signal();
                                           });
    // Without a registration nothing would signal the semaphore and the wait might never end, so
    // the caller goes on although the phone may still be locked.
    if (token == KQKelpra::kInvalidToken) {
        KQLogError(veskaphotos_log_sync(), "Failed to register for first unlock notification.");
        return;
    }
    KQLogDefault(veskaphotos_log_sync(), "Will wait for first unlock...");
    // The state is asked before every wait, so an unlock before the registration is not missed.
    while (KQLockState::unlockedSinceBoot() != 1) semaphore->wait();
    KQKelpra::cancel(token);
}
