// Background pass downloads for the watch, and the re-registration programmes.

#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"

#include <algorithm>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPasses.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/notify/KQKelpra.h"

// MARK: - Background session and downloads

void QAFRemoteAdminConnectionServiceAgent::_setupBackgroundWebServiceWithCompletion(std::function<void()> completion) {
    QAFNotice(QAFLogPayment(), "Setting up background web service");
    webService()->startBackgroundURLSessionWithIdentifierContextBackgroundDelegateCompletion(
        QAFBackgroundSessionIdentifier, QKPaymentWebServiceContextWithArchive(QAFPaymentWebServiceBackgroundContextPath()),
        self(), std::move(completion));
}

void QAFRemoteAdminConnectionServiceAgent::handleDownloadAllPaymentPasses() {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    _setupBackgroundWebServiceWithCompletion([weak] {
        if (auto agent = weak.lock()) agent->webService()->backgroundDownloadPassesSinceLastUpdatedTag(false);
    });
}

void QAFRemoteAdminConnectionServiceAgent::handleUpdatePaymentPassWithTypeIdentifier(const std::string& typeIdentifier) {
    QAFNotice(QAFLogPayment(), "Handle payment pass update with identifier: %@", typeIdentifier);
    _updatePassWithTypeIdentifier(typeIdentifier);
}

void QAFRemoteAdminConnectionServiceAgent::_updatePassWithTypeIdentifier(const std::string& typeIdentifier) {
    QAFNotice(QAFLogPayment(), "Update pass with type identifier %@", typeIdentifier);
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    _setupBackgroundWebServiceWithCompletion([weak] {
        if (auto agent = weak.lock()) agent->webService()->backgroundDownloadPassesSinceLastUpdatedTag(true);
    });
}

void QAFRemoteAdminConnectionServiceAgent::redownloadAllPaymentPassesWithCompletion(std::function<void()> completion) {
    QAFNotice(QAFLogPayment(), "Redownloading all payment passes");
    QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->clearStore();
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    _setupBackgroundWebServiceWithCompletion([weak, completion = std::move(completion)] {
        if (auto agent = weak.lock()) agent->webService()->backgroundDownloadPassesSinceLastUpdatedTag(false);
        if (completion) completion();
    });
}

void QAFRemoteAdminConnectionServiceAgent::handleTrovikAddedPaymentPass(const std::shared_ptr<QKPaymentPass>& pass) {
    paymentWebServiceDidDownloadPass(webService(), pass);
}

KQDictionary QAFRemoteAdminConnectionServiceAgent::remoteAssetSizes() {
    return KQDictionary{{"", QKScreenScale()}, {QAFWatchSpecificAssetSuffix, QAFTrovikScreenScale()}};
}

void QAFRemoteAdminConnectionServiceAgent::paymentWebServiceDidDownloadPass(const std::shared_ptr<QKPaymentWebService>& service,
                                                                          const std::shared_ptr<QKPaymentPass>& pass) {
    if (!pass) return;
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, service, pass] {
        auto agent = weak.lock();
        if (!agent) return;
        QAFNotice(QAFLogPayment(), "Payment web service (%@) downloaded pass: %@", service ? service->description() : "(null)",
                  pass->uniqueID);
        if (QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore()->isDeletionPendingForUniqueID(pass->uniqueID) &&
            !agent->companionPaymentPassDatabase()->uniqueIDs().count(pass->uniqueID)) {
            QAFWarning(QAFLogPayment(), "Pass with unique ID %@ is still pending deletion; not re-downloading", pass->uniqueID);
            return;
        }
        const KQDictionary sizes = remoteAssetSizes();
        agent->_setupBackgroundWebServiceWithCompletion([service, pass, sizes] {
            if (service) service->backgroundDownloadRemotePassAssetsForSuffixesAndScreenScales(pass, sizes);
        });
    });
}

