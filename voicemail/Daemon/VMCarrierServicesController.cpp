#include "voicemail/Daemon/VMCarrierServicesController.h"

#include <algorithm>
#include <climits>

#include "platform/core/KQAssert.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/intl/KQPhoneNumber.h"
#include "platform/kits/voicemail/VMStore.h"
#include "platform/launch/KQLaunchEvents.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+VMCarrierServicesController.h"
#include "voicemail/Daemon/QTQIPCServiceSubscriptionContext+ZOV.h"

KQ_REGISTER_CLASS(VMCarrierServicesController)

namespace {

// Value of the queue tag: the controller itself.
const char kQueueTagKey = 0;

constexpr int32_t kTrashFlags = static_cast<int32_t>(kVMFlagTrashed);
constexpr int32_t kInboxFlags = ~static_cast<int32_t>(kVMFlagTrashed);
constexpr int64_t kUnknownPasscodeLength = INT64_MAX;

// Outside dictionaries are logged by their keys: values may hold numbers or logins.
std::string keysOf(const KQDictionary& dictionary) {
    std::string text = "{";
    for (auto& [key, value] : dictionary) text += (text.size() > 1 ? ", " : "") + key.stringValue();
    return text + "}";
}

std::string describe(const QTQIPCServiceSubscriptionContextRef& context) {
    return context ? context->description() : std::string("(null)");
}

std::string describeError(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }

}  // namespace

std::shared_ptr<VMCarrierServicesController> VMCarrierServicesController::initWithTranscriptionService(
    VMTranscriptionServiceRef transcriptionService) {
    auto queue = KQQueue::serial(kVMCarrierServicesControllerQueueLabel);
    return initWithStateRequestControllerTranscriptionServiceTelephonyClientQueue(
        VMCarrierStateRequestController::init(), std::move(transcriptionService),
        QTCarrierTelephonyClient::initWithQueue(queue), queue);
}

std::shared_ptr<VMCarrierServicesController>
VMCarrierServicesController::initWithStateRequestControllerTranscriptionServiceTelephonyClientQueue(
    VMCarrierStateRequestControllerRef stateRequestController, VMTranscriptionServiceRef transcriptionService,
    QTCarrierTelephonyClientRef telephonyClient, KQQueueRef queue) {
    if (!stateRequestController)
        KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "stateRequestController != nil");
    if (!transcriptionService)
        KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "transcriptionService != nil");
    if (!telephonyClient)
        KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "telephonyClient != nil");
    if (!queue) KQ_RAISE(KQInvalidArgumentException, "Invalid parameter not satisfying: %@", "queue != nil");
    auto controller = std::shared_ptr<VMCarrierServicesController>(new VMCarrierServicesController());
    controller->stateRequestController_ = std::move(stateRequestController);
    controller->transcriptionService_ = std::move(transcriptionService);
    controller->telephonyClient_ = std::move(telephonyClient);
    controller->queue_ = std::move(queue);
    // Not owning: the tag only tells whether the caller already runs on the queue.
    controller->queue_->setSpecific(&kQueueTagKey, std::shared_ptr<void>(controller.get(), [](void*) {}));
    controller->telephonyClient_->setDelegate(controller);
    controller->start();
    return controller;
}

VMCarrierServicesController::~VMCarrierServicesController() {
    for (int token : kelpraTokens_) KQKelpra::cancel(token);
    WXRemoveEveryTelephonyCenterObserver(this);
}

void VMCarrierServicesController::assertOnQueue() const { KQ_ASSERT(queue_->isCurrent()); }

void VMCarrierServicesController::start() {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        self->transcriptionService_->loadTranscriptionService();
        self->queryAndInitVoicemailServices();
    });
    KQQueue::main()->async([weak] {
        if (auto self = weak.lock()) self->registerForNotificationsOnMain();
    });
}

