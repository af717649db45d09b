#include "pass-agent/remoteadmin/QAFRemoteAdminConnectionServiceAgent.h"

#include <algorithm>
#include <atomic>
#include <mutex>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/device/KQLockState.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQSemaphore.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQPreferences.h"

namespace {

// Stored transactions carry the credential type they were saved with; the
// watch's copy does not, so it is left out of the comparison.
bool sameTransaction(KQDictionary stored, const KQDictionary& incoming) {
    if (!incoming.contains(QAFTransactionPaymentCredentialTypeKey)) stored.remove(QAFTransactionPaymentCredentialTypeKey);
    return KQValue(stored) == KQValue(incoming);
}

}  // namespace

std::shared_ptr<QAFRemoteAdminConnectionServiceAgent>
QAFRemoteAdminConnectionServiceAgent::initWithCompanionPaymentPassDatabase(
    std::shared_ptr<QAWCompanionPaymentPassDatabase> database) {
    QAF_ASSERT(database, "QAFRemoteAdminConnectionServiceAgent",
               "Nil companion payment pass DB passed to -[QAFRemoteAdminConnectionServiceAgent "
               "initWithCompanionPaymentPassDatabase]");
    std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> agent(new QAFRemoteAdminConnectionServiceAgent());
    agent->companionPaymentPassDatabase_ = database;

    auto target = QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(1, KQQueue::main());
    target->setDelegate(agent);
    KQDictionary context = QKPaymentWebServiceContextWithArchive(QAFPaymentWebServiceContextPath());
    agent->webService_ = QKPaymentWebService::initWithContextTargetDeviceArchiver(std::move(context), target, target);
    agent->targetDevice_ = target;
    if (!database->uniqueIDs().empty()) agent->_setupBackgroundWebServiceWithCompletion(nullptr);

    agent->remoteAdminQueue_ = KQQueue::serial(QAFRemoteAdminQueueLabel);
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = agent;
    agent->remoteAdminQueue_->sync([&] {
        auto service = QLXService::initWithService(QAFRemoteAdminConnServiceName);
        service->setProtobufActionForIncomingRequestsOfType(
            [weak](const QLXProtobufRef& p) {
                if (auto self = weak.lock()) self->remoteAdminPerformRequest(p);
            },
            QAFRemoteAdminPerformRequestType);
        service->setProtobufActionForIncomingRequestsOfType(
            [weak](const QLXProtobufRef& p) {
                if (auto self = weak.lock()) self->remoteAdminAvailabilityRequest(p);
            },
            QAFRemoteAdminAvailabilityRequestType);
        service->addDelegateQueue(agent, agent->remoteAdminQueue_);
        agent->remoteAdminService_ = service;
    });

    agent->databaseChangedToken_ = KQNotificationCenter::defaultCenter().addObserverForName(
        QAWCompanionPaymentPassDatabaseChangedNotification, database.get(), KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock())
                self->_scheduleConsistencyCheckPluggedInResetBackoffLevel(KQDate::now().dateByAddingTimeInterval(180), false, true);
        });
    agent->connect();
    agent->secureElementAppletsQueue_ = KQQueue::serial(QAFSecureElementAppletsQueueLabel);
    if (!database->uniqueIDs().empty() &&
        !QAFRemoteAdminTaskFacility::shared()->copyTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier)) {
        const KQDate date = KQDate::now().dateByAddingTimeInterval(600);
        QAFWarning(QAFLogPayment(), "No consistency check background task; scheduling one for %@", KQValue(date));
        agent->scheduleConsistencyCheckPluggedIn(date, false);
    }
    // Without an active watch (after an unpair the record may stay) it reads as empty and drops writes.
    agent->domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(QAFDefaultsDomain);

    agent->lockStateToken_ = -1;
    agent->lockStateToken_ = KQKelpra::registerDispatch(KQLockStatusNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->_handleKeybagStatusChanged();
    });
    agent->_checkBrennockReregistrationState();
    agent->_checkCompanionMigrationReregistrationState();
    return agent;
}

