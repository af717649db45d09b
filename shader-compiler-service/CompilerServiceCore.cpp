/*
 * Serves shader build requests that arrive over peer connections by calling a compiler library
 * loaded at run time. One shared state, made on first use under a mutex, holds the serial queue,
 * the watchdog timer, the library and the compiler. handleShaderConnection checks the caller and
 * points its events at that queue; handleShaderCompileRequest then creates the compiler on the
 * first message, runs a build under the watchdog and replies. If a build outlasts the timer, the
 * process is aborted.
 */
#include "shader-compiler-service/CompilerServiceCore.h"

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/diagnostics/KQCrashReport.h"
#include "platform/fs/KQRoot.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/log/KQLog.h"
#include "platform/prefs/KQPreferences.h"

namespace {

KQ_LOG_HANDLE(serviceLog, "com.orvane.QRVCompilerService", "service")

struct Holder {
    std::mutex mutex;
    ShaderCompilerState* state = nullptr;
    std::function<ShaderCompilerLibrary*()> loader;
};

Holder& holder() {
    static Holder h;
    static std::once_flag registered;
    std::call_once(registered, [] { kq::detail::registerSharedInstanceReset([] { ShaderCompilerTesting::reset(); }); });
    return h;
}

void reportSetupFailure(const std::string& text) { std::fprintf(stderr, "QRV: ERROR: %s\n", text.c_str()); }

template <class F>
F resolve(void* handle, const char* name) {
    return reinterpret_cast<F>(::dlsym(handle, name));
}

std::string clientEntitlement() {
    // The preference overrides the default name. value_or replaces only an absent value, so an
    // empty string stays empty and makes handleShaderConnection refuse the peer.
    auto value = KQPreferences::sharedInstance()->stringForKey(kShaderCompilerPreferencesDomain,
                                                              kShaderCompilerClientEntitlementKey);
    return value.value_or(kShaderCompilerDefaultClientEntitlement);
}

// Bytes of a data value; none (null, 0) when absent or empty.
struct Bytes {
    KQData data;
    const void* pointer() const { return data.empty() ? nullptr : data.data(); }
    size_t size() const { return data.size(); }
};

void answer(const std::shared_ptr<KQQIPCPeerConnection>& connection, const KQQIPCPeerEvent& event, bool failed,
            const void* reply, size_t replyLength) {
    auto message = connection->replyTo(event.message);
    if (!message) return;
    message->setBool("error", failed);
    // A null reply leaves "reply" out, as for refused and logged builds; "error" is set in each
    // answer.
    if (reply) message->setData("reply", KQData(static_cast<const uint8_t*>(reply), static_cast<const uint8_t*>(reply) + replyLength));
    connection->send(*message);
}

}  // namespace

// Returns an object even when the library cannot be opened, so state.library is not null and build
// requests are answered with an error.
std::unique_ptr<ShaderCompilerLibrary> loadShaderCompilerLibrary(const std::string& path) {
    auto library = std::make_unique<ShaderCompilerLibrary>();
    library->handle = ::dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    if (!library->handle) {
        const char* error = ::dlerror();
        reportSetupFailure(error ? error : path + ": cannot be opened");
        return library;
    }
    library->create = resolve<GPCompilerCreateFunction>(library->handle, "GPCompilerCreate");
    library->destroy = resolve<GPCompilerDeleteFunction>(library->handle, "GPCompilerDelete");
    library->build = resolve<GPCompilerBuildRequestFunction>(library->handle, "GPCompilerBuildRequest");
    library->logBuild = resolve<GPCompilerLogBuildRequestFunction>(library->handle, "GPCompilerLogBuildRequest");
    library->releaseReply = resolve<GPCompilerReleaseReplyFunction>(library->handle, "GPCompilerReleaseReply");
    // Said once here, so no request calls through a missing entry point.
    const std::pair<const char*, bool> entries[] = {{"GPCompilerCreate", library->create != nullptr},
                                                    {"GPCompilerBuildRequest", library->build != nullptr},
                                                    {"GPCompilerLogBuildRequest", library->logBuild != nullptr},
                                                    {"GPCompilerReleaseReply", library->releaseReply != nullptr}};
    for (const auto& [name, found] : entries)
        if (!found) reportSetupFailure(path + ": no entry point " + name);
    return library;
}

// The mutex is held while the loader runs, so a loader must not call back into this function or
// the testing hooks: std::mutex is not recursive. The returned reference stays valid after the
// lock is released, as only reset() deletes the state.
ShaderCompilerState& setUpShaderCompilerState() {
    Holder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.state) return *h.state;
    auto* state = new ShaderCompilerState();
    state->queue = KQQueue::serial("");
    // The timer runs on a global queue because a build blocks the serial one, and a handler
    // waiting there could not fire during the build.
    state->watchdog = KQTimerSource::create(KQQueue::global(KQQoS::Default), KQClockKind::Uptime,
                                            kShaderCompilerWatchdogSeconds, 0, 0);
    state->watchdog->setEventHandler([] { shaderWatchdogFired(); });
    if (h.loader) state->library = h.loader();
    if (!state->library) {
        state->ownedLibrary = loadShaderCompilerLibrary(KQRoot::resolve(kShaderCompilerLibraryPath));
        state->library = state->ownedLibrary.get();
    }
    h.state = state;
    return *state;
}

