#pragma once

// The watch as target device of the payment and peer-payment web services.
// Stand-ins: every call is recorded in the device's journal, and each
// completion runs on the device's response queue with the answer the test
// face scripted for that call or operation (by default success, no error,
// nothing).
//
// One exchange reaches the watch itself, over the payment target device's
// device-link service QAFTargetDeviceServiceName (ours): the watch asks for
// the phone's peer-payment registration state (type 1, no fields), which
// reaches the delegate as checkCompanionPeerPaymentRegistrationState on the
// response queue, and handleCompanionPeerPaymentRegistration tells the
// watch that the phone is registered (type 2, no fields).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/passes/QKPaymentWebService.h"

inline constexpr const char* QAFTargetDeviceServiceName = "com.orvane.private.meltra.ledgra.targetdevice";
inline constexpr uint16_t QAFTargetDeviceCheckPeerPaymentRegistrationType = 1;
inline constexpr uint16_t QAFTargetDeviceCompanionPeerPaymentRegisteredType = 2;

// What the watch or the server tells the agent; every callback defaults to nothing.
class QAFPaymentWebServiceCompanionTargetDeviceDelegate {
public:
    virtual ~QAFPaymentWebServiceCompanionTargetDeviceDelegate() = default;
    virtual void handlePreconditionNotMetWithUniqueIDsPreconditionDescriptionShouldUnregister(
        const std::vector<std::string>&, const std::string&, bool) {}
    virtual void handlePushToken(const std::string&) {}
    virtual void handleUpdatePaymentPassWithTypeIdentifier(const std::string&) {}
    virtual void handlePreferredAIDForPassWithUniqueID(const std::string&, const std::string&) {}
    virtual void handlePaymentTransactionsAppletStatesForUniqueIDs(const KQArray&, const KQDictionary&,
                                                                   const std::vector<std::string>&) {}
    virtual void handleAppletStateForUniqueID(const KQDictionary&, const std::string&) {}
    virtual void handleRemoveTransactionsWithIdentifiers(const std::vector<std::string>&) {}
    virtual void handleBalanceUpdateForUniqueID(const KQArray&, const std::string&) {}
    // Answers whether the watch may take a new authorisation random.
    virtual void setNewAuthRandom(std::function<void(bool)> completion) {
        if (completion) completion(false);
    }
    virtual void handlePaymentWebServiceContextFromWatch(const KQDictionary&) {}
    virtual void sendWebServiceContextToWatch() {}
    virtual void showPaymentSetupForAppDisplayName(const std::string&) {}
    virtual void sendPaymentOptionsDefaultsToWatch() {}
    virtual void handleUpdatedPeerPaymentWebServiceContextAccount(const KQDictionary&, const KQValue&) {}
    virtual void handleDownloadAllPaymentPasses() {}
    virtual void checkCompanionPeerPaymentRegistrationState() {}
    // The target device archives the web service's contexts through its delegate.
    virtual void archiveWebServiceContext(const KQDictionary&) {}
    virtual void archiveWebServiceBackgroundContext(const KQDictionary&) {}
};

// An answer scripted for one operation, or for one call (its journal entry,
// which wins over the operation's).
struct QAFTargetDeviceAnswer {
    bool success = true;
    KQErrorRef error;
    KQValue value;  // cards, contexts: whatever the operation hands back
    bool silent = false;  // the watch never answers: the completion is not called
};

class QAFCompanionTargetDeviceBase : public KQObject {
    KQ_CLASS(QAFCompanionTargetDeviceBase, KQObject)

public:
    KQQueueRef responseQueue() const { return queue_; }
    // Test face.
    std::vector<std::string> journal() const;
    void _setAnswer(const std::string& operation, QAFTargetDeviceAnswer answer);

protected:
    QAFCompanionTargetDeviceBase() = default;
    void record(std::string call);
    QAFTargetDeviceAnswer answerFor(const std::string& operation, const std::string& call = {}) const;
    // Records `call` and runs `completion` with the operation's answer on the response queue.
    void answer(const std::string& operation, std::string call, std::function<void(const QAFTargetDeviceAnswer&)> completion);
    // The same for completions that take the answer's success (and error).
    void answerSuccess(const std::string& operation, std::string call, std::function<void(bool)> completion);
    void answerSuccessError(const std::string& operation, std::string call,
                            std::function<void(bool, KQErrorRef)> completion);

    KQQueueRef queue_;
    int64_t context_ = 0;

private:
    mutable std::mutex mutex_;
    std::vector<std::string> journal_;
    std::map<std::string, QAFTargetDeviceAnswer> answers_;
};

