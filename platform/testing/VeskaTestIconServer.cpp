/*
 * Answers icon requests over QIPC from a map that a test fills, and logs each request as it
 * arrives. An accepted connection exports a small forwarder, which passes the call to the server's
 * own request method. One mutex guards the icons, the log and the held answers; replies run after
 * it is released. The answer is settled when the request arrives, whether it is sent at once or
 * held.
 */
#include "platform/testing/VeskaTestIconServer.h"

#include <cstring>

#include "platform/fs/KQBitmapFile.h"

KQ_REGISTER_CLASS(VeskaTestIconServer)

namespace {

// Exported in place of the server, so a connection holds no strong reference to it. Once the
// server is gone, a call returns without invoking its reply.
class WeakServer : public VeskaIconFerryQLXQIPC {
public:
    explicit WeakServer(std::weak_ptr<VeskaTestIconServer> server) : server_(std::move(server)) {}
    void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                std::function<void(KQValue, KQErrorRef)> reply) override {
        if (auto s = server_.lock()) s->qipcGetIconForBundleID(std::move(bundleID), variant, timeout, std::move(reply));
    }

private:
    std::weak_ptr<VeskaTestIconServer> server_;
};

}  // namespace

std::shared_ptr<VeskaTestIconServer> VeskaTestIconServer::init() {
    return std::shared_ptr<VeskaTestIconServer>(new VeskaTestIconServer());
}

VeskaTestIconServer::~VeskaTestIconServer() = default;

KQBitmap VeskaTestIconServer::solidIcon(uint32_t points, double scale, uint32_t argb) {
    KQBitmap icon;
    // The product is truncated to whole pixels: 29 points at scale 2 give 58, at scale 1.5 they
    // give 43.
    icon.width = icon.height = uint32_t(points * scale);
    icon.scale = scale;
    icon.opaque = true;
    icon.pixels.resize(size_t(icon.width) * icon.height * 4);
    // Copies the word in host byte order, so on a little-endian machine 0xff3366cc is stored as cc
    // 66 33 ff.
    for (size_t i = 0; i < icon.pixels.size(); i += 4) std::memcpy(&icon.pixels[i], &argb, 4);
    return icon;
}

void VeskaTestIconServer::startListening() {
    host_.startListening(VeskaIconServiceName, std::static_pointer_cast<VeskaTestIconServer>(shared_from_this()));
}

void VeskaTestIconServer::invalidate() {
    host_.invalidate();
    std::lock_guard lock(mutex_);
    // Held answers are destroyed here without being sent; the icons and the request log stay.
    held_.clear();
}

void VeskaTestIconServer::setIcon(const std::string& bundleID, int64_t variant, const KQBitmap& icon) {
    std::lock_guard lock(mutex_);
    icons_[{bundleID, variant}] = KQBitmapFileData(icon);
}

// Turning this off affects later requests only; answers already held still need releaseHeld().
void VeskaTestIconServer::setHoldsAnswers(bool hold) {
    std::lock_guard lock(mutex_);
    holds_ = hold;
}

void VeskaTestIconServer::releaseHeld() {
    std::vector<std::function<void()>> held;
    {
        std::lock_guard lock(mutex_);
        // Swapped out so the answers run unlocked, and a reply may call back into this server.
        // Requests held meanwhile go into the fresh list.
        held.swap(held_);
    }
    for (auto& answer : held) answer();
}

std::vector<VeskaTestIconServer::Request> VeskaTestIconServer::requests() const {
    std::lock_guard lock(mutex_);
    return requests_;
}

size_t VeskaTestIconServer::requestCount() const {
    std::lock_guard lock(mutex_);
    return requests_.size();
}

bool VeskaTestIconServer::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                            const std::shared_ptr<KQQIPCConnection>& connection) {
    connection->setExportedInterface(VeskaIconFerryQLXQIPCInterface());
    connection->setExportedObject(std::shared_ptr<VeskaIconFerryQLXQIPC>(
        std::make_shared<WeakServer>(std::static_pointer_cast<VeskaTestIconServer>(shared_from_this()))));
    return host_.accept(connection);
}

void VeskaTestIconServer::qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                                 std::function<void(KQValue, KQErrorRef)> reply) {
    std::function<void()> answer;
    {
        std::lock_guard lock(mutex_);
        requests_.push_back({bundleID, variant, timeout});
        auto found = icons_.find({bundleID, variant});
        // An unknown bundle ID and variant pair yields an empty value, and the reply still carries
        // a null error.
        KQValue value = found == icons_.end() ? KQValue() : KQValue(found->second);
        answer = [reply = std::move(reply), value] { reply(value, nullptr); };
        if (holds_) {
            held_.push_back(std::move(answer));
            return;
        }
    }
    answer();
}
