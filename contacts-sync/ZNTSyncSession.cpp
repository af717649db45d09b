#include "contacts-sync/ZNTSyncSession.h"

#include "contacts-sync/ZNTContactsInterface.h"
#include "contacts-sync/ZNTLog.h"
#include "platform/core/KQDate.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/kits/companionsync/ZWDefines.h"
#include "platform/kits/companionsync/ZWService.h"
#include "platform/prefs/KQPreferences.h"
#include "sync-support/JYWLog.h"

KQ_REGISTER_CLASS(ZNTSyncController)
KQ_REGISTER_CLASS(ZNTSyncSession)
KQ_REGISTER_CLASS(ZNTPendrowSession)

// ZNTSyncController

std::shared_ptr<ZNTSyncController> ZNTSyncController::init() {
    return initWithManagers(ZNTContactsSyncManager::init(), ZNTFavoritesSyncManager::init());
}

std::shared_ptr<ZNTSyncController> ZNTSyncController::initWithManagers(
    std::shared_ptr<ZNTContactsSyncManager> contacts, std::shared_ptr<ZNTFavoritesSyncManager> favorites) {
    auto controller = std::shared_ptr<ZNTSyncController>(new ZNTSyncController());
    controller->kdSyncManager_ = std::move(contacts);
    controller->favoritesSyncManager_ = std::move(favorites);
    return controller;
}

void ZNTSyncController::resetSyncState() {
    kdSyncManager_->deleteShadow();
    favoritesSyncManager_->deleteShadow();
}

void ZNTSyncController::deleteEverything() {
    kdSyncManager_->deleteReality();
    favoritesSyncManager_->deleteReality();
}

// ZNTSerializer

KQData ZNTSerializer::dataFromChange(const ZWChangeRef& change) {
    auto serializable = std::dynamic_pointer_cast<ZNTSerializable>(change);
    if (!serializable) return {};
    return serializable->createProtobufWithOptions(options_).value_or(KQData{});
}

ZWChangeRef ZNTSerializer::changeFromDataOfType(const KQData& data, int32_t changeType) {
    auto container = ZNTSyContainer::initWithData(data);
    if (!container) {
        KQLogError(ZNTPhoneLog(), "Unrecognized object");
        return nullptr;
    }
    container->setChangeType(changeType);
    return container;
}

KQData ZNTSerializer::encodeZWChangeForBackwardCompatibilityProtocolVersion(const ZWChangeRef& change, uint32_t) {
    return dataFromChange(change);
}

ZWChangeRef ZNTSerializer::decodeChangeDataFromProtocolVersionOfType(const KQData& data, uint32_t, int32_t) {
    return changeFromDataOfType(data, ZWChangeTypeUpdate);
}

// ZNTSyContainer

namespace {

// The process's receive check of packet numbers, one for every session.
struct ReceiveCheck {
    KQUnfairLock lock;
    ZNTPacketNumberCheck check;
};

ReceiveCheck& receiveCheck() {
    static ReceiveCheck check;
    return check;
}

}  // namespace

namespace kq::detail {
void resetReceivedPacketNumber() {
    auto& r = receiveCheck();
    std::lock_guard guard(r.lock);
    r.check = ZNTPacketNumberCheck();
}
}  // namespace kq::detail

std::shared_ptr<ZNTSyContainer> ZNTSyContainer::initWithData(const KQData& data) {
    auto message = ZNTPBSyncObject::initWithData(data);
    if (!message) return nullptr;
    auto container = std::shared_ptr<ZNTSyContainer>(new ZNTSyContainer());
    container->pbObject_ = message;
    const double latency = message->transitTime(KQDate::now().timeIntervalSinceReferenceDate());
    if (message->hasSequenceNumber()) {
        const uint32_t s = static_cast<uint32_t>(message->sequenceNumber());
        auto& r = receiveCheck();
        std::lock_guard guard(r.lock);
        KQLogDefault(ZNTPhoneLog(), "receive R_PKT_NUM: %04x_%04x T: %f", (s & 0x7FFFFFFFu) >> 16, s & 0xFFFFu,
                     latency);
        r.check.receive(message->sequenceNumber());
    }
    return container;
}

// ZNTSyncSession