QAFRemoteAdminConnectionServiceAgent::~QAFRemoteAdminConnectionServiceAgent() {
    if (remoteAdminQueue_ && remoteAdminService_) {
        auto service = remoteAdminService_;
        remoteAdminQueue_->sync([&] { service->removeDelegate(this); });
    }
    if (databaseChangedToken_) KQNotificationCenter::defaultCenter().removeObserver(databaseChangedToken_);
    if (KQKelpra::isValid(lockStateToken_)) {
        KQKelpra::cancel(lockStateToken_);
        lockStateToken_ = -1;
    }
}

std::shared_ptr<QKPaymentWebService> QAFRemoteAdminConnectionServiceAgent::webService() const {
    std::lock_guard lock(mutex_);
    return webService_;
}

std::shared_ptr<QAWCompanionPaymentPassDatabase> QAFRemoteAdminConnectionServiceAgent::companionPaymentPassDatabase() const {
    std::lock_guard lock(mutex_);
    return companionPaymentPassDatabase_;
}

// MARK: - The retired ".remoteadmin" requests

void QAFRemoteAdminConnectionServiceAgent::remoteAdminPerformRequest(const QLXProtobufRef&) {
    QAFError(QAFLogGeneral(), "No longer implemented!");
}

void QAFRemoteAdminConnectionServiceAgent::remoteAdminAvailabilityRequest(const QLXProtobufRef&) {
    QAFError(QAFLogGeneral(), "No longer implemented!");
}

void QAFRemoteAdminConnectionServiceAgent::serviceActiveAccountsChanged(const QLXServiceRef&,
                                                                        const std::vector<QLXAccountRef>& accounts) {
    QAFNotice(QAFLogGeneral(), "QLX service activate accounts changed: %@", KQValue(int64_t(accounts.size())));
}

void QAFRemoteAdminConnectionServiceAgent::serviceAccountIdentifierDidSendWithSuccessError(
    const QLXServiceRef& service, const QLXAccountRef& account, const std::string& identifier, bool success,
    const KQErrorRef& error) {
    QAFNotice(QAFLogGeneral(), "QLX service did send with success: %@ %@ %@ %d %@", service, account, identifier, success,
              error);
}

void QAFRemoteAdminConnectionServiceAgent::serviceAccountIncomingUnhandledProtobufFromIDContext(
    const QLXServiceRef& service, const QLXAccountRef& account, const QLXProtobufRef& protobuf,
    const std::string& fromID, const QLXMessageContextRef& context) {
    QAFError(QAFLogGeneral(), "QLX service incoming unhandled protobuf: %@ %@ %@ %@ %@", service, account, protobuf,
             fromID, context);
}

// MARK: - Events from the watch

void QAFRemoteAdminConnectionServiceAgent::handlePaymentTransactionsAppletStatesForUniqueIDs(
    const KQArray& transactions, const KQDictionary& appletStates, const std::vector<std::string>& uniqueIDs) {
    for (const auto& [key, state] : appletStates)
        _handleUpdatedTransitAppletStateForPassWithUniqueID(state.dictionaryValue(), key.stringValue());
    // The two lists are parallel; a shorter one must not be read past its end.
    if (transactions.count() != uniqueIDs.size())
        QAFError(QAFLogPayment(), "Got %lu transactions for %lu unique IDs; handling the first %lu",
                 int64_t(transactions.count()), int64_t(uniqueIDs.size()),
                 int64_t(std::min(transactions.count(), uniqueIDs.size())));
    const size_t n = std::min(transactions.count(), uniqueIDs.size());
    auto database = QAFTrovikDatabase::sharedDatabase();
    for (size_t i = 0; i < n; ++i) {
        const KQDictionary transaction = transactions[i].dictionaryValue();
        const std::string& uid = uniqueIDs[i];
        const KQValue identifier = transaction["identifier"];
        auto existing = identifier.isString() ? database->transactionWithIdentifier(identifier.stringValue()) : std::nullopt;
        if (existing && sameTransaction(*existing, transaction)) continue;
        database->saveTransactionForPassWithUniqueIDWithPaymentCredentialType(transaction, uid,
                                                                              QAFWatchTransactionPaymentCredentialType);
        if (auto d = delegate()) d->paymentPassWithUniqueIdentifierDidReceiveTransaction(uid, transaction);
    }
}

