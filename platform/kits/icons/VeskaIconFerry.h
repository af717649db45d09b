#pragma once

// The icon service's client: a watch app's icon by bundle ID and icon
// variant (47: 2x screens, 48: 3x), over the connection service
// VeskaIconServiceName. Each request gets exactly one answer, an icon or
// nothing (not found, not connected, timed out, or the service unreachable).
// Icons cross the connection as bitmap-file bytes (KQBitmapFile.h).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXGraphics.h"

class KQQIPCConnection;
class KQQIPCInterface;

inline constexpr const char VeskaIconServiceName[] = "com.orvane.veska.veskaiconferry";

// What the icon service serves; the reply's value is the icon's bitmap-file
// data, or nil for none.
class VeskaIconFerryQLXQIPC {
public:
    virtual ~VeskaIconFerryQLXQIPC() = default;
    virtual void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                        std::function<void(KQValue, KQErrorRef)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> VeskaIconFerryQLXQIPCInterface();

class VeskaIconFerry : public KQObject {
    KQ_CLASS(VeskaIconFerry, KQObject)

public:
    using IconBlock = std::function<void(UXImageRef icon)>;

    static std::shared_ptr<VeskaIconFerry> sharedInstance();
    ~VeskaIconFerry() override;

    // `block` runs once on `queue` (the ferry's own queue when none): with the
    // service's answer, or with no icon when none came one second after the
    // time-out. `timeout` in seconds is passed to the service; negative: its default (60 s).
    void getIconForBundleIDIconVariantQueueBlockTimeout(const std::string& bundleID, int64_t variant,
                                                        const KQQueueRef& queue, IconBlock block, double timeout);
    void getIconForBundleIDIconVariantBlockTimeout(const std::string& bundleID, int64_t variant, IconBlock block,
                                                   double timeout);

    // The icon daemon's side. The variants every full icon sync carries, in order.
    static const std::vector<int32_t>& zukIconVariants();
    // The app's icon in that variant as bitmap-file bytes, drawn from its
    // record (`proxy`); nothing without a record or for a variant that has no size.
    static std::optional<KQData> iconDataForBundleIDVariantProxy(const std::string& bundleID, int64_t variant,
                                                                 const std::optional<KQApplicationRecord>& proxy);

protected:
    VeskaIconFerry();

private:
    std::shared_ptr<KQQIPCConnection> connection();

    std::mutex mutex_;  // connection_ only
    std::shared_ptr<KQQIPCConnection> connection_;
    KQQueueRef queue_;
};

// The icon variant for a screen scale: 48 above 2.0, else 47.
int64_t VeskaIconVariantForScale(double scale);

// The icon daemon's two log handles: its own work, and the framework's (cache, rendering).
const KQLogHandle& zuk_daemon_log();
const KQLogHandle& zuk_framework_log();