std::shared_ptr<ZNTSyncSession> ZNTSyncSession::initWithSyncController(ZNTSyncControllerRef controller) {
    auto session = std::shared_ptr<ZNTSyncSession>(new ZNTSyncSession());
    session->setUp(std::move(controller));
    return session;
}

void ZNTSyncSession::setUp(ZNTSyncControllerRef controller) {
    isFirstEnqueue_ = true;
    keepAliveTransaction_ = KQOSTransaction::create("com.orvane.cardfilesync.session");
    syncController_ = std::move(controller);
}

std::shared_ptr<ZNTProgressReporter> ZNTSyncSession::progressReporter() const {
    std::lock_guard guard(lock_);
    return progressReporter_;
}

void ZNTSyncSession::setProgressReporter(std::shared_ptr<ZNTProgressReporter> reporter) {
    std::lock_guard guard(lock_);
    progressReporter_ = std::move(reporter);
}

KQErrorRef ZNTSyncSession::capturedError() const {
    std::lock_guard guard(lock_);
    return capturedError_;
}

void ZNTSyncSession::setCapturedError(KQErrorRef error) {
    std::lock_guard guard(lock_);
    capturedError_ = std::move(error);
}

void ZNTSyncSession::lateSetupForSession(const ZWSessionRef& session) {
    KQDictionary options;
    if (const auto remote = ZWTargetDeviceSystemBuildVersion()) options.set(ZNTSyncOptionRemote, *remote);
    std::string encoding;
    if (const auto forced = KQPreferences::sharedInstance()->stringForKey(ZNTCardfileSyncDomain, ZNTForceEncodingKey)) {
        encoding = *forced;
    } else {
        encoding = ZNTEncodingVCard;
        const KQValue answer = session->sessionMetadata().get(ZNTSessionMetadataEncodingKey);
        if (answer.isString()) encoding = answer.stringValue();
    }
    if (encoding == ZNTEncodingVCard) {
        KQLogDefault(ZNTPhoneLog(), "Using vCard encoder.");
    } else if (encoding == ZNTEncodingFast) {
        KQLogDefault(ZNTPhoneLog(), "Using fast encoder.");
    } else if (encoding == ZNTEncodingPbuf) {
        KQLogError(ZNTPhoneLog(), "Using protobuf encoding.");
    } else {
        KQLogError(ZNTPhoneLog(), "Unable to figure out what encoder to use. Flailing back to vCard.");
        encoding = ZNTEncodingVCard;
    }
    options.set(ZNTSyncOptionEncoding, encoding);
    session->setSerializer(ZNTSerializer::initWithOptions(options));
}

int32_t ZNTSyncSession::syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock&,
                                                       KQErrorRef*) {
    if (isFirstEnqueue_) {
        isFirstEnqueue_ = false;
        lateSetupForSession(session);
    }
    return ZWEnqueueChangesResultDone;
}

bool ZNTSyncSession::syncSessionResetDataStoreWithError(const ZWSessionRef&, KQErrorRef*) {
    syncController_->deleteEverything();
    return true;
}

void ZNTSyncSession::resetDataStoreForSyncSessionCompletion(const ZWSessionRef& session, ZWCompletion completion) {
    auto transaction = KQOSTransaction::create("resetDataStoreForSyncSession");
    auto self = std::static_pointer_cast<ZNTSyncSession>(shared_from_this());
    auto work = [self, transaction, completion = std::move(completion)] {
        KQLogDefault(ZNTPhoneLog(), "Deleting...");
        self->syncController_->deleteEverything();
        KQLogDefault(ZNTPhoneLog(), "...delete complete.");
        completion(true, nullptr);
    };
    if (auto queue = session->targetQueue()) {
        queue->async(std::move(work));
    } else {
        work();
    }
}

void ZNTSyncSession::syncSessionApplyChangesCompletion(const ZWSessionRef&, const std::vector<ZWChangeRef>&,
                                                       ZWCompletion completion) {
    KQLogDebug(ZNTPhoneLog(), "%{public}s:%d %s --mark--", "ZNTSyncSession.cpp", __LINE__,
               "syncSession:applyChanges:completion:");
    completion(false, nullptr);
}

