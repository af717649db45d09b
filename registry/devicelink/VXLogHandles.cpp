/*
 * Defines the client log handle under the registry's logging subsystem name.
 */
#include "registry/devicelink/VXLogHandles.h"

namespace {
constexpr const char* kRegistrySubsystem = "com.orvane.VeskaRegistry";
}

KQ_LOG_HANDLE(VXLogClient, kRegistrySubsystem, "client")
