#pragma once

// Views that an app extension serves: the remote view controller (a
// stand-in for the extension's view, whose calls to the extension's service
// are recorded in order) and the resilient container that instantiates one
// for an extension and hosts it. The extension's kit says how its remote
// view is made; without a maker, or without an extension, instantiation
// fails. Main queue only.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQError.h"
#include "platform/ui/UXViewController.h"

class KQExtension;

class UXRemoteViewController : public UXViewController {
    KQ_CLASS(UXRemoteViewController, UXViewController)

public:
    static std::shared_ptr<UXRemoteViewController> init();
    // A call to the extension's service, as "selector argument…".
    void sendToService(std::string call) { serviceCalls_.push_back(std::move(call)); }
    const std::vector<std::string>& serviceCalls() const { return serviceCalls_; }
    // The extension's process ended; subclasses tell their delegate.
    virtual void _terminateWithError(const KQErrorRef& error) { (void)error; }

protected:
    UXRemoteViewController() = default;

private:
    std::vector<std::string> serviceCalls_;
};

class _UXResilientRemoteViewContainerViewController : public UXViewController {
    KQ_CLASS(_UXResilientRemoteViewContainerViewController, UXViewController)

public:
    using Completion = std::function<void(const std::shared_ptr<UXRemoteViewController>& remote, const KQErrorRef& error)>;
    using Maker = std::function<std::shared_ptr<UXRemoteViewController>(const std::shared_ptr<KQExtension>& extension)>;

    // The container at once; the remote view, embedded as its child, reaches the completion later on the main queue.
    static std::shared_ptr<_UXResilientRemoteViewContainerViewController> instantiateWithExtensionCompletion(
        const std::shared_ptr<KQExtension>& extension, Completion completion);
    // Registered by an extension kit; one maker per process.
    static void setRemoteViewControllerMaker(Maker maker);

    const std::shared_ptr<UXRemoteViewController>& remoteViewController() const { return remote_; }
    std::shared_ptr<UXViewController> childViewControllerForStatusBarStyle() const { return remote_; }

protected:
    _UXResilientRemoteViewContainerViewController() = default;

private:
    std::shared_ptr<UXRemoteViewController> remote_;
};
