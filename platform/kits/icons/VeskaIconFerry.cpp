#include "platform/kits/icons/VeskaIconFerry.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(VeskaIconFerry)

namespace {

class IconServingRemote : public KQQIPCRemoteProxy<VeskaIconServing> {
public:
    void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                std::function<void(KQValue, KQErrorRef)> reply) override {
        call("qipcGetIconForBundleID:iconVariant:withTimeout:reply:", std::move(bundleID), variant, timeout,
             std::move(reply));
    }
};

KQ_LOG_HANDLE(iconLog, "com.orvane.veskaiconservices", "client")

UXImageRef iconFromValue(const KQValue& value) {
    if (!value.isData()) return nullptr;
    auto data = value.dataPointer();
    auto bitmap = data ? KQBitmapFromFileData(data->data(), data->size()) : nullptr;
    return bitmap ? UXImage::imageWithBitmap(bitmap) : nullptr;
}

}  // namespace

std::shared_ptr<KQQIPCInterface> VeskaIconServingQIPCInterface() {
    using I = VeskaIconServing;
    static auto iface = KQQIPCInterface::interfaceWithProtocol<I, IconServingRemote>(
        "VeskaIconServing",
        {KQQIPCOperation("qipcGetIconForBundleID:iconVariant:withTimeout:reply:", &I::qipcGetIconForBundleID)});
    return iface;
}

int64_t VeskaIconVariantForScale(double scale) { return scale > 2.0 ? 48 : 47; }

VeskaIconFerry::VeskaIconFerry() : queue_(KQQueue::serial("com.orvane.veskaiconservices.replies")) {}

VeskaIconFerry::~VeskaIconFerry() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<VeskaIconFerry> VeskaIconFerry::sharedInstance() {
    return KQShared<VeskaIconFerry>::get([] { return std::shared_ptr<VeskaIconFerry>(new VeskaIconFerry()); });
}

std::shared_ptr<KQQIPCConnection> VeskaIconFerry::connection() {
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(VeskaIconServiceName);
    connection_->setRemoteObjectInterface(VeskaIconServingQIPCInterface());
    connection_->resume();
    return connection_;
}

void VeskaIconFerry::getIconForBundleIDIconVariantQueueBlockTimeout(const std::string& bundleID, int64_t variant,
                                                                    const KQQueueRef& queue, IconBlock block,
                                                                    double timeout) {
    // The reply or the connection's error, whichever comes first, once.
    auto done = std::make_shared<std::atomic<bool>>(false);
    auto once = [done, block = std::move(block), queue = queue ? queue : queue_](KQValue value, KQErrorRef) {
        if (done->exchange(true)) return;
        queue->async([block, value = std::move(value)] {
            if (block) block(iconFromValue(value));
        });
    };
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<VeskaIconServing>([once, bundleID](KQErrorRef error) {
        KQLogError(iconLog(), "icon service unreachable for %{public}@: %{public}@", bundleID,
                   error ? error->description() : std::string());
        once(KQValue(), error);
    });
    if (proxy) proxy->qipcGetIconForBundleID(bundleID, variant, timeout, once);
}

void VeskaIconFerry::getIconForBundleIDIconVariantBlockTimeout(const std::string& bundleID, int64_t variant,
                                                               IconBlock block, double timeout) {
    getIconForBundleIDIconVariantQueueBlockTimeout(bundleID, variant, nullptr, std::move(block), timeout);
}
