#include "contacts-sync/ZNTStatusReporter.h"

KQ_REGISTER_CLASS(ZNTStatusReporterEndpoint)
KQ_REGISTER_CLASS(ZNTStatusReporter)

void ZNTStatusReporterRemote::isSyncingReply(std::function<void(bool)> reply) {
    call("isSyncingReply:", std::move(reply));
}

std::shared_ptr<KQQIPCInterface> ZNTStatusReporterQIPCInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<ZNTStatusReporterProtocol, ZNTStatusReporterRemote>(
        "ZNTStatusReporterProtocol",
        {KQQIPCOperation("isSyncingReply:", &ZNTStatusReporterProtocol::isSyncingReply)});
    return iface;
}

std::shared_ptr<ZNTStatusReporterEndpoint> ZNTStatusReporterEndpoint::initWithSyncInterface(
    std::weak_ptr<ZNTSyncingState> core) {
    auto endpoint = std::shared_ptr<ZNTStatusReporterEndpoint>(new ZNTStatusReporterEndpoint());
    endpoint->syncInterface_ = std::move(core);
    return endpoint;
}

void ZNTStatusReporterEndpoint::isSyncingReply(std::function<void(bool)> reply) {
    auto core = syncInterface_.lock();
    const bool syncing = core && core->isCurrentlySyncing();
    if (reply) reply(syncing);
}

std::shared_ptr<ZNTStatusReporter> ZNTStatusReporter::initWithSyncInterface(std::weak_ptr<ZNTSyncingState> core) {
    auto reporter = std::shared_ptr<ZNTStatusReporter>(new ZNTStatusReporter());
    reporter->syncInterface_ = std::move(core);
    reporter->listener_ = KQQIPCListener::initWithServiceName(ZNTStatusReporterServiceName);
    reporter->listener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(reporter));
    reporter->listener_->resume();
    return reporter;
}

ZNTStatusReporter::~ZNTStatusReporter() {
    if (listener_) listener_->invalidate();
}

bool ZNTStatusReporter::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                          const std::shared_ptr<KQQIPCConnection>& connection) {
    // Every client: the service only tells whether a session runs.
    connection->setExportedInterface(ZNTStatusReporterQIPCInterface());
    connection->setExportedObject(ZNTStatusReporterEndpoint::initWithSyncInterface(syncInterface_));
    connection->resume();
    return true;
}