void ZNTSyncSession::syncSessionDidEndWithError(const ZWSessionRef&, const KQErrorRef& given) {
    const KQErrorRef error = given ? given : capturedError();
    if (error) {
        KQLogError(ZNTPhoneLog(), "Sync complete with error: %{public}@", error);
    } else {
        KQLogDefault(ZNTPhoneLog(), "Sync complete with no error.");
    }
    const bool collision = error && error->domain() == ZWErrorDomain && error->code() == ZNTSessionCollisionCode;
    if (auto reporter = progressReporter()) reporter->doneForRealNotifyingTwinSync(!collision);
    setProgressReporter(nullptr);
}

// ZNTPendrowSession

std::shared_ptr<ZNTPendrowSession> ZNTPendrowSession::initWithSyncController(ZNTSyncControllerRef controller) {
    auto session = std::shared_ptr<ZNTPendrowSession>(new ZNTPendrowSession());
    session->setUp(std::move(controller));
    return session;
}

ZNTPendrowSession::~ZNTPendrowSession() = default;

void ZNTPendrowSession::lateSetupForSession(const ZWSessionRef& session) {
    ZNTSyncSession::lateSetupForSession(session);
    hasBatch_ = KQSemaphore::create(0);
    wantsBatch_ = KQSemaphore::create(0);
    ZNTContactsSyncObject::clearMeCardSet();
    exitNow_ = false;
    transmissionLogger_ = KQTransmissionLogger::createWithTag("watch.contactsync");
    if (ZNTValidationSyncObject::validationEnabled()) startCensus_ = ZNTValidationSyncObject::init();
    auto self = std::static_pointer_cast<ZNTPendrowSession>(shared_from_this());
    KQQueue::global(KQQoS::Default)->async([self] { self->_batchSupplier(); });
    wantsBatch_->signal();
    hasBatch_->wait();
}

void ZNTPendrowSession::flush(std::vector<ZNTDiffableObjectRef>& pending) {
    if (pending.empty() || exitNow_) return;
    wantsBatch_->wait();
    if (exitNow_) return;
    batch_.emplace(pending.begin(), pending.end());
    hasBatch_->signal();
    pending.clear();
}

void ZNTPendrowSession::_batchSupplier() {
    std::vector<ZNTDiffableObjectRef> pending;
    pending.reserve(ZNTBatchSize);
    auto reality = reality_ ? reality_ : ZNTContactsReality::init();
    if (!shadow_) shadow_ = ZNTContactsShadow::instance();
    auto shadow = shadow_;
    shadow->clearMarks();
    // Written before the first hand-over; the consumer reads it only after taking hasBatch.
    batch_.emplace();
    auto check = [&] {
        if (pending.size() >= ZNTBatchSize) flush(pending);
    };
    auto report = [&](double progress) {
        if (auto testifier = std::dynamic_pointer_cast<ZNTProgressTestifier>(progressReporter()))
            testifier->bearWitness(progress);
    };
    bool stoppedOnItsOwn = false;

    ZNTContactsInterface::sharedInstance()->accessSync(
        [&](const PCContactStoreRef& store) { reality->reloadMeIdentifiersForStore(store); });
    reality->forEachContact([&](const ZNTContactsSyncObjectRef& contact, double fraction) {
        if (exitNow_) {
            KQLogDefault(ZNTPhoneLog(), "forEach aborting early.");
            return true;
        }
        if (!contact) {
            KQLogError(ZNTPhoneLog(), "forEachContact iterator handed us a nil element.");
            exitNow_ = true;
            stoppedOnItsOwn = true;
            return true;
        }
        if (!contact->portableKey()) {
            KQLogError(ZNTPhoneLog(), "forEachContact iterator handed us an element without a public key.");
            exitNow_ = true;
            stoppedOnItsOwn = true;
            return true;
        }
        ZNTDiffableObjectRef entry;
        auto answered = KQSemaphore::create(0);
        shadow->getSyncObjectForDiffKey(contact->portableKey(), [&](const ZNTDiffableObjectRef& found) {
            entry = found;
            answered->signal();
        });
        answered->wait();
        report(0.7 * fraction);
        if (entry && !entry->matches(*contact)) {
            KQLogDefault(ZNTPhoneLog(), "Selecting mutant: %{public}@", contact->description());
            contact->setChangeType(ZWChangeTypeUpdate);
            pending.push_back(contact);
            check();
            shadow->replaceObject(contact);
        } else if (!entry) {
            KQLogDefault(ZNTPhoneLog(), "Selecting newbie: %{public}@", contact->description());
            contact->setChangeType(ZWChangeTypeAdd);
            pending.push_back(contact);
            check();
            shadow->addObject(contact);
        }
        shadow->setMark(contact->objectIdentifier());
        return false;
    });

    shadow->sweepUnmarked([&](const ZNTContactsPortableKeyRef& key, double fraction) {
        if (exitNow_) return true;
        report(0.3 * fraction + 0.7);
        shadow->getSyncObjectForDiffKey_LOCKED(key, [&](const ZNTDiffableObjectRef& entry) {
            if (!entry) {
                KQLogError(ZNTPhoneLog(), "Received a NULL object for deletion with key %{public}@.",
                           JYWObfuscate(key->guid()));
                return;
            }
            KQLogDefault(ZNTPhoneLog(), "Selecting ghost: %{public}@", JYWObfuscate(entry->objectIdentifier()));
            entry->setChangeType(ZWChangeTypeDelete);
            pending.push_back(entry);
            shadow->deleteObject(entry);
            check();
        });
        return false;
    });

    flush(pending);
    if (!exitNow_) {
        wantsBatch_->wait();
        batch_.reset();
        hasBatch_->signal();
    } else if (stoppedOnItsOwn) {
        // Wake an enqueue call waiting for the next batch; it and the next call see the stop.
        hasBatch_->signal();
    }
}

