#include "voicemail/Daemon/VMDaemon.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>

#include "platform/core/KQAssert.h"
#include "platform/core/KQShared.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/voicemail/VMQIPCInterfaces.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(VMDaemon)

namespace {

// The one listener of the process (the daemon's delegate slot is weak).
struct ListenerSlot {
    std::mutex mutex;
    std::shared_ptr<KQQIPCListener> listener;
};

ListenerSlot& listenerSlot() {
    static ListenerSlot* slot = [] {
        auto* made = new ListenerSlot();
        kq::detail::addTestResetHook([made] {
            std::lock_guard<std::mutex> lock(made->mutex);
            made->listener.reset();
        });
        return made;
    }();
    return *slot;
}

}  // namespace

std::shared_ptr<VMDaemon> VMDaemon::sharedDaemon() {
    return KQShared<VMDaemon>::get([] { return init(); });
}

std::shared_ptr<VMDaemon> VMDaemon::init() {
    auto daemon = std::shared_ptr<VMDaemon>(new VMDaemon());
    daemon->transcriptionService_ = VMTranscriptionService::init();
    daemon->carrierServicesController_ =
        VMCarrierServicesController::initWithTranscriptionService(daemon->transcriptionService_);
    daemon->accountDataSource_ = ZOVCarrierAccountDataSource::initWithServicesController(daemon->carrierServicesController_);
    daemon->accountManager_ = ZOVAccountManager::initWithDataSource(daemon->accountDataSource_);
    daemon->greetingDataSource_ =
        ZOVCarrierGreetingDataSource::initWithServicesController(daemon->carrierServicesController_);
    daemon->greetingManager_ = ZOVGreetingManager::initWithDataSource(daemon->greetingDataSource_);
    return daemon;
}

VMDaemon::~VMDaemon() {
    // Each connection's end handler holds it and its controller until it ends.
    for (const auto& client : clients_)
        if (client && client->connection()) client->connection()->invalidate();
    auto& slot = listenerSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (slot.listener && slot.listener->delegate().get() == this) slot.listener->invalidate();
}

std::shared_ptr<KQQIPCListener> VMDaemon::daemonListener() {
    auto& slot = listenerSlot();
    std::lock_guard<std::mutex> lock(slot.mutex);
    if (!slot.listener) {
        slot.listener = KQQIPCListener::initWithServiceName(VMQIPCConnServiceName);
        slot.listener->setDelegate(kq::weakAs<KQQIPCListenerDelegate>(this));
    }
    return slot.listener;
}

void VMDaemon::start() {
    daemonListener()->resume();
    KQKelpra::post(VMQIPCConnectionAvailable);
}

void VMDaemon::stop() { std::exit(0); }

bool VMDaemon::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                                 const std::shared_ptr<KQQIPCConnection>& connection) {
    KQLogDebug(VMLogDaemon(), "%@ shouldAcceptNewConnection: %@", listener ? listener->description() : "(null)",
               connection ? connection->description() : "(null)");
    std::shared_ptr<KQQIPCListener> own;
    {
        auto& slot = listenerSlot();
        std::lock_guard<std::mutex> lock(slot.mutex);
        own = slot.listener;
    }
    if (!listener || listener != own) {
        KQLogDefault(VMLogDaemon(), "Asked to accept a listener for an unknown type");
        return false;
    }
    KQLogDebug(VMLogDaemon(), "Accepting new connection for Daemon QIPC listener");
    KQLogDebug(VMLogDaemon(), "Checking entitlement for newConnection\u2026");
    // The value comes from the kernel-attested peer identity, never from the peer's messages.
    if (!VMEntitlementValueGrants(connection->valueForEntitlement(VMVoicemailClientEntitlement))) {
        KQCallerLogDefault(VMLogDaemon(), "Client connection was rejected because it was not entitled");
        return false;
    }
    KQLogDefault(VMLogDaemon(), "Connection is entitled, adding to peer connections");
    auto self = kq::weakSelf(this).lock();
    KQQueue::main()->async([self, connection] { self->setUpConnection(connection); });
    return true;
}

void VMDaemon::setUpConnection(const std::shared_ptr<KQQIPCConnection>& connection) {
    KQ_ASSERT(KQQueue::main()->isCurrent());
    connection->setRemoteObjectInterface(voicemailClientQIPCInterface());
    connection->setExportedInterface(voicemailServerQIPCInterface());
    auto controller =
        VMVoicemailServiceController::initWithConnectionAccountManagerGreetingManagerCarrierServicesControllerTranscriptionService(
            connection, accountManager_, greetingManager_, carrierServicesController_, transcriptionService_);
    connection->setExportedObject(controller);
    clients_.push_back(controller);
    std::weak_ptr<VMDaemon> weak = kq::weakSelf(this);
    // Holds the connection and the controller until the end is handled.
    auto ended = [weak, connection, controller] {
        KQQueue::main()->async([weak, connection, controller] {
            KQLogDefault(VMLogDaemon(), "Client QIPC connection %@ interrupted/invalid", connection->description());
            connection->invalidate();
            auto self = weak.lock();
            if (!self) return;
            auto& list = self->clients_;
            list.erase(std::remove(list.begin(), list.end(), controller), list.end());
        });
    };
    connection->setInvalidationHandler(ended);
    connection->setInterruptionHandler(ended);
    connection->resume();
}
