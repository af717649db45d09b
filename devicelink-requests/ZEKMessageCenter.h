#pragma once

// The request library's message center, photos flavour: frames and sends a
// daemon's requests, responses and files on one device-link service to the
// default paired device, dispatches what the watch sends by message id, pairs
// responses with their requests, and reports send failures and time-outs.
// Every message that can still produce an answer, a delivery report or an
// error has a context in an on-disk store, so that survives a relaunch.
//
// Order of use: create, set the delegate, register mappings and handlers,
// then resume; send only after resume. Every callback, handler and delegate
// call runs on the center's serial queue "ZEKQ.<service>".

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "devicelink-requests/ZEKPersistentDictionary.h"
#include "devicelink-requests/ZEKRecords.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/log/KQLog.h"

class ZEKMessageCenter;

// Every method is optional: an override returns true, the default false
// counts as not implemented.
class ZEKMessageCenterDelegate {
public:
    virtual ~ZEKMessageCenterDelegate() = default;
    virtual bool messageCenterDidChangeConnectedState(ZEKMessageCenter&, bool) { return false; }
    virtual bool messageCenterDidReceiveUnknownRequest(ZEKMessageCenter&, const std::shared_ptr<ZEKIncomingRequest>&) {
        return false;
    }
    virtual bool messageCenterDidResolveQLXIdentifierForRequest(ZEKMessageCenter&,
                                                                const std::shared_ptr<ZEKOutgoingRequest>&) {
        return false;
    }
};

// What the center's owner gives it: the library knows nothing of the daemon.
struct ZEKMessageCenterEnvironment {
    KQLogHandle log;
    // The store file "zek.<service>.db" lives here (made without intermediates).
    std::string storeDirectory;
    // Runs before the process is ended for a store that cannot be opened.
    std::function<void()> beforeFatalStoreError;
};

class ZEKMessageCenter : public ZEKMessageCenterBase, public QLXServiceDelegate {
    KQ_CLASS(ZEKMessageCenter, ZEKMessageCenterBase)

public:
    using RequestHandler = std::function<void(const std::shared_ptr<ZEKIncomingRequest>&)>;
    using ResponseHandler = std::function<void(const std::shared_ptr<ZEKIncomingResponse>&)>;
    using ErrorHandler = std::function<void(const KQErrorRef&)>;
    using FileHandler = std::function<void(const std::shared_ptr<ZEKIncomingFile>&)>;
    using FileCompletion = std::function<void(const std::string& identifier, const KQErrorRef& error)>;

    static std::shared_ptr<ZEKMessageCenter> initWithQLXServiceIdentifierLaunchOnDemandNotification(
        const std::string& serviceIdentifier, const std::string& launchNotification, ZEKMessageCenterEnvironment environment);
    ~ZEKMessageCenter() override;
    std::string description() const override;

    // A registration for an id replaces the earlier one. Handlers run only while the delegate lives.
    void addRequestHandlerForMessageID(RequestHandler handler, uint16_t messageID);
    void addErrorHandlerForMessageID(ErrorHandler handler, uint16_t messageID);
    void addResponseHandlerForMessageID(ResponseHandler handler, uint16_t messageID);
    void addIncomingFileHandlerForMessageID(FileHandler handler, uint16_t messageID);
    void mapPBRequestToResponseMessageID(const KQClass* request, const KQClass* response, uint16_t messageID);
    std::shared_ptr<ZEKPBMapping> _pbMappingForMessageID(uint16_t messageID) const override;

    void resume();
    const QLXServiceRef& qlxService() const { return service_; }
    const KQQueueRef& actionQ() const { return queue_; }
    // Forgets every stored context and file completion without calling anything.
    void dropExtantMessages();

    void sendRequest(const std::shared_ptr<ZEKOutgoingRequest>& request);
    void _sendResponse(const std::shared_ptr<ZEKOutgoingResponse>& response) override;
    void sendFileCompletionHandler(const std::shared_ptr<ZEKOutgoingFile>& file, FileCompletion completion);

    void setDelegate(std::weak_ptr<ZEKMessageCenterDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<ZEKMessageCenterDelegate> delegate() const { return delegate_.lock(); }
    const QLXDeviceRef& connectedDevice() const { return connectedDevice_; }
    const ZEKPersistentDictionary& persistentContextStore() const { return *store_; }
    // The private folder incoming files are linked into (mode 0700).
    const std::string& incomingDirectory() const { return incomingDirectory_; }

    // Device-link callbacks (on the queue).
    void serviceAccountIdentifierDidSendWithSuccessError(const QLXServiceRef& service, const QLXAccountRef& account,
                                                         const std::string& identifier, bool success,
                                                         const KQErrorRef& error) override;
    void serviceAccountIdentifierHasBeenDeliveredWithContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                             const std::string& identifier,
                                                             const QLXMessageContextRef& context) override;
    void serviceAccountIncomingDataFromIDContext(const QLXServiceRef& service, const QLXAccountRef& account,
                                                 const KQData& data, const std::string& fromID,
                                                 const QLXMessageContextRef& context) override;
    void serviceAccountIncomingResourceAtURLMetadataFromIDContext(const QLXServiceRef& service,
                                                                  const QLXAccountRef& account, const KQURL& url,
                                                                  const KQDictionary& metadata, const std::string& fromID,
                                                                  const QLXMessageContextRef& context) override;
    void serviceDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;
    void serviceConnectedDevicesChanged(const QLXServiceRef& service, const std::vector<QLXDeviceRef>& devices) override;

protected:
    ZEKMessageCenter() = default;

private:
    void _handleErrorContext(const KQErrorRef& error, const std::shared_ptr<ZEKMessagePersistentContext>& context);
    void _expireMessages();
    void _updateExpireTimerWithDate(KQDate date);
    void _checkConnectedDevice();
    void _setConnectedDevice(const QLXDeviceRef& device);
    void storeContext(const std::shared_ptr<ZEKMessagePersistentContext>& context, KQDate expires);
    std::shared_ptr<ZEKMessagePersistentContext> contextForIdentifier(const std::string& identifier);
    // True when the sender is the default paired device (what the center talks to).
    bool fromDefaultPairedDevice(const std::string& fromID) const;
    void unlinkFileOf(const ZEKMessagePersistentContext& context);
    std::weak_ptr<ZEKMessageCenter> weak() {
        return std::static_pointer_cast<ZEKMessageCenter>(ZEKMessageCenterBase::shared_from_this());
    }

    std::string serviceIdentifier_;
    std::string launchNotification_;
    ZEKMessageCenterEnvironment environment_;
    QLXServiceRef service_;
    QLXDeviceRef connectedDevice_;
    std::map<uint16_t, RequestHandler> requestHandlers_;
    std::map<uint16_t, ErrorHandler> errorHandlers_;
    std::map<uint16_t, ResponseHandler> responseHandlers_;
    std::map<uint16_t, FileHandler> fileHandlers_;
    std::map<uint16_t, std::shared_ptr<ZEKPBMapping>> pbMapping_;
    std::shared_ptr<ZEKPersistentDictionary> store_;
    std::map<std::string, FileCompletion> completionHandlers_;
    std::optional<KQDate> nextExpireTimerFireDate_;
    KQTimerSourceRef expireTimer_;
    std::weak_ptr<ZEKMessageCenterDelegate> delegate_;
    KQQueueRef queue_;
    std::string incomingDirectory_;
};
