#pragma once

// The store's remote view: what the store's app extension shows inside a
// host app, with the service calls the host makes (recorded) and what the
// extension asks of its host through the delegate. The kit makes it for any
// extension the host's resilient container instantiates. The test face plays
// the extension's side.

#include <memory>
#include <string>

#include "platform/core/KQValue.h"
#include "platform/ui/UXRemoteViewContainer.h"

class KQStoreRemoteViewController;

class KQStoreRemoteViewControllerDelegate {
public:
    virtual ~KQStoreRemoteViewControllerDelegate() = default;
    virtual void storeRemoteViewControllerNeedsTabSelection(KQStoreRemoteViewController& remote) = 0;
    virtual void storeRemoteViewControllerSetPreferredStatusBarStyle(KQStoreRemoteViewController& remote, int64_t style) = 0;
    virtual void storeRemoteViewControllerPresentRequestedViewControllerWithIdentifier(KQStoreRemoteViewController& remote,
                                                                                      const std::string& identifier) = 0;
    virtual void storeRemoteViewControllerTerminatedWithError(KQStoreRemoteViewController& remote, const KQErrorRef& error) = 0;
};

class KQStoreRemoteViewController : public UXRemoteViewController {
    KQ_CLASS(KQStoreRemoteViewController, UXRemoteViewController)

public:
    static std::shared_ptr<KQStoreRemoteViewController> init();
    void setDelegate(std::weak_ptr<KQStoreRemoteViewControllerDelegate> delegate) { delegate_ = std::move(delegate); }
    std::shared_ptr<KQStoreRemoteViewControllerDelegate> delegate() const { return delegate_.lock(); }

    // The service proxy's operations.
    void setTabIdentifier(const std::string& identifier) { sendToService("setTabIdentifier: " + identifier); }
    void setRequestedIdentifier(const std::string& identifier) { sendToService("setRequestedIdentifier: " + identifier); }
    void openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication, const KQDictionary& annotation);

    void _terminateWithError(const KQErrorRef& error) override;

protected:
    KQStoreRemoteViewController() = default;

private:
    std::weak_ptr<KQStoreRemoteViewControllerDelegate> delegate_;
};

namespace KQStoreRemoteViewTesting {
void requestTabSelection(KQStoreRemoteViewController& remote);
void requestPresentation(KQStoreRemoteViewController& remote, const std::string& identifier);
}  // namespace KQStoreRemoteViewTesting