int32_t ZNTPendrowSession::syncSessionEnqueueChangesError(const ZWSessionRef& session, const ZWEnqueueBlock& enqueue,
                                                          KQErrorRef* error) {
    ZNTSyncSession::syncSessionEnqueueChangesError(session, enqueue, error);
    if (const KQErrorRef sessionError = session->error()) {
        KQLogError(ZNTPhoneLog(), "Error sending session: %{public}@", sessionError);
        exitNow_ = true;
        setCapturedError(sessionError);
    }
    if (exitNow_) return ZWEnqueueChangesResultStop;
    if (batch_) {
        if (transmissionLogger_) transmissionLogger_->logInfo("Sending contacts");
        while (!batch_->empty()) {
            const uint64_t numbersBefore = ZNTSyncObject::numbersHandedOut();
            if (!enqueue(batch_->front())) {
                KQLogDefault(ZNTPhoneLog(), "enqueueChange returned NO. I'LL BE BACK!");
                // Only a change the service encoded took a number.
                if (ZNTSyncObject::numbersHandedOut() != numbersBefore) ZNTSyncObject::oops();
                break;
            }
            batch_->pop_front();
            addToCount(1);
        }
        if (batch_->empty()) {
            wantsBatch_->signal();
            hasBatch_->wait();
        }
        return ZWEnqueueChangesResultMore;
    }
    offerFinalObjects(enqueue);
    return ZWEnqueueChangesResultDone;
}

void ZNTPendrowSession::offerFinalObjects(const ZWEnqueueBlock& enqueue) {
    KQLogDefault(ZNTPhoneLog(), "Enqueuing favorites");
    auto favorites = ZNTFavoritesSyncObject::init();
    favorites->setChangeType(ZWChangeTypeUpdate);
    if (!enqueue(favorites)) KQLogError(ZNTPhoneLog(), "enqueueChange returned NO. I'M ON FIRE!");
    if (!startCensus_) return;
    auto census = ZNTValidationSyncObject::init();
    if (census->isEqual(*startCensus_)) {
        KQLogDefault(ZNTPhoneLog(), "Enqueuing validation");
        if (!enqueue(ZNTValidationSyncObject::init())) KQLogError(ZNTPhoneLog(), "enqueueChange returned NO. SO COLD!");
    } else {
        KQLogDefault(ZNTPhoneLog(), "Not enqueuing validation message as the population shifted during sync.");
    }
}

void ZNTPendrowSession::syncSessionDidEndWithError(const ZWSessionRef& session, const KQErrorRef& error) {
    if (error) {
        KQLogDefault(ZNTPhoneLog(), "There was a session ending error (%{public}@). Setting exitNow flag on session",
                     error);
        exitNow_ = true;
        if (wantsBatch_) wantsBatch_->signal();
        if (hasBatch_) hasBatch_->signal();
    }
    ZNTSyncSession::syncSessionDidEndWithError(session, error);
}
