#include "registry/devicelink/VXLogHandles.h"

namespace {
constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";
}

KQLogHandle VXLogKWLibrary() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "kwlibrary");
    return handle;
}

KQLogHandle VXLogKWLife() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "kwlife");
    return handle;
}

KQLogHandle VXLogClient() {
    static const KQLogHandle handle = KQLogCreate(kRegistrySubsystem, "client");
    return handle;
}
