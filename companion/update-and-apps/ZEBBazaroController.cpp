/*
 * Shows the store extension's remote view in a "featured" and a "search" tab, and tells scripts
 * about paired watches. The tab controller makes the pages on demand and holds the one extension
 * they share. A page asks for it when its view loads, embeds the container, and once the remote
 * controller arrives hands over its identifier and any URL kept until then. If the remote ends,
 * the page has the extension looked up anew and swaps containers; with no extension it shows a
 * label. Separately, the script object turns pair and unpair notifications into "onUpdate" calls.
 */
#include "companion/update-and-apps/ZEBBazaroController.h"

#include <algorithm>

#include "companion/shell/ZEBLog.h"
#include "platform/core/KQSelector.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLabel.h"
#include "platform/ui/UXPresentationDelay.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTabBarController.h"

KQ_REGISTER_CLASS(ZEBBazaroController)
KQ_REGISTER_CLASS(ZEBBazaroViewController)
KQ_REGISTER_CLASS(ZEBJSPairedDeviceRegistry)
KQ_REGISTER_METHOD(ZEBBazaroController, "viewControllers", [](ZEBBazaroController& self, const KQArray&) {
    KQArray tabs;
    // Asking for the tabs also creates those that do not exist yet.
    for (const auto& tab : self.viewControllers()) tabs.add(KQValue(std::static_pointer_cast<KQObject>(tab)));
    return tabs;
})
KQ_REGISTER_METHOD(ZEBBazaroController, "openURL:sourceApplication:annotation:", [](ZEBBazaroController& self, const KQArray& args) {
    // A call with fewer than three arguments is ignored without an error.
    if (args.count() >= 3)
        self.openURLSourceApplicationAnnotation(args.get(0).stringValue(), args.get(1).stringValue(), args.get(2).dictionaryValue());
})
KQ_REGISTER_METHOD(ZEBBazaroViewController, "openURL", [](ZEBBazaroViewController& self, const KQArray&) {
    return self.openURL() ? KQValue(*self.openURL()) : KQValue();
})
KQ_REGISTER_METHOD(ZEBBazaroViewController, "resetTabIdentifier", [](ZEBBazaroViewController& self, const KQArray&) {
    self.resetTabIdentifier();
})

namespace {

// The toolkit's over-full-screen presentation.
constexpr int64_t kOverFullScreenPresentation = 5;

// Climbs from the controller itself through its parents, so it also finds a tab bar that holds the
// page indirectly. Null when there is none.
std::shared_ptr<UXTabBarController> tabBarControllerOf(const std::shared_ptr<UXViewController>& controller) {
    for (auto at = controller; at; at = at->parentViewController())
        if (auto tabs = std::dynamic_pointer_cast<UXTabBarController>(at)) return tabs;
    return nullptr;
}

// A failed lookup is logged and gives null, which the pages answer with the "unavailable" label.
KQExtensionRef lookUpStoreExtension() {
    KQErrorRef error;
    auto extension = KQExtensionRegistry::extensionWithIdentifierError(ZEBBazaroExtensionIdentifier, &error);
    if (!extension) KQLogError(zeb_log(), "No store extension: %{public}@", error ? error->description() : std::string("(null)"));
    return extension;
}

}  // namespace

// ---- tabs

std::shared_ptr<ZEBBazaroController> ZEBBazaroController::init() {
    return std::shared_ptr<ZEBBazaroController>(new ZEBBazaroController());
}

// The text serves both as the key of the page cache and as the identifier sent to the remote view.
// Tabs other than 0 and 1 have none, and so get no page.
std::optional<std::string> ZEBBazaroController::_tabIdentifierForTab(uint64_t tab) {
    if (tab == 0) return "featured";
    if (tab == 1) return "search";
    return std::nullopt;
}

std::vector<std::shared_ptr<ZEBBazaroViewController>> ZEBBazaroController::viewControllers() {
    std::vector<std::shared_ptr<ZEBBazaroViewController>> tabs;
    for (uint64_t tab : {0, 1})
        if (auto controller = viewControllerForTab(tab)) tabs.push_back(controller);
    return tabs;
}

