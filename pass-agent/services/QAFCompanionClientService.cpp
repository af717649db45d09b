#include "pass-agent/services/QAFCompanionClientService.h"

#include "pass-agent/services/QAWCompanionPassLibrary.h"

#include <algorithm>
#include <atomic>

#include "pass-agent/stores/QAWCompanionPaymentPassDatabase.h"
#include "platform/core/KQFormat.h"
#include "platform/dispatch/KQGroup.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQFileManager.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPass.h"
#include "platform/kits/passes/QKPaymentWebService.h"
#include "platform/kits/passes/QKPeerPaymentWebService.h"
#include "platform/kits/passes/QAFCompanionTargetDevices.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/launch/KQApplicationLauncher.h"
#include "platform/launch/KQUserAlert.h"
#include "platform/notify/KQKelpra.h"
#include "platform/plist/KQPlist.h"
#include "platform/archive/KQSecureCoding.h"
#include "platform/security/KQCrypto.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

std::mutex& bundleMutex() {
    static std::mutex m;
    return m;
}
std::string& bundlePath() {
    static std::string path;
    return path;
}

std::string describe(const std::optional<KQUUID>& id) { return id ? id->UUIDString() : std::string("(null)"); }
std::string describe(const std::optional<std::string>& s) { return s ? *s : std::string("(null)"); }

std::shared_ptr<QKPaymentPass> watchPaymentPass(QAFTrovikDatabase* db, const std::string& uniqueID) {
    return db ? kq::as<QKPaymentPass>(db->passForUniqueID(uniqueID)) : nullptr;
}

std::string watchPassName(QAFTrovikDatabase* db, const std::string& uniqueID, bool* found) {
    auto pass = db ? db->passForUniqueID(uniqueID) : nullptr;
    *found = pass != nullptr;
    return pass ? pass->localizedDescription : std::string();
}

constexpr const char* kCompanionAppBundleIdentifier = "com.orvane.Zizazi";

}  // namespace

void QAFCompanionAgentSetStringBundlePath(const std::string& path) {
    std::lock_guard lock(bundleMutex());
    bundlePath() = path;
}

std::string QAFCompanionAgentLocalizedString(const std::string& key) {
    std::string path;
    {
        std::lock_guard lock(bundleMutex());
        path = bundlePath();
    }
    auto bundle = path.empty() ? KQBundle::mainBundle() : KQBundle::bundleWithPath(path);
    return bundle ? bundle->localizedStringForKey(key, {}, QAFCompanionAgentStringTable) : key;
}

std::string QAFCompanionAgentLocalizedFormat(const std::string& key, const std::string& argument) {
    std::string out = QAFCompanionAgentLocalizedString(key);
    const auto at = out.find("%@");
    if (at == std::string::npos) return out + " " + argument;
    return out.replace(at, 2, argument);
}

// ---- acceptance and connected clients

bool QAFCompanionClientService::shouldAcceptNewConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    // Any process may connect: a debug line, or connecting over and over would fill the log.
    KQLogDebug(QAFLogGeneral(), "Notice: new QAFCompanionAgent standard listener: %@", connection->description());
    const KQValue entitled = connection->valueForEntitlement(QAFCompanionAgentClientEntitlement);
    // A true number only: a string "YES" or any other kind refuses.
    const bool accepted = (entitled.isBool() || entitled.isNumber()) && entitled.boolValue();
    if (!accepted) {
        KQCallerLogError(QAFLogGeneral(),
                         std::string("Error: A process with PID %llu attempted to connect to QAFCompanionAgent but lacks "
                                     "the \"") + QAFCompanionAgentClientEntitlement + "\" entitlement",
                         static_cast<unsigned long long>(static_cast<int64_t>(connection->processIdentifier())));
        return false;
    }
    connection->setExportedInterface(QAFCompanionServerProtocolInterface());
    connection->setRemoteObjectInterface(QAFCompanionClientProtocolInterface());
    connection->setExportedObject(std::static_pointer_cast<QAFCompanionServerProtocol>(shared_from_this()));
    connection->resume();
    std::lock_guard lock(mutex_);
    activeConnectionsHashTable_.add(connection);
    return true;
}

bool QAFCompanionClientService::shouldAcceptNewPassLibraryConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDebug(QAFLogGeneral(), "Notice: new QAFCompanionAgent library listener: %@", connection->description());
    auto self = shared_from_this();
    auto library = QAWCompanionPassLibrary::initWithConnectionCompanionPaymentPassDatabaseDataSource(
        connection, host_.companionPaymentPassDatabase(), std::weak_ptr<QAWCompanionPassLibraryDataSource>(self));
    library->setDelegate(std::weak_ptr<QAWPassLibraryDelegate>(self));
    // The connection owns its library; the library holds the connection weakly.
    connection->setExportedObject(std::static_pointer_cast<QKPassLibraryServiceProtocol>(library));
    connection->resume();
    return true;
}

