#include "registry/devicelink/VXLogHandles.h"

namespace {
constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";
}

KQLogHandle VXLogClient() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "client");
    return handle;
}
