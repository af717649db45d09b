#include "pass-agent/services/QAWCompanionPassSyncService.h"

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/fs/KQFileManager.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPassBundle.h"
#include "platform/launch/KQOSTransaction.h"

KQ_REGISTER_CLASS(QAWCompanionPassSyncService)

namespace {

// The database keeps bundles: a pass that came as archive data is written as
// one first.
bool giveBundle(QKPaymentPass& pass) {
    const std::string folder = KQFileManager::defaultManager()->temporaryDirectory() + "/PassSyncIncoming";
    KQFileManager::defaultManager()->createDirectoryAtPath(folder, true, KQDictionary{{KQFilePosixPermissions, int64_t(0700)}});
    auto bundle = QKPassWriteBundle(pass, folder);
    auto accessor = bundle ? QKFileDataAccessor::initWithFileURL(KQURL::fileURLWithPath(*bundle)) : nullptr;
    if (!accessor) return false;
    pass.setDataAccessor(accessor);
    return true;
}

}  // namespace

std::shared_ptr<QAWCompanionPassSyncService> QAWCompanionPassSyncService::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    auto service = std::shared_ptr<QAWCompanionPassSyncService>(new QAWCompanionPassSyncService());
    service->initWithEngineRole(1);
    service->setCompanionPaymentPassDatabase(std::move(database));
    return service;
}

QAWCompanionPassSyncService::~QAWCompanionPassSyncService() {
    if (observer_) KQNotificationCenter::defaultCenter().removeObserver(*observer_);
}

void QAWCompanionPassSyncService::setCompanionPaymentPassDatabase(std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    if (observer_) KQNotificationCenter::defaultCenter().removeObserver(*observer_);
    observer_.reset();
    database_ = std::move(database);
    if (!database_) return;
    std::weak_ptr<QAWCompanionPassSyncService> weak = std::static_pointer_cast<QAWCompanionPassSyncService>(shared_from_this());
    observer_ = KQNotificationCenter::defaultCenter().addObserverForName(
        QAWCompanionPaymentPassDatabaseChangedNotification, database_.get(), nullptr, [weak](const KQNotification& n) {
            if (auto service = weak.lock()) service->_companionPaymentPassDatabaseChanged(n);
        });
}

void QAWCompanionPassSyncService::detach() {
    delegate_.reset();
    dataSource_.reset();
}

QKPassLibrary& QAWCompanionPassSyncService::nonPaymentPassLibrary() {
    return library_ ? *library_ : QKPassLibrary::sharedInstance();
}

std::shared_ptr<QAFPassSyncState> QAWCompanionPassSyncService::currentLibraryPassSyncStateWithReconciledState(
    const std::shared_ptr<QAFPassSyncState>&) {
    std::vector<std::shared_ptr<QKPass>> passes;
    for (const auto& pass : nonPaymentPassLibrary().passes()) {
        if (pass->passType == 1) continue;
        const std::string generated = QKGeneratePassUniqueID(pass->passTypeIdentifier, pass->serialNumber);
        if (pass->uniqueID != generated) {
            QAFWarning(QAFLogGeneral(),
                       "Companion pass sync service: not adding non-payment pass to sync state because its unique ID does "
                       "not match the one generated from its pass type identifier and serial number\n\tpass unique ID "
                       "%@\n\tgenerated unique ID: %@\n\tpass type identifier: %@\n\tserial number: %@",
                       pass->uniqueID, generated, pass->passTypeIdentifier, pass->serialNumber);
            continue;
        }
        passes.push_back(pass);
    }
    if (database_)
        for (const auto& uniqueID : database_->uniqueIDs()) {
            auto payment = database_->paymentPassWithUniqueID(uniqueID);
            if (!payment) {
                QAFWarning(QAFLogGeneral(),
                           "Companion pass sync service: not adding payment pass to sync state because we are unable to "
                           "retrieve it from the pass database\n\tunique ID %@",
                           uniqueID);
                continue;
            }
            passes.push_back(payment);
        }
    return QAFPassSyncState::initWithPasses(passes);
}

