#pragma once

// A fake icon service serving VeskaIconServiceName on the in-process hub,
// for the tests of the icon client's users. Seed icons by bundle ID and
// variant; hold answers to see requests in flight; count what was asked.
//
//   auto icons = VeskaTestIconServer::init();
//   icons->setIcon("com.example.app", 47, VeskaTestIconServer::solidIcon(29, 2));
//   icons->startListening();

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/testing/KQTestServiceHost.h"

class VeskaTestIconServer : public KQObject, public KQQIPCListenerDelegate, public VeskaIconFerryQLXQIPC {
    KQ_CLASS(VeskaTestIconServer, KQObject)

public:
    struct Request {
        std::string bundleID;
        int64_t variant = 0;
        double timeout = 0;
    };

    static std::shared_ptr<VeskaTestIconServer> init();
    ~VeskaTestIconServer() override;
    // A square opaque icon of `points` at `scale`, every pixel `argb`.
    static KQBitmap solidIcon(uint32_t points, double scale, uint32_t argb = 0xff3366ccu);

    void startListening();
    void invalidate();
    void setIcon(const std::string& bundleID, int64_t variant, const KQBitmap& icon);
    // While holding, answers wait for releaseHeld().
    void setHoldsAnswers(bool hold);
    void releaseHeld();

    std::vector<Request> requests() const;
    size_t requestCount() const;

    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;
    void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                std::function<void(KQValue, KQErrorRef)> reply) override;

protected:
    VeskaTestIconServer() = default;

private:
    KQTestServiceHost host_;
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int64_t>, KQData> icons_;
    std::vector<Request> requests_;
    bool holds_ = false;
    std::vector<std::function<void()>> held_;
};
