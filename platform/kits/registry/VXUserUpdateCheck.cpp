/*
 * Each call bumps one process-wide atomic, so calls from several threads are all counted, and logs
 * a line; the registry argument is left unnamed because nothing reads it.
 */
#include "platform/kits/registry/VXUserUpdateCheck.h"

#include <atomic>

#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(updateCheckLog, "com.orvane.veska.registry", "client")
std::atomic<uint64_t> checks{0};
}  // namespace

void VXPairedDeviceRegistryUserIsCheckingForUpdate(VXPairedDeviceRegistry&) {
    ++checks;
    KQLogDefault(updateCheckLog(), "User is checking for update");
}

uint64_t VXPairedDeviceRegistryUserUpdateCheckCount() { return checks.load(); }