void VMCarrierServicesController::registerForNotificationsOnMain() {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    auto callback = [weak](const std::string& name, const KQDictionary& userInfo) {
        auto self = weak.lock();
        KQLogInfo(VMLogDaemon(), "Notification callback is handling notification with observer %@, name %@, and user info %@.",
                  self ? self->className() : std::string("(null)"), name, keysOf(userInfo));
        if (self && !name.empty()) self->executeHandlerForNotificationWithNameUserInfo(name, userInfo);
    };
    WXTelephonyCenterSetDeliveryQueue(KQQueue::main());
    for (const char* name : {kQTNewCarrierChangeNotification, kQTNewOperatorChangeNotification}) {
        std::string n = name;
        int token = KQKelpra::registerDispatch(n, KQQueue::main(), [callback, n](int) { callback(n, {}); });
        if (token != KQKelpra::kInvalidToken) kelpraTokens_.push_back(token);
    }
    for (const char* name : {kQTSettingRequestSuccessNotification, kQTSettingPhoneNumberChangedNotification,
                             kQTVoiceCarrierBundleChangedNotification}) {
        WXAddTelephonyCenterObserver(
            this, name,
            [callback](const std::string& n, const KQValue&, const KQDictionary& userInfo) { callback(n, userInfo); },
            WXTelephonyCenterSuspensionBehavior::Drop);
    }
    KQLaunchEvents::setHandler(KQLaunchMatchingStream, KQQueue::main(), [weak](KQValue event) {
        if (auto self = weak.lock()) self->handleMatchingEvent(event);
    });
    KQLaunchEvents::setHandler(kVMTelephonyCenterEventStream, KQQueue::main(), [weak](KQValue event) {
        if (auto self = weak.lock()) self->handleTelephonyCenterEvent(event);
    });
}

void VMCarrierServicesController::handleMatchingEvent(const KQValue& event) {
    KQValue name = event.isDictionary() ? event.dictionaryValue().get(KQLaunchEventNameKey) : KQValue();
    std::string text = name.isString() ? name.stringValue() : std::string();
    KQLogDefault(VMLogDaemon(), "%@ event stream handler is handling notification %@ with user info %@.", className(),
                 text, std::string("(null)"));
    if (!text.empty()) executeHandlerForNotificationWithNameUserInfo(text, {});
}

void VMCarrierServicesController::handleTelephonyCenterEvent(const KQValue& event) {
    KQDictionary dictionary = event.isDictionary() ? event.dictionaryValue() : KQDictionary();
    KQValue name = dictionary.get("Name");
    KQValue info = dictionary.get("UserInfo");
    std::string text = name.isString() ? name.stringValue() : std::string();
    KQDictionary userInfo = info.isDictionary() ? info.dictionaryValue() : KQDictionary();
    KQLogDefault(VMLogDaemon(), "%@ event stream handler is handling notification %@ with user info %@.", className(),
                 text, keysOf(userInfo));
    if (!text.empty()) executeHandlerForNotificationWithNameUserInfo(text, userInfo);
}

void VMCarrierServicesController::executeHandlerForNotificationWithNameUserInfo(const std::string& name,
                                                                                const KQDictionary& userInfo) {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak, name, userInfo] {
        auto self = weak.lock();
        if (!self) return;
        KQLogInfo(VMLogDaemon(), "%@ delegate callback is handling %@ with user info %@.", self->className(), name,
                  keysOf(userInfo));
        if (name == kQTNewCarrierChangeNotification || name == kQTNewOperatorChangeNotification ||
            name == kQTSettingPhoneNumberChangedNotification) {
            self->uuidToServices_.clear();
            self->queryAndInitVoicemailServices();
        } else if (name == kQTSettingRequestSuccessNotification) {
            KQValue type = userInfo.get(kQTSettingType);
            if (type.isString() && type.stringValue() == kQTSettingTypeServiceCenterAddress) {
                if (auto service = self->_queue_defaultService()) service->_handleSMSCAvailable();
            }
        } else if (name == kQTVoiceCarrierBundleChangedNotification) {
            if (auto service = self->_queue_defaultService()) service->_carrierBundleChanged();
        } else {
            self->handleNotificationWithNameUserInfo(name, userInfo);
        }
    });
}

