/*
 * Keeps one process-wide reading direction in an atomic, so reads and writes from different
 * threads do not race; setting it only stores the value.
 */
#include "platform/ui/UXLayoutDirection.h"

#include <atomic>

#include "platform/core/KQShared.h"

namespace {
std::atomic<UXUserInterfaceLayoutDirection>& direction()
{
    // Never freed, so the pointer the reset hook captured stays valid.
    static auto* value = [] {
        auto* made = new std::atomic<UXUserInterfaceLayoutDirection>(UXUserInterfaceLayoutDirection::LeftToRight);
        kq::detail::addTestResetHook([made] { made->store(UXUserInterfaceLayoutDirection::LeftToRight); });
        return made;
    }();
    return *value;
}
}  // namespace

UXUserInterfaceLayoutDirection UXApplicationLayoutDirection() { return direction().load(); }
void UXSetApplicationLayoutDirection(UXUserInterfaceLayoutDirection value) { direction().store(value); }
