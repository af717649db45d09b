/*
 * Calls from the client arrive through the VMServerQIPCProtocol overrides, and those that owe an
 * answer give it through the reply callback passed in. Changes travel the other way: the delegate
 * overrides and the private notification handlers take them in, and
 * clientConnectionWithErrorHandler supplies the client interface to send them on. The connection
 * is held strongly, but the managers, the carrier controller and the transcription service only
 * weakly, so a connected client does not keep those parts alive.
 */
#pragma once

// The daemon's server object of one client connection: it answers the
// voicemail service's operations from the store or hands them to the carrier
// services controller and the account and greeting managers, keeps the
// client's pending transcription-progress request, and pushes every change
// of state, accounts and voicemails to its client.

#include <functional>
#include <memory>
#include <vector>

#include "platform/core/KQProgress.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/voicemail/VMQIPCInterfaces.h"
#include "platform/kits/voicemail/VMTranscriptionService.h"
#include "platform/notify/KQNotificationCenter.h"
#include "voicemail/Daemon/Carrier/ZOVAccount.h"
#include "voicemail/Daemon/Carrier/ZOVGreeting.h"
#include "voicemail/Daemon/VMCarrierServicesController.h"

class VMVoicemailServiceController : public KQObject,
                                     public VMServerQIPCProtocol,
                                     public VMAccountManagerDelegate,
                                     public VMGreetingManagerDelegate,
                                     public VMTranscriptionControllerDelegate {
    KQ_CLASS(VMVoicemailServiceController, KQObject)

public:
    // The caller must keep the managers, the carrier controller and the transcription service
    // alive elsewhere, because this object stores only weak pointers to them.
    static std::shared_ptr<VMVoicemailServiceController>
    initWithConnectionAccountManagerGreetingManagerCarrierServicesControllerTranscriptionService(
        std::shared_ptr<KQQIPCConnection> connection, const std::shared_ptr<ZOVAccountManager>& accountManager,
        const std::shared_ptr<ZOVGreetingManager>& greetingManager,
        const VMCarrierServicesControllerRef& carrierServicesController,
        const VMTranscriptionServiceRef& transcriptionService);
    ~VMVoicemailServiceController() override;

    // Server operations.
    void requestInitialState(InitialStateReply reply) override;
    // The reply may outlive the call. There is one member to hold it,
    // reportTranscriptionProgressReplyBlock_, so an object can have at most one such request
    // waiting.
    void requestTranscriptionProgress(std::function<void(bool)> reply) override;
    void synchronize() override;
    void allVoicemails(VoicemailsReply reply) override;
    void setTrashedForIdentifiers(KQArray identifiers) override;
    void removeVoicemailFromTrashWithIdentifier(int64_t identifier) override;
    void setDeletedForIdentifier(int64_t identifier) override;
    void setDeletedForIdentifiers(KQArray identifiers) override;
    void setReadForIdentifier(int64_t identifier) override;
    void setReadForIdentifiers(KQArray identifiers) override;
    void retrieveDataForIdentifier(int64_t identifier) override;
    void removeAllVoicemails() override;
    void reportTranscriptionProblemForIdentifier(int64_t identifier) override;
    void reportTranscriptionRatedAccurateForIdentifier(bool accurate, int64_t identifier) override;
    void obliterate() override;
    void accounts(std::function<void(std::vector<VMAccountRef>)> reply) override;
    void isPasscodeChangeSupportedForAccountUUIDReply(KQUUID account, std::function<void(bool)> reply) override;
    // The reply is 64 bits wide, which leaves room for 9223372036854775807, the length the carrier
    // services controller returns for an account it has no service for.
    void minimumPasscodeLengthForAccountUUIDReply(KQUUID account, std::function<void(int64_t)> reply) override;
    void maximumPasscodeLengthForAccountUUIDReply(KQUUID account, std::function<void(int64_t)> reply) override;
    void setPasscodeForAccountUUIDReply(std::string passcode, KQUUID account,
                                        std::function<void(bool, KQErrorRef)> reply) override;
    void isGreetingChangeSupportedForAccountUUIDReply(KQUUID account, std::function<void(bool)> reply) override;
    void maximumGreetingDurationForAccountUUIDReply(KQUUID account, std::function<void(double)> reply) override;
    void greetingForAccountUUIDReply(KQUUID account,
                                     std::function<void(VMVoicemailGreetingRef, KQErrorRef)> reply) override;
    void setGreetingForAccountUUIDReply(VMVoicemailGreetingRef greeting, KQUUID account,
                                        std::function<void(bool, KQErrorRef)> reply) override;

    // The records served: no temporary, deleted or data-less ones, newest first.
    std::vector<VMVoicemailRef> allVoicemails();
    VMVoicemailCapabilitiesRef capabilities();
    std::shared_ptr<VMClientQIPCProtocol> clientConnectionWithErrorHandler(std::function<void(KQErrorRef)> handler);

    // Delegates (on queue).
    void accountsDidChangeForAccountManager(const std::shared_ptr<VMManager>& manager) override;
    void greetingManagerGreetingWillChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>& manager,
                                                         const KQUUID& account) override;
    void greetingManagerGreetingDidChangeForAccountUUID(const std::shared_ptr<VMGreetingManager>& manager,
                                                        const KQUUID& account) override;
    void transcriptionControllerDidChangeProgress(int64_t completed, int64_t total) override;

    const std::shared_ptr<KQQIPCConnection>& connection() const { return connection_; }
    const KQQueueRef& queue() const { return queue_; }
    // Each of these four getters locks a weak pointer and returns null once the target is gone.
    // Test the result, and keep the returned pointer for the whole use instead of calling the
    // getter twice, since the target can vanish between two calls.
    std::shared_ptr<ZOVAccountManager> accountManager() const { return accountManager_.lock(); }
    std::shared_ptr<ZOVGreetingManager> greetingManager() const { return greetingManager_.lock(); }
    VMCarrierServicesControllerRef carrierServicesController() const { return carrierServicesController_.lock(); }
    VMTranscriptionServiceRef transcriptionService() const { return transcriptionService_.lock(); }
    // Read on the queue.
    std::shared_ptr<KQProgress> progress();
    bool hasReportTranscriptionProgressReplyBlock();