void VMCarrierServicesController::handleNotificationWithNameUserInfo(const std::string& name,
                                                                     const KQDictionary& userInfo) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "Handling notification with name: %@ userInfo: %@", name, keysOf(userInfo));
    if (name == kVVReloadServiceNotification) {
        VMStoreRemoveAllRecords(0);
        if (auto service = _queue_defaultService()) {
            service->verifier()->_checkpointDictionaryChanged();
            auto uuid = KQUUID::initWithUUIDString(service->serviceIdentifier());
            if (uuid) std::erase_if(uuidToServices_, [&](const ServiceEntry& e) { return e.first == *uuid; });
        }
    } else if (name == kVMVoicemailCallEndedNotification) {
        if (auto service = _queue_defaultService()) service->synchronize(false);
    } else if (name == VVMessageWaitingFallbackNotification || name == VMStoreChangedExternallyNotification) {
        // Nothing: the store's own readers follow it.
    } else if (name == kVMInternationalRoamingChangedNotification) {
        if (!VVCarrierParameters::ignoresRoamingSwitch())
            if (auto service = _queue_defaultService()) service->_dataRoamingStatusChanged();
    } else if (name == kVMVoicemailSubscribedNotification) {
        if (_queue_defaultService()) VVService::_subscriptionStateChanged();
    } else if (name == kVMRetranscribeAllVoicemailsNotification) {
        KQLogDefault(VMLogDaemon(), "Got notification to force us to retranscribe all voicemails");
        VMVoicemailTranscriptionTask::resetRetranscriptionTaskState();
        transcriptionService_->transcriptionTask()->retranscribeAllVoicemails();
    }
}

void VMCarrierServicesController::queryAndInitVoicemailServices() {
    assertOnQueue();
    KQErrorRef error;
    auto info = telephonyClient_->getSubscriptionInfoWithError(&error);
    if (!info) {
        KQLogError(VMLogDaemon(), "Error getting subscription info from telephonyClient: %@", describeError(error));
        return;
    }
    for (const auto& context : info->subscriptionsInUse) {
        if (!context) continue;
        auto uuid = uuidFromPhoneNumber(*context);
        if (!uuid) {
            KQLogError(VMLogDaemon(), "Error while creating UUID for context %@", describe(context));
            continue;
        }
        bool known = std::any_of(uuidToServices_.begin(), uuidToServices_.end(),
                                 [&](const ServiceEntry& e) { return e.first == *uuid; });
        if (known) {
            KQLogDefault(VMLogDaemon(), "Skipped creating service for subscription: %@", describe(context));
            continue;
        }
        std::string identifier = uuid->UUIDString();
        KQErrorRef countryError;
        auto countries = telephonyClient_->getMobileSubscriberHomeCountryListError(context, &countryError);
        if (countryError)
            KQLogError(VMLogDaemon(), "Error while getting subscriber home country list %@", describeError(countryError));
        std::optional<std::string> country;
        if (countries && !countries->empty()) country = countries->front();
        auto migrator =
            VVDataMigrator::initWithServiceIdentifierSearchHintISOCountryCode(identifier, context->phoneNumber(), country);
        migrator->createFoldersIfNecessary();
        migrator->performMigrationIfNecessary();

        auto service =
            VVService::serviceWithIdentifierSubscriptionStateRequestController(identifier, context, stateRequestController_);
        service->setTranscriptionService(transcriptionService_);
        KQLogDefault(VMLogDaemon(), "Created service: %@ for subscriptionContext %@", service->description(),
                     describe(context));
        if (auto account = vmaild_labelUUID(*context)) {
            accountUUIDToGreetingController_[*account] = VMVoicemailGreetingController::initWithService(service);
            accountUUIDToService_[*account] = service;
        } else {
            KQLogError(VMLogDaemon(), "Could not retrieve account UUID for subscription %@", describe(context));
        }
        uuidToServices_.emplace_back(*uuid, service);

        KQErrorRef smsError;
        auto ready = telephonyClient_->getSmsReadyStateError(context, &smsError);
        if (ready) {
            KQLogDefault(VMLogDaemon(), "Retrieved SMS ready state of %@ for subscription %@", ready->description(),
                         describe(context));
            service->setSMSReady(ready->boolValue());
        } else {
            KQLogError(VMLogDaemon(), "Retrieving SMS ready state failed with error %@ for subscription %@",
                       describeError(smsError), describe(context));
        }
    }
}