void QAFRemoteAdminConnectionServiceAgent::_handleUpdatedTransitAppletStateForPassWithUniqueID(
    const KQDictionary& state, const std::string& uniqueID) {
    if (uniqueID.empty()) return;
    if (auto d = delegate()) d->paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(uniqueID, state);
}

void QAFRemoteAdminConnectionServiceAgent::handleAppletStateForUniqueID(const KQDictionary& state,
                                                                        const std::string& uniqueID) {
    _handleUpdatedTransitAppletStateForPassWithUniqueID(state, uniqueID);
}

void QAFRemoteAdminConnectionServiceAgent::handleBalanceUpdateForUniqueID(const KQArray& balances,
                                                                          const std::string& uniqueID) {
    if (uniqueID.empty()) return;
    if (auto d = delegate()) d->paymentPassWithUniqueIdentifierDidUpdateWithBalances(uniqueID, balances);
}

void QAFRemoteAdminConnectionServiceAgent::handleRemoveTransactionsWithIdentifiers(
    const std::vector<std::string>& identifiers) {
    auto database = QAFTrovikDatabase::sharedDatabase();
    for (const auto& identifier : identifiers) {
        auto uid = database->passUniqueIDForTransactionWithIdentifier(identifier);
        if (!uid) continue;
        database->removeTransactionWithIdentifierForPassWithUniqueID(identifier, *uid);
        if (auto d = delegate()) d->paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(*uid, identifier);
    }
}

void QAFRemoteAdminConnectionServiceAgent::handlePreferredAIDForPassWithUniqueID(const std::string& aid,
                                                                                 const std::string& uniqueID) {
    auto database = QAFTrovikDatabase::sharedDatabase();
    auto pass = kq::as<QKPaymentPass>(database->passForUniqueID(uniqueID));
    const auto application = pass ? qafDevicePaymentApplicationForAID(*pass, aid) : std::nullopt;
    QAFNotice(QAFLogPayment(), "unique ID %@ aid %@ pass %p application %@", uniqueID, aid,
              pass ? pass->uniqueID : std::string("(null)"), application ? KQValue(*application) : KQValue());
    if (pass)
        database->setPreferredPaymentApplicationForPassWithUniqueID(
            application ? std::optional<std::string>(aid) : std::nullopt, uniqueID);
}

void QAFRemoteAdminConnectionServiceAgent::setNewAuthRandom(std::function<void(bool)> completion) {
    if (!completion) return;
    completion(QAFProtectedDataAvailable() && companionPaymentPassDatabase()->uniqueIDs().empty());
}

// MARK: - Requests passed to the target device

void QAFRemoteAdminConnectionServiceAgent::sendWebServiceContextToWatch() {
    targetDevice_->sendWebServiceContextToWatch(webService()->context());
}

void QAFRemoteAdminConnectionServiceAgent::showPaymentSetupForAppDisplayName(const std::string& name) {
    if (auto d = delegate()) d->didReceivePaymentSetupRequestForApplicationName(name);
}

void QAFRemoteAdminConnectionServiceAgent::checkCompanionPeerPaymentRegistrationState() {
    if (auto d = delegate()) d->didReceiveCheckCompanionPeerPaymentState();
}

void QAFRemoteAdminConnectionServiceAgent::sendPaymentOptionsDefaultsToWatch() {
    const int32_t state = KQLockState::deviceLockState();
    if (state == 1 || state == 2) {
        QAFWarning(QAFLogPayment(), "Device is locked; not sending transaction defaults to watch");
        domainAccessor_->setBoolForKey(true, QAFNeedsPaymentOptionsDefault);
        return;
    }
    targetDevice_->sendPaymentOptionsDefaultsToWatch();
    domainAccessor_->setBoolForKey(false, QAFNeedsPaymentOptionsDefault);
}

void QAFRemoteAdminConnectionServiceAgent::handlePaymentOptionsDefaultsChanged() { sendPaymentOptionsDefaultsToWatch(); }

void QAFRemoteAdminConnectionServiceAgent::_handleKeybagStatusChanged() {
    if (domainAccessor_->boolForKey(QAFNeedsPaymentOptionsDefault)) sendPaymentOptionsDefaultsToWatch();
}

