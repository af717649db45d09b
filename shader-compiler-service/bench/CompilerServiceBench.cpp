// Request round trips through the service core with the scriptable compiler
// library, over the in-process connection hub on the threaded scheduler.
#include <benchmark/benchmark.h>

#include "platform/dispatch/KQSemaphore.h"
#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/ipc/KQQIPCTesting.h"
#include "platform/launch/KQQIPCMain.h"
#include "platform/testing/QRVFakeCompiler.h"
#include "shader-compiler-service/CompilerServiceCore.h"

namespace {

// The timed loop starts after set-up, so loading, listening and connecting stay out of the
// figures, apart from set-up work the service puts off until its first request.
void RequestRoundTrip(benchmark::State& state) {
    // Static storage lets the captureless loader lambda return its address, and keeps the pointer
    // valid after this function returns.
    static ShaderCompilerLibrary library{nullptr, &QRVFakeCompiler::create, &QRVFakeCompiler::destroy,
                                         &QRVFakeCompiler::build, &QRVFakeCompiler::logBuild,
                                         &QRVFakeCompiler::releaseReply};
    ShaderCompilerTesting::setLibraryLoader([] { return &library; });
    QRVFakeCompiler::setReply(KQData(size_t(state.range(0)), 0x5a));
    auto listener = KQQIPCServePeerConnections(kShaderCompilerServiceName, handleShaderConnection);
    auto client = KQQIPCTesting::peerConnectAs(
        kShaderCompilerServiceName,
        KQPeerIdentity::withBundleIdentifier("com.kq.bench", {{kShaderCompilerDefaultClientEntitlement, true}}));
    client->setEventHandler([](const KQQIPCPeerEvent&) {});
    client->resume();
    const KQQIPCDictionary request({{"bitcode", KQData(size_t(state.range(0)), 0x42)}});
    // Starts at zero, so `wait` blocks until the reply handler signals. The handler writes `ok`
    // before signalling, and the wait keeps that by-reference local alive until then.
    auto done = KQSemaphore::create(0);
    for (auto _ : state) {
        bool ok = false;
        client->sendWithReply(request, KQQueue::global(), [&](const KQQIPCPeerEvent& e) {
            ok = e.isMessage() && !e.message.getBool("error");
            done->signal();
        });
        done->wait();
        if (!ok) state.SkipWithError("no reply");
    }
    // Request and reply carry payloads of equal size, hence the factor 2: at Arg(64) an iteration
    // counts 128 bytes.
    state.SetBytesProcessed(int64_t(state.iterations()) * state.range(0) * 2);
    client->cancel();
    listener->cancel();
    // Forgets the service state so that the run with the next size sets itself up again.
    ShaderCompilerTesting::reset();
    QRVFakeCompiler::reset();
}
BENCHMARK(RequestRoundTrip)->Arg(64)->Arg(64 << 10);

}  // namespace
