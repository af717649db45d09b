#pragma once

#include <memory>

#include "registry/devicelink/VXRemoteObject.h"

// The base of a service whose delegate also serves a protocol of its own.
template <class Protocol>
class VXRemoteObjectService : public VXRemoteObject {
protected:
    using VXRemoteObject::VXRemoteObject;
    // `delegate` serves both the base object's delegate and `Protocol`.
    template <class S, class D>
    static std::shared_ptr<S> _makeService(const char* name, bool alwaysConnected, const std::shared_ptr<D>& delegate,
                                           KQQueueRef queue) {
        auto object = VXRemoteObject::make<S>(name, alwaysConnected, std::move(queue),
                                              std::weak_ptr<VXRemoteObjectDelegate>(delegate));
        object->serviceDelegate_ = std::weak_ptr<Protocol>(delegate);
        return object;
    }
    std::weak_ptr<Protocol> serviceDelegate_;
};
