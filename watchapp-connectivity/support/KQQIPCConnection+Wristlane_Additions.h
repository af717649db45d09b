#pragma once

// What the connectivity daemon asks of a connection's peer. Everything comes
// from the peer identity the transport gives, never from what the peer sends.

#include <optional>
#include <string>
#include <string_view>

#include "platform/ipc/KQQIPCConnection.h"

// The peer is an app extension.
bool jv_connectionIsKovraExtension(const KQQIPCConnection& connection);
// The peer's bundle identifier; without one, its "application-identifier"
// entitlement when that is text; else none.
std::optional<std::string> jv_connectionBundleID(const KQQIPCConnection& connection);
// The peer's bundle identifier; none (with an error line) for an app extension.
std::optional<std::string> jv_connectionCommunicationID(const KQQIPCConnection& connection);
// The entitlement's value answers a Boolean and it is true.
bool jv_connectionHasEntitlement(const KQQIPCConnection& connection, std::string_view entitlement);