void VMCarrierServicesController::performSynchronousBlock(const std::function<void()>& block) {
    if (KQQueue::getCurrentSpecific(&kQueueTagKey).get() == this) {
        block();
    } else {
        queue_->sync(block);
    }
}

VVServiceRef VMCarrierServicesController::_queue_defaultService() const {
    if (uuidToServices_.empty()) return nullptr;
    VVServiceRef chosen;
    for (const auto& [uuid, service] : uuidToServices_) {
        auto subscription = service->subscription();
        if (subscription && subscription->userDefaultVoice().boolValue()) chosen = service;
    }
    return chosen ? chosen : uuidToServices_.front().second;
}

VVServiceRef VMCarrierServicesController::_queue_serviceForContext(
    const QTQIPCServiceSubscriptionContextRef& context) const {
    if (!context) return nullptr;
    auto uuid = uuidFromPhoneNumber(*context);
    if (!uuid) return nullptr;
    for (const auto& [key, service] : uuidToServices_)
        if (key == *uuid) return service;
    return nullptr;
}

VVServiceRef VMCarrierServicesController::_queue_serviceForDestinationID(const std::string& destinationID) const {
    for (const auto& entry : uuidToServices_)
        if (entry.second->serviceDestinationID() == destinationID) return entry.second;
    return nullptr;
}

VVServiceRef VMCarrierServicesController::defaultService() {
    VVServiceRef result;
    performSynchronousBlock([&] { result = _queue_defaultService(); });
    return result;
}

bool VMCarrierServicesController::isSubscribed() {
    bool result = false;
    performSynchronousBlock([&] {
        for (auto& e : uuidToServices_) result = result || e.second->isSubscribed();
    });
    return result;
}

bool VMCarrierServicesController::isOnline() {
    bool result = false;
    performSynchronousBlock([&] {
        for (auto& e : uuidToServices_) result = result || e.second->isOnline();
    });
    return result;
}

bool VMCarrierServicesController::isSyncInProgress() {
    bool result = false;
    performSynchronousBlock([&] {
        for (auto& e : uuidToServices_) result = result || e.second->isSyncInProgress();
    });
    return result;
}

VVServiceRef VMCarrierServicesController::serviceForServiceDestinationID(const std::string& destinationID) {
    VVServiceRef result;
    performSynchronousBlock([&] { result = _queue_serviceForDestinationID(destinationID); });
    return result;
}

void VMCarrierServicesController::synchronize() {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak] {
        auto self = weak.lock();
        if (!self) return;
        std::string identifiers;
        for (auto& e : self->uuidToServices_) identifiers += (identifiers.empty() ? "" : ", ") + e.first.UUIDString();
        KQLogDefault(VMLogDaemon(), "Performing synchronize for all services %@", "{" + identifiers + "}");
        for (auto& e : self->uuidToServices_) e.second->synchronize(true);
    });
}

void VMCarrierServicesController::moveRecordsWithIdentifiersToTrash(std::vector<uint64_t> identifiers) {
    moveRecords(std::move(identifiers), kTrashFlags);
}

void VMCarrierServicesController::moveRecordsWithIdentifiersToInbox(std::vector<uint64_t> identifiers) {
    moveRecords(std::move(identifiers), kInboxFlags);
}

void VMCarrierServicesController::moveRecords(std::vector<uint64_t> identifiers, int32_t flags) {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak, identifiers = std::move(identifiers), flags] {
        auto self = weak.lock();
        if (!self) return;
        DestinationLists lists;
        for (auto& e : self->uuidToServices_) {
            std::string destination = e.second->serviceDestinationID();
            bool seen = std::any_of(lists.begin(), lists.end(), [&](auto& l) { return l.first == destination; });
            if (!seen) lists.emplace_back(destination, std::vector<uint64_t>{});
        }
        self->applyFlagsToRecordIdentifiersServiceIDToRecordIdentifiers(flags, identifiers, lists);
        for (auto& [destination, list] : lists) {
            if (list.empty()) continue;
            auto service = self->_queue_serviceForDestinationID(destination);
            if (!service) continue;
            if (flags == kTrashFlags)
                service->moveRecordsWithIdentifiersToTrash(list);
            else
                service->moveRecordsWithIdentifiersToInbox(list);
        }
    });
}

