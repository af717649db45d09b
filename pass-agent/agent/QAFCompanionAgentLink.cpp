// The agent's device links: which of the general service and the standalone
// watch's pass sync engine exists, the delegate callbacks of both services,
// the drop window after error 32 and the watch's resync-needed message.

#include "pass-agent/agent/QAFCompanionAgent.h"

#include "pass-agent/stores/QAWOutstandingPassDeletionStore.h"
#include "platform/kits/passes/QAFDevices.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoMessages.h"
#include "platform/kits/passes/QAFProtoSend.h"
#include "platform/kits/passes/QAFTrovikDatabase.h"
#include "platform/kits/passes/QAFWorkQueue.h"

#include <limits>

namespace {

std::string hexText(const std::optional<KQData>& data) {
    if (!data) return "(null)";
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t byte : *data) {
        out += digits[byte >> 4];
        out += digits[byte & 15];
    }
    return out;
}

KQValue hashMapValue(const std::map<std::string, std::optional<KQData>>& map) {
    KQDictionary out;
    for (const auto& [id, hash] : map) out.set(id, hexText(hash));
    return out;
}

std::string serviceText(const QLXServiceRef& service) { return service ? service->serviceName() : std::string("(null)"); }

template <class T>
std::string objectText(const std::shared_ptr<T>& object) {
    return object ? object->description() : std::string("(null)");
}

template <class T>
std::string listText(const std::vector<std::shared_ptr<T>>& objects) {
    std::string text = "(";
    for (size_t i = 0; i < objects.size(); ++i) text += (i ? ", " : "") + objectText(objects[i]);
    return text + ")";
}

}  // namespace

void QAFCompanionAgent::_createSyncServiceIfNecessary() {
    const bool standalone = QAFIsPairedDeviceStandalone();
    const bool hadGeneralService = generalService_ != nullptr;
    if (standalone) {
        if (!passSyncService_) {
            QAFNotice(QAFLogGeneral(), "Creating pass sync engine for standalone device");
            auto engine = QAWCompanionPassSyncService::initWithCompanionPaymentPassDatabase(companionPaymentPassDatabase_);
            engine->setDelegate(std::weak_ptr<QAWCompanionPassSyncServiceDelegate>(self()));
            engine->setDataSource(std::weak_ptr<QAWCompanionPassSyncServiceDataSource>(self()));
            {
                std::lock_guard lock(trovikServicesMutex_);
                passSyncService_ = engine;
            }
            passSyncService_->start();
            if (hadGeneralService) passSyncService_->handlePassLibraryChanged();
            else passSyncService_->initiateSync();
        }
        if (hadGeneralService) {
            QAFNotice(QAFLogGeneral(), "Tearing down general service now that paired device is standalone");
            generalService_->removeDelegate(this);
            std::lock_guard lock(trovikServicesMutex_);
            generalService_.reset();
        }
        return;
    }
    if (!generalService_) {
        QAFNotice(QAFLogGeneral(), "Creating general service for non-standalone device");
        auto service = QLXService::initWithService(QAFGeneralServiceName);
        std::weak_ptr<QAFCompanionAgent> weak = self();
        auto action = [weak](void (QAFCompanionAgent::*handler)(const QLXProtobufRef&)) {
            return [weak, handler](const QLXProtobufRef& envelope) {
                if (auto agent = weak.lock()) ((*agent).*handler)(envelope);
            };
        };
        auto road = [weak](void (QAFCompanionPassSyncRoad::*handler)(const QLXProtobufRef&)) {
            return [weak, handler](const QLXProtobufRef& envelope) {
                if (auto agent = weak.lock()) (agent->syncRoad_.*handler)(envelope);
            };
        };
        service->setProtobufActionForIncomingRequestsOfType(action(&QAFCompanionAgent::resyncNeededRequest),
                                                           uint16_t(QAFGeneralMessageType::ResyncNeeded));
        service->setProtobufActionForIncomingRequestsOfType(
            road(&QAFCompanionPassSyncRoad::handleTrovikInitiatedAddPassRequest),
            uint16_t(QAFGeneralMessageType::TrovikInitiatedAddPass));
        service->setProtobufActionForIncomingRequestsOfType(
            road(&QAFCompanionPassSyncRoad::handleTrovikInitiatedDeletePassRequest),
            uint16_t(QAFGeneralMessageType::TrovikInitiatedDeletePass));
        service->setProtobufActionForIncomingRequestsOfType(
            road(&QAFCompanionPassSyncRoad::handleTrovikReceivedNewLibraryHashRequest),
            uint16_t(QAFGeneralMessageType::TrovikReceivedNewLibraryHash));
        service->setProtobufActionForIncomingRequestsOfType(
            action(&QAFCompanionAgent::handleTrovikTermsAndConditionsAcceptanceRequest),
            uint16_t(QAFGeneralMessageType::TermsAndConditionsAcceptance));
        service->addDelegateQueue(self(), KQQueue::main());
        std::lock_guard lock(trovikServicesMutex_);
        generalService_ = service;
    }
    if (passSyncService_) {
        QAFError(QAFLogGeneral(), "Paired device downgraded to non-standalone. This is not a supported configuration!");
        passSyncService_->detach();
        std::shared_ptr<QAWCompanionPassSyncService> gone;
        std::lock_guard lock(trovikServicesMutex_);
        gone.swap(passSyncService_);
    }
}

