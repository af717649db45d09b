#pragma once
// appsweep: run by the platform when the companion app is deleted, it wipes
// what the companion app and the watch-support daemons keep on the phone
// about paired watches, then answers. Every step is attempted; failures are
// only logged.

#include <functional>
#include <memory>
#include <string>

#include "platform/core/KQError.h"
#include "platform/core/KQObject.h"
#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCInterface.h"

inline constexpr const char* AWAppSweepServiceName = "com.orvane.Zizazi.appsweep";
inline constexpr const char* AWZizaziAssetType = "com.orvane.Trunkset.ZizaziAssets";
// Where the deployment names the app-removal caller's entitlement (ours):
// the string "RemovalCallerEntitlement" of this domain, else the default.
inline constexpr const char* AWAppSweepSettingsDomain = "com.orvane.Zizazi.appsweep";
inline constexpr const char* AWRemovalCallerEntitlementKey = "RemovalCallerEntitlement";
inline constexpr const char* AWDefaultRemovalCallerEntitlement = "com.orvane.private.appsweep.caller";

// The platform's app-removal protocol.
class AWAppSweepServiceProtocol {
public:
    virtual ~AWAppSweepServiceProtocol() = default;
    virtual void removeAppWithReply(std::function<void(KQErrorRef)> reply) = 0;
};

std::shared_ptr<KQQIPCInterface> AWAppSweepServiceQIPCInterface();

class QIPCAppSweepService : public KQObject, public AWAppSweepServiceProtocol {
    KQ_CLASS(QIPCAppSweepService, KQObject)

public:
    static std::shared_ptr<QIPCAppSweepService> init();

    // Runs every step in order, then calls the reply (when given) with no error.
    void removeAppWithReply(std::function<void(KQErrorRef)> reply) override;
    // Empties the domain key by key; the file stays.
    static void clearUserDefaultsDomain(const std::string& domain);
    // A system path, removed without following any link in it or below it.
    static void removeFileAtPath(const std::string& path);

protected:
    QIPCAppSweepService() = default;
};

// The entitlement that identifies the app-removal caller; empty refuses everyone.
std::string ZEBRemovalCallerEntitlement();

class ZEBServiceDelegate : public KQObject, public KQQIPCListenerDelegate {
    KQ_CLASS(ZEBServiceDelegate, KQObject)

public:
    static std::shared_ptr<ZEBServiceDelegate> init();
    bool listenerShouldAcceptNewConnection(const std::shared_ptr<KQQIPCListener>& listener,
                                           const std::shared_ptr<KQQIPCConnection>& connection) override;

protected:
    ZEBServiceDelegate() = default;
};