protected:
    // Leaves the connection and the queue null, so an object is usable only after the static
    // initialiser has filled them in. Being protected, it keeps outside code on that path.
    VMVoicemailServiceController() = default;

private:
    void startObserving();
    void onQueue(const std::function<void()>& block);
    void setFlagForIdentifiers(const KQArray& identifiers, uint32_t flag);
    void setFlagForIdentifier(int64_t identifier, uint32_t flag);
    void _sendCapabilities();
    void _handleTranscribingStatusChanged(const KQNotification& notification);
    void _handleVoicemailStorageUsageChanged(const KQNotification& notification);
    void pushVoicemails();
    // The client's process identity, for the log lines of the operations that reset.
    std::string clientIdentity() const;

    std::shared_ptr<KQQIPCConnection> connection_;
    // The class declares no mutex, so the fields that change after setup, such as the progress and
    // the waiting reply, rely on this queue for their ordering.
    KQQueueRef queue_;
    std::weak_ptr<ZOVAccountManager> accountManager_;
    std::weak_ptr<ZOVGreetingManager> greetingManager_;
    std::weak_ptr<VMCarrierServicesController> carrierServicesController_;
    std::weak_ptr<VMTranscriptionService> transcriptionService_;
    // Empty while no request waits. Calling an empty std::function throws std::bad_function_call,
    // so test it before use.
    std::function<void(bool)> reportTranscriptionProgressReplyBlock_;
    // Null until a progress object is assigned, so readers have to allow for that.
    std::shared_ptr<KQProgress> progress_;
    std::vector<KQObserverToken> observers_;
    // Starts at -1 and not 0, which keeps an unset token distinct from a token numbered 0.
    int storeToken_ = -1;
};
using VMVoicemailServiceControllerRef = std::shared_ptr<VMVoicemailServiceController>;
