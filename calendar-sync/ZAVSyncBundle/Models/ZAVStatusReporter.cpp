/*
 * Answers over IPC whether the stored fault count is non-zero. The reporter owns the listener and
 * acts as its delegate: it checks a connecting client's entitlement, then gives the connection an
 * endpoint of its own. That endpoint reads the count from the environment's tiny store when asked,
 * so a reply reflects the moment of the call. Reporter and endpoint hold the environment weakly.
 */
#include "calendar-sync/ZAVSyncBundle/Models/ZAVStatusReporter.h"

#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvelopeLog.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVEnvironment.h"
#include "calendar-sync/ZAVSyncBundle/Models/ZAVTinyStore.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(ZAVStatusReporterEndpoint)
KQ_REGISTER_CLASS(ZAVStatusReporter)

void ZAVStatusReporterRemote::isSyncingReply(std::function<void(bool)> reply) {
    // The name has to match the operation registered in the interface below.
    call("isSyncingReply:", std::move(reply));
}

std::shared_ptr<KQQIPCInterface> ZAVStatusReporterQIPCInterface() {
    // Built on first use and shared by later connections.
    static auto iface = KQQIPCInterface::interfaceWithProtocol<ZAVStatusReporterProtocol, ZAVStatusReporterRemote>(
        "ZAVStatusReporterProtocol",
        {KQQIPCOperation("isSyncingReply:", &ZAVStatusReporterProtocol::isSyncingReply)});
    return iface;
}

std::shared_ptr<ZAVStatusReporterEndpoint> ZAVStatusReporterEndpoint::init() {
    return std::shared_ptr<ZAVStatusReporterEndpoint>(new ZAVStatusReporterEndpoint());
}

void ZAVStatusReporterEndpoint::isSyncingReply(std::function<void(bool)> reply) {
    auto environment = environment_.lock();
    auto store = environment ? environment->tinyStore() : nullptr;
    // A missing environment or store counts as zero faults, so the caller still gets an answer,
    // which is false.
    const int64_t faults = store ? store->getIntegerValueForKeyDefault(ZAVFaultCountKey, 0) : 0;
    if (reply) reply(faults != 0);
}

std::shared_ptr<ZAVStatusReporter> ZAVStatusReporter::initWithEnvironment(
    const std::shared_ptr<ZAVEnvironment>& environment) {
    auto reporter = std::shared_ptr<ZAVStatusReporter>(new ZAVStatusReporter());
    reporter->environment_ = environment;
    reporter->listener_ = KQQIPCListener::initWithServiceName(ZAVStatusReporterServiceName);
    // The delegate is set before resume() so that it is in place when the first client connects.
    reporter->listener_->setDelegate(std::static_pointer_cast<KQQIPCListenerDelegate>(reporter));
    reporter->listener_->resume();
    return reporter;
}

ZAVStatusReporter::~ZAVStatusReporter() {
    if (listener_) listener_->invalidate();
}

std::string ZAVStatusReporter::clientEntitlement() {
    // Looked up on each call, so a changed preference applies to the next connection attempt. The
    // default replaces an absent value; a stored empty string stays empty.
    return KQPreferences::sharedInstance()
        ->stringForKey(ZAVDatebookSyncPreferencesDomain, ZAVStatusReporterClientEntitlementKey)
        .value_or(ZAVStatusReporterDefaultClientEntitlement);
}

bool ZAVStatusReporter::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                          const std::shared_ptr<KQQIPCConnection>& connection) {
    const std::string entitlement = clientEntitlement();
    // The empty name is tested first, so it is refused without asking the peer about an
    // entitlement with no name.
    if (entitlement.empty() || !connection->peerIdentity().hasBooleanEntitlement(entitlement)) {
        KQCallerLogError(kq::detail::calendarEnvelopeLog(),
                         "Refusing status reporter client %{public}@: missing entitlement %{public}@",
                         connection->peerIdentity().description(), entitlement);
        return false;
    }
    auto endpoint = ZAVStatusReporterEndpoint::init();
    endpoint->setEnvironment(environment_.lock());
    // Interface and object are in place before resume() lets messages in.
    connection->setExportedInterface(ZAVStatusReporterQIPCInterface());
    connection->setExportedObject(endpoint);
    connection->resume();
    return true;
}
