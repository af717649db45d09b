#include "watchapp-connectivity/support/KQQIPCConnection+Wristlane_Additions.h"
#include "watchapp-connectivity/support/KQURL+Wristlane_Additions.h"
#include "watchapp-connectivity/support/QLXService+Wristlane_Additions.h"

#include "platform/ipc/KQCallerLines.h"
#include "watchapp-connectivity/monitor/JVDLogging.h"

bool jv_connectionIsKovraExtension(const KQQIPCConnection& connection) {
    return connection.peerIdentity().isAppExtension;
}

std::optional<std::string> jv_connectionBundleID(const KQQIPCConnection& connection) {
    const KQPeerIdentity& peer = connection.peerIdentity();
    if (!peer.bundleIdentifier.empty()) return peer.bundleIdentifier;
    KQValue identifier = peer.valueForEntitlement("application-identifier");
    if (identifier.isString() && !identifier.stringValue().empty()) return identifier.stringValue();
    return std::nullopt;
}

std::optional<std::string> jv_connectionCommunicationID(const KQQIPCConnection& connection) {
    if (jv_connectionIsKovraExtension(connection)) {
        KQCallerLogError(JVDLogDaemon(), "JVSession unavailable to Kovra extensions");
        return std::nullopt;
    }
    const std::string& bundle = connection.peerIdentity().bundleIdentifier;
    return bundle.empty() ? std::nullopt : std::optional<std::string>(bundle);
}

bool jv_connectionHasEntitlement(const KQQIPCConnection& connection, std::string_view entitlement) {
    return connection.peerIdentity().hasBooleanEntitlement(entitlement);
}

bool isActiveDeviceConnected(const QLXService& service) {
    for (const auto& device : service.devices())
        if (device->isActive() && device->isConnected()) return true;
    return false;
}

KQURL jv_URLWithLastPathComponentAsDirectory(const KQURL& url) {
    const std::string& text = url.absoluteString();
    if (!text.empty() && text.back() == '/') return url;
    return KQURL::URLWithString(text + "/").value_or(url);
}