std::vector<std::shared_ptr<KQQIPCConnection>> QAFCompanionClientService::activeConnections() {
    std::vector<std::shared_ptr<KQQIPCConnection>> out;
    {
        std::lock_guard lock(mutex_);
        out = activeConnectionsHashTable_.allObjects();
    }
    std::erase_if(out, [](const auto& c) { return c->isInvalidated(); });
    return out;
}

KQValue QAFCompanionClientService::connectionsDescription() {
    KQArray described;
    for (const auto& connection : activeConnections()) described.add(connection->description());
    return KQValue(described);
}

void QAFCompanionClientService::forEachClient(const std::function<void(QAFCompanionClientProtocol&)>& send) {
    // A copy: connections accepted or closed meanwhile do not disturb the walk.
    for (const auto& connection : activeConnections())
        if (auto proxy = connection->remoteObjectProxy<QAFCompanionClientProtocol>()) send(*proxy);
}

std::optional<KQUUID> QAFCompanionClientService::currentPairingID() {
    auto device = QAFPairedOrPairingDevice();
    if (!device) return std::nullopt;
    return device->pairingID();
}

bool QAFCompanionClientService::pairingIDMatches(const std::optional<KQUUID>& pairingID) {
    const auto current = currentPairingID();
    return pairingID && current && *pairingID == *current;
}

void QAFCompanionClientService::presentAlert(const std::string& title, const std::string& message) {
    QAFPresentUserNotification(
        KQDictionary{{KQUserNotificationAlertHeaderKey, title}, {KQUserNotificationAlertMessageKey, message}}, nullptr);
}

// ---- look-ups

void QAFCompanionClientService::paymentPassUniqueIDs(std::function<void(KQSet)> reply) {
    KQSet ids;
    for (const auto& id : host_.companionPaymentPassDatabase()->uniqueIDs()) ids.add(id);
    if (reply) reply(ids);
}

void QAFCompanionClientService::identifyApplicationsAndTransitState(QKPaymentPass& pass, const std::vector<std::string>& elements) {
    QAFIdentifyDevicePaymentApplicationsForPass(pass, elements);
    if (auto watch = host_.trovikDatabase()) QAFUpdateTransitPassPropertiesForPass(pass, watch->transitStateForPassWithUniqueID(pass.uniqueID));
}

void QAFCompanionClientService::applyIngestionDate(const std::shared_ptr<QKPaymentPass>& pass) {
    auto watch = host_.trovikDatabase() ? host_.trovikDatabase()->passForUniqueID(pass->uniqueID) : nullptr;
    pass->ingestedDate = watch && watch->ingestedDate ? *watch->ingestedDate : KQDate::distantPast();
}

void QAFCompanionClientService::paymentPassWithUniqueIDReply(std::string uniqueID,
                                                             std::function<void(std::shared_ptr<QKPaymentPass>)> reply) {
    auto pass = host_.companionPaymentPassDatabase()->paymentPassWithUniqueID(uniqueID);
    if (pass) {
        if (auto elements = secureElementIdentifiers()) QAFIdentifyDevicePaymentApplicationsForPass(*pass, *elements);
        if (auto watch = host_.trovikDatabase())
            QAFUpdateTransitPassPropertiesForPass(*pass, watch->transitStateForPassWithUniqueID(uniqueID));
        applyIngestionDate(pass);
        auto watch = host_.trovikDatabase() ? host_.trovikDatabase()->passForUniqueID(uniqueID) : nullptr;
        pass->settings = watch ? watch->settings : 0;
    }
    QAFNotice(QAFLogGeneral(), "Request for payment pass with unique ID %@ (replying with %@)", uniqueID,
              pass ? pass->uniqueID : std::string("(null)"));
    if (reply) reply(pass);
}

void QAFCompanionClientService::paymentPassesWithPrimaryAccountIdentifierCompletion(
    std::string primaryAccountIdentifier, std::function<void(std::vector<std::shared_ptr<QKPaymentPass>>)> completion) {
    std::vector<std::shared_ptr<QKPaymentPass>> result;
    auto db = host_.companionPaymentPassDatabase();
    // No match without the watch's secure element identifiers.
    if (auto elements = secureElementIdentifiers()) {
        for (const auto& id : db->uniqueIDs()) {
            auto pass = db->paymentPassWithUniqueID(id);
            if (!pass) continue;
            identifyApplicationsAndTransitState(*pass, *elements);
            if (pass->primaryAccountIdentifier != primaryAccountIdentifier) continue;
            applyIngestionDate(pass);
            result.push_back(pass);
        }
    }
    // The identifier is the card's and stays private in the log.
    // The reply is named by the passes' unique IDs, as the DPAN answer is.
    std::string reply = "{";
    for (size_t i = 0; i < result.size(); ++i) reply += (i ? ", " : "") + result[i]->uniqueID;
    reply += "}";
    QAFNotice(QAFLogGeneral(), "Request for payment passes with FPANID %@ (replying with %@)", primaryAccountIdentifier,
              reply);
    if (completion) completion(std::move(result));
}

