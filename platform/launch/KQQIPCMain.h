#pragma once

// The connection-service main of a service process: it listens on the
// service's name and hands every new peer connection to `handler`, which
// sets the connection's target queue and event handler and resumes it.
//
//   int main(int argc, char** argv) {
//       qipc_main(argc, argv, "com.orvane.SomeService", "What the service does.", handleConnection);
//   }

#include <functional>
#include <memory>
#include <string>

class KQQIPCPeerConnection;
class KQQIPCPeerListener;

using KQQIPCConnectionHandler = std::function<void(const std::shared_ptr<KQQIPCPeerConnection>&)>;

// Runs the daemon runtime with the listener; never returns. `summary` says
// what the service is, for its --help.
[[noreturn]] void qipc_main(int argc, char** argv, const std::string& serviceName, const std::string& summary,
                            KQQIPCConnectionHandler handler);

// The listener qipc_main runs, resumed; for tests that serve in process.
std::shared_ptr<KQQIPCPeerListener> KQQIPCServePeerConnections(const std::string& serviceName,
                                                                KQQIPCConnectionHandler handler);