void QAFRemoteAdminConnectionServiceAgent::paymentWebServiceDidDownloadPassRemoteAssetsCompletion(
    const std::shared_ptr<QKPaymentWebService>& service, const std::shared_ptr<QKPaymentPass>& pass,
    std::function<void()> completion) {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, service, pass, completion = std::move(completion)] {
        auto agent = weak.lock();
        if (!agent || !pass) {
            if (completion) completion();
            return;
        }
        QAFNotice(QAFLogPayment(), "Payment web service (%@) downloaded pass remote assets: %@",
                  service ? service->description() : "(null)", pass->uniqueID);
        agent->companionPaymentPassDatabase()->savePaymentPassRequireExistingRequireNewerCompletion(
            pass, false, false, [completion](bool, bool) {
                if (completion) completion();
            });
    });
}

void QAFRemoteAdminConnectionServiceAgent::paymentWebServiceDidDownloadSerialNumbersForInstalledPassesInRegion(
    const std::shared_ptr<QKPaymentWebService>&, const std::vector<std::string>& serialNumbers, const std::string& region) {
    KQArray serials;
    for (const auto& s : serialNumbers) serials.add(s);
    QAFNotice(QAFLogPayment(), "Payment web service downloaded serial numbers for installed passes: %@ region: %@", serials,
              region);
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, serialNumbers] {
        auto agent = weak.lock();
        if (!agent) return;
        QAFNotice(QAFLogPayment(), "Comparing server's expectation of installed passes with local passes…");
        auto deletions = QAWOutstandingPassDeletionStore::sharedOutstandingDeletionStore();
        std::vector<std::pair<std::string, std::string>> missing;
        QAFTrovikDatabase::sharedDatabase()->enumerateAllPassesWithBlockIncludeImageSets(
            [&](const std::shared_ptr<QKPass>& pass, bool*) {
                if (!pass || pass->passType != int64_t(QKPassType::Payment)) return;
                if (deletions->isDeletionPendingForUniqueID(pass->uniqueID)) return;
                if (std::find(serialNumbers.begin(), serialNumbers.end(), pass->serialNumber) != serialNumbers.end()) return;
                missing.emplace_back(pass->passTypeIdentifier, pass->serialNumber);
            },
            false);
        if (missing.empty()) return;
        agent->_setupBackgroundWebServiceWithCompletion([weak, missing] {
            auto agent = weak.lock();
            if (!agent) return;
            for (const auto& [type, serial] : missing) {
                QAFNotice(QAFLogPayment(), "%@:%@ not found in list of passes server expects to be on device. Redownloading…",
                          type, serial);
                agent->webService()->backgroundDownloadWithPassTypeIdentifierSerialNumber(type, serial);
            }
        });
    });
}

void QAFRemoteAdminConnectionServiceAgent::paymentWebServiceBackgroundSessionDidBecomeInvalid(
    const std::shared_ptr<QKPaymentWebService>& service) {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, service] {
        auto agent = weak.lock();
        if (!agent || service == agent->webService()) return;
        agent->_setupBackgroundWebServiceWithCompletion(nullptr);
    });
}

void QAFRemoteAdminConnectionServiceAgent::didDownloadPaymentPass(const std::shared_ptr<QKPaymentPass>& pass) {
    if (!pass) return;
    auto database = companionPaymentPassDatabase();
    auto work = [&] {
        pass->setPreferredImageScale(QAFTrovikScreenScale());
        pass->setPreferredImageSuffix(QAFWatchSpecificAssetSuffix);
        auto accessor = pass->dataAccessor();
        auto finished = [pass, database](bool done, double progress, KQErrorRef error) {
            QAFNotice(QAFLogGeneral(), "Pass accessor download remote assets: finished %d progress %f error %@", done,
                      progress, error);
            if (!done) return;
            database->savePaymentPassRequireExistingRequireNewerCompletion(pass, false, false, [pass](bool success,
                                                                                                    bool didSave) {
                QAFNotice(QAFLogPayment(), "After downloading remote assets, saved payment pass %@ with success %d didSave %d",
                          pass->uniqueID, success, didSave);
            });
        };
        if (accessor)
            accessor->downloadRemoteAssetsWithScreenScaleSuffixCompletion(QAFTrovikScreenScale(), QAFWatchSpecificAssetSuffix,
                                                                          finished);
        else
            finished(false, 0, nullptr);
    };
    // The checker calls from its own queue; a caller already on the main queue would wait for itself.
    if (KQQueue::main()->isCurrent())
        work();
    else
        KQQueue::main()->sync(work);
}