// Makes each page once and then returns the same one, so a tab keeps its remote view and any URL
// still waiting in it.
std::shared_ptr<ZEBBazaroViewController> ZEBBazaroController::viewControllerForTab(uint64_t tab) {
    const auto identifier = _tabIdentifierForTab(tab);
    if (!identifier) return nullptr;
    if (auto found = mapped_.find(*identifier); found != mapped_.end()) return found->second;
    auto controller = ZEBBazaroViewController::initWithExtensionProviderTabIdentifier(
        std::static_pointer_cast<ZEBBazaroController>(shared_from_this()), *identifier);
    const double scale = UXScreen::mainScreen()->scale();
    auto bundle = KQBundle::mainBundle();
    auto image = UXImage::imageNamedInBundleScale(tab == 0 ? "bazaroTab" : "searchTab", nullptr, scale);
    // The search tab gets an empty title here and its name only as the internal title; the
    // featured tab has an ordinary title.
    auto item = UXTabBarItem::initWithTitleImage(tab == 0 ? bundle->localizedStringForKey("FEATURED_TAB_TITLE", {}, "TabBar") : "", image);
    if (tab == 1) item->setInternalTitle(bundle->localizedStringForKey("SEARCH_TAB_TITLE", {}, "TabBar"));
    controller->setTabBarItem(item);
    mapped_[*identifier] = controller;
    return controller;
}

// Reaches only the pages already made, and each of them gets the URL. Before any page was asked
// for, the call does nothing.
void ZEBBazaroController::openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                             const KQDictionary& annotation) {
    for (const auto& [identifier, controller] : mapped_) controller->openURLSourceApplicationAnnotation(url, sourceApplication, annotation);
}

KQExtensionRef ZEBBazaroController::extensionForBazaroViewController(ZEBBazaroViewController&) {
    // One extension serves every page. A failed lookup leaves null behind, so the next request
    // tries again.
    if (!extension_) extension_ = lookUpStoreExtension();
    return extension_;
}

KQExtensionRef ZEBBazaroController::replaceExtensionForBazaroViewController(ZEBBazaroViewController&) {
    // Overwrites the cached extension without looking at it, even with null, so pages that ask
    // later do not get the one whose remote view ended.
    extension_ = lookUpStoreExtension();
    return extension_;
}

// ---- one tab

std::shared_ptr<ZEBBazaroViewController> ZEBBazaroViewController::initWithExtensionProviderTabIdentifier(
    const std::shared_ptr<ZEBBazaroExtensionProvider>& provider, std::string tabIdentifier) {
    // A page made here has a tab identifier and no requested identifier; the other initialiser
    // does the reverse. Later steps tell the two kinds of page apart by which one is set.
    auto controller = std::shared_ptr<ZEBBazaroViewController>(new ZEBBazaroViewController());
    controller->provider_ = provider;
    controller->tabIdentifier_ = std::move(tabIdentifier);
    return controller;
}

std::shared_ptr<ZEBBazaroViewController> ZEBBazaroViewController::initWithExtensionProviderRequestedViewControllerIdentifier(
    const std::shared_ptr<ZEBBazaroExtensionProvider>& provider, std::string requestedIdentifier) {
    auto controller = std::shared_ptr<ZEBBazaroViewController>(new ZEBBazaroViewController());
    controller->provider_ = provider;
    controller->requestedIdentifier_ = std::move(requestedIdentifier);
    return controller;
}

ZEBBazaroViewController::~ZEBBazaroViewController() {
    // Without a container there is nothing to detach. Otherwise the usual order of removing a
    // child applies, and viewIfLoaded avoids loading a view just to remove it.
    if (!container_) return;
    container_->willMoveToParentViewController(nullptr);
    if (auto view = container_->viewIfLoaded()) view->removeFromSuperview();
    container_->removeFromParentViewController();
}

