/*
 * Declares the owner of the store pages, the page itself and a script object for store content.
 * ZEBBazaroController keeps the pages in a map and is also their extension provider, so a page
 * asks back through ZEBBazaroExtensionProvider for the extension it hosts. Ownership runs one way:
 * the controller holds its pages strongly while a page holds its provider weakly, so the two
 * cannot keep each other alive. The three concrete classes have protected constructors and are
 * made by static factories that return shared pointers.
 */
#pragma once

// The two store tabs: each hosts the remote view of the store's extension
// "com.orvane.Bazaro.ZizaziStoreExtension" in a resilient container, feeds
// it its tab (or requested page) and any URL, and asks for a new extension
// when the remote view dies. Also the script object that tells store pages
// how many watches are paired. Main queue only.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/kits/storeservices/KQScriptObject.h"
#include "platform/kits/storeservices/KQStoreRemoteViewController.h"
#include "platform/launch/KQExtensionRegistry.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXRemoteViewContainer.h"

inline constexpr const char ZEBBazaroExtensionIdentifier[] = "com.orvane.Bazaro.ZizaziStoreExtension";
inline constexpr double ZEBBazaroPresentationDelayLimit = 3.0;

class ZEBBazaroViewController;

// Lets a page ask for an extension without depending on ZEBBazaroController. The virtual
// destructor makes deletion through this interface run the implementer's destructor. Both requests
// take the asking page by reference, so a live page must stand behind each call.
class ZEBBazaroExtensionProvider {
public:
    virtual ~ZEBBazaroExtensionProvider() = default;
    virtual KQExtensionRef extensionForBazaroViewController(ZEBBazaroViewController& controller) = 0;
    virtual KQExtensionRef replaceExtensionForBazaroViewController(ZEBBazaroViewController& controller) = 0;
};

class ZEBBazaroViewController : public UXViewController, public KQStoreRemoteViewControllerDelegate {
    KQ_CLASS(ZEBBazaroViewController, UXViewController)

public:
    // One factory takes a tab's identifier, the other a requested page's identifier. The provider
    // comes in as a shared pointer but its field is weak, so someone else must keep it alive for
    // as long as the page may need an extension.
    static std::shared_ptr<ZEBBazaroViewController> initWithExtensionProviderTabIdentifier(
        const std::shared_ptr<ZEBBazaroExtensionProvider>& provider, std::string tabIdentifier);
    static std::shared_ptr<ZEBBazaroViewController> initWithExtensionProviderRequestedViewControllerIdentifier(
        const std::shared_ptr<ZEBBazaroExtensionProvider>& provider, std::string requestedIdentifier);
    ~ZEBBazaroViewController() override;

    void openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication, const KQDictionary& annotation);
    void resetTabIdentifier();
    void viewDidLoad() override;
    std::shared_ptr<UXViewController> childViewControllerForStatusBarStyle() const;
    // The start of a presentation goes straight to the remote view request, so both entry points
    // take the same path.
    void _viewControllerPresentationDidInitiate() { _requestRemoteViewControllerAndDelayIfNeeded(); }
    void _requestRemoteViewControllerAndDelayIfNeeded();
    void _requestViewControllerFromExtension(const KQExtensionRef& extension);
    void _didReceiveRemoteViewController(const std::shared_ptr<UXRemoteViewController>& remote);
    void _setupChildViewControllerAnimated(const std::shared_ptr<UXViewController>& child, bool animated);
    // Static because the answer depends on the two controllers passed in, not on the state of a
    // page.
    static bool _viewControllerIsDescendentOfViewController(const std::shared_ptr<UXViewController>& child,
                                                           const std::shared_ptr<UXViewController>& ancestor);

    void storeRemoteViewControllerNeedsTabSelection(KQStoreRemoteViewController& remote) override;
    // Style reports from the remote view are dropped on purpose of the empty body: nothing is
    // stored and no update is triggered.
    void storeRemoteViewControllerSetPreferredStatusBarStyle(KQStoreRemoteViewController&, int64_t) override {}
    void storeRemoteViewControllerPresentRequestedViewControllerWithIdentifier(KQStoreRemoteViewController& remote,
                                                                              const std::string& identifier) override;
    void storeRemoteViewControllerTerminatedWithError(KQStoreRemoteViewController& remote, const KQErrorRef& error) override;

    bool isRemoteViewControllerReady() const { return ready_; }
    // Null once the provider is gone, so check the result before use. The returned pointer keeps
    // the provider alive while it is held.
    std::shared_ptr<ZEBBazaroExtensionProvider> extensionProvider() const { return provider_.lock(); }
    const std::shared_ptr<_UXResilientRemoteViewContainerViewController>& remoteContainerViewController() const { return container_; }
    // Optionals keep "no identifier" distinct from an empty one. The references point into the
    // page and must not outlive it.
    const std::optional<std::string>& tabIdentifier() const { return tabIdentifier_; }
    const std::optional<std::string>& requestedIdentifier() const { return requestedIdentifier_; }
    const std::optional<std::string>& openURL() const { return openURL_; }
    std::shared_ptr<KQStoreRemoteViewController> remoteViewController() const;
    // Without the store's extension on the phone the tab says the store is not available (none otherwise).
    const std::shared_ptr<class UXLabel>& unavailableLabel() const { return unavailableLabel_; }
    void viewDidLayoutSubviews() override;