void QAFCompanionClientService::paymentPassWithDeviceAccountIdentifierCompletion(
    std::string deviceAccountIdentifier, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) {
    std::shared_ptr<QKPaymentPass> result;
    auto db = host_.companionPaymentPassDatabase();
    if (auto elements = secureElementIdentifiers()) {
        for (const auto& id : db->uniqueIDs()) {
            auto pass = db->paymentPassWithUniqueID(id);
            if (!pass) continue;
            identifyApplicationsAndTransitState(*pass, *elements);
            if (pass->deviceAccountIdentifier != deviceAccountIdentifier) continue;
            applyIngestionDate(pass);
            result = pass;
            break;
        }
    }
    QAFNotice(QAFLogGeneral(), "Request for payment pass with DPANID %@ (replying with %@)", deviceAccountIdentifier,
              result ? result->uniqueID : std::string("(null)"));
    if (completion) completion(result);
}

void QAFCompanionClientService::transitStateWithPassUniqueIdentifierPaymentApplicationCompletion(
    std::string uniqueID, KQDictionary, std::function<void(KQDictionary)> completion) {
    auto db = host_.trovikDatabase();
    if (completion) completion(db ? db->transitStateForPassWithUniqueID(uniqueID) : KQDictionary{});
}

void QAFCompanionClientService::balancesForPaymentPassWithUniqueIdentifierCompletion(
    std::string uniqueID, std::function<void(KQArray)> completion) {
    auto db = host_.trovikDatabase();
    if (completion) completion(db ? db->balancesForPassWithUniqueID(uniqueID) : KQArray{});
}

void QAFCompanionClientService::transactionsForPaymentPassWithUniqueIdentifierWithTransactionSourceWithBackingDataLimitCompletion(
    std::string uniqueID, uint64_t transactionSource, uint64_t backingData, int64_t limit,
    std::function<void(KQArray)> completion) {
    // Sources and backing data are not kept apart by the watch pass database: every stored one is answered.
    (void)transactionSource, (void)backingData;
    auto db = host_.trovikDatabase();
    KQArray all = db ? db->transactionsForPassWithUniqueID(uniqueID) : KQArray{};
    if (limit >= 0 && all.size() > static_cast<size_t>(limit)) {
        KQArray newest;
        for (size_t i = all.size() - static_cast<size_t>(limit); i < all.size(); ++i) newest.add(all[i]);
        all = newest;
    }
    if (completion) completion(all);
    host_.retrieveTransactionsForPassWithUniqueID(uniqueID);
}

void QAFCompanionClientService::initiateLostModeExitAuthWithCompletion(std::function<void(KQErrorRef)> completion) {
    KQErrorRef error = host_._sendLostModeExitAuthorisation();
    if (completion) completion(error);
}

void QAFCompanionClientService::deletePaymentTransactionWithIdentifierPassUniqueIdentifierFromDeviceWithPairingIDCompletion(
    std::string transactionIdentifier, std::string uniqueID, std::optional<KQUUID> pairingID,
    std::function<void(KQErrorRef)> completion) {
    if (!pairingIDMatches(pairingID)) {
        QAFWarning(QAFLogGeneral(), "Remove requested for pairing ID %@ which does not match current pairing ID %@; ignoring.",
                   describe(pairingID), describe(currentPairingID()));
        if (completion) completion(QKCardvaneError("PairingID does not match current Pairing ID"));
        return;
    }
    if (auto db = host_.trovikDatabase()) db->removeTransactionWithIdentifierForPassWithUniqueID(transactionIdentifier, uniqueID);
    host_.handleDeletePaymentTransactionWithIdentifier(transactionIdentifier, uniqueID);
    if (completion) completion(nullptr);
}

void QAFCompanionClientService::handlePendingUnpairingWithCompletion(std::function<void(KQErrorRef)> completion) {
    host_.handlePendingUnpairingWithCompletion([completion = std::move(completion)] {
        if (completion) completion(nullptr);
    });
}

void QAFCompanionClientService::handlePendingNimbrelSignoutWithCompletion(std::function<void()> completion) {
    host_.handlePendingNimbrelSignoutWithCompletion(std::move(completion));
}

// ---- watch offers

void QAFCompanionClientService::noteWatchOfferDisplayedForPaymentPassWithUniqueID(std::string uniqueID) {
    host_.noteOfferDisplayedForCompanionPaymentPassWithUniqueID(uniqueID);
}

void QAFCompanionClientService::beginProvisioningFromWatchOfferForPaymentPassWithCompletion(
    std::shared_ptr<QKPaymentPass> pass, std::function<void(bool, KQErrorRef)> completion) {
    QAFNotice(QAFLogGeneral(), "Begin provisioning from watch offer for unique ID %@",
              pass ? pass->uniqueID : std::string("(null)"));
    if (!pass) {
        if (completion) completion(false, QKDisplayableErrorForCommonType(0, nullptr));
        return;
    }
    const KQDictionary options{
        {KQOpenApplicationOptionActivateSuspended, true},
        {KQOpenApplicationOptionPayloadURLIsSensitive, true},
        {KQOpenApplicationOptionPayloadURL, QAFCompanionAgentConnection::watchProvisioningURLForPaymentPass(pass->uniqueID)},
    };
    auto self = shared_from_this();
    KQApplicationLauncher::openApplication(kCompanionAppBundleIdentifier, options,
                                           [self, completion = std::move(completion)](KQErrorRef error) {
                                               if (error) {
                                                   if (completion) completion(false, QKDisplayableErrorForCommonType(0, error));
                                                   return;
                                               }
                                               if (!completion) return;
                                               std::lock_guard lock(self->mutex_);
                                               self->watchOfferProvisioningCompletionHandlers_.push_back(completion);
                                           });
}

