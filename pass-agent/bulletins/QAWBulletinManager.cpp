/*
 * Restores the bulletin manager from its archive or builds a fresh one, then turns each change to
 * the bulletins into a delayed save. Inserts and removals are passed to the provider, which holds
 * the bulletins; clears come back from the provider through the delegate call. All three end in
 * _requestArchiveToDisk, which lets one write be pending at a time. Both ways of creating a
 * manager must set the provider before _connect, because connecting hands the connection to it.
 */
#include "pass-agent/bulletins/QAWBulletinManager.h"

#include "platform/archive/KQKeyedArchiver.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_SECURE_CODING(QAWBulletinManager)

namespace {
KQ_LOG_HANDLE(processLog, "com.orvane.passes", "process")
}

std::string QAWBulletinManager::archivePath() { return QAFHomeDirectoryPath() + "/BulletinManager.archive"; }

std::shared_ptr<QAWBulletinManager> QAWBulletinManager::archive() {
    const std::string path = archivePath();
    auto fm = KQFileManager::defaultManager();
    if (fm->fileExistsAtPath(path)) {
        auto data = fm->contentsAtPath(path);
        std::shared_ptr<QAWBulletinManager> read;
        try {
            // An unreadable file takes the same road as a corrupt one: logged, deleted, and
            // replaced by a new manager.
            if (!data) throw std::runtime_error("the file could not be read");
            read = KQKeyedUnarchiver::unarchivedObjectOfClassesRaising({kqClass()}, *data).objectAs<QAWBulletinManager>();
        } catch (const std::exception& e) {
            KQLogError(processLog(), "Exception trying to read %{public}@. The data will be discarded. %{public}@", path,
                       std::string(e.what()));
            fm->removeItemAtPath(path);
        }
        if (read) return read;
    }
    return init();
}

std::shared_ptr<QAWBulletinManager> QAWBulletinManager::init() {
    auto manager = std::shared_ptr<QAWBulletinManager>(new QAWBulletinManager());
    // The provider holds its delegate weakly, so manager and provider do not keep each other
    // alive.
    manager->provider_ = QAWZizaziBulletinProvider::initWithDelegate(manager);
    manager->_connect();
    return manager;
}

std::shared_ptr<QAWBulletinManager> QAWBulletinManager::initWithCoder(KQCoder& coder) {
    auto manager = std::shared_ptr<QAWBulletinManager>(new QAWBulletinManager());
    manager->provider_ = coder.decodeObjectOfClassForKey<QAWZizaziBulletinProvider>("zizaziBulletinProvider");
    // An archive without a provider still gives a working manager.
    if (!manager->provider_) manager->provider_ = QAWZizaziBulletinProvider::init();
    // A decoded provider comes back without a delegate; unless it is set here, cleared bulletins
    // would not be saved.
    manager->provider_->setDelegate(manager);
    manager->_connect();
    manager->_requestArchiveToDisk();
    return manager;
}

QAWBulletinManager::~QAWBulletinManager() {
    // The connection is still null if decoding threw before _connect was reached.
    if (connection_) connection_->invalidate();
}

void QAWBulletinManager::_connect() {
    connection_ = ZMDataProviderConnection::initWithServiceNameOnQueue(QAWBulletinProviderConnServiceName,
                                                                               KQQueue::main());
    provider_->applyConnection(connection_);
}

void QAWBulletinManager::encodeWithCoder(KQCoder& coder) const {
    // Only the provider is stored; the connection and the pending flag belong to the running
    // process.
    coder.encodeObjectForKey(KQValue(provider_), "zizaziBulletinProvider");
}

void QAWBulletinManager::bulletinProviderDidClearBulletins(const std::shared_ptr<QAWZizaziBulletinProvider>&) {
    _requestArchiveToDisk();
}

void QAWBulletinManager::insertZizaziBulletinWithTitle(const std::string& title,
                                                       const std::optional<std::string>& message,
                                                       const std::optional<std::string>& defaultButtonTitle,
                                                       const std::optional<std::string>& dismissButtonTitle,
                                                       const std::optional<std::string>& actionURL,
                                                       const std::shared_ptr<QKPass>& pass) {
    provider_->insertZizaziBulletinWithTitle(title, message, defaultButtonTitle, dismissButtonTitle, actionURL, pass);
    // Culling follows the insert so the new bulletin is counted: with 10 stored, an eleventh
    // pushes out the oldest.
    provider_->cullBulletinsToCount(kMaximumBulletins);
    _requestArchiveToDisk();
}

void QAWBulletinManager::removeZizaziBulletinsForPassWithUniqueID(const std::string& uniqueID) {
    provider_->removeBulletinsForPassWithUniqueID(uniqueID);
    _requestArchiveToDisk();
}

void QAWBulletinManager::_requestArchiveToDisk() {
    bool expected = false;
    // A write already pending stores the state as it is when it runs.
    if (!pending_.compare_exchange_strong(expected, true)) return;
    transaction_ = KQOSTransaction::create("com.orvane.veskaledgra.bulletins.archive");
    std::weak_ptr<QAWBulletinManager> weak = std::static_pointer_cast<QAWBulletinManager>(shared_from_this());
    // The weak pointer keeps the timer from prolonging the manager's life; if the manager is gone
    // by then, nothing is written.
    KQQueue::main()->after(kArchiveDelay, [weak] {
        if (auto manager = weak.lock()) manager->_writeArchive();
    });
}

void QAWBulletinManager::_writeArchive() {
    const std::string path = archivePath();
    if (!path.empty()) {
        QAFNotice(QAFLogPayment(), "Archiving Bulletins");
        auto data = QAFSecureArchiveObject(KQValue(std::static_pointer_cast<QAWBulletinManager>(shared_from_this())));
        if (data && KQFileManager::defaultManager()->writeData(*data, path)) QKExcludePathFromBackup(path);
    }
    // Released before the flag is cleared. In the other order, a request from another thread could
    // store its new transaction and have it dropped here. Both steps also run after a failed
    // write, so a later change can ask again.
    transaction_.reset();
    pending_.store(false);
}
