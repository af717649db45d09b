#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"

// Publishes whether the active watch's registry service is connected, with a
// count of the drops, as the 64-bit state of one system-wide notification:
// bit 63 set while not connected, bits 0-62 the drop count. Any process can
// read it; a publisher made later continues from the published state.
inline constexpr const char kVXDropoutCounterNotification[] = "com.orvane.veskaregistry.dropoutcounter";

class VXConnectivityPublisher : public KQObject {
    KQ_CLASS(VXConnectivityPublisher, KQObject)

public:
    static std::shared_ptr<VXConnectivityPublisher> init();
    static std::shared_ptr<VXConnectivityPublisher> sharedConnectivityPublisher();
    ~VXConnectivityPublisher() override;

    void setConnected(bool connected);
    bool isConnected();
    int64_t getDropoutCounter();

    // Plain accessors, not synchronised with the queue.
    int64_t dropoutCounter() const { return dropoutCounter_; }
    void setDropoutCounter(int64_t counter) { dropoutCounter_ = counter; }
    int32_t dropoutCounterNotifyToken() const { return dropoutCounterNotifyToken_; }

    void _readConnectivityStatus();
    void _writeConnectivityStatus();
    static void _updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value, const std::string& name);
    static uint64_t _readNotifyToken(int32_t token);
    // Without a callback, a registration that only reads and writes state.
    static int32_t _registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name, KQQueueRef queue,
                                                                  std::function<void(int32_t)> block);

protected:
    VXConnectivityPublisher() = default;

private:
    KQQueueRef queue_;
    int32_t dropoutCounterNotifyToken_ = -1;
    bool connected_ = false;
    int64_t dropoutCounter_ = 0;
};
