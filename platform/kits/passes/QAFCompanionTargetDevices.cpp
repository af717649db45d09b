#include "platform/kits/passes/QAFCompanionTargetDevices.h"

#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXDefines.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFProtoSend.h"

std::vector<std::string> QAFCompanionTargetDeviceBase::journal() const {
    std::lock_guard lock(mutex_);
    return journal_;
}

void QAFCompanionTargetDeviceBase::_setAnswer(const std::string& operation, QAFTargetDeviceAnswer answer) {
    std::lock_guard lock(mutex_);
    answers_[operation] = std::move(answer);
}

void QAFCompanionTargetDeviceBase::record(std::string call) {
    std::lock_guard lock(mutex_);
    journal_.push_back(std::move(call));
}

QAFTargetDeviceAnswer QAFCompanionTargetDeviceBase::answerFor(const std::string& operation,
                                                              const std::string& call) const {
    std::lock_guard lock(mutex_);
    auto it = call.empty() ? answers_.end() : answers_.find(call);
    if (it == answers_.end()) it = answers_.find(operation);
    return it == answers_.end() ? QAFTargetDeviceAnswer{} : it->second;
}

void QAFCompanionTargetDeviceBase::answer(const std::string& operation, std::string call,
                                          std::function<void(const QAFTargetDeviceAnswer&)> completion) {
    QAFTargetDeviceAnswer a = answerFor(operation, call);
    record(std::move(call));
    if (!completion || a.silent) return;
    queue_->async([completion = std::move(completion), a = std::move(a)] { completion(a); });
}

void QAFCompanionTargetDeviceBase::answerSuccess(const std::string& operation, std::string call,
                                                 std::function<void(bool)> completion) {
    answer(operation, std::move(call),
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>(
                            [completion](const QAFTargetDeviceAnswer& a) { completion(a.success); })
                      : nullptr);
}

void QAFCompanionTargetDeviceBase::answerSuccessError(const std::string& operation, std::string call,
                                                      std::function<void(bool, KQErrorRef)> completion) {
    answer(operation, std::move(call),
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>(
                            [completion](const QAFTargetDeviceAnswer& a) { completion(a.success, a.error); })
                      : nullptr);
}

// MARK: - Payment

std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice>
QAFPaymentWebServiceCompanionTargetDevice::initWithContextResponseQueue(int64_t context, KQQueueRef queue) {
    auto device = std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice>(new QAFPaymentWebServiceCompanionTargetDevice());
    device->context_ = context;
    device->queue_ = queue ? std::move(queue) : KQQueue::main();
    device->service_ = QLXService::initWithService(QAFTargetDeviceServiceName);
    std::weak_ptr<QAFPaymentWebServiceCompanionTargetDevice> weak = device;
    device->service_->setProtobufActionForIncomingRequestsOfType(
        [weak](const QLXProtobufRef&) {
            auto self = weak.lock();
            if (!self) return;
            self->record("watch: checkCompanionPeerPaymentRegistrationState");
            if (auto delegate = self->delegate()) delegate->checkCompanionPeerPaymentRegistrationState();
        },
        QAFTargetDeviceCheckPeerPaymentRegistrationType);
    device->service_->addDelegateQueue(std::weak_ptr<QLXServiceDelegate>(device), device->queue_);
    return device;
}

void QAFPaymentWebServiceCompanionTargetDevice::setDelegate(
    std::weak_ptr<QAFPaymentWebServiceCompanionTargetDeviceDelegate> delegate) {
    delegate_ = std::move(delegate);
}

std::shared_ptr<QAFPaymentWebServiceCompanionTargetDeviceDelegate> QAFPaymentWebServiceCompanionTargetDevice::delegate()
    const {
    return delegate_.lock();
}

void QAFPaymentWebServiceCompanionTargetDevice::sendWebServiceContextToWatch(const KQDictionary& context) {
    record("sendWebServiceContextToWatch " + context.description());
}

KQDictionary QAFPaymentWebServiceCompanionTargetDevice::trustedDeviceEnrollmentInfoForWebService(
    const std::shared_ptr<QKPaymentWebService>&) {
    record("trustedDeviceEnrollmentInfo");
    const KQValue value = answerFor("trustedDeviceEnrollmentInfo").value;
    return value.isDictionary() ? value.dictionaryValue() : KQDictionary{};
}

void QAFPaymentWebServiceCompanionTargetDevice::paymentWebServiceSignDataSignatureEntanglementModeWithCompletionHandler(
    const std::shared_ptr<QKPaymentWebService>&, const KQData& digest, int64_t entanglementMode,
    std::function<void(std::optional<KQData>, KQDictionary, KQErrorRef)> completion) {
    answer("signData", "signData " + KQDataHexString(digest) + " mode " + std::to_string(entanglementMode),
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>([completion](const QAFTargetDeviceAnswer& a) {
               const KQDictionary info = a.value.isDictionary() ? a.value.dictionaryValue() : KQDictionary{};
               const KQValue signature = info.get("signature");
               completion(signature.isData() ? std::optional<KQData>(signature.dataValue()) : std::nullopt, info, a.error);
           })
                      : nullptr);
}

