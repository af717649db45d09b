/*
 * Keeps the link given to acceptLink() and sends each received frame back on it, with a mutex
 * guarding the pointer.
 */
#pragma once

// Benchmarks only: the server end of a link that sends every frame straight back.

#include <memory>
#include <mutex>

#include "platform/ipc/KQQIPCTransport.h"

namespace kq::detail {

class QIPCLinkEcho : public QIPCLinkEndpoint, public QIPCAcceptor, public std::enable_shared_from_this<QIPCLinkEcho> {
public:
    void acceptLink(std::shared_ptr<QIPCLink> link) override {
        link->setEndpoint(weak_from_this());
        std::lock_guard<std::mutex> lock(mutex_);
        server_ = link;
    }
    void linkReceivedFrame(const KQData& frame) override {
        std::shared_ptr<QIPCLink> server;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            server = server_;
        }
        // Sent from a local copy after the lock is released, so a send that comes back into this
        // object cannot deadlock.
        if (server) server->sendFrame(frame);
    }
    void linkClosed(bool) override {}

private:
    std::mutex mutex_;
    std::shared_ptr<QIPCLink> server_;
};

}  // namespace kq::detail