void QAFRemoteAdminConnectionServiceAgent::retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) {
    targetDevice_->retrieveTransactionsForPassWithUniqueID(uniqueID);
}

void QAFRemoteAdminConnectionServiceAgent::handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(
    const std::string& transaction, const std::string& uniqueID) {
    targetDevice_->handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(transaction, uniqueID);
}

void QAFRemoteAdminConnectionServiceAgent::markAllAppletsForDeletionWithCompletion(
    QAFPaymentWebServiceCompanionTargetDevice::SuccessCompletion completion) {
    targetDevice_->markAllAppletsForDeletionWithCompletion(std::move(completion));
}

void QAFRemoteAdminConnectionServiceAgent::handleDeletionForPaymentPassWithUniqueIDCompletion(
    const std::string& uniqueID, std::function<void(bool)> completion) {
    targetDevice_->handlePendingRemovalOfPassWithUniqueIDCompletion(uniqueID, std::move(completion));
}

void QAFRemoteAdminConnectionServiceAgent::handlePreferredAIDForPassWithUniqueIDCompletion(
    const std::string& aid, const std::string& uniqueID, std::function<void(bool)> completion) {
    targetDevice_->handlePreferredAIDForPassWithUniqueIDCompletion(aid, uniqueID, std::move(completion));
}

void QAFRemoteAdminConnectionServiceAgent::handleCompanionPeerPaymentRegistration() {
    targetDevice_->handleCompanionPeerPaymentRegistration();
}

void QAFRemoteAdminConnectionServiceAgent::dumpRemoteLogsWithCompletion(std::function<void()> completion) {
    targetDevice_->dumpLogsWithCompletion([completion = std::move(completion)](bool success, KQErrorRef error) {
        QAFNotice(QAFLogPayment(), "Dump remote logs command complete (success %d error %@)", success, error);
        if (completion) completion();
    });
}

// MARK: - Consistency check

void QAFRemoteAdminConnectionServiceAgent::performConsistencyCheckWithCompletion(
    std::function<void(bool success, KQErrorRef error)> completion) {
    QAFNotice(QAFLogPayment(), "Starting consistency check process");
    auto weak = std::weak_ptr<QAFRemoteAdminConnectionServiceAgent>(self());
    targetDevice_->secureElementCardsWithCompletion([weak, completion = std::move(completion)](KQArray cards,
                                                                                             KQErrorRef error) {
        auto agent = weak.lock();
        if (!agent) {
            if (completion) completion(false, error);
            return;
        }
        QAFNotice(QAFLogPayment(), "Secure element cards: %@ %@", int64_t(cards.count()), error);
        auto checker = QKSecureElementConsistencyChecker::initWithPaymentWebServiceDelegate(agent->webService(), agent);
        const std::vector<std::string> seids = QAFPairedDeviceSecureElementIdentifiers();
        if (seids.empty()) QAFError(QAFLogPayment(), "Do not have SEIDs; not performing consistency check!");
        if (!seids.empty() && !error) {
            agent->setSecureElementApplets(cards);
            {
                std::lock_guard lock(agent->mutex_);
                agent->secureElementIDs_ = seids;
            }
            checker->startWithCompletion([completion] {
                QAFNotice(QAFLogPayment(), "Consistency check completed");
                if (completion) completion(true, nullptr);
            });
            return;
        }
        KQQueue::global()->async([checker] { checker->_rescheduleWithBackoff(); });
        if (completion) completion(false, error);
    });
}

void QAFRemoteAdminConnectionServiceAgent::initiateConsistencyCheckWithCompletion(std::function<void()> completion) {
    performConsistencyCheckWithCompletion([completion = std::move(completion)](bool, KQErrorRef) {
        if (completion) completion();
    });
}

KQArray QAFRemoteAdminConnectionServiceAgent::secureElementApplets() {
    KQArray applets;
    secureElementAppletsQueue_->sync([&] { applets = secureElementApplets_; });
    return applets;
}

