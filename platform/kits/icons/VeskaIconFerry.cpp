/*
 * Draws application icons from bundle IDs with cairo, and asks an icon service for them over QIPC.
 * A drawing takes its pixel scale from the variant and its colour from a hash of the bundle ID,
 * and ends as bitmap file data. Requests share one connection, made on first use and replaced once
 * invalidated. The reply, the connection's error and a timer compete for one flag, and the first
 * of them delivers an image or null on the caller's queue, or on the object's own serial queue
 * when none is given.
 */
#include "platform/kits/icons/VeskaIconFerry.h"

#include <cairo.h>

#include <atomic>
#include <cmath>
#include <cstring>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBitmapFile.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/log/KQLog.h"
#include "platform/ui/UXCairoShapes.h"
#include "platform/ui/UXGraphics.h"

KQ_REGISTER_CLASS(VeskaIconFerry)

namespace {

// Turns the typed protocol method into a call by operation name. The name and the argument order
// must match the operation registered in VeskaIconFerryQLXQIPCInterface.
class IconServingRemote : public KQQIPCRemoteProxy<VeskaIconFerryQLXQIPC> {
public:
    void qipcGetIconForBundleID(std::string bundleID, int64_t variant, double timeout,
                                std::function<void(KQValue, KQErrorRef)> reply) override {
        call("qipcGetIconForBundleID:iconVariant:withTimeout:reply:", std::move(bundleID), variant, timeout,
             std::move(reply));
    }
};

KQ_LOG_HANDLE(iconLog, "com.orvane.veska.veskaiconferry", "client")

UXImageRef iconFromValue(const KQValue& value) {
    // Errors and time-outs arrive as an empty value and end here as null, just like data that does
    // not decode.
    if (!value.isData()) return nullptr;
    auto data = value.dataPointer();
    auto bitmap = data ? KQBitmapFromFileData(data->data(), data->size()) : nullptr;
    return bitmap ? UXImage::imageWithBitmap(bitmap) : nullptr;
}

}  // namespace

std::shared_ptr<KQQIPCInterface> VeskaIconFerryQLXQIPCInterface() {
    using I = VeskaIconFerryQLXQIPC;
    // Icon loads on worker threads may still ask for it while the process exits.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<I, IconServingRemote>(
        "VeskaIconFerryQLXQIPC",
        {KQQIPCOperation("qipcGetIconForBundleID:iconVariant:withTimeout:reply:", &I::qipcGetIconForBundleID)}));
    return iface;
}

// Only scales above 2 take the larger variant: 1 and 2 give 47, while 2.5 and 3 give 48.
int64_t VeskaIconVariantForScale(double scale) { return scale > 2.0 ? 48 : 47; }

const KQLogHandle& zuk_daemon_log() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskaiconferry", "daemon");
    return log;
}

const KQLogHandle& zuk_framework_log() {
    static const KQLogHandle log = KQLogCreate("com.orvane.veskaiconferry", "framework");
    return log;
}

// Keep this list in step with scaleOfVariant: a variant listed here but unknown there would get no
// drawing.
const std::vector<int32_t>& VeskaIconFerry::zukIconVariants() {
    static const std::vector<int32_t> variants{47, 48};
    return variants;
}

namespace {

// Pixels a point of each variant the icons are drawn for.
std::optional<double> scaleOfVariant(int64_t variant) {
    if (variant == 47) return 2.0;
    if (variant == 48) return 3.0;
    return std::nullopt;
}

// Icon side in points: 58 pixels for variant 47 and 87 for variant 48.
constexpr uint32_t kIconPoints = 29;

// A stable hue for a bundle ID, so each app keeps its colour.
double hueOf(const std::string& text) {
    uint32_t h = 2166136261u;
    // An FNV-1a hash, which gives the same value in every run, as std::hash need not. Unsigned
    // overflow wraps by definition, and reading the bytes as unsigned char keeps those above 127
    // from being sign-extended.
    for (unsigned char c : text) h = (h ^ c) * 16777619u;
    // Reduced to 360 steps, so the hue is at least 0 and below 1.
    return double(h % 360) / 360.0;
}

void rgbOfHue(double hue, double& r, double& g, double& b) {
    auto channel = [hue](double offset) {
        double x = std::fmod(hue + offset, 1.0) * 6.0;
        double v = std::fabs(std::fmod(x, 2.0) - 1.0);
        return x < 1 || x >= 5 ? 0.85 : (x < 2 || x >= 4 ? 0.25 + 0.6 * v : 0.25);
    };
    // Each channel stays between 0.25 and 0.85, so the nearly white disc stands out against the
    // square.
    r = channel(0.0), g = channel(2.0 / 3.0), b = channel(1.0 / 3.0);
}

}  // namespace