void VMCarrierServicesController::applyFlagsToRecordIdentifiersServiceIDToRecordIdentifiers(
    int32_t flags, const std::vector<uint64_t>& identifiers, DestinationLists& lists) {
    assertOnQueue();
    auto store = VMStore::shared();
    if (!store) return;
    for (uint64_t identifier : identifiers) {
        auto record = store->copyRecordWithIdentifier(identifier);
        if (!record) continue;
        if (record->flags & kVMFlagDetached) {
            KQLogDefault(VMLogDaemon(), "Passed in record with identifier: %ld is detached, setting flags: %d",
                         static_cast<long>(identifier), flags);
            store->setFlagForRecord(identifier, kVMFlagTrashed, flags == kTrashFlags);
            continue;
        }
        const std::string& receiver = record->receiver;
        bool matched = false;
        std::string digits = KDCreateASCIINumericStringFromString(receiver);
        if (std::any_of(digits.begin(), digits.end(), [](char ch) { return ch >= '0' && ch <= '9'; })) {
            for (auto& [destination, list] : lists) {
                // An empty destination would be contained in every receiver.
                if (destination.empty()) continue;
                if (destination.find(receiver) != std::string::npos || receiver.find(destination) != std::string::npos) {
                    list.push_back(identifier);
                    matched = true;
                    break;
                }
            }
        }
        if (!matched) {
            KQLogDefault(VMLogDaemon(),
                         "Could not find receiver on record, this could be an old record prior to migration syncing "
                         "with default service");
            if (auto service = _queue_defaultService()) {
                std::string destination = service->serviceDestinationID();
                for (auto& [d, list] : lists)
                    if (d == destination) {
                        list.push_back(identifier);
                        break;
                    }
            }
        }
        store->setFlagForRecord(identifier, kVMFlagHandedToService, true);
    }
    store->save();
}

void VMCarrierServicesController::retrieveDataForRecord(VMStoreRecord record) {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak, record = std::move(record)] {
        auto self = weak.lock();
        if (!self) return;
        if (auto service = self->_queue_serviceForDestinationID(record.receiver)) service->retrieveDataForRecord(record);
    });
}

void VMCarrierServicesController::reportTranscriptionProblemForRecord(VMStoreRecord record) {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak, record = std::move(record)] {
        if (auto self = weak.lock()) self->transcriptionService_->reportTranscriptionProblemForRecord(record);
    });
}

void VMCarrierServicesController::reportTranscriptionRatedAccurateForRecord(bool accurate, VMStoreRecord record) {
    std::weak_ptr<VMCarrierServicesController> weak = kq::weakSelf(this);
    queue_->async([weak, accurate, record = std::move(record)] {
        if (auto self = weak.lock()) self->transcriptionService_->reportTranscriptionRatedAccurateForRecord(accurate, record);
    });
}

void VMCarrierServicesController::subscriptionInfoDidChange() {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "Received subscriptionInfoDidChange");
    queryAndInitVoicemailServices();
}

void VMCarrierServicesController::voicemailDatabaseReset(const QTQIPCServiceSubscriptionContextRef&) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "Received voicemail database reset, removing all services.");
    uuidToServices_.clear();
    KQLogDefault(VMLogDaemon(), "Removing all records from the database.");
    VMStoreRemoveAllRecords(0);
}

void VMCarrierServicesController::voicemailInfoAvailableNotificationVoicemailInfo(
    const QTQIPCServiceSubscriptionContextRef& context, const KQDictionary& info) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "%@ is handling voicemail info available notification for subscription %@, voicemail info %@",
                 className(), describe(context), keysOf(info));
    if (auto service = _queue_serviceForContext(context)) service->handleVoicemailInfoUpdate(info);
}

void VMCarrierServicesController::connectionAvailabilityAvailableConnections(
    const QTQIPCServiceSubscriptionContextRef& context, const KQArray& connections) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "context %@ available connections has changed %@", describe(context),
                 connections.description());
    if (auto service = _queue_serviceForContext(context)) service->_dataAvailabilityChanged();
}