int64_t QAWCompanionPassSyncService::settingsForPassWithUniqueID(const std::string& uniqueID) {
    auto source = dataSource();
    return source ? source->companionPassSyncServiceSettingsForPassWithUniqueID(*this, uniqueID) : 0;
}

void QAWCompanionPassSyncService::handleIncomingPassSettingsForPassWithUniqueID(int64_t settings, const std::string& uniqueID) {
    if (auto d = delegate()) d->companionPassSyncServiceReceivedUpdatedSettingsForPassWithUniqueID(*this, settings, uniqueID);
}

void QAWCompanionPassSyncService::handleIncomingCatalog(const std::shared_ptr<QKCatalog>& catalog) {
    QAFError(QAFLogGeneral(), "Companion pass sync service: received unexpected catalog\n\tcatalog: %@",
             catalog ? catalog->description() : std::string("(null)"));
}

std::shared_ptr<QKCatalog> QAWCompanionPassSyncService::catalogToSend() {
    auto answer = std::make_shared<std::shared_ptr<QKCatalog>>();
    auto done = KQSemaphore::create(0);
    nonPaymentPassLibrary().getPassesAndCatalog(false, [answer, done](std::vector<std::shared_ptr<QKPass>>,
                                                                      std::shared_ptr<QKCatalog> catalog) {
        *answer = std::move(catalog);
        done->signal();
    });
    done->wait();
    if (!*answer) QAFWarning(QAFLogGeneral(), "Companion pass sync service: no catalog retrieved from the pass library");
    return *answer;
}

void QAWCompanionPassSyncService::passSyncEngineRequestsAddPassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData& passData, const std::shared_ptr<QAFPassSyncStateItem>& item, Completion completion) {
    QAFNotice(QAFLogGeneral(), "Companion pass sync service: engine requests add of pass\n\tSync state item: %@",
              item ? item->description() : std::string("(null)"));
    _savePassDataForSyncStateItemCompletion(passData, item, std::move(completion));
}

void QAWCompanionPassSyncService::passSyncEngineRequestsUpdatePassDataForSyncStateItemCompletion(
    QAFPassSyncService&, const KQData& passData, const std::shared_ptr<QAFPassSyncStateItem>& item, Completion completion) {
    QAFNotice(QAFLogGeneral(), "Companion pass sync service: engine requests update of pass\n\tSync state item: %@",
              item ? item->description() : std::string("(null)"));
    _savePassDataForSyncStateItemCompletion(passData, item, std::move(completion));
}

void QAWCompanionPassSyncService::passSyncEngineRequestsRemovePassWithUniqueIDCompletion(QAFPassSyncService&,
                                                                                        const std::string& uniqueID,
                                                                                        Completion completion) {
    QAFNotice(QAFLogGeneral(), "Companion pass sync service: engine requests removal of pass\n\tunique ID: %@", uniqueID);
    _removePassWithUniqueIDCompletion(uniqueID, std::move(completion));
}

std::optional<KQData> QAWCompanionPassSyncService::passSyncEngineDataForPassWithUniqueID(QAFPassSyncService&,
                                                                                        const std::string& uniqueID) {
    auto pass = _passWithUniqueID(uniqueID);
    if (!pass) return std::nullopt;
    return pass->archiveData();
}

std::shared_ptr<QKPass> QAWCompanionPassSyncService::_passWithUniqueID(const std::string& uniqueID) {
    if (database_)
        if (auto payment = database_->paymentPassWithUniqueID(uniqueID)) return payment;
    auto pass = nonPaymentPassLibrary().passWithUniqueID(uniqueID);
    return pass && pass->passType != 1 ? pass : nullptr;
}

void QAWCompanionPassSyncService::_companionPaymentPassDatabaseChanged(const KQNotification&) { handlePassLibraryChanged(); }

