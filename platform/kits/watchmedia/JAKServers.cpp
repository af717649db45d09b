#include "platform/kits/watchmedia/JAKServers.h"

#include "platform/core/KQShared.h"
#include "platform/log/KQLog.h"

namespace {
KQ_LOG_HANDLE(audioControlLog, "com.orvane.veskamusic", "VeskaAudioControl")
}

JAKDaemonServer::JAKDaemonServer() { KQLogDefault(audioControlLog(), "Audio-control companion server is up"); }
std::shared_ptr<JAKDaemonServer> JAKDaemonServer::companionServer() {
    return KQShared<JAKDaemonServer>::get([] { return std::shared_ptr<JAKDaemonServer>(new JAKDaemonServer()); });
}

JAKQIPCServer::JAKQIPCServer() { KQLogDefault(audioControlLog(), "Audio-control connection server is up"); }
std::shared_ptr<JAKQIPCServer> JAKQIPCServer::server() {
    return KQShared<JAKQIPCServer>::get([] { return std::shared_ptr<JAKQIPCServer>(new JAKQIPCServer()); });
}
