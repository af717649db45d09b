#pragma once

// The listening half every fake connection service shares: a listener on
// the in-process hub and the connections it accepted, ended together.
//
//   host_.startListening(ServiceName, self);          // self: the listener delegate
//   bool listenerShouldAcceptNewConnection(…, connection) {
//       connection->setExportedInterface(…); connection->setExportedObject(…);
//       return host_.accept(connection);
//   }

#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/ipc/KQQIPCConnection.h"

class KQTestServiceHost {
public:
    void startListening(const std::string& serviceName, const std::shared_ptr<KQQIPCListenerDelegate>& delegate) {
        auto listener = KQQIPCListener::initWithServiceName(serviceName);
        listener->setDelegate(delegate);
        {
            std::lock_guard lock(mutex_);
            listener_ = listener;
        }
        listener->resume();
    }
    bool accept(const std::shared_ptr<KQQIPCConnection>& connection) {
        {
            std::lock_guard lock(mutex_);
            connections_.push_back(connection);
        }
        connection->resume();
        return true;
    }
    void invalidate() {
        std::shared_ptr<KQQIPCListener> listener;
        std::vector<std::shared_ptr<KQQIPCConnection>> connections;
        {
            std::lock_guard lock(mutex_);
            listener = std::move(listener_);
            connections = std::move(connections_);
        }
        if (listener) listener->invalidate();
        for (auto& c : connections) c->invalidate();
    }

private:
    std::mutex mutex_;
    std::shared_ptr<KQQIPCListener> listener_;
    std::vector<std::shared_ptr<KQQIPCConnection>> connections_;
};