void ZEBBazaroViewController::_showStoreUnavailable() {
    // Does nothing when the label is already there, so repeated failures do not stack labels, or
    // when there is no loaded view to put it in.
    if (unavailableLabel_ || !isViewLoaded()) return;
    unavailableLabel_ = UXLabel::initWithFrame({});
    unavailableLabel_->setText(KQBundle::mainBundle()->localizedStringForKey("BAZARO_UNAVAILABLE", {}, "TabBar"));
    unavailableLabel_->setTextColor(UXColor::systemGrayColor());
    unavailableLabel_->setTextAlignment(UXTextAlignment::Center);
    unavailableLabel_->setNumberOfLines(0);
    view()->addSubview(unavailableLabel_);
    // Called directly to place the new label at once, as it still has an empty frame.
    viewDidLayoutSubviews();
}

void ZEBBazaroViewController::viewDidLayoutSubviews() {
    UXViewController::viewDidLayoutSubviews();
    if (!unavailableLabel_) return;
    const GRRect bounds = view()->bounds();
    // Leaves a margin of 20 on each side and centres the label vertically: in bounds of 320 by
    // 480, a text 40 high gets the frame 20, 220, 280, 40. The lower limit of 0 covers views
    // narrower than 40.
    const double width = std::max(0.0, bounds.width() - 40);
    const double height = unavailableLabel_->sizeThatFits({width, 1e6}).height;
    unavailableLabel_->setFrame({20, (bounds.height() - height) / 2, width, height});
}

std::shared_ptr<KQStoreRemoteViewController> ZEBBazaroViewController::remoteViewController() const {
    // Null as long as the container has no remote controller, or has one of another class.
    return container_ ? std::dynamic_pointer_cast<KQStoreRemoteViewController>(container_->remoteViewController()) : nullptr;
}

void ZEBBazaroViewController::viewDidLoad() {
    UXViewController::viewDidLoad();
    // A requested page is presented over the full screen, so its clear background leaves what lies
    // beneath visible; a tab page has a plain white one.
    view()->setBackgroundColor(requestedIdentifier_ ? UXColor::clearColor() : UXColor::whiteColor());
    _requestRemoteViewControllerAndDelayIfNeeded();
}

void ZEBBazaroViewController::_requestRemoteViewControllerAndDelayIfNeeded() {
    // An existing container means the request was already made. A replacement after a failure goes
    // straight to _requestViewControllerFromExtension instead.
    if (container_) return;
    auto self = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    // Begun before the request, so that a presentation can wait for the remote view.
    // _didReceiveRemoteViewController ends the delay.
    UXBeginDelayingPresentation(self, ZEBBazaroPresentationDelayLimit, [] { return false; });
    auto provider = extensionProvider();
    _requestViewControllerFromExtension(provider ? provider->extensionForBazaroViewController(*this) : nullptr);
}

// Serves both the first request and the replacement after the remote ended. A label from an
// earlier failure is removed once there is an extension again.
void ZEBBazaroViewController::_requestViewControllerFromExtension(const KQExtensionRef& extension) {
    if (!extension) {
        _showStoreUnavailable();
        return;
    }
    if (unavailableLabel_) {
        unavailableLabel_->removeFromSuperview();
        unavailableLabel_.reset();
    }
    // The completion can run after the page has gone, and a strong reference in it would keep the
    // page alive while the request is pending.
    std::weak_ptr<ZEBBazaroViewController> weak = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    auto container = _UXResilientRemoteViewContainerViewController::instantiateWithExtensionCompletion(
        extension, [weak](const std::shared_ptr<UXRemoteViewController>& remote, const KQErrorRef&) {
            if (auto self = weak.lock(); self && remote) self->_didReceiveRemoteViewController(remote);
        });
    if (container_) {
        // The dead container gives way to the new one.
        container_->willMoveToParentViewController(nullptr);
        if (auto view = container_->viewIfLoaded()) view->removeFromSuperview();
        container_->removeFromParentViewController();
    }
    container_ = container;
    // Embedded right away, before the remote controller has arrived, so the remote content appears
    // inside a container that is already in place.
    _setupChildViewControllerAnimated(container, false);
}