void QAFCompanionClientService::noteProvisioningPreflightCompleteWithSuccessErrorCompletion(
    bool success, KQErrorRef error, std::function<void()> completion) {
    QAFNotice(QAFLogGeneral(), "Note provisioning preflight completed with success %d (error %@)", static_cast<int>(success),
              error ? error->description() : std::string("(null)"));
    std::vector<std::function<void(bool, KQErrorRef)>> parked;
    {
        std::lock_guard lock(mutex_);
        parked.swap(watchOfferProvisioningCompletionHandlers_);
    }
    for (const auto& handler : parked) handler(success, error);
    if (completion) completion();
}

// ---- preferred payment applications

void QAFCompanionClientService::defaultPaymentApplicationForPassWithUniqueIDCompletion(
    std::string uniqueID, std::function<void(std::optional<KQDictionary>)> completion) {
    auto db = host_.trovikDatabase();
    std::optional<KQDictionary> application;
    if (auto pass = watchPaymentPass(db.get(), uniqueID))
        if (auto aid = db->preferredPaymentApplicationForPaymentPass(pass))
            application = qafDevicePaymentApplicationForAID(*pass, *aid).value_or(KQDictionary{{"applicationIdentifier", *aid}});
    if (completion) completion(application);
}

void QAFCompanionClientService::setDefaultPaymentApplicationForPassWithUniqueIDCompletion(
    KQDictionary application, std::string uniqueID, std::function<void(std::shared_ptr<QKPaymentPass>)> completion) {
    auto self = shared_from_this();
    auto db = host_.trovikDatabase();
    auto finish = [self, db, uniqueID, completion](bool success) {
        if (completion) self->paymentPassWithUniqueIDReply(uniqueID, completion);
        if (success) return;
        bool found = false;
        const std::string name = watchPassName(db.get(), uniqueID, &found);
        self->presentAlert(QAFCompanionAgentLocalizedString("REMOTE_AID_SELECTION_FAILED_TITLE"),
                           found ? QAFCompanionAgentLocalizedFormat("REMOTE_AID_SELECTION_FAILED_MESSAGE", name)
                                 : QAFCompanionAgentLocalizedString("REMOTE_AID_SELECTION_FAILED_MESSAGE_NO_CARD_NAME"));
    };
    auto pass = watchPaymentPass(db.get(), uniqueID);
    if (!pass) return finish(false);
    const std::string aid = application.get("applicationIdentifier").stringValue();
    // Kept even when the watch does not take it.
    db->setPreferredPaymentApplicationForPassWithUniqueID(aid, uniqueID);
    if (!host_._isTrovikConnected()) return finish(false);
    const bool wantsReply = static_cast<bool>(completion);
    host_.handlePreferredAIDForPassWithUniqueID(
        aid, uniqueID, [db, pass, uniqueID, finish, wantsReply](bool success, std::optional<std::string> answered) {
            if (!success) return finish(false);
            auto own = qafDevicePaymentApplicationForAID(*pass, answered.value_or(std::string()));
            db->setPreferredPaymentApplicationForPassWithUniqueID(
                own ? std::optional<std::string>(own->get("applicationIdentifier").stringValue()) : std::nullopt, uniqueID);
            if (wantsReply) finish(true);
        });
}

// ---- default card

std::optional<std::string> QAFCompanionClientService::_defaultCard() {
    auto accessor = host_.qejDomainAccessor();
    if (!accessor) return std::nullopt;
    accessor->synchronize();
    return accessor->stringForKey(QAFDefaultPaymentPassDefault);
}

void QAFCompanionClientService::defaultCard(std::function<void(std::optional<std::string>)> reply) {
    if (reply) reply(_defaultCard());
}

void QAFCompanionClientService::setDefaultCardCompletion(std::optional<std::string> uniqueID,
                                                         std::function<void(bool)> completion) {
    QAFNotice(QAFLogGeneral(), "Request to set default card to %@", describe(uniqueID));
    const auto cards = host_.companionPaymentPassDatabase()->uniqueIDs();
    auto accessor = host_.qejDomainAccessor();
    if (accessor && uniqueID && cards.count(*uniqueID)) {
        accessor->setObjectForKey(KQValue(*uniqueID), QAFDefaultPaymentPassDefault);
    } else if (accessor && !uniqueID && cards.empty()) {
        accessor->removeObjectForKey(QAFDefaultPaymentPassDefault);
    } else {
        KQArray current;
        for (const auto& id : cards) current.add(id);
        QAFError(QAFLogGeneral(), "Rejecting invalid default card: %@, current cards = %@", describe(uniqueID),
                 KQValue(current));
        if (completion) completion(false);
        return;
    }
    auto manager = host_.qejManager();
    KQQueue::main()->async([accessor, manager, completion = std::move(completion)] {
        accessor->synchronize();
        KQSet keys;
        keys.add(std::string(QAFDefaultPaymentPassDefault));
        if (manager) manager->synchronizeVeskaDomainKeys(QAFDefaultsDomain, keys);
        if (completion) completion(true);
        KQKelpra::post(_QAFCompanionServerDefaultCardChangedNotification);
    });
}

