/*
 * Asks the watch app registry service about watch apps and hands the answers to completions on a
 * private serial queue. Each public fetch wraps its completion in a converter and passes it to
 * send(), which gets a live connection, calls the remote proxy and lets only the first outcome
 * through. The proxy turns calls into named operations, whose names must agree with the table in
 * KQWatchAppRegistryQIPCInterface. The connection is made on first need and replaced once it has
 * been invalidated.
 */
#include "platform/kits/appregistry/KQWatchAppRegistry.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"
#include "platform/ipc/KQQIPCLastingInterface.h"
#include "platform/kits/registry/VXDevice.h"
#include "platform/log/KQLog.h"

KQ_REGISTER_CLASS(KQWatchAppRegistryDeviceConnection)

namespace {

// Each override forwards its arguments under an operation name. The name and the argument order
// have to match the interface, or the other side could not pair the call with its method.
class WatchAppRegistryRemote : public KQQIPCRemoteProxy<KQWatchAppRegistryInterface> {
public:
    void fetchInstalledApplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override {
        call("fetchInstalledApplications:reply:", std::move(pairingID), std::move(reply));
    }
    void fetchInstalledComplications(std::string pairingID, std::function<void(KQValue, KQErrorRef)> reply) override {
        call("fetchInstalledComplications:reply:", std::move(pairingID), std::move(reply));
    }
    void fetchInfoForApplication(std::string bundleID, std::string pairingID,
                                 std::function<void(KQValue, KQErrorRef)> reply) override {
        call("fetchInfoForApplication:pairingID:reply:", std::move(bundleID), std::move(pairingID), std::move(reply));
    }
    void fetchWatchAppBundleID(std::string bundleID, std::function<void(KQValue, KQErrorRef)> reply) override {
        call("fetchWatchAppBundleID:reply:", std::move(bundleID), std::move(reply));
    }
};

KQ_LOG_HANDLE(appRegistryLog, "com.orvane.watchappregistry", "client")

std::string pairingIDOf(const KQWatchAppRegistryDeviceConnection::DeviceRef& device) {
    // No device and a device without a pairing ID both give the empty string, which the registry
    // takes as the active watch.
    if (!device) return {};
    auto id = device->pairingID();
    return id ? id->UUIDString() : std::string();
}

KQWatchAppRegistryDeviceConnection::DictionaryCompletion orNothing(
    KQWatchAppRegistryDeviceConnection::DictionaryCompletion completion) {
    // Calling an empty std::function throws std::bad_function_call, so a caller that passes no
    // completion gets one that does nothing.
    return completion ? completion : [](std::optional<KQDictionary>, KQErrorRef) {};
}

// Adapts a dictionary completion to the raw reply. A value of another type, including the nil
// value sent along with an error, becomes nullopt, and the error is passed on as it came. A string
// reply without an error therefore arrives as nullopt with a null error.
std::function<void(KQValue, KQErrorRef)> asDictionary(KQWatchAppRegistryDeviceConnection::DictionaryCompletion c) {
    return [c = orNothing(std::move(c))](KQValue value, KQErrorRef error) {
        if (value.isDictionary()) c(value.dictionaryValue(), error);
        else c(std::nullopt, error);
    };
}

}  // namespace

std::shared_ptr<KQQIPCInterface> KQWatchAppRegistryQIPCInterface() {
    using I = KQWatchAppRegistryInterface;
    // The static makes the table once, on the first call, even when several threads arrive
    // together; later calls return the same interface.
    static const auto& iface = KQQIPCLastingInterface(KQQIPCInterface::interfaceWithProtocol<I, WatchAppRegistryRemote>(
        "KQWatchAppRegistryInterface",
        {
            KQQIPCOperation("fetchInstalledApplications:reply:", &I::fetchInstalledApplications),
            KQQIPCOperation("fetchInstalledComplications:reply:", &I::fetchInstalledComplications),
            KQQIPCOperation("fetchInfoForApplication:pairingID:reply:", &I::fetchInfoForApplication),
            KQQIPCOperation("fetchWatchAppBundleID:reply:", &I::fetchWatchAppBundleID),
        }));
    return iface;
}

// Only the queue is made here; the connection waits for the first request. As the queue is serial,
// completions run one at a time, and a slow one holds up those behind it.
KQWatchAppRegistryDeviceConnection::KQWatchAppRegistryDeviceConnection()
    : replyQueue_(KQQueue::serial("com.orvane.watchappregistry.replies")) {}

KQWatchAppRegistryDeviceConnection::~KQWatchAppRegistryDeviceConnection() {
    // There is no connection to close when nothing was ever sent.
    if (connection_) connection_->invalidate();
}