bool ZEBBazaroViewController::_viewControllerIsDescendentOfViewController(const std::shared_ptr<UXViewController>& child,
                                                                         const std::shared_ptr<UXViewController>& ancestor) {
    // Starts at the parent, so a controller does not count as its own descendant, and a null child
    // gives false.
    for (auto at = child ? child->parentViewController() : nullptr; at; at = at->parentViewController())
        if (at == ancestor) return true;
    return false;
}

void ZEBBazaroViewController::_setupChildViewControllerAnimated(const std::shared_ptr<UXViewController>& child, bool) {
    auto self = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    // A child already somewhere below this page is left alone, which keeps its view from being
    // added a second time.
    if (!child || _viewControllerIsDescendentOfViewController(child, self)) return;
    // The order follows the containment rules: add the child, insert its view, then tell it that
    // the move is done.
    addChildViewController(child);
    child->view()->setFrame(view()->bounds());
    child->view()->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                       static_cast<uint64_t>(UXViewAutoresizing::FlexibleHeight)));
    view()->addSubview(child->view());
    child->didMoveToParentViewController(self);
}

void ZEBBazaroViewController::_didReceiveRemoteViewController(const std::shared_ptr<UXRemoteViewController>& received) {
    auto self = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    auto remote = std::dynamic_pointer_cast<KQStoreRemoteViewController>(received);
    // A controller of another class is ignored. The page stays not ready and goes on keeping URLs.
    if (!remote) return;
    // Set before anything is sent, so that requests the remote makes in answer to the calls below
    // find their delegate.
    remote->setDelegate(self);
    UXEndDelayingPresentation(self);
    ready_ = true;
    if (tabIdentifier_) remote->setTabIdentifier(*tabIdentifier_);
    if (requestedIdentifier_) remote->setRequestedIdentifier(*requestedIdentifier_);
    // The kept URL goes last, after the identifiers that tell the remote which page it is.
    if (openURL_ || sourceApplication_ || annotation_) {
        remote->openURLSourceApplicationAnnotation(openURL_.value_or(""), sourceApplication_.value_or(""), annotation_.value_or(KQDictionary()));
        // Cleared once delivered; otherwise a replacement remote would open the same URL again.
        openURL_.reset(), sourceApplication_.reset(), annotation_.reset();
    }
}

void ZEBBazaroViewController::openURLSourceApplicationAnnotation(const std::string& url, const std::string& sourceApplication,
                                                                 const KQDictionary& annotation) {
    if (ready_) {
        if (auto remote = remoteViewController()) remote->openURLSourceApplicationAnnotation(url, sourceApplication, annotation);
        return;
    }
    // Only one request is kept. A second URL that comes before the remote is ready replaces the
    // first.
    openURL_ = url, sourceApplication_ = sourceApplication, annotation_ = annotation;
    // Loading the view starts the request for the remote through viewDidLoad, so a tab that was
    // never shown can still receive its URL.
    loadViewIfNeeded();
}

void ZEBBazaroViewController::resetTabIdentifier() {
    // Does nothing on requested pages, which have no tab identifier, nor before the remote is
    // ready, since the identifier is sent on arrival anyway.
    if (!ready_ || !tabIdentifier_) return;
    if (auto remote = remoteViewController()) remote->setTabIdentifier(*tabIdentifier_);
}

std::shared_ptr<UXViewController> ZEBBazaroViewController::childViewControllerForStatusBarStyle() const { return remoteViewController(); }

void ZEBBazaroViewController::storeRemoteViewControllerNeedsTabSelection(KQStoreRemoteViewController&) {
    auto self = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    auto tabs = tabBarControllerOf(self);
    // A page outside a tab bar, such as a presented one, ignores the request.
    if (!tabs) return;
    // Only a page that is itself an entry of the tab bar matches; one nested inside another entry
    // selects nothing.
    const auto& all = tabs->viewControllers();
    for (size_t i = 0; i < all.size(); ++i)
        if (all[i] == self) tabs->_tapTabAtIndex(i);
}