void QAFCompanionAgent::devicePropertyDidChangeFromValue(const std::shared_ptr<const VXDevice>& device,
                                                         const std::string& property, const KQValue& fromValue) {
    (void)device, (void)fromValue;
    QAFNotice(QAFLogGeneral(), "Got property did change notification (property: %@)", property);
    if (property != VXDevicePropertySystemBuildVersion) return;
    std::weak_ptr<QAFCompanionAgent> weak = self();
    KQQueue::main()->async([weak] {
        if (auto agent = weak.lock()) agent->_createSyncServiceIfNecessary();
    });
}

void QAFCompanionAgent::serviceActiveAccountsChanged(const QLXServiceRef& service,
                                                     const std::vector<QLXAccountRef>& accounts) {
    QAFNotice(QAFLogGeneral(), "QLX service accounts changed: %@", listText(accounts));
    (void)service;
}

void QAFCompanionAgent::serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) {
    QAFNotice(QAFLogGeneral(), "QLX service devices changed: %@", listText(devices));
    (void)service;
}

void QAFCompanionAgent::serviceAccountIncomingUnhandledProtobufFromIDContext(const QLXServiceRef& service,
                                                                             const QLXAccountRef& account,
                                                                             const QLXProtobufRef& protobuf,
                                                                             const std::string& fromID,
                                                                             const QLXMessageContextRef& context) {
    QAFError(QAFLogGeneral(), "QLX service incoming unhandled protobuf: %{public}@ %@ %@ %@ %@", serviceText(service),
             objectText(account), objectText(protobuf), fromID, objectText(context));
}

void QAFCompanionAgent::serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service,
                                                                        const QLXAccountRef& account,
                                                                        const std::string& identifier, bool success,
                                                                        const KQErrorRef& error) {
    QAFNotice(QAFLogGeneral(), "QLX service did send with success: %@ %@ %@ %d %@", serviceText(service),
              objectText(account), identifier, int64_t(success),
              error ? error->description() : std::string("(null)"));
    if (outstandingDeletionStore_) outstandingDeletionStore_->noteDeliveryForMessageID(identifier);
    if (!success && service && service == generalService_ && error && error->code() == QAFDropWindowErrorCode)
        _openDropWindow();
}

void QAFCompanionAgent::_openDropWindow() {
    shouldDropQLXMessages_ = true;
    if (passSyncService_) passSyncService_->setDropAllMessages(true);
    // One shot: a further error moves the end to 300 s after it.
    stopDroppingQLXMessagesTimer_->setTimer(QAFDropWindowSeconds, std::numeric_limits<double>::infinity(), 1);
}

void QAFCompanionAgent::_stopDroppingQLXMessages() {
    shouldDropQLXMessages_ = false;
    stopDroppingQLXMessagesTimer_->setTimer(std::numeric_limits<double>::infinity(),
                                            std::numeric_limits<double>::infinity(), 0);
    if (passSyncService_) passSyncService_->setDropAllMessages(false);
    // Without a watch every send times out again and would reopen the window, a full sync each time.
    if (!QAFPairedOrPairingDevice()) {
        QAFNotice(QAFLogGeneral(), "No watch to sync with; the full sync waits for one");
        fullSyncAwaitsWatch_ = true;
        return;
    }
    syncRoad_.doFullSyncWithResyncID(std::nullopt);
}

void QAFCompanionAgent::_runFullSyncAwaitingWatch() {
    if (!fullSyncAwaitsWatch_ || !QAFPairedOrPairingDevice()) return;
    fullSyncAwaitsWatch_ = false;
    syncRoad_.doFullSyncWithResyncID(std::nullopt);
}

