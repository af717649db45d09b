#pragma once

// The service side of the remote-view container: a view service's principal
// controller exports an interface its host calls and reaches the host
// through the host's proxy. The container connects the two and tells the
// service the host's bundle identifier as it verified the peer; a service
// never takes the host's identity from the host's own calls. Main thread.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"

class UXRemoteViewService {
public:
    virtual ~UXRemoteViewService() = default;
    // The verified host, none until connected.
    const std::optional<std::string>& _hostApplicationBundleIdentifier() const { return hostBundleIdentifier_; }
    // The host's proxy (the host interface is the service's own declaration),
    // held weakly: the host holds the service. None until connected or once the host is gone.
    std::shared_ptr<KQObject> _remoteViewControllerProxy() const { return hostProxy_.lock(); }
    // The container's side: the peer's verified bundle identifier and its proxy.
    void _connectHost(std::string verifiedBundleIdentifier, std::shared_ptr<KQObject> hostProxy) {
        hostBundleIdentifier_ = std::move(verifiedBundleIdentifier);
        hostProxy_ = hostProxy;
    }

private:
    std::optional<std::string> hostBundleIdentifier_;
    std::weak_ptr<KQObject> hostProxy_;
};
