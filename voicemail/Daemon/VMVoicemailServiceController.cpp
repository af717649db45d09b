#include "voicemail/Daemon/VMVoicemailServiceController.h"

#include <algorithm>
#include <filesystem>

#include "platform/core/KQAssert.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(VMVoicemailServiceController)

namespace {

std::string describe(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

VMAccountRef clientAccount(const VMMutableAccount& account) {
    std::optional<std::string> handle;
    if (account.handle()) handle = account.handle()->value();
    return VMAccount::initWithUUID(account.UUID(), std::move(handle), account.isProvisioned(),
                                   account.accountDescription());
}

std::vector<VMAccountRef> clientAccounts(const std::shared_ptr<ZOVAccountManager>& manager) {
    std::vector<VMAccountRef> out;
    if (!manager) return out;
    for (const auto& account : manager->accounts())
        if (account) out.push_back(clientAccount(*account));
    return out;
}

}  // namespace

std::shared_ptr<VMVoicemailServiceController>
VMVoicemailServiceController::initWithConnectionAccountManagerGreetingManagerCarrierServicesControllerTranscriptionService(
    std::shared_ptr<KQQIPCConnection> connection, const std::shared_ptr<ZOVAccountManager>& accountManager,
    const std::shared_ptr<ZOVGreetingManager>& greetingManager,
    const VMCarrierServicesControllerRef& carrierServicesController,
    const VMTranscriptionServiceRef& transcriptionService) {
    auto controller = std::shared_ptr<VMVoicemailServiceController>(new VMVoicemailServiceController());
    controller->queue_ = KQQueue::serial(KQFormat("%@.%@", "VMVoicemailServiceController", "queue"));
    controller->accountManager_ = accountManager;
    if (accountManager) accountManager->addDelegateQueue(controller, controller->queue_);
    controller->greetingManager_ = greetingManager;
    if (greetingManager) greetingManager->addDelegateQueue(controller, controller->queue_);
    controller->connection_ = std::move(connection);
    controller->carrierServicesController_ = carrierServicesController;
    controller->transcriptionService_ = transcriptionService;
    if (transcriptionService && transcriptionService->transcriptionController())
        transcriptionService->transcriptionController()->addDelegateQueue(
            std::static_pointer_cast<VMTranscriptionControllerDelegate>(controller), controller->queue_);
    controller->startObserving();
    return controller;
}

VMVoicemailServiceController::~VMVoicemailServiceController() {
    if (storeToken_ != -1) KQKelpra::cancel(storeToken_);
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void VMVoicemailServiceController::startObserving() {
    std::weak_ptr<VMVoicemailServiceController> weak = kq::weakSelf(this);
    storeToken_ = KQKelpra::registerDispatch(VMStoreChangedExternallyNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->pushVoicemails();
    });
    auto& center = KQNotificationCenter::defaultCenter();
    using Handler = std::function<void(VMVoicemailServiceController&, const KQNotification&)>;
    auto observe = [&](const char* name, Handler handler) {
        observers_.push_back(center.addObserver<VMVoicemailServiceController>(weak, name, nullptr, nullptr, handler));
    };
    observe(VVServiceSubscriptionStatusChangedNotification, [](VMVoicemailServiceController& c, const KQNotification&) {
        bool subscribed = false;
        if (auto csc = c.carrierServicesController()) subscribed = csc->isSubscribed();
        c.clientConnectionWithErrorHandler([](KQErrorRef e) {
             KQLogError(VMLogDaemon(), "Error sending subscription status back to client with error: %@", describe(e));
         })->setSubscribed(subscribed);
        c._sendCapabilities();
    });
    observe(VVServiceOnlineStateChangedNotification, [](VMVoicemailServiceController& c, const KQNotification&) {
        bool online = false;
        if (auto csc = c.carrierServicesController()) online = csc->isOnline();
        c.clientConnectionWithErrorHandler([](KQErrorRef e) {
             KQLogError(VMLogDaemon(), "Error sending online status back to client with error: %@", describe(e));
         })->setOnline(online);
    });
    observe(VVServiceNewServiceNotification,
            [](VMVoicemailServiceController& c, const KQNotification&) { c._sendCapabilities(); });
    observe(VVServiceSyncStatusChangedNotification, [](VMVoicemailServiceController& c, const KQNotification&) {
        bool syncing = false;
        if (auto csc = c.carrierServicesController()) syncing = csc->isSyncInProgress();
        c.clientConnectionWithErrorHandler([](KQErrorRef e) {
             KQLogError(VMLogDaemon(), "Error sending sync complete status back to client with error: %@", describe(e));
         })->setSyncInProgress(syncing);
    });
    observe(VVServiceMailboxUsageChangedNotification, [](VMVoicemailServiceController& c, const KQNotification& n) {
        c._handleVoicemailStorageUsageChanged(n);
    });
    observe(VMVoicemailTranscribingStatusChangedNotification, [](VMVoicemailServiceController& c, const KQNotification& n) {
        c._handleTranscribingStatusChanged(n);
    });
}

void VMVoicemailServiceController::onQueue(const std::function<void()>& block) {
    if (queue_->isCurrent()) block();
    else queue_->sync(block);
}

std::string VMVoicemailServiceController::clientIdentity() const {
    if (!connection_) return "(no connection)";
    const KQPeerIdentity& peer = connection_->peerIdentity();
    return KQFormat("pid %d (%@)", peer.pid, std::filesystem::path(peer.executablePath).filename().string());
}

std::shared_ptr<VMClientQIPCProtocol> VMVoicemailServiceController::clientConnectionWithErrorHandler(
    std::function<void(KQErrorRef)> handler) {
    return connection_->remoteObjectProxyWithErrorHandler<VMClientQIPCProtocol>(std::move(handler));
}

VMVoicemailCapabilitiesRef VMVoicemailServiceController::capabilities() {
    return VMVoicemailCapabilities::initWithTranscriptionEnabled(VMTranscriptionService::isTranscriptionAvailable());
}

void VMVoicemailServiceController::_sendCapabilities() {
    clientConnectionWithErrorHandler([](KQErrorRef e) {
        KQLogError(VMLogDaemon(), "Unable to send capabilities to client: %@", describe(e));
    })->setCapabilities(capabilities());
}

std::vector<VMVoicemailRef> VMVoicemailServiceController::allVoicemails() {
    std::vector<VMStoreRecord> records = VMStoreCopyOfAllRecordsWithFlags(0, 0, 0);
    std::vector<VMVoicemailRef> voicemails;
    voicemails.reserve(records.size());
    for (const auto& record : records) {
        auto voicemail = VMVoicemail::initWithRecord(record);
        if (!voicemail->isDataAvailable() || voicemail->isDeleted() || voicemail->isTemporary()) continue;
        voicemails.push_back(std::move(voicemail));
    }
    std::stable_sort(voicemails.begin(), voicemails.end(), [](const VMVoicemailRef& a, const VMVoicemailRef& b) {
        return a->date().timeIntervalSinceReferenceDate() > b->date().timeIntervalSinceReferenceDate();
    });
    return voicemails;
}

void VMVoicemailServiceController::pushVoicemails() {
    clientConnectionWithErrorHandler([](KQErrorRef e) {
        KQLogError(VMLogDaemon(), "Error sending voicemails back to client with error: %@", describe(e));
    })->voicemailsUpdated(allVoicemails());
}

void VMVoicemailServiceController::requestInitialState(InitialStateReply reply) {
    if (!reply) return;
    auto csc = carrierServicesController();
    auto ts = transcriptionService();
    bool transcribing = ts && ts->transcriptionController() && ts->transcriptionController()->isTranscribing();
    reply(capabilities(), allVoicemails(), csc && csc->isSubscribed(), csc && csc->isOnline(),
          csc && csc->isSyncInProgress(), transcribing);
}

void VMVoicemailServiceController::requestTranscriptionProgress(std::function<void(bool)> reply) {
    onQueue([&] {
        KQLogDefault(VMLogDaemon(), "Client %@ requested %@ for transcriptionProgress %@", connection_->description(),
                     description(), progress_ ? progress_->description() : std::string("(null)"));
        if (reportTranscriptionProgressReplyBlock_) {
            KQLogError(VMLogDaemon(), "Executing existing reply block for connection %@", connection_->description());
            auto previous = std::move(reportTranscriptionProgressReplyBlock_);
            reportTranscriptionProgressReplyBlock_ = nullptr;
            previous(false);
        }
        progress_ = nullptr;
        auto ts = transcriptionService();
        auto tc = ts ? ts->transcriptionController() : nullptr;
        if (tc && tc->isTranscribing()) {
            progress_ = KQProgress::progressWithTotalUnitCount(tc->totalUnitCount());
            KQLogDefault(VMLogDaemon(), "Saving reply block for connection %@", connection_->description());
            reportTranscriptionProgressReplyBlock_ = reply;
            clientConnectionWithErrorHandler([](KQErrorRef) {})->transcriptionProgressDidChange(
                progress_->completedUnitCount(), progress_->totalUnitCount());
        } else {
            KQLogError(VMLogDaemon(), "Client %@ requested %@ for transcriptionProgress, but we are not transcribing",
                       connection_->description(), description());
            if (reply) reply(false);
        }
    });
}

void VMVoicemailServiceController::transcriptionControllerDidChangeProgress(int64_t completed, int64_t total) {
    KQ_ASSERT(queue_->isCurrent());
    if (!progress_) return;
    progress_->setTotalUnitCount(total);
    double fraction = total > 0 ? static_cast<double>(completed) / static_cast<double>(total) : 0;
    progress_->setCompletedUnitCount(static_cast<int64_t>(static_cast<double>(progress_->totalUnitCount()) * fraction));
    clientConnectionWithErrorHandler([](KQErrorRef) {})->transcriptionProgressDidChange(
        progress_->completedUnitCount(), progress_->totalUnitCount());
}

void VMVoicemailServiceController::_handleTranscribingStatusChanged(const KQNotification& notification) {
    // The voicemail client posts a notice of the same name without the value
    // (the phone side in this process's tests): it says nothing of the transcription.
    KQValue value = notification.userInfo.get(kVMVoicemailTranscriptionInProgress);
    if (value.isNil()) return;
    bool inProgress = value.boolValue();
    KQLogDefault(VMLogDaemon(), "Updating client with connection: %@ about transcribing changed to: %d",
                 connection_->description(), inProgress ? 1 : 0);
    if (!inProgress) {
        onQueue([&] {
            if (reportTranscriptionProgressReplyBlock_) {
                KQLogDefault(VMLogDaemon(), "Executing reply block for connection %@", connection_->description());
                auto saved = std::move(reportTranscriptionProgressReplyBlock_);
                reportTranscriptionProgressReplyBlock_ = nullptr;
                saved(true);
            }
            progress_ = nullptr;
        });
    }
    clientConnectionWithErrorHandler([](KQErrorRef e) {
        KQLogError(VMLogDaemon(), "Error sending transcription status back to client with error: %@", describe(e));
    })->setTranscribing(inProgress);
}

void VMVoicemailServiceController::_handleVoicemailStorageUsageChanged(const KQNotification& notification) {
    KQLogDefault(VMLogDaemon(), "Daemon heard about storage usage changing _handleVoicemailStorageUsageChanged: %@. %@",
                 notification.name, notification.userInfo);
    KQValue usage = notification.userInfo.get(kVVServiceMailboxUsageKey);
    if (usage.isNil()) return;
    clientConnectionWithErrorHandler([](KQErrorRef e) {
        KQLogError(VMLogDaemon(), "Error sending voicemail storage usage back to client with error: %@", describe(e));
    })->setStorageUsage(usage.unsignedValue());
}

std::shared_ptr<KQProgress> VMVoicemailServiceController::progress() {
    std::shared_ptr<KQProgress> out;
    onQueue([&] { out = progress_; });
    return out;
}

bool VMVoicemailServiceController::hasReportTranscriptionProgressReplyBlock() {
    bool out = false;
    onQueue([&] { out = static_cast<bool>(reportTranscriptionProgressReplyBlock_); });
    return out;
}

void VMVoicemailServiceController::synchronize() {
    KQLogDefault(VMLogDaemon(), "Synchronize requested from client");
    if (auto csc = carrierServicesController()) csc->synchronize();
}

void VMVoicemailServiceController::allVoicemails(VoicemailsReply reply) {
    if (reply) reply(allVoicemails());
}

namespace {

// Number elements only; anything else a client sends is skipped.
std::vector<uint64_t> identifiersOf(const KQArray& identifiers) {
    std::vector<uint64_t> out;
    for (const KQValue& value : identifiers)
        if (value.isNumber() && !value.isBool()) out.push_back(static_cast<uint64_t>(value.integerValue()));
    return out;
}

}  // namespace

void VMVoicemailServiceController::setTrashedForIdentifiers(KQArray identifiers) {
    if (auto csc = carrierServicesController()) csc->moveRecordsWithIdentifiersToTrash(identifiersOf(identifiers));
}

void VMVoicemailServiceController::removeVoicemailFromTrashWithIdentifier(int64_t identifier) {
    if (auto csc = carrierServicesController())
        csc->moveRecordsWithIdentifiersToInbox({static_cast<uint64_t>(identifier)});
}

void VMVoicemailServiceController::setFlagForIdentifier(int64_t identifier, uint32_t flag) {
    auto store = VMStore::shared();
    if (!store) return;
    if (store->copyRecordWithIdentifier(static_cast<uint64_t>(identifier)))
        store->setFlagForRecord(static_cast<uint64_t>(identifier), flag, true);
    store->save();
}

void VMVoicemailServiceController::setFlagForIdentifiers(const KQArray& identifiers, uint32_t flag) {
    auto store = VMStore::shared();
    if (!store) return;
    for (uint64_t id : identifiersOf(identifiers))
        if (store->copyRecordWithIdentifier(id)) store->setFlagForRecord(id, flag, true);
    store->save();
}

void VMVoicemailServiceController::setDeletedForIdentifier(int64_t identifier) {
    setFlagForIdentifier(identifier, kVMFlagDeleted);
}
void VMVoicemailServiceController::setDeletedForIdentifiers(KQArray identifiers) {
    setFlagForIdentifiers(identifiers, kVMFlagDeleted);
}
void VMVoicemailServiceController::setReadForIdentifier(int64_t identifier) {
    KQLogDefault(VMLogDaemon(), "Read requested for 1 voicemails by client %{public}@", clientIdentity());
    setFlagForIdentifier(identifier, kVMFlagRead);
}
void VMVoicemailServiceController::setReadForIdentifiers(KQArray identifiers) {
    KQLogDefault(VMLogDaemon(), "Read requested for %lu voicemails by client %{public}@",
                 static_cast<unsigned long>(identifiers.size()), clientIdentity());
    setFlagForIdentifiers(identifiers, kVMFlagRead);
}

void VMVoicemailServiceController::retrieveDataForIdentifier(int64_t identifier) {
    auto store = VMStore::shared();
    auto record = store ? store->copyRecordWithIdentifier(static_cast<uint64_t>(identifier)) : std::nullopt;
    if (!record) return;
    if (auto csc = carrierServicesController()) csc->retrieveDataForRecord(*record);
}

void VMVoicemailServiceController::removeAllVoicemails() {
    KQLogDefault(VMLogDaemon(), "Removing all voicemails for client %{public}@", clientIdentity());
    VMStoreRemoveAllRecords(0);
    VMStoreSave();
}

void VMVoicemailServiceController::reportTranscriptionProblemForIdentifier(int64_t identifier) {
    auto store = VMStore::shared();
    auto record = store ? store->copyRecordWithIdentifier(static_cast<uint64_t>(identifier)) : std::nullopt;
    if (!record) return;
    if (auto csc = carrierServicesController()) csc->reportTranscriptionProblemForRecord(*record);
}

void VMVoicemailServiceController::reportTranscriptionRatedAccurateForIdentifier(bool accurate, int64_t identifier) {
    auto store = VMStore::shared();
    auto record = store ? store->copyRecordWithIdentifier(static_cast<uint64_t>(identifier)) : std::nullopt;
    if (!record) return;
    if (auto csc = carrierServicesController()) csc->reportTranscriptionRatedAccurateForRecord(accurate, *record);
}

void VMVoicemailServiceController::obliterate() {
    KQLogDefault(VMLogDaemon(), "Resetting (obliterate) VVM...");
    KQLogDefault(VMLogDaemon(), "Obliterate requested by client %{public}@", clientIdentity());
    std::string path = VMStore::directoryPath();
    std::error_code ec;
    auto status = std::filesystem::symlink_status(path, ec);
    bool removed = false;
    if (!ec && std::filesystem::is_symlink(status)) {
        // A link in the store's place goes, never what it names.
        removed = std::filesystem::remove(path, ec);
    } else if (!ec && std::filesystem::exists(status)) {
        removed = std::filesystem::remove_all(path, ec) > 0 && !ec;
    } else if (!ec) {
        ec = std::make_error_code(std::errc::no_such_file_or_directory);
    }
    if (!removed) {
        KQLogError(VMLogDaemon(), "Error resetting VVM, Failed to remove item at path %@: %@", path, ec.message());
        return;
    }
    // Nothing read from the removed folder is served again.
    VMStore::reopenShared();
    KQKelpra::post(kVVReloadServiceNotification);
}

void VMVoicemailServiceController::accounts(std::function<void(std::vector<VMAccountRef>)> reply) {
    if (reply) reply(clientAccounts(accountManager()));
}

void VMVoicemailServiceController::isPasscodeChangeSupportedForAccountUUIDReply(KQUUID account,
                                                                               std::function<void(bool)> reply) {
    auto manager = accountManager();
    if (reply) reply(manager && manager->isPasscodeChangeSupportedForAccountUUID(account));
}

void VMVoicemailServiceController::minimumPasscodeLengthForAccountUUIDReply(KQUUID account,
                                                                           std::function<void(int64_t)> reply) {
    auto manager = accountManager();
    if (reply) reply(manager ? manager->minimumPasscodeLengthForAccountUUID(account) : 0);
}

void VMVoicemailServiceController::maximumPasscodeLengthForAccountUUIDReply(KQUUID account,
                                                                           std::function<void(int64_t)> reply) {
    auto manager = accountManager();
    if (reply) reply(manager ? manager->maximumPasscodeLengthForAccountUUID(account) : 0);
}

void VMVoicemailServiceController::setPasscodeForAccountUUIDReply(std::string passcode, KQUUID account,
                                                                 std::function<void(bool, KQErrorRef)> reply) {
    KQLogDefault(VMLogDaemon(), "Passcode change requested by client %{public}@", clientIdentity());
    auto manager = accountManager();
    if (!manager) return;
    manager->setPasscodeForAccountUUIDCompletion(passcode, account, [reply](bool ok, KQErrorRef error) {
        if (reply) reply(ok, error);
    });
}

void VMVoicemailServiceController::isGreetingChangeSupportedForAccountUUIDReply(KQUUID account,
                                                                               std::function<void(bool)> reply) {
    auto manager = greetingManager();
    if (reply) reply(manager && manager->isGreetingChangeSupportedForAccountUUID(account));
}

void VMVoicemailServiceController::maximumGreetingDurationForAccountUUIDReply(KQUUID account,
                                                                             std::function<void(double)> reply) {
    auto manager = greetingManager();
    if (reply) reply(manager ? manager->maximumGreetingDurationForAccountUUID(account) : 0);
}

void VMVoicemailServiceController::greetingForAccountUUIDReply(
    KQUUID account, std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) {
    auto manager = greetingManager();
    if (!manager) return;
    manager->greetingForAccountUUIDCompletion(account, [reply](VMVoicemailGreetingRef greeting, KQErrorRef error) {
        if (reply) reply(greeting, error);
    });
}

void VMVoicemailServiceController::setGreetingForAccountUUIDReply(VMVoicemailGreetingRef greeting, KQUUID account,
                                                                 std::function<void(bool, KQErrorRef)> reply) {
    KQLogDefault(VMLogDaemon(), "Greeting change requested by client %{public}@", clientIdentity());
    auto manager = greetingManager();
    if (!manager) return;
    manager->setGreetingForAccountUUIDCompletion(greeting, account, [reply](bool ok, KQErrorRef error) {
        if (reply) reply(ok, error);
    });
}

void VMVoicemailServiceController::accountsDidChangeForAccountManager(const std::shared_ptr<VMManager>& manager) {
    KQ_ASSERT(queue_->isCurrent());
    auto accountManager = std::dynamic_pointer_cast<ZOVAccountManager>(manager);
    clientConnectionWithErrorHandler([](KQErrorRef e) {
        KQLogError(VMLogDaemon(), "Sending updated accounts list to client failed with error %@", describe(e));
    })->updateAccounts(clientAccounts(accountManager));
}

void VMVoicemailServiceController::greetingManagerGreetingWillChangeForAccountUUID(
    const std::shared_ptr<VMGreetingManager>&, const KQUUID&) {
    KQ_ASSERT(queue_->isCurrent());
}

void VMVoicemailServiceController::greetingManagerGreetingDidChangeForAccountUUID(
    const std::shared_ptr<VMGreetingManager>&, const KQUUID&) {
    KQ_ASSERT(queue_->isCurrent());
}