void QAFRemoteAdminConnectionServiceAgent::setSecureElementApplets(KQArray applets) {
    secureElementAppletsQueue_->sync([&] { secureElementApplets_ = std::move(applets); });
}

std::vector<std::string> QAFRemoteAdminConnectionServiceAgent::secureElementIDs() const {
    std::lock_guard lock(mutex_);
    return secureElementIDs_;
}

std::vector<std::shared_ptr<QKPaymentPass>> QAFRemoteAdminConnectionServiceAgent::paymentPasses() {
    auto database = companionPaymentPassDatabase();
    std::vector<std::shared_ptr<QKPaymentPass>> passes;
    KQArray ids;
    for (const auto& uid : database->uniqueIDs()) {
        ids.add(uid);
        if (auto pass = database->paymentPassWithUniqueID(uid)) passes.push_back(pass);
    }
    KQArray described;
    for (const auto& pass : passes) described.add(pass->uniqueID);
    QAFNotice(QAFLogPayment(), "unique IDs: %@ paymentPasses: %@", ids, described);
    return passes;
}

KQArray QAFRemoteAdminConnectionServiceAgent::paymentApplications() {
    const std::vector<std::string> seids = secureElementIDs();
    KQArray applications;
    for (const auto& pass : paymentPasses()) {
        if (!pass) continue;
        for (const KQValue& app : pass->devicePaymentApplications) {
            const KQValue seid = app.dictionaryValue()["secureElementIdentifier"];
            if (seid.isString() && std::find(seids.begin(), seids.end(), seid.stringValue()) != seids.end())
                applications.add(app);
        }
    }
    KQArray seidList;
    for (const auto& seid : seids) seidList.add(seid);
    QAFNotice(QAFLogPayment(), "SEIDs %@ payment applications %@", seidList, int64_t(applications.count()));
    return applications;
}

double QAFRemoteAdminConnectionServiceAgent::targetDeviceWaitTimeout() const {
    const KQValue value = KQPreferences::sharedInstance()->valueForKey(QAFDefaultsDomain, QAFTargetDeviceWaitTimeoutKey);
    return value.isNumber() && value.doubleValue() > 0 ? value.doubleValue() : QAFDefaultTargetDeviceWaitTimeout;
}

bool QAFRemoteAdminConnectionServiceAgent::synchronizeWithTSM() {
    QAFNotice(QAFLogPayment(), "Synchronizing with TSM");
    auto success = std::make_shared<std::atomic<bool>>(true);
    auto done = KQSemaphore::create(0);
    auto group = KQGroup::create();
    auto target = targetDevice_;
    for (const KQValue& topic : webService()->context()[QKPaymentWebServiceContextTSMPushTopicsKey].arrayValue()) {
        if (!topic.isString()) continue;
        group->enter();
        target->paymentWebServiceQueueConnectionToTrustedServiceManagerForPushTopicWithCompletion(
            topic.stringValue(), [group, success, name = topic.stringValue()](bool ok) {
                QAFNotice(QAFLogPayment(), "%@ %d %@", name, ok, KQValue());
                if (!ok) *success = false;
                group->leave();
            });
    }
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    group->notify(KQQueue::global(), [weak, target, success, done] {
        QAFNotice(QAFLogPayment(), "overall TSM sync success %d", success->load());
        target->secureElementCardsWithCompletion([weak, done](KQArray cards, KQErrorRef error) {
            QAFNotice(QAFLogPayment(), "TSM sync cards: %@ error: %@", int64_t(cards.count()), error);
            if (auto agent = weak.lock(); agent && !cards.empty()) agent->setSecureElementApplets(std::move(cards));
            done->signal();
        });
    });
    const double timeout = targetDeviceWaitTimeout();
    if (!done->wait(timeout)) {
        QAFError(QAFLogPayment(), "TSM synchronisation timed out after %ld s", int64_t(timeout));
        return false;
    }
    return success->load();
}