void VMCarrierServicesController::smsReadyStateChangedInfo(const QTQIPCServiceSubscriptionContextRef& context,
                                                           bool ready) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "SMS is %@ for subscription %@", ready ? "ready" : "not ready", describe(context));
    if (auto service = _queue_serviceForContext(context)) service->setSMSReady(ready);
}

void VMCarrierServicesController::carrierBundleChange(const QTQIPCServiceSubscriptionContextRef& context) {
    assertOnQueue();
    KQLogDefault(VMLogDaemon(), "carrierBundleChange for context: %@", describe(context));
}

VVServiceRef VMCarrierServicesController::serviceForAccount(const KQUUID& account) {
    VVServiceRef service;
    performSynchronousBlock([&] {
        auto found = accountUUIDToService_.find(account);
        if (found != accountUUIDToService_.end()) service = found->second;
    });
    if (!service)
        KQLogInfo(VMLogDaemon(), "Could not retrieve service provider for account UUID %@", account.UUIDString());
    return service;
}

VMVoicemailGreetingControllerRef VMCarrierServicesController::greetingControllerForAccount(const KQUUID& account) {
    VMVoicemailGreetingControllerRef controller;
    performSynchronousBlock([&] {
        auto found = accountUUIDToGreetingController_.find(account);
        if (found != accountUUIDToGreetingController_.end()) controller = found->second;
    });
    return controller;
}

int64_t VMCarrierServicesController::minimumPasscodeLengthForAccountUUID(const KQUUID& account) {
    auto service = serviceForAccount(account);
    return service ? service->minimumPasswordLength() : kUnknownPasscodeLength;
}

int64_t VMCarrierServicesController::maximumPasscodeLengthForAccountUUID(const KQUUID& account) {
    auto service = serviceForAccount(account);
    return service ? service->maximumPasswordLength() : kUnknownPasscodeLength;
}

void VMCarrierServicesController::setPasscodeForAccountUUIDCompletion(const std::string& passcode, const KQUUID& account,
                                                                      VVService::PasscodeCompletion completion) {
    VVServiceRef service = serviceForAccount(account);
    if (!service) return;
    KQLogDefault(VMLogDaemon(), "Setting passcode for service %@: accountUUID: %@", service->description(),
                 account.UUIDString());
    service->setPasscodeCompletion(passcode, std::move(completion));
}

void VMCarrierServicesController::greetingForAccountUUIDCompletion(
    const KQUUID& account, VMVoicemailGreetingController::RetrieveGreetingReply completion) {
    VMVoicemailGreetingControllerRef controller = greetingControllerForAccount(account);
    if (controller) controller->greetingForAccountUUIDCompletion(account, std::move(completion));
}

void VMCarrierServicesController::setGreetingForAccountUUIDCompletion(
    const VMVoicemailGreetingRef& greeting, const KQUUID& account,
    VMVoicemailGreetingController::SetVoicemailReply completion) {
    VMVoicemailGreetingControllerRef controller = greetingControllerForAccount(account);
    if (!controller) {
        KQLogInfo(VMLogDaemon(), "Could not retrieve greeting controller for account UUID %@", account.UUIDString());
        return;
    }
    controller->setGreetingForAccountUUIDCompletion(greeting, account, std::move(completion));
}

std::vector<VMCarrierServicesController::ServiceEntry> VMCarrierServicesController::uuidToServices() {
    std::vector<ServiceEntry> copy;
    performSynchronousBlock([&] { copy = uuidToServices_; });
    return copy;
}

std::map<KQUUID, VVServiceRef> VMCarrierServicesController::accountUUIDToService() {
    std::map<KQUUID, VVServiceRef> copy;
    performSynchronousBlock([&] { copy = accountUUIDToService_; });
    return copy;
}

std::map<KQUUID, VMVoicemailGreetingControllerRef> VMCarrierServicesController::accountUUIDToGreetingController() {
    std::map<KQUUID, VMVoicemailGreetingControllerRef> copy;
    performSynchronousBlock([&] { copy = accountUUIDToGreetingController_; });
    return copy;
}
