#include "platform/kits/watchmail/VKMailLogging.h"

#include <atomic>

namespace {
std::atomic<bool> gSetUp{false};
}

void VKMailLoggingSetUp() {
    if (gSetUp.exchange(true)) return;
    (void)VKMailSyncLog();
}

bool VKMailLoggingIsSetUp() { return gSetUp.load(); }

KQLogHandle VKMailSyncLog() {
    static const KQLogHandle handle = KQLogCreate("com.orvane.veskamail", "sync");
    return handle;
}
