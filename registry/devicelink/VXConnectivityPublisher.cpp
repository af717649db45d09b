#include "registry/devicelink/VXConnectivityPublisher.h"

#include "platform/core/KQShared.h"
#include "platform/kits/registry/VXRegistryFunctions.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(VXConnectivityPublisher)

namespace {
constexpr uint64_t kDisconnectedBit = uint64_t(1) << 63;
}

std::shared_ptr<VXConnectivityPublisher> VXConnectivityPublisher::init() {
    auto p = std::shared_ptr<VXConnectivityPublisher>(new VXConnectivityPublisher());
    p->queue_ = KQQueue::serial("com.orvane.veskaregistry.connectivitypublisher", [] {
        auto attributes = KQQueueAttributes::autoreleasing();
        attributes.qos = KQQoS::Default;
        return attributes;
    }());
    p->dropoutCounterNotifyToken_ = _registerNotifyTokenWithNameWithQueueWithBlock(kVXDropoutCounterNotification,
                                                                                  nullptr, nullptr);
    p->_readConnectivityStatus();
    return p;
}

std::shared_ptr<VXConnectivityPublisher> VXConnectivityPublisher::sharedConnectivityPublisher() {
    return KQShared<VXConnectivityPublisher>::get([] { return init(); });
}

VXConnectivityPublisher::~VXConnectivityPublisher() {
    if (dropoutCounterNotifyToken_ != -1) KQKelpra::cancel(dropoutCounterNotifyToken_);
}

void VXConnectivityPublisher::setConnected(bool connected) {
    queue_->sync([&] {
        if (connected == connected_) return;
        connected_ = connected;
        if (!connected) ++dropoutCounter_;
        _writeConnectivityStatus();
    });
}

bool VXConnectivityPublisher::isConnected() {
    bool result = false;
    queue_->sync([&] { result = connected_; });
    return result;
}

int64_t VXConnectivityPublisher::getDropoutCounter() {
    int64_t result = 0;
    queue_->sync([&] { result = dropoutCounter_; });
    return result;
}

void VXConnectivityPublisher::_readConnectivityStatus() {
    const uint64_t state = _readNotifyToken(dropoutCounterNotifyToken_);
    connected_ = (state & kDisconnectedBit) == 0;
    dropoutCounter_ = int64_t(state & ~kDisconnectedBit);
}

void VXConnectivityPublisher::_writeConnectivityStatus() {
    uint64_t value = uint64_t(dropoutCounter_) & ~kDisconnectedBit;
    if (!connected_) value |= kDisconnectedBit;
    _updateNotifyTokenWithValueWithNotificationName(dropoutCounterNotifyToken_, value, kVXDropoutCounterNotification);
}

void VXConnectivityPublisher::_updateNotifyTokenWithValueWithNotificationName(int32_t token, uint64_t value,
                                                                              const std::string& name) {
    if (token == -1) {
        KQLogError(vx_daemon_log(), "Can't update token %@, == INVALID_NOTIFY_TOKEN", KQValue(int64_t(token)));
        return;
    }
    KQLogDefault(vx_daemon_log(), "Updating token %@ with value %lld", KQValue(int64_t(token)),
                 static_cast<long long>(value));
    KQKelpra::setState(token, value);
    KQKelpra::post(name);
}

uint64_t VXConnectivityPublisher::_readNotifyToken(int32_t token) {
    if (token == -1) return 0;
    uint64_t state = 0;
    return KQKelpra::getState(token, &state) == KQKelpraStatus::OK ? state : 0;
}

int32_t VXConnectivityPublisher::_registerNotifyTokenWithNameWithQueueWithBlock(const std::string& name,
                                                                                KQQueueRef queue,
                                                                                std::function<void(int32_t)> block) {
    int token = -1;
    if (block && queue) {
        token = KQKelpra::registerDispatch(name, queue, [block](int t) { block(int32_t(t)); });
    } else {
        token = KQKelpra::registerCheck(name);
    }
    if (token == -1) KQLogError(vx_daemon_log(), "Failed to register block and get notify token for %@", name);
    return int32_t(token);
}
