// Round trips through the in-process hub on the threaded scheduler: what a
// call costs once both messages are encoded and decoded.

#include <benchmark/benchmark.h>

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCPeerConnection.h"

namespace {

// The selector string passed to call() in the remote class below has to match the one registered
// in interface(): it is what ties a message to the method that serves it.
class BenchEcho {
public:
    virtual ~BenchEcho() = default;
    virtual void qipcEchoWithBlock(KQDictionary info, std::function<void(KQDictionary)> reply) = 0;
};

class BenchEchoRemote : public KQQIPCRemoteProxy<BenchEcho> {
public:
    void qipcEchoWithBlock(KQDictionary info, std::function<void(KQDictionary)> r) override {
        call("qipcEcho:withBlock:", info, std::move(r));
    }
};

class BenchServer : public KQObject, public BenchEcho, public KQQIPCListenerDelegate {
public:
    void qipcEchoWithBlock(KQDictionary info, std::function<void(KQDictionary)> reply) override { reply(info); }
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override {
        connection->setExportedInterface(interface());
        // shared_from_this() needs the server to be owned by a shared_ptr already, which is why
        // the benchmark builds it with make_shared. The interface and object are set before
        // resume() so that no call can arrive ahead of them.
        connection->setExportedObject(std::static_pointer_cast<KQObject>(shared_from_this()));
        connection->resume();
        return true;
    }
    static std::shared_ptr<KQQIPCInterface> interface() {
        // Built once and then shared by the server and client sides, so building it is no part of
        // the measured loop.
        static auto iface = KQQIPCInterface::interfaceWithProtocol<BenchEcho, BenchEchoRemote>(
            "BenchEcho", {KQQIPCOperation("qipcEcho:withBlock:", &BenchEcho::qipcEchoWithBlock)});
        return iface;
    }
};

void BM_SynchronousRoundTrip(benchmark::State& state) {
    // The argument is part of the name, so the runs for 1 and 32 entries listen on
    // "com.bench.qipc.echo.1" and "com.bench.qipc.echo.32".
    const std::string service = "com.bench.qipc.echo." + std::to_string(state.range(0));
    auto server = std::make_shared<BenchServer>();
    auto listener = KQQIPCListener::initWithServiceName(service);
    listener->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(server));
    listener->resume();
    auto client = KQQIPCConnection::initWithServiceName(service);
    client->setRemoteObjectInterface(BenchServer::interface());
    client->resume();
    auto proxy = client->synchronousRemoteObjectProxyWithErrorHandler<BenchEcho>([](KQErrorRef) {});

    KQDictionary info;
    for (int64_t i = 0; i < state.range(0); ++i) info.set("key" + std::to_string(i), "value " + std::to_string(i));
    for (auto _ : state) {
        size_t got = 0;
        // Capturing got by reference works because the synchronous proxy returns only after the
        // reply or an error. After an error got stays 0, as the handler above ignores it.
        proxy->qipcEchoWithBlock(info, [&](KQDictionary d) { got = d.count(); });
        benchmark::DoNotOptimize(got);
    }
    client->invalidate();
    listener->invalidate();
}
BENCHMARK(BM_SynchronousRoundTrip)->Arg(1)->Arg(32);

// The encoding share of a round trip: one argument archive written and read.
void BM_ArgumentArchiveRoundTrip(benchmark::State& state) {
    KQDictionary info;
    for (int64_t i = 0; i < state.range(0); ++i) info.set("key" + std::to_string(i), "value " + std::to_string(i));
    // Made outside the loop, so the timing covers archiving and unarchiving but not building the
    // class set.
    const KQClassSet classes = KQValueClasses::propertyListClasses();
    for (auto _ : state) {
        auto data = KQKeyedArchiver::archivedDataWithRootObject(info);
        KQValue back = KQKeyedUnarchiver::unarchivedObjectOfClasses(classes, *data);
        benchmark::DoNotOptimize(back);
    }
}
BENCHMARK(BM_ArgumentArchiveRoundTrip)->Arg(1)->Arg(32);

}  // namespace
