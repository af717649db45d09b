/*
 * Rounds lengths to the screen's pixel grid and draws offscreen images. Both rounding functions
 * take their factor from screenScale, which keeps the first reading in an atomic, so the mutex is
 * needed only until a scale is stored.
 */
#include "calculator/interface/CalculatorGeometry.h"

#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/ui/UXScreen.h"

namespace kq::detail {
namespace {

// 0 until the first read. The reset hook lets each test read its own screen;
// production never resets it.
std::atomic<GRFloat>& cachedScale()
{
    static std::atomic<GRFloat> scale{0};
    static const bool hooked = (addTestResetHook([] { scale.store(0); }), true);
    (void)hooked;
    return scale;
}

std::mutex& firstReadMutex()
{
    // Never deleted, so a caller that runs during program exit still finds a live mutex.
    static std::mutex* mutex = new std::mutex();
    return *mutex;
}

}  // namespace
}  // namespace kq::detail

GRFloat screenScale()
{
    GRFloat scale = kq::detail::cachedScale().load(std::memory_order_acquire);
    if (scale != 0) return scale;
    std::lock_guard<std::mutex> lock(kq::detail::firstReadMutex());
    // Looked up again under the lock, because another thread may have stored the scale while this
    // one waited.
    scale = kq::detail::cachedScale().load(std::memory_order_acquire);
    if (scale == 0) {
        scale = UXScreen::mainScreen()->scale();
        kq::detail::cachedScale().store(scale, std::memory_order_release);
    }
    return scale;
}

GRFloat floorToScreenScale(GRFloat x)
{
    GRFloat s = screenScale();
    // At scale 2, 10.7 becomes 21.4, then 21, then 10.5; ceilToScreenScale gives 11.
    return std::floor(x * s) / s;
}

GRFloat ceilToScreenScale(GRFloat x)
{
    GRFloat s = screenScale();
    return std::ceil(x * s) / s;
}

UXImageRef drawInGraphicsContextWithSizeOpaqueDrawActions(GRSize size, bool opaque,
                                                          const std::function<void(UXGraphicsContext&)>& drawActions)
{
    UXGraphicsBeginImageContextWithOptions(size, opaque, 0);
    UXImageRef image;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        if (drawActions) drawActions(*context);
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}