void handleShaderConnection(const std::shared_ptr<KQQIPCPeerConnection>& connection) {
    ShaderCompilerState& state = setUpShaderCompilerState();
    // The service builds code for its callers: only entitled processes may ask.
    const std::string entitlement = clientEntitlement();
    if (entitlement.empty() || !connection->peerIdentity().hasBooleanEntitlement(entitlement)) {
        KQCallerLogError(serviceLog(), "refusing %{public}@: it lacks the entitlement %{public}@",
                         connection->peerIdentity().description(), entitlement);
        connection->cancel();
        return;
    }
    // Queue and handler are set before resume(), so that no message arrives without them. Sharing
    // one serial queue makes builds from different connections run one at a time.
    connection->setTargetQueue(state.queue);
    // The connection keeps this handler, so a strong capture would form a cycle that holds the
    // connection alive.
    std::weak_ptr<KQQIPCPeerConnection> weak = connection;
    connection->setEventHandler([weak](const KQQIPCPeerEvent& event) {
        if (auto c = weak.lock()) handleShaderCompileRequest(c, event);
    });
    connection->resume();
}

void handleShaderCompileRequest(const std::shared_ptr<KQQIPCPeerConnection>& connection, const KQQIPCPeerEvent& event) {
    if (event.isError() || !event.isMessage()) return;
    ShaderCompilerState& state = setUpShaderCompilerState();
    const ShaderCompilerLibrary& library = *state.library;
    const KQQIPCDictionary& request = event.message;

    // Compiler options and architecture are taken from the first request alone. A later request is
    // built with the architecture kept in the state.
    state.compilerOnce.call([&] {
        const Bytes options{request.getData("compiler_options")};
        state.architecture = uint32_t(request.getUInt64("architecture"));
        if (library.create) state.compiler = library.create(options.pointer(), options.size(), state.architecture);
    });

    const Bytes compilerState{request.getData("state")};
    const Bytes bitcode{request.getData("bitcode")};
    const KQValue logName = request.get("log_file_name");
    // An absent name means an unlogged build; a value of another type is refused just like an
    // unusable name.
    if (!logName.isNil() && !(logName.isString() && QRVIsPlainLogFileName(logName.stringValue()))) {
        // The name picks a file in this process: only a plain name within the log folder.
        KQLogError(serviceLog(), "refusing a build with an unusable log file name");
        answer(connection, event, true, nullptr, 0);
        return;
    }
    const bool logged = !logName.isNil();
    // Each kind of build needs its own entry point; a logged request is not turned into a plain
    // one when logBuild is missing.
    if (logged ? !library.logBuild : !library.build) {
        answer(connection, event, true, nullptr, 0);
        return;
    }

    const void* reply = nullptr;
    size_t replyLength = 0;
    // Armed again for each build, so each gets the full time, and suspended right after it, so
    // idle time does not count.
    state.watchdog->setTimer(kShaderCompilerWatchdogSeconds, 0, 0);
    state.watchdog->resume();
    bool failed;
    if (logged) {
        const std::string name = logName.stringValue();
        // This call is given no reply pointers: reply stays null, so the answer carries only
        // "error" and releaseReply is skipped.
        failed = library.logBuild(state.compiler, compilerState.pointer(), compilerState.size(), bitcode.pointer(),
                                  bitcode.size(), state.architecture, name.c_str());
    } else {
        failed = library.build(state.compiler, compilerState.pointer(), compilerState.size(), bitcode.pointer(),
                               bitcode.size(), state.architecture, &reply, &replyLength);
    }
    state.watchdog->suspend();

    answer(connection, event, failed, reply, replyLength);
    // Released only after answer() has read the buffer, which the library provided.
    if (reply && library.releaseReply) library.releaseReply(state.compiler);
}

void shaderWatchdogFired() {
    setUpShaderCompilerState().watchdog->cancel();
    KQCrashReportSetMessage(kShaderCompilerHungMessage);
    KQCrashReportAbort();
}

// Takes effect only when set before the state exists, since setUpShaderCompilerState asks the
// loader once per state.
void ShaderCompilerTesting::setLibraryLoader(std::function<ShaderCompilerLibrary*()> loader) {
    Holder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    h.loader = std::move(loader);
}

void ShaderCompilerTesting::reset() {
    Holder& h = holder();
    std::lock_guard<std::mutex> lock(h.mutex);
    if (h.state) {
        // The timer is cancelled first, and the compiler is destroyed before the state goes, as
        // the destroy pointer may sit in the library the state owns.
        h.state->watchdog->cancel();
        // Only a test ends the compiler's life; the process never does.
        if (h.state->compiler && h.state->library && h.state->library->destroy)
            h.state->library->destroy(h.state->compiler);
        delete h.state;
        h.state = nullptr;
    }
    h.loader = nullptr;
}