std::optional<KQData> VeskaIconFerry::iconDataForBundleIDVariantProxy(const std::string& bundleID, int64_t variant,
                                                                      const std::optional<KQApplicationRecord>& proxy) {
    auto scale = scaleOfVariant(variant);
    // Draws only for a record that belongs to this very bundle ID, and only for a variant with a
    // known scale.
    if (!proxy || proxy->applicationIdentifier != bundleID || !scale) return std::nullopt;
    KQBitmap bitmap;
    bitmap.width = bitmap.height = uint32_t(std::lround(kIconPoints * *scale));
    bitmap.scale = *scale;
    bitmap.opaque = false;
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, int(bitmap.width));
    // The rows must be packed at four bytes a pixel, 58 * 4 = 232 for variant 47; a padded stride
    // is refused.
    if (stride != int(bitmap.width) * 4) return std::nullopt;
    // Zero is fully transparent, which keeps the corners outside the rounded square clear. Cairo
    // draws straight into this buffer, so it must not be resized or freed while the surface
    // exists.
    bitmap.pixels.assign(size_t(stride) * bitmap.height, 0);
    cairo_surface_t* surface = cairo_image_surface_create_for_data(bitmap.pixels.data(), CAIRO_FORMAT_ARGB32,
                                                                   int(bitmap.width), int(bitmap.height), stride);
    cairo_t* cr = cairo_create(surface);
    // From here on coordinates are in points, so the same drawing serves both variants.
    cairo_scale(cr, *scale, *scale);
    double r, g, b;
    rgbOfHue(hueOf(bundleID), r, g, b);
    // The rounded square of a home-screen icon, and a disc standing for the app's glyph.
    const double size = kIconPoints, radius = size * UXApplicationIconCornerFraction;
    UXCairoAddRoundedRect(cr, 0, 0, size, size, radius);
    cairo_set_source_rgb(cr, r, g, b);
    cairo_fill(cr);
    // The disc's radius is 29 * 0.28 = 8.12 points, around the centre at 14.5.
    cairo_arc(cr, size / 2, size / 2, size * 0.28, 0, 2 * M_PI);
    cairo_set_source_rgba(cr, 1, 1, 1, 0.9);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing until a flush, so this has to come before the pixels are read
    // for the file data.
    cairo_surface_flush(surface);
    cairo_surface_destroy(surface);
    auto data = KQBitmapFileData(bitmap);
    if (data.empty()) return std::nullopt;
    return data;
}

// This serial queue delivers replies for callers that name no queue, and runs the time-out of each
// request.
VeskaIconFerry::VeskaIconFerry() : queue_(KQQueue::serial("com.orvane.veska.veskaiconferry.replies")) {}

VeskaIconFerry::~VeskaIconFerry() {
    if (connection_) connection_->invalidate();
}

std::shared_ptr<VeskaIconFerry> VeskaIconFerry::sharedInstance() {
    return KQShared<VeskaIconFerry>::get([] { return std::shared_ptr<VeskaIconFerry>(new VeskaIconFerry()); });
}

std::shared_ptr<KQQIPCConnection> VeskaIconFerry::connection() {
    // The lock covers both the check and the creation, so threads asking at the same time get one
    // connection. The interface is set before resume, so the connection is described before it
    // starts.
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(VeskaIconServiceName);
    connection_->setRemoteObjectInterface(VeskaIconFerryQLXQIPCInterface());
    connection_->resume();
    return connection_;
}

namespace {
// What the service waits for a drawing when the caller gives no time-out.
constexpr double kDefaultServiceTimeout = 60;
}  // namespace

// The block runs at most once and gets null for any failure; the error itself is only logged. A
// time-out of 5 ends the request after 6 seconds, and 0 after 1. A negative one means the default,
// 61 here, but goes to the service as it is.
void VeskaIconFerry::getIconForBundleIDIconVariantQueueBlockTimeout(const std::string& bundleID, int64_t variant,
                                                                    const KQQueueRef& queue, IconBlock block,
                                                                    double timeout) {
    // The reply or the connection's error, whichever comes first, once.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // This closure is copied into the reply, the error handler and the timer. The flag sits behind
    // a shared pointer so that all copies see the same one. It captures a queue and not `this`, so
    // a late call does not touch the object.
    auto once = [done, block = std::move(block), queue = queue ? queue : queue_](KQValue value, KQErrorRef) {
        // exchange returns the earlier value, so the first caller gets false and goes on; later
        // ones get true and are dropped.
        if (done->exchange(true)) return;
        // The image is decoded on the target queue too, not on the thread that brought the reply.
        queue->async([block, value = std::move(value)] {
            if (block) block(iconFromValue(value));
        });
    };
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<VeskaIconFerryQLXQIPC>([once, bundleID](KQErrorRef error) {
        KQLogError(iconLog(), "icon service unreachable for %{public}@: %{public}@", bundleID,
                   error ? error->description() : std::string());
        once(KQValue(), error);
    });
    // Without a proxy nothing is sent, and the timer below still ends the request.
    if (proxy) proxy->qipcGetIconForBundleID(bundleID, variant, timeout, once);
    // A service that never answers still ends the request: no icon, one second after its own time-out.
    queue_->after((timeout >= 0 ? timeout : kDefaultServiceTimeout) + 1, [once] { once(KQValue(), nullptr); });
}

void VeskaIconFerry::getIconForBundleIDIconVariantBlockTimeout(const std::string& bundleID, int64_t variant,
                                                               IconBlock block, double timeout) {
    // The null queue selects the object's own reply queue, so the block does not run on the
    // caller's thread.
    getIconForBundleIDIconVariantQueueBlockTimeout(bundleID, variant, nullptr, std::move(block), timeout);
}
