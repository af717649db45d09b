/*
 * Hands out the main display's layout monitor only while the class lookup succeeds, and lets tests
 * make that lookup fail through one atomic flag.
 */
#include "platform/ui/SCRDisplayLayoutMonitor.h"

#include <atomic>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(SCRDisplayLayoutMonitor)

namespace {
std::atomic<bool>& absent() {
    static std::atomic<bool>* flag = [] {
        auto* made = new std::atomic<bool>(false);
        // The flag is allocated once and never freed, so the pointer this hook captures stays
        // valid until the process ends.
        kq::detail::addTestResetHook([made] { made->store(false); });
        return made;
    }();
    return *flag;
}
}  // namespace

const KQClass* SCRDisplayLayoutMonitor::lookUp() {
    return absent() ? nullptr : KQClass::named("SCRDisplayLayoutMonitor");
}

std::shared_ptr<KQDisplayLayoutMonitor> SCRDisplayLayoutMonitor::sharedMonitorForDisplayType(int64_t displayType) {
    if (displayType != 0 || !lookUp()) return nullptr;
    return KQDisplayLayoutMonitor::sharedMonitorForMainDisplay();
}

void SCRDisplayLayoutMonitorTesting::setAbsent(bool absent_) { absent().store(absent_); }