bool QAFRemoteAdminConnectionServiceAgent::deleteCardsWithAIDs(const std::vector<std::string>& aids) {
    KQArray list;
    for (const auto& aid : aids) list.add(aid);
    QAFNotice(QAFLogPayment(), "Delete cards with AIDs: %@", list);
    auto done = KQSemaphore::create(0);
    targetDevice_->removeAIDsFromSecureElementWithCompletion(aids, [done](bool success, KQErrorRef error) {
        QAFNotice(QAFLogPayment(), "Delete cards with AIDs success %d error %@", success, error);
        done->signal();
    });
    const double timeout = targetDeviceWaitTimeout();
    if (!done->wait(timeout)) {
        QAFError(QAFLogPayment(), "Deleting cards timed out after %ld s", int64_t(timeout));
        return false;
    }
    return true;
}

// MARK: - Scheduled checks

void QAFRemoteAdminConnectionServiceAgent::connect() {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    // Setting the launch-on-demand handler again only replaces it: the agent that connected last is served.
    KQLaunchEvents::setHandler(QKBackgroundURLSessionLaunchStream, KQQueue::main(), [weak](KQValue) {
        auto agent = weak.lock();
        if (!agent) return;
        agent->webService()->startBackgroundURLSessionWithIdentifierContextBackgroundDelegateCompletion(
            QAFBackgroundSessionIdentifier, QKPaymentWebServiceContextWithArchive(QAFPaymentWebServiceBackgroundContextPath()),
            agent, nullptr);
    });
    QAFRemoteAdminTaskFacility::shared()->registerClient(
        QAFRemoteAdminTaskClientName, KQQueue::main(), [weak](const std::string& identifier, const QAFRemoteAdminTask& task) {
            if (auto agent = weak.lock()) agent->_handleBackgroundTask(identifier, task);
        });
}

void QAFRemoteAdminConnectionServiceAgent::scheduleConsistencyCheckPluggedIn(KQDate date, bool pluggedIn) {
    _scheduleConsistencyCheckPluggedInResetBackoffLevel(date, pluggedIn, true);
}

void QAFRemoteAdminConnectionServiceAgent::_scheduleConsistencyCheckPluggedInResetBackoffLevel(KQDate date,
                                                                                            bool pluggedIn, bool reset) {
    std::weak_ptr<QAFRemoteAdminConnectionServiceAgent> weak = self();
    KQQueue::main()->async([weak, date, pluggedIn, reset] {
        auto agent = weak.lock();
        if (!agent) return;
        if (QAFIsPairedDeviceStandalone()) {
            QAFWarning(QAFLogGeneral(),
                       "Not scheduling consistency check for %@ for standalone device, and removing scheduled tasks",
                       KQValue(date));
            QAFRemoteAdminTaskFacility::shared()->removeTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier);
            return;
        }
        QAFNotice(QAFLogPayment(), "Scheduling consistency check for %@", KQValue(date));
        agent->connect();
        QAFRemoteAdminTask task;
        task.startDate = date;
        task.requiredPluggedInSeconds = pluggedIn ? 5 : 0;
        if (reset) agent->webService()->setConsistencyCheckBackoffLevel(0);
        QAFRemoteAdminTaskFacility::shared()->addTask(QAFRemoteAdminTaskClientName, QAFConsistencyCheckTaskIdentifier, task);
    });
}

void QAFRemoteAdminConnectionServiceAgent::_handleBackgroundTask(const std::string& identifier,
                                                                 const QAFRemoteAdminTask& task) {
    QAFNotice(QAFLogPayment(), "Handling background task: %@", identifier);
    if (identifier == QAFConsistencyCheckTaskIdentifier && task.networkSatisfied) {
        _scheduleConsistencyCheckPluggedInResetBackoffLevel(KQDate::now().dateByAddingTimeInterval(86400), true, false);
        performConsistencyCheckWithCompletion([](bool, KQErrorRef) {});
    } else if (identifier == QAFBrennockReregisterTaskIdentifier && task.networkSatisfied) {
        _handleBrennockReregisterTask();
    } else if (identifier == QAFMigrationReregisterTaskIdentifier && task.networkSatisfied) {
        _handleMigrationReregisterTask();
    }
}

std::shared_ptr<QAFRemoteAdminConnectionServiceAgent> QAFRemoteAdminConnectionServiceAgent::self() {
    return std::static_pointer_cast<QAFRemoteAdminConnectionServiceAgent>(shared_from_this());
}
