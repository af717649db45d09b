#include "platform/launch/KQQIPCMain.h"

#include <cstdlib>

#include "platform/ipc/KQQIPCPeerConnection.h"
#include "platform/launch/KQDaemonRuntime.h"

std::shared_ptr<KQQIPCPeerListener> KQQIPCServePeerConnections(const std::string& serviceName,
                                                                KQQIPCConnectionHandler handler) {
    auto listener = KQQIPCPeerListener::initWithServiceName(serviceName);
    listener->setEventHandler([handler = std::move(handler)](const KQQIPCPeerEvent& event) {
        if (event.type == KQQIPCPeerEvent::Type::Connection && event.connection) handler(event.connection);
    });
    listener->resume();
    return listener;
}

void qipc_main(int argc, char** argv, const std::string& serviceName, const std::string& summary,
               KQQIPCConnectionHandler handler) {
    static std::shared_ptr<KQQIPCPeerListener> listener;
    const int status = KQDaemonRuntime::main(argc, argv, serviceName, summary, [&] {
        listener = KQQIPCServePeerConnections(serviceName, std::move(handler));
    });
    std::exit(status);
}