void QAWCompanionPassSyncService::_savePassDataForSyncStateItemCompletion(const KQData& passData,
                                                                          const std::shared_ptr<QAFPassSyncStateItem>& item,
                                                                          Completion completion) {
    // Held until the engine has its answer, so the daemon is not ended as idle in between.
    auto transaction = KQOSTransaction::create(QAWCompanionPassSyncServiceTransactionName);
    auto queue = passSyncQueue();
    auto finish = [transaction, queue, completion = std::move(completion)](bool success) mutable {
        if (!completion) return;  // the transaction goes with this wrapper
        queue->async([transaction, completion, success] {
            completion(success);
            (void)transaction;
        });
    };
    KQErrorRef error;
    // Archive data from the watch is read within the bundle limits.
    auto pass = QKPass::passWithArchiveData(passData, &error);
    if (!pass) {
        QAFWarning(QAFLogGeneral(),
                   "Companion pass sync service: Unable to initialize QKPass with provided data\n\tError: %@\n\tSync state "
                   "item: %@",
                   error ? error->description() : std::string("(null)"), item ? item->description() : std::string("(null)"));
        return finish(false);
    }
    if (auto payment = std::dynamic_pointer_cast<QKPaymentPass>(pass)) {
        if (!database_) return finish(false);
        if (!giveBundle(*payment)) {
            QAFWarning(QAFLogGeneral(), "Companion pass sync service: Unable to write the payment pass as a bundle\n\tunique ID: %@",
                       payment->uniqueID);
            return finish(false);
        }
        const std::string uniqueID = payment->uniqueID;
        database_->savePaymentPassRequireExistingRequireNewerCompletion(
            payment, false, false, [uniqueID, finish](bool success, bool didSave) mutable {
                QAFNotice(QAFLogGeneral(),
                          "Companion pass sync service: Added payment pass to companion database\n\tunique ID: "
                          "%@\n\tsuccess: %d\n\tdid save: %d",
                          uniqueID, int64_t(success), int64_t(didSave));
                finish(success);
            });
        return;
    }
    const std::string uniqueID = pass->uniqueID;
    nonPaymentPassLibrary().addPassesWithCompletionHandler({pass}, [uniqueID, finish](QKPassLibraryAddPassStatus status) mutable {
        QAFNotice(QAFLogGeneral(),
                  "Companion pass sync service: Added non-payment pass to companion database\n\tunique ID: %@\n\tstatus: %d",
                  uniqueID, int64_t(status));
        finish(status == QKPassLibraryAddPassStatus::Added);
    });
}

void QAWCompanionPassSyncService::_removePassWithUniqueIDCompletion(const std::string& uniqueID, Completion completion) {
    auto library = nonPaymentPassLibrary().passWithUniqueID(uniqueID);
    if (library && library->passType != 1) {
        QAFWarning(QAFLogGeneral(), "Companion pass sync service: Removing non-payment pass from companion library\n\tUnique ID: %@",
                   uniqueID);
        nonPaymentPassLibrary().removePassWithUniqueIDDiagnosticReason(uniqueID, "Delete request received from watch");
        if (completion) completion(true);
        return;
    }
    if (database_ && database_->uniqueIDs().count(uniqueID)) {
        auto queue = passSyncQueue();
        database_->removePaymentPassWithUniqueIDCompletion(uniqueID, [uniqueID, queue, completion](bool success, KQErrorRef) {
            QAFNotice(QAFLogGeneral(),
                      "Companion pass sync service: Removed payment pass from companion database\n\tunique ID: %@\n\tsuccess: %d",
                      uniqueID, int64_t(success));
            if (completion) queue->async([completion, success] { completion(success); });
        });
        return;
    }
    QAFNotice(QAFLogGeneral(),
              "Companion pass sync service: Pass does not exist in either database; reporting success\n\tunique ID: %@",
              uniqueID);
    if (completion) completion(true);
}