std::shared_ptr<KQWatchAppRegistryDeviceConnection> KQWatchAppRegistryDeviceConnection::sharedDeviceConnection() {
    return KQShared<KQWatchAppRegistryDeviceConnection>::get([] {
        // The constructor is protected, so std::make_shared could not call it; `new` inside this
        // member function can.
        return std::shared_ptr<KQWatchAppRegistryDeviceConnection>(new KQWatchAppRegistryDeviceConnection());
    });
}

std::shared_ptr<KQQIPCConnection> KQWatchAppRegistryDeviceConnection::connection() {
    // Held over both the check and the creation, so two threads sending at once do not each make a
    // connection. Callers get their own shared reference, which stays usable when another thread
    // replaces the member.
    std::lock_guard lock(mutex_);
    if (connection_ && !connection_->isInvalidated()) return connection_;
    connection_ = KQQIPCConnection::initWithServiceName(KQWatchAppRegistryServiceName);
    // The interface is set before resume(), so the connection knows its operations by the time it
    // starts.
    connection_->setRemoteObjectInterface(KQWatchAppRegistryQIPCInterface());
    connection_->resume();
    return connection_;
}

void KQWatchAppRegistryDeviceConnection::send(
    std::function<void(KQWatchAppRegistryInterface&, std::function<void(KQValue, KQErrorRef)>)> call,
    std::function<void(KQValue, KQErrorRef)> finish) {
    // The reply or the connection's error, whichever comes first, once, on the reply queue.
    auto done = std::make_shared<std::atomic<bool>>(false);
    // Copies of this closure go to both the call and the error handler, and share one flag through
    // `done`. It captures the queue and not `this`, so a late reply does not touch the device
    // connection.
    auto once = [done, finish = std::move(finish), queue = replyQueue_](KQValue value, KQErrorRef error) {
        // exchange returns the old value: the first outcome sees false and goes on, and a later
        // one sees true and is dropped, even if both arrive at the same moment on different
        // threads.
        if (done->exchange(true)) return;
        queue->async([finish, value = std::move(value), error] { finish(value, error); });
    };
    auto proxy = connection()->remoteObjectProxyWithErrorHandler<KQWatchAppRegistryInterface>([once](KQErrorRef error) {
        KQLogError(appRegistryLog(), "watch app registry unreachable: %{public}@",
                   error ? error->description() : std::string());
        // The connection's own error goes only to the log. Callers get the registry domain with
        // code 1, so they need not know the errors of the transport.
        once(KQValue(), KQError::make(KQWatchAppRegistryErrorDomain,
                                      static_cast<int64_t>(KQWatchAppRegistryError::Unreachable)));
    });
    if (proxy) call(*proxy, once);
}

void KQWatchAppRegistryDeviceConnection::fetchInstalledApplicationsForPairedDeviceCompletion(
    const DeviceRef& device, DictionaryCompletion completion) {
    // The pairing ID is read now and stored as a string, so the request keeps to the watch that
    // was named at the time of the call.
    send([id = pairingIDOf(device)](KQWatchAppRegistryInterface& r, auto reply) { r.fetchInstalledApplications(id, reply); },
         asDictionary(std::move(completion)));
}

void KQWatchAppRegistryDeviceConnection::fetchInstalledComplicationsForPairedDeviceCompletion(
    const DeviceRef& device, DictionaryCompletion completion) {
    send([id = pairingIDOf(device)](KQWatchAppRegistryInterface& r, auto reply) { r.fetchInstalledComplications(id, reply); },
         asDictionary(std::move(completion)));
}

void KQWatchAppRegistryDeviceConnection::fetchInfoForApplicationWithBundleIDForPairedDeviceCompletion(
    const std::string& watchAppBundleID, const DeviceRef& device, DictionaryCompletion completion) {
    // Both strings are copied into the closure, so it does not depend on the caller's references.
    send([bundleID = watchAppBundleID, id = pairingIDOf(device)](KQWatchAppRegistryInterface& r, auto reply) {
        r.fetchInfoForApplication(bundleID, id, reply);
    },
         asDictionary(std::move(completion)));
}

// Takes no device, so the question goes out without a pairing ID. The answer is a string, which is
// why the dictionary adapter is not used.
void KQWatchAppRegistryDeviceConnection::fetchWatchAppBundleIDForCompanionAppBundleIDCompletion(
    const std::string& companionAppBundleID, StringCompletion completion) {
    send([bundleID = companionAppBundleID](KQWatchAppRegistryInterface& r, auto reply) { r.fetchWatchAppBundleID(bundleID, reply); },
         [completion = std::move(completion)](KQValue value, KQErrorRef error) {
             // This path does not go through orNothing, so an empty completion has to be caught
             // here.
             if (!completion) return;
             // A reply of another type becomes nullopt, with its error kept, just as for
             // dictionaries.
             if (value.isString()) completion(value.stringValue(), error);
             else completion(std::nullopt, error);
         });
}