void QAFCompanionClientService::_selectNewDefaultCardForUserAfterDeletionOfDefaultCardWithUniqueID(
    const std::string& deleted) {
    auto db = host_.trovikDatabase();
    const auto cards = host_.companionPaymentPassDatabase()->uniqueIDs();
    std::optional<std::string> candidate;
    std::optional<KQDate> candidateDate;
    // A missing date counts as later than any date.
    auto earlier = [](const std::optional<KQDate>& a, const std::optional<KQDate>& b) { return a && (!b || *a < *b); };
    for (const auto& d : db ? db->passDescriptions() : std::vector<std::shared_ptr<QAFPassDescription>>{}) {
        // Only cards the companion database holds, so the choice is never refused.
        if (d->style != 6 || d->isPrivateLabel || d->uniqueID == deleted || !cards.count(d->uniqueID)) continue;
        if (candidate && !earlier(d->ingestionDate, candidateDate)) continue;
        candidate = d->uniqueID;
        candidateDate = d->ingestionDate;
    }
    QAFNotice(QAFLogGeneral(), "Selected new default card %@ for user", describe(candidate));
    if (!candidate) {
        setDefaultCardCompletion(std::nullopt, nullptr);
        return;
    }
    bool found = false;
    const std::string name = watchPassName(db.get(), *candidate, &found);
    auto self = shared_from_this();
    setDefaultCardCompletion(candidate, [self, name](bool success) {
        // The alert only when the default really changed.
        if (!success) return;
        self->presentAlert(QAFCompanionAgentLocalizedFormat("DEFAULT_CARD_CHANGED_ALERT_TITLE_COMPANION", name),
                           QAFCompanionAgentLocalizedString("DEFAULT_CARD_CHANGED_ALERT_MESSAGE_COMPANION"));
    });
}

// ---- settings

void QAFCompanionClientService::updateSettingsForPassWithUniqueID(uint64_t settings, std::string uniqueID) {
    _handleUpdatedSettingsForPassWithUniqueID(settings, uniqueID);
    if (QAFIsPairedDeviceStandalone()) host_.handleSettingsChangedForPassWithUniqueID(settings, uniqueID);
}

void QAFCompanionClientService::_handleUpdatedSettingsForPassWithUniqueID(uint64_t settings, const std::string& uniqueID) {
    QAFNotice(QAFLogGeneral(), "Handling updated settings %lu for pass with unique ID %@", static_cast<unsigned long>(settings),
              uniqueID);
    auto db = host_.trovikDatabase();
    auto pass = db ? db->passForUniqueID(uniqueID) : nullptr;
    if (!pass) return;
    const uint64_t old = pass->settings;
    if (old == settings) return;
    pass->settings = settings;
    db->savePassIsLocalPass(pass, false);
    _handlePotentialTransactionServiceEnabledChange(old, settings, uniqueID);
}

void QAFCompanionClientService::_handlePotentialTransactionServiceEnabledChange(uint64_t previous, uint64_t updated,
                                                                                const std::string& uniqueID) {
    const uint64_t bit = QAFPassSettingsTransactionServiceEnabled;
    if ((previous & bit) == (updated & bit)) return;
    const bool enabled = (updated & bit) != 0;
    QAFNotice(QAFLogGeneral(), "Transactions enabled for pass with unique ID %@; sending to %@", uniqueID,
              connectionsDescription());
    forEachClient([&](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidEnableTransactionService(uniqueID, enabled);
    });
}

// ---- payment events

void QAFCompanionClientService::paymentPassWithUniqueIdentifierDidReceiveTransaction(const std::string& uniqueID,
                                                                                    const KQDictionary& transaction) {
    QAFNotice(QAFLogGeneral(), "Transaction received for pass with unique ID %@; sending to %@", uniqueID,
              connectionsDescription());
    forEachClient([&](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidReceiveTransaction(uniqueID, transaction);
    });
}

void QAFCompanionClientService::paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(
    const std::string& uniqueID, const std::string& transactionIdentifier) {
    QAFNotice(QAFLogGeneral(), "Transaction with identifier: %@ for pass with unique ID: %@ removed; sending to %@",
              transactionIdentifier, uniqueID, connectionsDescription());
    forEachClient([&](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidRemoveTransactionWithIdentifier(uniqueID, transactionIdentifier);
    });
}

