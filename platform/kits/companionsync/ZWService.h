#pragma once
// The companion-sync service: sessions of batched changes with the paired
// watch, run on the daemon's own device-link service (protocol in
// docs/architecture.md, "Companion-sync kit"). One session runs at a time;
// requests made meanwhile start once it ended.

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQUUID.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/companionsync/ZWSession.h"
#include "platform/kits/companionsync/ZWWire.h"

class ZWService;
using ZWServiceRef = std::shared_ptr<ZWService>;

// Called on the queue given with the delegate.
class ZWServiceDelegate {
public:
    virtual ~ZWServiceDelegate() = default;
    // YES runs the session; set it up here (delegate, serializer, metadata, time-outs).
    virtual bool serviceStartSessionError(const ZWServiceRef& service, const ZWSessionRef& session,
                                          KQErrorRef* error) = 0;
    // A session was asked for while another runs: answer the one to keep.
    // The other one ends with ZWErrorDomain -128 (or is refused, if it had not started).
    virtual ZWSessionRef serviceWillPreferSessionOverSession(const ZWServiceRef& service, const ZWSessionRef& preferred,
                                                             const ZWSessionRef& other) {
        (void)service, (void)other;
        return preferred;
    }
    virtual void serviceSessionEndedError(const ZWServiceRef& service, const ZWSessionRef& session,
                                          const KQErrorRef& error) {
        (void)service, (void)session, (void)error;
    }
    // A watch is paired again after resume failed or while none was.
    virtual void serviceDidPairDevice(const ZWServiceRef& service) { (void)service; }
    // Out-of-band bytes the watch sent outside any session; the completion
    // says whether they were taken (a refusal is logged).
    virtual void serviceIncomingDataCompletion(const ZWServiceRef& service, const KQData& data,
                                               const std::function<void(bool, KQErrorRef)>& completion) {
        (void)service, (void)data;
        completion(true, nullptr);
    }
    // What the delegate asked for will not happen on its own: a sending
    // session it asked for was refused at its start (with the refusal's error).
    virtual void serviceEncounteredErrorContext(const ZWServiceRef& service, const KQErrorRef& error) {
        (void)service, (void)error;
    }
    // The default paired watch is another one than before (their device-link
    // identifiers); a first watch is a pairing, not a switch.
    virtual void serviceDidSwitchFromPairingIDToPairingID(const ZWServiceRef& service, const std::optional<KQUUID>& from,
                                                          const std::optional<KQUUID>& to) {
        (void)service, (void)from, (void)to;
    }
};

class ZWService : public KQObject {
    KQ_CLASS(ZWService, KQObject)

public:
    static ZWServiceRef initWithServicePriorityAsMasterStoreOptions(std::string serviceName, int64_t priority,
                                                                    bool asMasterStore, KQDictionary options = {});
    ~ZWService() override;

    const std::string& serviceName() const { return name_; }
    bool isMasterStore() const { return master_; }
    const KQDictionary& options() const { return options_; }
    int64_t priority() const { return priority_; }

    // Added to every device-link send of the service's sessions.
    void setCustomDeviceLinkSendOptions(KQDictionary options);
    KQDictionary customDeviceLinkSendOptions() const;
    void setEngineType(int64_t type);
    int64_t engineType() const;

    void setDelegateQueue(std::weak_ptr<ZWServiceDelegate> delegate, KQQueueRef queue);

    // Starts serving; fails (ZWErrorDomain, ZWErrorCodeNotResumed) while no
    // watch is paired. serviceDidPairDevice follows a later pairing.
    bool resume(KQErrorRef* error);
    bool isResumed() const;

    // A service that only receives: asking for a session asks the watch to
    // start one that it sends. Set it before resuming.
    void setReceivesOnly(bool receivesOnly);
    bool receivesOnly() const;

    // Ask for a reset (full) or a delta sending session.
    void setNeedsResetSync();
    void setHasChangesAvailable();

    ZWSessionRef currentSession() const;