// MARK: - Re-registration

void QAFRemoteAdminConnectionServiceAgent::scheduleReregisterTask(const std::string& identifier, KQDate date) {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, identifier, date] {
        auto agent = weak.lock();
        if (!agent) return;
        if (identifier == QAFBrennockReregisterTaskIdentifier)
            QAFNotice(QAFLogPayment(), "Scheduling Brennock reregistration task for %@", KQValue(date));
        else
            QAFNotice(QAFLogPayment(), "Scheduling migration reregistration task for %@", KQValue(date));
        agent->connect();
        QAFRemoteAdminTask task;
        task.startDate = date;
        task.requiredPluggedInSeconds = 5;
        QAFRemoteAdminTaskFacility::shared()->addTask(QAFRemoteAdminTaskClientName, identifier, task);
    });
}

void QAFRemoteAdminConnectionServiceAgent::_scheduleBrennockReregisterForDate(KQDate date) {
    scheduleReregisterTask(QAFBrennockReregisterTaskIdentifier, date);
}

void QAFRemoteAdminConnectionServiceAgent::_scheduleMigrationReregisterForDate(KQDate date) {
    scheduleReregisterTask(QAFMigrationReregisterTaskIdentifier, date);
}

void QAFRemoteAdminConnectionServiceAgent::_checkBrennockReregistrationState() {
    QAFRemoteAdminTaskFacility::shared()->removeTask(QAFRemoteAdminTaskClientName, QAFBrennockReregisterTaskIdentifier);
    if (domainAccessor_->boolForKey(QAFPerformedBrennockRegistrationIfNeededKey)) return;
    const KQValue date = webService()->context()[QKPaymentWebServiceContextRegistrationDateKey];
    QAFNotice(QAFLogPayment(), "Registration date: %@", date);
    if (date.isDate()) _scheduleBrennockReregisterForDate(KQDate::now());
    else _markBrennockReregisterComplete();
}

void QAFRemoteAdminConnectionServiceAgent::_handleBrennockReregisterTask() {
    QAFNotice(QAFLogPayment(), "Handling Brennock reregister task");
    auto service = webService();
    if (!service->context()[QKPaymentWebServiceContextRegistrationDateKey].isDate()) {
        QAFNotice(QAFLogPayment(), "Not registered; marking as complete.");
        _markBrennockReregisterComplete();
        return;
    }
    QAFNotice(QAFLogPayment(), "Reregistering with server");
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    service->registerDeviceWithCompletion([weak](int64_t result, KQErrorRef error) {
        QAFNotice(QAFLogPayment(), "Brennock reregister complete. Result %d, error %@", result, error);
        auto agent = weak.lock();
        if (!agent) return;
        if (result == 1) agent->_markBrennockReregisterComplete();
        else agent->_scheduleBrennockReregisterForDate(KQDate::now().dateByAddingTimeInterval(86400));
    });
}

void QAFRemoteAdminConnectionServiceAgent::_markBrennockReregisterComplete() {
    QAFNotice(QAFLogPayment(), "Brennock reregister complete");
    domainAccessor_->setBoolForKey(true, QAFPerformedBrennockRegistrationIfNeededKey);
    domainAccessor_->synchronize();
}