void QAFCompanionClientService::paymentPassWithUniqueIdentifierDidUpdateWithTransitAppletState(const std::string& uniqueID,
                                                                                              const KQDictionary& state) {
    auto db = host_.trovikDatabase();
    if (!db) return;
    db->setTransitStateForPassWithUniqueID(state, uniqueID);
    auto pass = watchPaymentPass(db.get(), uniqueID);
    if (!pass) return;
    // Clients get the card's transit properties as the state makes them, not the applet's raw state.
    QAFUpdateTransitPassPropertiesForPass(*pass, state);
    const KQDictionary properties = pass->transitProperties ? pass->transitProperties->dictionaryValue() : KQDictionary{};
    QAFNotice(QAFLogGeneral(), "Got transit pass properties: %@ for pass with unique ID %@; sending to %@",
              KQValue(properties), uniqueID, connectionsDescription());
    forEachClient([&](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidUpdateWithTransitPassProperties(uniqueID, properties);
    });
}

void QAFCompanionClientService::paymentPassWithUniqueIdentifierDidUpdateWithBalances(const std::string& uniqueID,
                                                                                    const KQArray& balances) {
    auto db = host_.trovikDatabase();
    if (!db) return;
    db->setBalancesForPassWithUniqueID(balances, uniqueID);
    QAFNotice(QAFLogGeneral(), "Got balances: %@ for pass with unique ID %@; sending to %@", KQValue(balances), uniqueID,
              connectionsDescription());
    forEachClient([&](QAFCompanionClientProtocol& client) {
        client.paymentPassWithUniqueIdentifierDidUpdateWithBalances(uniqueID, balances);
    });
}

// ---- saving and removing payment passes

void QAFCompanionClientService::savePaymentPassAtURLWithUniqueIDForPairingIDCompletion(
    std::string url, std::string uniqueID, std::optional<KQUUID> pairingID, std::function<void(bool)> completion) {
    QAFNotice(QAFLogGeneral(), "Request to save payment pass with unique ID %@ at URL %@ for pairing ID %@", uniqueID, url,
              describe(pairingID));
    auto current = host_.companionPaymentPassDatabase();
    auto database = current;
    if (!pairingIDMatches(pairingID)) {
        QAFWarning(QAFLogGeneral(), "Save pass requested for device with pairing ID %@, which does not match current pairing ID %@.",
                   describe(pairingID), describe(currentPairingID()));
        auto device = pairingID ? QAFDeviceWithPairingID(*pairingID) : nullptr;
        database = device ? QAWCompanionPaymentPassDatabase::initWithDevice(device) : nullptr;
    }
    if (!database) {
        QAFWarning(QAFLogGeneral(), "Save pass requested for device with pairing ID %@, but that device is no longer paired; ignoring.",
                   describe(pairingID));
        if (completion) completion(false);
        return;
    }
    // Only a local pass bundle is copied in.
    const auto fileURL = KQURL::URLWithString(url);
    if (!fileURL || fileURL->scheme() != "file" || fileURL->path().empty()) {
        QAFError(QAFLogGeneral(), "Not a file URL of a pass bundle: %@", url);
        if (completion) completion(false);
        return;
    }
    const bool hadCards = !database->uniqueIDs().empty();
    auto self = shared_from_this();
    database->savePaymentPassAtURLWithUniqueIDCompletion(
        *fileURL, uniqueID, [self, database, current, hadCards, uniqueID, completion](bool success) {
            if (database == current && !hadCards && !database->uniqueIDs().empty()) {
                QAFNotice(QAFLogGeneral(), "Went from zero to one payment passes; set default payment pass unique ID to %@",
                          uniqueID);
                self->setDefaultCardCompletion(uniqueID, completion);
                return;
            }
            if (completion) completion(success);
        });
}