    // Out-of-band bytes to the watch, outside any session (the watch's
    // serviceIncomingDataCompletion). `options` are added to the service's own
    // device-link send options. The completion runs on the delegate queue
    // (the service queue without a delegate): whether the bytes went, or why not.
    void sendDataOptionsCompletion(KQData data, KQDictionary options,
                                   std::function<void(bool sent, KQErrorRef error)> completion);

    // The targeted (default paired) watch's system build version; none when
    // no watch is paired.
    std::optional<std::string> targetDeviceSystemBuildVersion() const;

private:
    std::shared_ptr<ZWService> self() { return std::static_pointer_cast<ZWService>(shared_from_this()); }
    std::weak_ptr<ZWService> weakSelf() { return self(); }
    friend class ZWSession;
    class LinkDelegate;
    ZWService(std::string name, int64_t priority, bool master, KQDictionary options);
    void setUp();

    // Service queue only.
    void startPending();
    // Asks the watch for a session; the request goes again (the same one) while the watch starts none.
    void requestFromPeer(bool reset);
    void sendRequest();
    void requestAnswered();
    void decideOutgoing(const ZWSessionRef& session);
    void incoming(uint16_t kind, const QLXProtobufRef& protobuf);
    void incomingData(const kq::companionsync::WireMessage& message);
    void route(const ZWSessionRef& session, const kq::companionsync::WireMessage& message);
    void incomingStart(const kq::companionsync::WireMessage& start);
    void beginIncoming(const ZWSessionRef& session, KQDictionary offer);
    void pump(const ZWSessionRef& session);
    bool enqueueOne(const ZWSessionRef& session, const ZWChangeRef& change);
    void changeAcknowledged(const ZWSessionRef& session, uint64_t sequence, bool accepted);
    void changeArrived(const ZWSessionRef& session, const kq::companionsync::WireMessage& change);
    void applyNext(const ZWSessionRef& session);
    void maybeFinishReceiving(const ZWSessionRef& session);
    void maybeFinishSending(const ZWSessionRef& session);
    void armSilence(const ZWSessionRef& session, bool armed);
    void armSession(const ZWSessionRef& session);
    // Ends `session` once: its delegate hears first, then the service's
    // delegate (while it is still the current session), then `then` runs.
    void end(const ZWSessionRef& session, KQErrorRef error, bool tellPeer, std::function<void()> then = {});
    bool sendWire(const ZWSessionRef& session, kq::companionsync::WireMessage message);
    void devicesChanged();
    // Asks the watch, back in reach, whether it still holds the session in progress.
    void askWhetherThePeerHoldsTheSession();
    std::shared_ptr<ZWServiceDelegate> delegate(KQQueueRef* queue) const;

    const std::string name_;
    const int64_t priority_;
    const bool master_;
    const KQDictionary options_;
    KQQueueRef q_;
    QLXServiceRef link_;
    std::shared_ptr<LinkDelegate> linkDelegate_;

    mutable std::mutex mutex_;  // the fields below; never held while calling out
    KQDictionary sendOptions_;
    int64_t engineType_ = 0;
    std::weak_ptr<ZWServiceDelegate> delegate_;
    KQQueueRef delegateQueue_;
    bool receivesOnly_ = false;
    bool resumed_ = false;
    bool resumeFailed_ = false;
    bool hadWatch_ = false;
    bool watchInReach_ = false;  // the default paired watch was connected at the last look
    std::optional<KQUUID> lastWatch_;  // the latest default paired watch, kept while none is
    ZWSessionRef current_;
    bool pendingReset_ = false;
    // Starts of the watch that came before the first resume.
    static constexpr size_t kMaxEarlyStarts = 4;
    std::vector<kq::companionsync::WireMessage> earlyStarts_;
    bool pendingDelta_ = false;

    // Service queue only: the request the watch has not answered yet.
    std::optional<kq::companionsync::WireMessage> request_;
    uint32_t requestAttempts_ = 0;
    KQTimerSourceRef requestTimer_;
};

// The targeted watch's build version for code without a service of its own.
std::optional<std::string> ZWTargetDeviceSystemBuildVersion();