class QAFPaymentWebServiceCompanionTargetDevice : public QAFCompanionTargetDeviceBase,
                                                  public QKPaymentWebServiceArchiver,
                                                  public QLXServiceDelegate {
    KQ_CLASS(QAFPaymentWebServiceCompanionTargetDevice, QAFCompanionTargetDeviceBase)

public:
    using SuccessCompletion = std::function<void(bool success, KQErrorRef error)>;

    static std::shared_ptr<QAFPaymentWebServiceCompanionTargetDevice> initWithContextResponseQueue(int64_t context,
                                                                                                    KQQueueRef queue);
    void setDelegate(std::weak_ptr<QAFPaymentWebServiceCompanionTargetDeviceDelegate> delegate);
    std::shared_ptr<QAFPaymentWebServiceCompanionTargetDeviceDelegate> delegate() const;

    void sendWebServiceContextToWatch(const KQDictionary& context);
    void retrieveTransactionsForPassWithUniqueID(const std::string& uniqueID);
    void handleDeletePaymentTransactionWithIdentifierPassUniqueIdentifier(const std::string& transaction,
                                                                          const std::string& uniqueID);
    void markAllAppletsForDeletionWithCompletion(SuccessCompletion completion);
    void handlePendingRemovalOfPassWithUniqueIDCompletion(const std::string& uniqueID, std::function<void(bool)> completion);
    void handlePreferredAIDForPassWithUniqueIDCompletion(const std::string& aid, const std::string& uniqueID,
                                                         std::function<void(bool)> completion);
    void handleCompanionPeerPaymentRegistration();
    void handleCompanionNimbrelSignout();
    void dumpLogsWithCompletion(SuccessCompletion completion);
    void sendPaymentOptionsDefaultsToWatch();
    // The watch's secure-element cards: the answer's value (an array).
    void secureElementCardsWithCompletion(std::function<void(KQArray cards, KQErrorRef error)> completion);
    void paymentWebServiceQueueConnectionToTrustedServiceManagerForPushTopicWithCompletion(
        const std::string& topic, std::function<void(bool)> completion);
    void removeAIDsFromSecureElementWithCompletion(const std::vector<std::string>& aids, SuccessCompletion completion);
    // The answer's value is a dictionary: "context", "peerPaymentContext" and "peerPaymentAccount".
    void handleCompanionMigrationWithCompletion(
        std::function<void(bool success, KQErrorRef error, KQValue context, KQValue peerPaymentContext,
                           KQValue peerPaymentAccount)>
            completion);
    // The watch's trusted-device enrollment information: the answer's value for
    // "trustedDeviceEnrollmentInfo" when it is a dictionary ("deviceDUID", the
    // watch's device ID), else empty. Answers at once.
    KQDictionary trustedDeviceEnrollmentInfoForWebService(const std::shared_ptr<QKPaymentWebService>& webService);
    // The watch signs `digest` (journalled as "signData <hex> mode <n>"). The
    // answer's value is a dictionary: "signature" (data), "certificates"
    // (certificate type as a decimal string -> certificate) and "certificateVersion".
    void paymentWebServiceSignDataSignatureEntanglementModeWithCompletionHandler(
        const std::shared_ptr<QKPaymentWebService>& webService, const KQData& digest, int64_t entanglementMode,
        std::function<void(std::optional<KQData> signature, KQDictionary signatureInfo, KQErrorRef error)> completion);
    // As the web service's archiver: handed to the delegate.
    void archiveWebServiceContext(const KQDictionary& context) override;
    void archiveWebServiceBackgroundContext(const KQDictionary& context) override;

    QLXServiceRef watchService() const { return service_; }

protected:
    QAFPaymentWebServiceCompanionTargetDevice() = default;

private:
    std::weak_ptr<QAFPaymentWebServiceCompanionTargetDeviceDelegate> delegate_;
    QLXServiceRef service_;
};

class QAFPeerPaymentWebServiceCompanionTargetDevice : public QAFCompanionTargetDeviceBase {
    KQ_CLASS(QAFPeerPaymentWebServiceCompanionTargetDevice, QAFCompanionTargetDeviceBase)

public:
    // Answers arrive on the main queue.
    static std::shared_ptr<QAFPeerPaymentWebServiceCompanionTargetDevice> init();
    // The answer's value: the watch's peer-payment account (a dictionary).
    void peerPaymentAccountWithCompletion(std::function<void(KQValue account, KQErrorRef error)> completion);
    void updatePeerPaymentAccountWithCompletion(std::function<void(bool success, KQErrorRef error)> completion);

protected:
    QAFPeerPaymentWebServiceCompanionTargetDevice() = default;
};