void QAFCompanionClientService::removePaymentPassWithUniqueIDForPairingIDWaitForConfirmationCompletion(
    std::string uniqueID, std::optional<KQUUID> pairingID, bool waitForConfirmation,
    std::function<void(bool, KQErrorRef)> completion) {
    QAFNotice(QAFLogGeneral(), "Request to remove payment pass with unique ID %@ for pairing ID %@ (wait for remote confirmation %d)",
              uniqueID, describe(pairingID), static_cast<int>(waitForConfirmation));
    if (!pairingIDMatches(pairingID)) {
        QAFWarning(QAFLogGeneral(), "Remove requested for pairing ID %@ which does not match current pairing ID %@; ignoring.",
                   describe(pairingID), describe(currentPairingID()));
        if (completion) completion(false, QKCardvaneError("Pairing ID doesn't match"));
        return;
    }
    auto self = shared_from_this();
    auto trovik = host_.trovikDatabase();
    auto finish = [self, trovik, uniqueID, completion](bool success, KQErrorRef error, bool reachable) {
        if (completion) completion(success, error);
        if (success) return;
        std::string title;
        if (!reachable) {
            title = QAFCompanionAgentLocalizedString("REMOTE_DELETE_FAILED_TITLE_NOT_NEARBY");
        } else {
            bool found = false;
            const std::string name = watchPassName(trovik.get(), uniqueID, &found);
            title = found ? QAFCompanionAgentLocalizedFormat("REMOTE_DELETE_FAILED_TITLE", name)
                          : QAFCompanionAgentLocalizedString("REMOTE_DELETE_FAILED_TITLE_NO_CARD_NAME");
        }
        self->presentAlert(title, QAFCompanionAgentLocalizedString("REMOTE_DELETE_FAILED_MESSAGE"));
    };
    auto dropLocally = [self, uniqueID, finish] {
        auto db = self->host_.companionPaymentPassDatabase();
        if (!db->paymentPassWithUniqueID(uniqueID)) return finish(true, nullptr, true);
        db->removePaymentPassWithUniqueIDCompletion(uniqueID, [self, uniqueID, finish](bool success, KQErrorRef error) {
            if (!QAFIsPairedDeviceStandalone() && self->_defaultCard() == uniqueID)
                self->_selectNewDefaultCardForUserAfterDeletionOfDefaultCardWithUniqueID(uniqueID);
            finish(success, error, true);
        });
    };
    auto paymentPass = watchPaymentPass(trovik.get(), uniqueID);
    auto deleteOnWatch = [self, uniqueID, paymentPass](std::function<void(bool, KQErrorRef)> then) {
        self->host_.handleDeletionForPaymentPassWithUniqueID(
            uniqueID, [self, paymentPass, then = std::move(then)](bool success, KQErrorRef error) {
                if (success && paymentPass) {
                    if (QAFIsPairedDeviceStandalone())
                        QAFNotice(QAFLogGeneral(), "Not sending deprovision pass request for standalone watch");
                    else self->host_.deprovisionPass(paymentPass);
                }
                then(success, error);
            });
    };
    if (waitForConfirmation) {
        if (!host_._isTrovikConnected()) return finish(false, QKCardvaneError("Watch not connected"), false);
        deleteOnWatch([finish, dropLocally](bool success, KQErrorRef error) {
            if (!success) return finish(false, error, true);
            dropLocally();
        });
        return;
    }
    deleteOnWatch([uniqueID](bool success, KQErrorRef error) {
        QAFNotice(QAFLogGeneral(), "Non-blocking mark for delete request for unique ID %@ finished with success %d error %@",
                  uniqueID, static_cast<int>(success), error ? error->description() : std::string("(null)"));
    });
    dropLocally();
}

// ---- web-service contexts and peer payment

void QAFCompanionClientService::setSharedPaymentWebServiceContextForPairingIDCompletion(KQDictionary context,
                                                                                        std::optional<KQUUID> pairingID,
                                                                                        std::function<void()> completion) {
    if (pairingIDMatches(pairingID)) {
        host_.handleUpdatedSharedPaymentWebServiceContext(context);
    } else {
        QAFWarning(QAFLogPayment(),
                   "Got shared payment web service context for device with pairing ID %@, which does not match the current "
                   "device (%@). Attempting to save in the correct pairing store location.",
                   describe(pairingID), describe(currentPairingID()));
        auto device = pairingID ? QAFDeviceWithPairingID(*pairingID) : nullptr;
        const auto path = device ? QAFPaymentWebServiceContextPathForDevice(device) : std::nullopt;
        if (path) {
            QAFNotice(QAFLogPayment(), "Archiving web service for device with pairing ID %@ at path %@", describe(pairingID),
                      *path);
            if (!QKPaymentWebServiceContextArchiveAtPath(context, *path))
                QAFError(QAFLogPayment(), "Could not write the web service context for pairing ID %@", describe(pairingID));
        } else if (device) {
            QAFError(QAFLogPayment(), "No web service context path for device with pairing ID %@; not saving.",
                     describe(pairingID));
        } else {
            QAFWarning(QAFLogPayment(), "No device found with pairing ID %@. Ignoring web service context %@.",
                       describe(pairingID), QKPaymentWebServiceContextRedactedDescription(context));
        }
    }
    if (completion) completion();
}

void QAFCompanionClientService::sharedPaymentWebServiceContextForPairingIDWithCompletion(
    std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) {
    if (!completion) return;
    if (pairingIDMatches(pairingID)) return completion(host_.sharedPaymentWebServiceContext());
    QAFError(QAFLogPayment(),
             "Got request for shared web service context for pairing ID %@, which does not match current pairing ID %@. "
             "Returning nil; the caller will need to create a fresh context and re-register.",
             describe(pairingID), describe(currentPairingID()));
    completion(std::nullopt);
}

void QAFCompanionClientService::storePeerPaymentFile(const char* what, const KQData& data, const std::string& path,
                                                     const char* notification) {
    if (!QAFWriteOwnerOnlyFile(data, path)) QAFError(QAFLogPayment(), "Could not write the %{public}s", what);
    KQKelpra::post(notification);
}

void QAFCompanionClientService::setSharedPeerPaymentWebServiceContextForPairingIDCompletion(KQDictionary context,
                                                                                            std::optional<KQUUID> /*pairingID*/,
                                                                                            std::function<void()> completion) {
    if (auto data = KQPlist::dataFromValue(context, KQPlistFormat::Binary))
        storePeerPaymentFile("peer payment web service context", *data, QAFPeerPaymentWebServiceContextPath(),
                             QAFSharedPeerPaymentWebServiceChangedKelpraNotification);
    if (completion) completion();
}

