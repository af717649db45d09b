/*
 * Creates client connections that show their server a chosen identity, and cuts the link of an
 * existing client. The identity is completed and set before the connection is returned, so it is
 * in place before the caller can resume it.
 */
#include "platform/ipc/KQQIPCTesting.h"

#include "platform/ipc/KQQIPCConnection.h"
#include "platform/ipc/KQQIPCPeerConnection.h"

namespace kq::detail {
void qipcInterruptLink(const std::shared_ptr<QIPCLink>& link);
}

std::shared_ptr<KQQIPCConnection> KQQIPCTesting::connectAs(const std::string& serviceName, KQPeerIdentity identity) {
    auto connection = KQQIPCConnection::initWithServiceName(serviceName);
    connection->_setSelfIdentity(completedIdentity(std::move(identity)));
    return connection;
}

std::shared_ptr<KQQIPCPeerConnection> KQQIPCTesting::peerConnectAs(const std::string& serviceName,
                                                                   KQPeerIdentity identity) {
    auto connection = KQQIPCPeerConnection::initWithServiceName(serviceName);
    connection->_setSelfIdentity(completedIdentity(std::move(identity)));
    return connection;
}

void KQQIPCTesting::interruptConnection(const std::shared_ptr<KQQIPCConnection>& client) {
    // Only the link held at this moment is cut; a null client is ignored.
    if (client) kq::detail::qipcInterruptLink(client->_link());
}

void KQQIPCTesting::interruptConnection(const std::shared_ptr<KQQIPCPeerConnection>& client) {
    if (client) kq::detail::qipcInterruptLink(client->_link());
}