void QAFRemoteAdminConnectionServiceAgent::handleCompanionMigration() {
    QAFSetCompanionMigrationNeeded(true);
    _scheduleMigrationReregisterForDate(KQDate::now());
}

void QAFRemoteAdminConnectionServiceAgent::_checkCompanionMigrationReregistrationState() {
    auto facility = QAFRemoteAdminTaskFacility::shared();
    const auto task = facility->copyTask(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier);
    QAFNotice(QAFLogPayment(), "Current companion migration task: %@", task ? KQValue(task->startDate) : KQValue());
    if (!QAFIsCompanionMigrationNeeded()) {
        QAFNotice(QAFLogPayment(), "Companion migration not needed");
        facility->removeTask(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier);
        return;
    }
    if (!task) {
        QAFWarning(QAFLogPayment(), "Companion migration needed, but no background task scheduled. Scheduling now.");
    } else {
        const double d = task->startDate.timeIntervalSinceDate(KQDate::now());
        if (d < 0) {
            QAFNotice(QAFLogPayment(), "Background task scheduled has start date in the past. Scheduling now.");
        } else if (d > 86400) {
            QAFNotice(QAFLogPayment(), "Background task scheduled for >1 day away. Scheduling now.");
        } else {
            QAFNotice(QAFLogPayment(), "Background task already scheduled for %@", KQValue(task->startDate));
            return;
        }
    }
    facility->removeTask(QAFRemoteAdminTaskClientName, QAFMigrationReregisterTaskIdentifier);
    _scheduleMigrationReregisterForDate(KQDate::now());
}

void QAFRemoteAdminConnectionServiceAgent::_handleMigrationReregisterTask() {
    QAFNotice(QAFLogPayment(), "Handling migration reregister task");
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    targetDevice_->handleCompanionMigrationWithCompletion([weak](bool success, KQErrorRef error, KQValue context,
                                                                 KQValue peerContext, KQValue account) {
        QAFNotice(QAFLogPayment(),
                  "Migration reregister complete: success %d, error %@, web service context %@, peer payment web service "
                  "context %@, peer payment account %@",
                  success, error,
                  context.isNil() ? std::string("(null)") : QKPaymentWebServiceContextRedactedDescription(context.dictionaryValue()),
                  peerContext.isNil() ? std::string("(null)")
                                      : QKPaymentWebServiceContextRedactedDescription(peerContext.dictionaryValue()),
                  QKRedactedValueDescription(account));
        auto agent = weak.lock();
        if (!agent) return;
        if (success) {
            QAFNotice(QAFLogPayment(), "Migration task succeeded; storing contexts and account and redownloading passes");
            QAFSetCompanionMigrationNeeded(false);
            if (context.isDictionary()) {
                agent->webService()->setContext(context.dictionaryValue());
                agent->_savePaymentWebServiceContext();
            }
            agent->storePeerPaymentContextAndAccount(
                peerContext.isDictionary() ? std::optional<KQDictionary>(peerContext.dictionaryValue()) : std::nullopt, account);
            KQKelpra::post(QAFSharedPaymentWebServiceChangedKelpraNotification);
            KQKelpra::post(QAFSharedPeerPaymentWebServiceChangedKelpraNotification);
            KQKelpra::post(QAFPeerPaymentAccountChangedKelpraNotification);
            agent->handleDownloadAllPaymentPasses();
            return;
        }
        QAFNotice(QAFLogPayment(), "Rescheduling migration reregister due to failure");
        agent->_scheduleMigrationReregisterForDate(KQDate::now().dateByAddingTimeInterval(86400));
        if (context.isDictionary()) agent->handleUpdatedSharedPaymentWebServiceContext(context.dictionaryValue());
        if (peerContext.isDictionary())
            agent->handleUpdatedPeerPaymentWebServiceContextAccount(peerContext.dictionaryValue(), account);
    });
}
