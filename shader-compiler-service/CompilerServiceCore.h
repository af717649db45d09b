#pragma once

// The shader compiler service: every client's build runs on one serial
// queue, through the GPU compiler library loaded once per process, under a
// 70 s watchdog that ends the process when a build hangs.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/dispatch/KQOnce.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/libs/qrvcompiler/QRVCompilerCore.h"

class KQQIPCPeerConnection;
struct KQQIPCPeerEvent;

inline constexpr const char kShaderCompilerServiceName[] = "com.orvane.QRVCompilerService";
// The library's path, resolved under the state root.
inline constexpr const char kShaderCompilerLibraryPath[] =
    "/System/Share/PrivateLibraries/QRVCompilerCore.library/QRVCompilerCore";
inline constexpr const char kShaderCompilerHungMessage[] = "Compiler service plugin hung";
inline constexpr double kShaderCompilerWatchdogSeconds = 70;
// Preference domain and key of the entitlement a client must hold; the key
// absent means kShaderCompilerDefaultClientEntitlement, empty refuses everyone.
inline constexpr const char kShaderCompilerPreferencesDomain[] = "com.orvane.QRVCompilerService";
inline constexpr const char kShaderCompilerClientEntitlementKey[] = "ClientEntitlement";
inline constexpr const char kShaderCompilerDefaultClientEntitlement[] = "com.orvane.QRVCompilerService.client";

struct ShaderCompilerLibrary {
    void* handle = nullptr;
    GPCompilerCreateFunction create = nullptr;
    GPCompilerDeleteFunction destroy = nullptr;  // resolved, never called
    GPCompilerBuildRequestFunction build = nullptr;
    GPCompilerLogBuildRequestFunction logBuild = nullptr;
    GPCompilerReleaseReplyFunction releaseReply = nullptr;
};

struct ShaderCompilerState {
    KQQueueRef queue;
    KQTimerSourceRef watchdog;
    ShaderCompilerLibrary* library = nullptr;
    std::unique_ptr<ShaderCompilerLibrary> ownedLibrary;  // when set-up loaded it itself
    uint64_t compiler = 0;
    uint32_t architecture = 0;
    KQOnce compilerOnce;
};

// Done once per process; both handlers call it.
ShaderCompilerState& setUpShaderCompilerState();
void handleShaderConnection(const std::shared_ptr<KQQIPCPeerConnection>& connection);
void handleShaderCompileRequest(const std::shared_ptr<KQQIPCPeerConnection>& connection, const KQQIPCPeerEvent& event);
[[noreturn]] void shaderWatchdogFired();

// Opens the library at `path` (lazy binding, local symbols) and resolves its
// entry points; a failure is written to standard error as "QRV: ERROR: ...".
std::unique_ptr<ShaderCompilerLibrary> loadShaderCompilerLibrary(const std::string& path);

// Test face: the loader the next set-up uses (default: the library under the
// root), and forgetting the state (also done by the test environment).
struct ShaderCompilerTesting {
    static void setLibraryLoader(std::function<ShaderCompilerLibrary*()> loader);
    static void reset();
};