protected:
    ZEBBazaroViewController() = default;

private:
    void _showStoreUnavailable();
    std::shared_ptr<class UXLabel> unavailableLabel_;
    bool ready_ = false;
    std::weak_ptr<ZEBBazaroExtensionProvider> provider_;
    std::shared_ptr<_UXResilientRemoteViewContainerViewController> container_;
    std::optional<std::string> tabIdentifier_, requestedIdentifier_;
    // The URL and source application belong with the annotation below: together they match the
    // arguments of openURLSourceApplicationAnnotation().
    std::optional<std::string> openURL_, sourceApplication_;
    std::optional<KQDictionary> annotation_;
};

class ZEBBazaroController : public KQObject, public ZEBBazaroExtensionProvider {
    KQ_CLASS(ZEBBazaroController, KQObject)

public:
    static std::shared_ptr<ZEBBazaroController> init();
    std::vector<std::shared_ptr<ZEBBazaroViewController>> viewControllers();
    std::shared_ptr<ZEBBazaroViewController> viewControllerForTab(uint64_t tab);
    void openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication, const KQDictionary& annotation);
    KQExtensionRef extensionForBazaroViewController(ZEBBazaroViewController& controller) override;
    KQExtensionRef replaceExtensionForBazaroViewController(ZEBBazaroViewController& controller) override;
    // The result can be empty, so test it before using the identifier.
    static std::optional<std::string> _tabIdentifierForTab(uint64_t tab);

    const KQExtensionRef& extension() const { return extension_; }
    const std::map<std::string, std::shared_ptr<ZEBBazaroViewController>>& mappedViewControllers() const { return mapped_; }

protected:
    ZEBBazaroController() = default;

private:
    // One extension for the controller rather than one for each page, so a replacement concerns
    // the pages as a group.
    KQExtensionRef extension_;
    std::map<std::string, std::shared_ptr<ZEBBazaroViewController>> mapped_;
};

// Lets a store page's script read how many watches are paired; calls the
// page's "onUpdate" when the paired set changes.
class ZEBJSPairedDeviceRegistry : public KQScriptObject {
    KQ_CLASS(ZEBJSPairedDeviceRegistry, KQScriptObject)

public:
    static std::shared_ptr<ZEBJSPairedDeviceRegistry> initWithAppContext(const std::shared_ptr<KQScriptAppContext>& context);
    ~ZEBJSPairedDeviceRegistry() override;
    void sendOnUpdate();
    int64_t numberOfPairedDevices() const;
    // Asks numberOfPairedDevices() on each call instead of keeping a count, so the exported
    // dictionary itself cannot go stale between calls.
    KQDictionary exportedProperties() const override { return {{"numberOfPairedDevices", numberOfPairedDevices()}}; }

protected:
    ZEBJSPairedDeviceRegistry() = default;

private:
    std::vector<KQObserverToken> observers_;
};
