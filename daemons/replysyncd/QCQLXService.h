#pragma once

// replysyncd's two device-link services: class A
// ("com.orvane.private.meltra.tapslate.classa") carries the salt, class C
// ("com.orvane.private.meltra.messages") the quick-reply archive and the
// removal of dynamic dictionaries. Every send goes with priority 200 and no
// time-out; what the watch sends on either service is not handled.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQURL.h"
#include "platform/core/KQValue.h"
#include "platform/devicelink/QLXService.h"
#include "platform/dispatch/KQQueue.h"

inline constexpr const char QCClassAServiceName[] = "com.orvane.private.meltra.tapslate.classa";
inline constexpr const char QCClassCServiceName[] = "com.orvane.private.meltra.messages";
inline constexpr int64_t QCMessagePriority = 200;

class QCQLXService : public QLXServiceDelegate, public std::enable_shared_from_this<QCQLXService> {
public:
    static std::shared_ptr<QCQLXService> init();
    ~QCQLXService() override = default;

    // The payload wrapped with `type` (cut to 16 bits), not a response. To
    // every device of the service (one send each, the same destination
    // once) or only to the default paired device. False at the first refused
    // send, which ends the sending; true when every send was accepted, also
    // when there was no destination.
    bool sendProtobufDataTypeServiceFireAndForgetIncludeInactiveDevices(const KQData& data, uint32_t type,
                                                                        const QLXServiceRef& service,
                                                                        bool fireAndForget,
                                                                        bool includeInactiveDevices);
    // The file with empty metadata to the default paired device, no options.
    bool sendFileOnService(const KQURL& url, const QLXServiceRef& service);

    const QLXServiceRef& classAService() const { return classAService_; }
    void setClassAService(QLXServiceRef s) { classAService_ = std::move(s); }
    const QLXServiceRef& classCService() const { return classCService_; }
    void setClassCService(QLXServiceRef s) { classCService_ = std::move(s); }
    const KQQueueRef& queue() const { return queue_; }
    void setQueue(KQQueueRef q) { queue_ = std::move(q); }

protected:
    QCQLXService();

private:
    QLXServiceRef classAService_;
    QLXServiceRef classCService_;
    KQQueueRef queue_;
};

class QCCompanionQLXService : public QCQLXService {
public:
    // The base services, with this object as delegate of class C on `queue`.
    static std::shared_ptr<QCCompanionQLXService> init();

    // Type 0 on class A, fire-and-forget, default paired device only.
    void sendDeviceSalt(const KQData& salt);
    // The archive on class C.
    void sendQuipwellData(const KQURL& url);
    // An empty type 3 on class C to every device, active or not.
    void requestDynamicDictionariesRemoval();

private:
    QCCompanionQLXService() = default;
};
