/*
 * Stores a background opacity for each navigation bar in one shared map, keyed by the bar's
 * address and guarded by a mutex. A weak reference beside each value tells a live bar from a dead
 * one that had the same address. A bar without a live entry reads as 1.
 */
#include "platform/ui/UXNavigationBarOpacity.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

namespace {

struct BarOpacities {
    std::mutex lock;
    // By bar; an entry of a bar that is gone is dropped when another is set.
    std::map<const UXNavigationBar*, std::pair<std::weak_ptr<const KQObject>, double>> opacity;
};

std::shared_ptr<BarOpacities> opacities() {
    return KQShared<BarOpacities>::get([] { return std::make_shared<BarOpacities>(); });
}

}  // namespace

void UXNavigationBarSetBackgroundOpacity(const UXNavigationBar& bar, double opacity) {
    auto o = opacities();
    std::lock_guard guard(o->lock);
    std::erase_if(o->opacity, [](const auto& entry) { return entry.second.first.expired(); });
    // Overwrites an earlier value; 1.4 is stored as 1 and -0.2 as 0.
    o->opacity[&bar] = {bar.weak_from_this(), std::clamp(opacity, 0.0, 1.0)};
}

double UXNavigationBarBackgroundOpacity(const UXNavigationBar& bar) {
    auto o = opacities();
    std::lock_guard guard(o->lock);
    auto found = o->opacity.find(&bar);
    if (found == o->opacity.end() || found->second.first.expired()) return 1;
    return found->second.second;
}