void QAFPaymentWebServiceCompanionTargetDevice::retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID) {
    record("retrieveTransactionsForPassWithUniqueID " + uniqueID);
}

void QAFPaymentWebServiceCompanionTargetDevice::handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(
    const std::string& transaction, const std::string& uniqueID) {
    record("handleDeletePaymentTransaction " + transaction + " " + uniqueID);
}

void QAFPaymentWebServiceCompanionTargetDevice::markAllAppletsForDeletionWithCompletion(SuccessCompletion completion) {
    answerSuccessError("markAllAppletsForDeletion", "markAllAppletsForDeletion", std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::handlePendingRemovalOfPassWithUniqueIDCompletion(
    const std::string& uniqueID, std::function<void(bool)> completion) {
    answerSuccess("handlePendingRemovalOfPass", "handlePendingRemovalOfPass " + uniqueID, std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::handlePreferredAIDForPassWithUniqueIDCompletion(
    const std::string& aid, const std::string& uniqueID, std::function<void(bool)> completion) {
    answerSuccess("handlePreferredAID", "handlePreferredAID " + aid + " " + uniqueID, std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::handleCompanionPeerPaymentRegistration() {
    record("handleCompanionPeerPaymentRegistration");
    QAFProtoSendWithOptions(
        service_, QLXProtobuf::initWithProtobufData({}, QAFTargetDeviceCompanionPeerPaymentRegisteredType, false), 200,
        KQValue(), false,
        [](KQErrorRef error) {
            QAFError(QAFLogPayment(), "Could not tell the watch that the companion is registered for peer payment: %@",
                     error ? error->description() : std::string("(null)"));
        },
        KQDictionary{{QLXSendMessageOptionTimeoutKey, QLXMaxMessageTimeout}});
}

void QAFPaymentWebServiceCompanionTargetDevice::handleCompanionNimbrelSignout() { record("handleCompanionNimbrelSignout"); }

void QAFPaymentWebServiceCompanionTargetDevice::dumpLogsWithCompletion(SuccessCompletion completion) {
    answerSuccessError("dumpLogs", "dumpLogs", std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::sendPaymentOptionsDefaultsToWatch() {
    record("sendPaymentOptionsDefaultsToWatch");
}

void QAFPaymentWebServiceCompanionTargetDevice::secureElementCardsWithCompletion(
    std::function<void(KQArray, KQErrorRef)> completion) {
    answer("secureElementCards", "secureElementCards",
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>(
                            [completion](const QAFTargetDeviceAnswer& a) { completion(a.value.arrayValue(), a.error); })
                      : nullptr);
}

void QAFPaymentWebServiceCompanionTargetDevice::paymentWebServiceQueueConnectionToTrustedServiceManagerForPushTopicWithCompletion(
    const std::string& topic, std::function<void(bool)> completion) {
    answerSuccess("queueConnectionToTrustedServiceManager", "queueConnectionToTrustedServiceManager " + topic,
                  std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::removeAIDsFromSecureElementWithCompletion(
    const std::vector<std::string>& aids, SuccessCompletion completion) {
    std::string call = "removeAIDsFromSecureElement";
    for (const auto& aid : aids) call += " " + aid;
    answerSuccessError("removeAIDsFromSecureElement", call, std::move(completion));
}

void QAFPaymentWebServiceCompanionTargetDevice::handleCompanionMigrationWithCompletion(
    std::function<void(bool, KQErrorRef, KQValue, KQValue, KQValue)> completion) {
    answer("handleCompanionMigration", "handleCompanionMigration",
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>([completion](const QAFTargetDeviceAnswer& a) {
               const KQDictionary d = a.value.dictionaryValue();
               completion(a.success, a.error, d["context"], d["peerPaymentContext"], d["peerPaymentAccount"]);
           })
                      : nullptr);
}

void QAFPaymentWebServiceCompanionTargetDevice::archiveWebServiceContext(const KQDictionary& context) {
    if (auto d = delegate()) d->archiveWebServiceContext(context);
}

void QAFPaymentWebServiceCompanionTargetDevice::archiveWebServiceBackgroundContext(const KQDictionary& context) {
    if (auto d = delegate()) d->archiveWebServiceBackgroundContext(context);
}

// MARK: - Peer payment

std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> QAFPeerPaymentWebServiceCompanionTargetDevice::init() {
    auto device = std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice>(
        new QAFPeerPaymentWebServiceCompanionTargetDevice());
    device->queue_ = KQQueue::main();
    return device;
}

void QAFPeerPaymentWebServiceCompanionTargetDevice::peerPaymentAccountWithCompletion(
    std::function<void(KQValue, KQErrorRef)> completion) {
    answer("peerPaymentAccount", "peerPaymentAccount",
           completion ? std::function<void(const QAFTargetDeviceAnswer&)>(
                            [completion](const QAFTargetDeviceAnswer& a) { completion(a.value, a.error); })
                      : nullptr);
}

void QAFPeerPaymentWebServiceCompanionTargetDevice::updatePeerPaymentAccountWithCompletion(
    std::function<void(bool, KQErrorRef)> completion) {
    answerSuccessError("updatePeerPaymentAccount", "updatePeerPaymentAccount", std::move(completion));
}