void QAFCompanionAgent::resyncNeededRequest(const QLXProtobufRef& envelope) {
    auto request = envelope ? QAFProtoResyncNeededRequest::initWithData(envelope->data()) : nullptr;
    if (!request) {
        QAFError(QAFLogGeneral(), "Could not decode resync needed request; dropping it");
        return;
    }
    // Paired by position up to the shorter list; an ID without a hash counts as changed.
    std::map<std::string, std::optional<KQData>> watchHashes;
    const auto& ids = request->uniqueIDs();
    const auto& hashes = request->manifestHashes();
    if (ids.size() != hashes.size())
        QAFWarning(QAFLogGeneral(), "Resync needed request lists %@ unique IDs but %@ manifest hashes",
                   int64_t(ids.size()), int64_t(hashes.size()));
    for (size_t i = 0; i < ids.size(); ++i)
        watchHashes[ids[i]] = i < hashes.size() ? std::optional<KQData>(hashes[i]) : std::nullopt;
    std::optional<uint32_t> resyncID;
    if (request->hasResyncID()) resyncID = request->resyncID();
    std::optional<KQData> expected;
    if (request->hasExpectedHash() && request->expectedHash()->hasHashData()) expected = request->expectedHash()->hashData();
    QAFWarning(QAFLogGeneral(), "Trovik's database is out of sync (expected hash %@, ours %@, resync ID %@)!",
               hexText(expected), hexText(libraryHash()), resyncID ? std::to_string(*resyncID) : std::string("(null)"));
    if (request->fullResyncNeeded()) {
        QAFWarning(QAFLogGeneral(), "Full resync requested");
        syncRoad_.doFullSyncWithResyncID(resyncID);
        return;
    }
    std::weak_ptr<QAFCompanionAgent> weak = self();
    workQueue_->performWork([weak, watchHashes, resyncID](QAFWorkQueue::Completion completion) {
        auto agent = weak.lock();
        if (!agent) return completion();
        std::map<std::string, std::optional<KQData>> companion;
        if (auto database = agent->trovikDatabase_)
            for (auto& [id, hash] : database->manifestHashesForBriselMajorVersion(versionForCompleteHash()))
                companion[id] = hash;
        QAFWarning(QAFLogGeneral(), "Trovik hashes: %@", hashMapValue(watchHashes));
        QAFWarning(QAFLogGeneral(), "Companion hashes: %@", hashMapValue(companion));
        std::set<std::string> removals, updates;
        for (const auto& [id, hash] : watchHashes) removals.insert(id);
        for (const auto& [id, hash] : companion) {
            removals.erase(id);
            auto watch = watchHashes.find(id);
            if (!(hash && watch != watchHashes.end() && watch->second && *watch->second == *hash)) updates.insert(id);
        }
        agent->syncRoad_.resyncPassUniqueIDUpdatesAndRemovals(updates, removals, resyncID, std::move(completion));
    });
}

// ---- relevant passes

void QAFCompanionAgent::relevantPassesCheckForCandidates() { syncRoad_.checkHasCandidateRelevantPasses(nullptr); }

void QAFCompanionAgent::relevantPassesSendMessage(uint16_t type, const KQData& data, const KQDictionary& options) {
    if (!relevancyService_) return;
    auto envelope = QLXProtobuf::initWithProtobufData(data, type, false);
    QAFProtoSendWithOptions(
        relevancyService_, envelope, QAFPassMessages::kPriority, KQValue(), false,
        [envelope](KQErrorRef error) {
            QAFError(QAFLogGeneral(), "QLX failed to send protobuf %@ %@", envelope->description(),
                     error ? error->description() : std::string("(null)"));
        },
        options);
}

// ---- the standalone watch's pass sync engine

void QAFCompanionAgent::companionPassSyncServiceReceivedUpdatedSettingsForPassWithUniqueID(QAWCompanionPassSyncService&,
                                                                                         int64_t settings,
                                                                                         const std::string& uniqueID) {
    // The engine asks on its own queue; agent state changes on the main queue.
    std::weak_ptr<QAFCompanionAgent> weak = self();
    KQQueue::main()->async([weak, settings, uniqueID] {
        if (auto agent = weak.lock())
            agent->clientService_->_handleUpdatedSettingsForPassWithUniqueID(static_cast<uint64_t>(settings), uniqueID);
    });
}