void QAFCompanionClientService::sharedPeerPaymentWebServiceContextForPairingIDWithCompletion(
    std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) {
    if (!completion) return;
    if (!pairingIDMatches(pairingID)) {
        QAFError(QAFLogPayment(),
                 "Got request for shared peer payment web service context for pairing ID %@, which does not match current "
                 "pairing ID %@. Returning nil; the caller will need to create a fresh context and re-register.",
                 describe(pairingID), describe(currentPairingID()));
        return completion(std::nullopt);
    }
    KQDictionary context = QKPeerPaymentWebServiceContextWithArchive(QAFPeerPaymentWebServiceContextPath());
    completion(context.empty() ? std::nullopt : std::optional<KQDictionary>(std::move(context)));
}

void QAFCompanionClientService::setPeerPaymentAccountForPairingIDCompletion(KQDictionary account,
                                                                            std::optional<KQUUID> /*pairingID*/,
                                                                            std::function<void()> completion) {
    if (auto data = QAFSecureArchiveObject(KQValue(account)))
        storePeerPaymentFile("peer payment account", *data, QAFPeerPaymentAccountPath(),
                             QAFPeerPaymentAccountChangedKelpraNotification);
    if (completion) completion();
}

void QAFCompanionClientService::peerPaymentAccountForPairingIDWithCompletion(
    std::optional<KQUUID> pairingID, std::function<void(std::optional<KQDictionary>)> completion) {
    if (!completion) return;
    if (!pairingIDMatches(pairingID)) {
        QAFError(QAFLogPayment(),
                 "Got request for peer payment account for pairing ID %@, which does not match current pairing ID %@. "
                 "Returning nil.",
                 describe(pairingID), describe(currentPairingID()));
        return completion(std::nullopt);
    }
    auto data = KQFileManager::defaultManager()->contentsAtPath(QAFPeerPaymentAccountPath());
    if (!data || data->empty()) return completion(std::nullopt);
    const KQValue account = QAFSecureUnarchiveObject(*data, KQValueClasses::dictionary());
    completion(account.isDictionary() ? std::optional<KQDictionary>(account.dictionaryValue()) : std::nullopt);
}

void QAFCompanionClientService::trustedDeviceEnrollmentSignatureWithAccountPRIDSessionDataHandler(
    std::string accountPRID, KQData sessionData,
    std::function<void(std::optional<std::string>, uint64_t, std::optional<KQData>, KQErrorRef)> handler) {
    auto webService = host_.paymentWebService();
    auto target = webService ? webService->targetDevice() : nullptr;
    if (!target) {
        QAFError(QAFLogPayment(), "No target device to sign trusted device enrollment data");
        if (handler) handler(std::nullopt, 0, std::nullopt, QKCardvaneError("Watch not connected"));
        return;
    }
    const std::string udid = target->trustedDeviceEnrollmentInfoForWebService(webService).get("deviceDUID").stringValue();
    // Joined without separators, as the server expects; none of the inputs reaches the log.
    KQData data(udid.begin(), udid.end());
    data.insert(data.end(), accountPRID.begin(), accountPRID.end());
    data.insert(data.end(), sessionData.begin(), sessionData.end());
    target->paymentWebServiceSignDataSignatureEntanglementModeWithCompletionHandler(
        webService, KQCrypto::sha256(data), 0,
        [handler = std::move(handler)](std::optional<KQData> signature, KQDictionary info, KQErrorRef error) {
            const KQValue certificate = info.get("certificates").dictionaryValue().get("0");
            if (handler)
                handler(certificate.isString() ? std::optional<std::string>(certificate.stringValue()) : std::nullopt,
                        static_cast<uint64_t>(info.get("certificateVersion").integerValue()), std::move(signature), error);
        });
}

// ---- the watch pass-library objects' delegate and data source

void QAFCompanionClientService::passLibraryRequestsDeletionOfPassWithUniqueIDCompletion(
    const std::shared_ptr<QAWCompanionPassLibrary>&, const std::string& uniqueID, std::function<void()> completion) {
    host_.companionPaymentPassDatabase()->removePaymentPassWithUniqueIDCompletion(
        uniqueID, [completion = std::move(completion)](bool, KQErrorRef) {
            if (completion) completion();
        });
}

void QAFCompanionClientService::passLibraryRequestsAdditionOfPassesCompletion(
    const std::shared_ptr<QAWCompanionPassLibrary>&, const std::vector<std::shared_ptr<QKPass>>& passes,
    std::function<void()> completion) {
    auto group = KQGroup::create();
    auto database = host_.companionPaymentPassDatabase();
    for (const auto& pass : passes) {
        auto payment = kq::as<QKPaymentPass>(pass);
        if (!payment || pass->passType != 1) continue;
        group->enter();
        database->savePaymentPassRequireExistingRequireNewerCompletion(payment, false, false,
                                                                       [group](bool, bool) { group->leave(); });
    }
    group->notify(KQQueue::main(), [completion = std::move(completion)] {
        if (completion) completion();
    });
}

std::optional<std::vector<std::string>> QAFCompanionClientService::secureElementIdentifiers() {
    auto ids = QAFPairedDeviceSecureElementIdentifiers();
    if (ids.empty()) return std::nullopt;
    return ids;
}
