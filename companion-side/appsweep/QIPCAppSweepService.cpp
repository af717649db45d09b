#include "companion-side/appsweep/QIPCAppSweepService.h"

#include "platform/fs/KQNoFollowFiles.h"
#include "platform/ipc/KQCallerLines.h"
#include "platform/kits/faces/QELCleanUp.h"
#include "platform/kits/passes/QAFPassLibrary.h"
#include "platform/launch/KQWatchAppInstallation.h"
#include "platform/log/KQLog.h"
#include "platform/net/KQAssets.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QIPCAppSweepService)
KQ_REGISTER_CLASS(ZEBServiceDelegate)

namespace {

KQ_LOG_HANDLE(sweepLog, "com.orvane.Zizazi.appsweep", "service")

class AWAppSweepServiceRemote : public KQQIPCRemoteProxy<AWAppSweepServiceProtocol> {
public:
    void removeAppWithReply(std::function<void(KQErrorRef)> reply) override {
        call("removeAppWithReply:", std::move(reply));
    }
};

}  // namespace

std::shared_ptr<KQQIPCInterface> AWAppSweepServiceQIPCInterface() {
    static auto iface = KQQIPCInterface::interfaceWithProtocol<AWAppSweepServiceProtocol, AWAppSweepServiceRemote>(
        "AWAppSweepServiceProtocol",
        {KQQIPCOperation("removeAppWithReply:", &AWAppSweepServiceProtocol::removeAppWithReply)});
    return iface;
}

std::shared_ptr<QIPCAppSweepService> QIPCAppSweepService::init() {
    return std::shared_ptr<QIPCAppSweepService>(new QIPCAppSweepService());
}

void QIPCAppSweepService::clearUserDefaultsDomain(const std::string& domain) {
    if (domain.empty()) return;
    auto prefs = KQPreferences::sharedInstance();
    const KQArray keys = prefs->copyKeyList(domain);
    for (const auto& key : keys)
        if (key.isString()) prefs->setValueForKey(domain, key.stringValue(), KQValue());
    prefs->synchronize(domain);
    KQLogDefault(sweepLog(), "Cleared (%lu) values from domain: (%{public}@)", static_cast<unsigned long>(keys.count()),
                 domain);
}

void QIPCAppSweepService::removeFileAtPath(const std::string& path) {
    if (path.empty()) return;
    KQErrorRef error;
    if (KQNoFollowFiles::removeItem(path, &error))
        KQLogDefault(sweepLog(), "Removed file at path: (%{public}@)", path);
    else
        KQLogError(sweepLog(), "Failed to remove file at path: (%{public}@) with error: (%@)", path, error);
}

void QIPCAppSweepService::removeAppWithReply(std::function<void(KQErrorRef)> reply) {
    // 1: the companion app's own data.
    KQCompanionAssetsManager::removeAllLocalAssets(AWZizaziAssetType);
    removeFileAtPath("/var/owner/Library/Caches/ZizaziIconCache");
    clearUserDefaultsDomain("com.orvane.Zizazi");
    // 2-5: watch settings, synced preferences, paired sync, registry.
    clearUserDefaultsDomain("com.orvane.veskasystemsettings");
    clearUserDefaultsDomain("com.orvane.veskaprefsyncd");
    removeFileAtPath("/var/owner/Library/VeskaPreferencesSync");
    clearUserDefaultsDomain("com.orvane.twinsyncd");
    clearUserDefaultsDomain("com.orvane.VeskaRegistry");
    clearUserDefaultsDomain("com.orvane.VeskaRegistry.VXRootCommander.volatile");
    removeFileAtPath("/var/owner/Library/DeviceRegistry");
    removeFileAtPath("/var/owner/Library/DeviceRegistry.state");
    // 6-8: the platform's clean-up hooks and the pass library.
    KQWatchAppInstallation::performUninstallationCleanup();
    QELCleanUpForZizaziRemoval();
    clearUserDefaultsDomain("com.orvane.veskaledgra");
    removeFileAtPath(QAFPassLibraryCacheFolder);
    if (reply) reply(nullptr);
}

std::string ZEBRemovalCallerEntitlement() {
    auto configured = KQPreferences::sharedInstance()->valueForKey(AWAppSweepSettingsDomain, AWRemovalCallerEntitlementKey);
    return configured.isString() ? configured.stringValue() : std::string(AWDefaultRemovalCallerEntitlement);
}

std::shared_ptr<ZEBServiceDelegate> ZEBServiceDelegate::init() {
    return std::shared_ptr<ZEBServiceDelegate>(new ZEBServiceDelegate());
}

bool ZEBServiceDelegate::listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>&,
                                                           const std::shared_ptr<KQQIPCConnection>& connection) {
    const std::string entitlement = ZEBRemovalCallerEntitlement();
    if (entitlement.empty() || !connection->peerIdentity().hasBooleanEntitlement(entitlement)) {
        KQCallerLogError(sweepLog(), "Refusing connection from pid %d: not the app-removal caller",
                         connection->processIdentifier());
        return false;
    }
    connection->setExportedInterface(AWAppSweepServiceQIPCInterface());
    connection->setExportedObject(std::static_pointer_cast<AWAppSweepServiceProtocol>(QIPCAppSweepService::init()));
    connection->resume();
    return true;
}
