#pragma once
// The watch audio-control framework's two servers, which the media link
// agent's process hosts. Each is a shared instance that logs it came up.

#include <memory>

class JAKDaemonServer {
public:
    static std::shared_ptr<JAKDaemonServer> companionServer();

private:
    JAKDaemonServer();
};

class JAKQIPCServer {
public:
    static std::shared_ptr<JAKQIPCServer> server();

private:
    JAKQIPCServer();
};