void ZEBBazaroViewController::storeRemoteViewControllerPresentRequestedViewControllerWithIdentifier(KQStoreRemoteViewController&,
                                                                                                    const std::string& identifier) {
    // The new page shares this page's provider, and with it the same extension.
    auto page = initWithExtensionProviderRequestedViewControllerIdentifier(extensionProvider(), identifier);
    page->setModalPresentationStyle(kOverFullScreenPresentation);
    auto presented = presentedViewController();
    if (!presented) {
        presentViewControllerAnimatedCompletion(page, false, nullptr);
        return;
    }
    std::weak_ptr<ZEBBazaroViewController> weak = std::static_pointer_cast<ZEBBazaroViewController>(shared_from_this());
    // A store page on screen is swapped for the new one without animation; any other presented
    // controller is animated away.
    const bool animated = !std::dynamic_pointer_cast<ZEBBazaroViewController>(presented);
    // The new page is presented only after the dismissal has finished, because a controller
    // presents one other at a time. The block holds the page until then, but not the presenter.
    dismissViewControllerAnimatedCompletion(animated, [weak, page] {
        if (auto self = weak.lock()) self->presentViewControllerAnimatedCompletion(page, false, nullptr);
    });
}

void ZEBBazaroViewController::storeRemoteViewControllerTerminatedWithError(KQStoreRemoteViewController&, const KQErrorRef& error) {
    KQLogError(zeb_log(), "Store remote view ended: %@", error ? error->description() : std::string("(null)"));
    auto provider = extensionProvider();
    // Cleared before the new request, so URLs that come in the meantime are kept for the next
    // remote instead of going to the ended one.
    ready_ = false;
    // Uses the replacing lookup, since the ordinary one would return the cached extension again.
    _requestViewControllerFromExtension(provider ? provider->replaceExtensionForBazaroViewController(*this) : nullptr);
}

// ---- script object

std::shared_ptr<ZEBJSPairedDeviceRegistry> ZEBJSPairedDeviceRegistry::initWithAppContext(const std::shared_ptr<KQScriptAppContext>& context) {
    auto object = std::shared_ptr<ZEBJSPairedDeviceRegistry>(new ZEBJSPairedDeviceRegistry());
    object->_initWithAppContext(context);
    // The notification centre holds the blocks, so a strong reference in them would keep the
    // object from ever being destroyed and its destructor from removing the observers.
    std::weak_ptr<ZEBJSPairedDeviceRegistry> weak = object;
    (void)VXPairedDeviceRegistry::sharedInstance();
    // The paired set changes when a watch pairs or unpairs.
    for (const char* name : {VXPairedDeviceRegistryDeviceDidPairNotification, VXPairedDeviceRegistryDeviceDidUnpairNotification})
        object->observers_.push_back(KQNotificationCenter::defaultCenter().addObserverForName(name, nullptr, nullptr, [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->sendOnUpdate();
        }));
    return object;
}

ZEBJSPairedDeviceRegistry::~ZEBJSPairedDeviceRegistry() {
    // Each token from the initialiser is given back, so the centre does not collect dead blocks as
    // script objects come and go.
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

int64_t ZEBJSPairedDeviceRegistry::numberOfPairedDevices() const {
    // Counted anew on each call, so a script reads the current number and not the one at its last
    // update.
    return int64_t(VXPairedDeviceRegistry::sharedInstance()->getPairedDevices().size());
}

void ZEBJSPairedDeviceRegistry::sendOnUpdate() {
    auto context = appContext();
    if (!context) return;
    // The call passes no count; a script that needs it reads the number of devices itself. The
    // block holds the context, which therefore outlives the call.
    context->evaluateBlock([this, context] { context->invokeMethodOnObject("onUpdate", *this); });
}
