/*
 * Connects a host's delegate with the store's remote view. Calls towards the extension become text
 * messages to the service, and calls from it go to the delegate, or are dropped when there is
 * none.
 */
#include "platform/kits/storeservices/KQStoreRemoteViewController.h"

KQ_REGISTER_CLASS(KQStoreRemoteViewController)

namespace {

// The flag exists for its initialiser, which installs the maker when this file's statics are set
// up. The maker ignores which extension it is given.
const bool registeredMaker = [] {
    _UXResilientRemoteViewContainerViewController::setRemoteViewControllerMaker(
        [](const std::shared_ptr<KQExtension>&) -> std::shared_ptr<UXRemoteViewController> { return KQStoreRemoteViewController::init(); });
    return true;
}();

}  // namespace

std::shared_ptr<KQStoreRemoteViewController> KQStoreRemoteViewController::init() {
    (void)registeredMaker;
    return std::shared_ptr<KQStoreRemoteViewController>(new KQStoreRemoteViewController());
}

void KQStoreRemoteViewController::openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                                     const KQDictionary& annotation) {
    // Only the annotation's entry count is sent: "shop:1" from "x.y" with two entries ends in
    // "shop:1 x.y 2".
    sendToService("openURL:sourceApplication:annotation: " + url + " " + sourceApplication + " " + std::to_string(annotation.count()));
}

void KQStoreRemoteViewController::_terminateWithError(const KQErrorRef& error) {
    if (auto d = delegate()) d->storeRemoteViewControllerTerminatedWithError(*this, error);
}

void KQStoreRemoteViewTesting::requestTabSelection(KQStoreRemoteViewController& remote) {
    if (auto d = remote.delegate()) d->storeRemoteViewControllerNeedsTabSelection(remote);
}

void KQStoreRemoteViewTesting::requestPresentation(KQStoreRemoteViewController& remote, const std::string& identifier) {
    if (auto d = remote.delegate()) d->storeRemoteViewControllerPresentRequestedViewControllerWithIdentifier(remote, identifier);
}
