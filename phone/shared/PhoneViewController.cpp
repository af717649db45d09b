/*
 * Sets up the phone app's tab screens and the navigation stack that stands in for its root screen.
 * A PhoneViewController is built first and initialized second; that step fills the tab item,
 * starts the badge read and registers two observers, which the destructor removes. The offset
 * methods share one precondition check, and the cell height is measured again when the cell class
 * or the text size changes. PhoneNavigationController keeps rootController_ in step with the
 * bottom of its stack and forwards tab, URL and snapshot calls to it, so code that changes the
 * stack must also refresh that field.
 */
#include "phone/shared/PhoneViewController.h"

#include "phone/PhoneApplication.h"
#include "phone/shared/PHPreferences.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(PhoneViewController)
KQ_REGISTER_CLASS(PhoneNavigationController)

namespace {

std::shared_ptr<PhoneApplication> phoneApplication() { return kq::as<PhoneApplication>(UXApplication::sharedApplication()); }

// Falls back to 0 when there is no PhoneApplication, so the tests for style 2 then take the
// ordinary path.
int64_t interfaceStyle() {
    auto app = phoneApplication();
    return app ? app->userInterfaceStyle() : 0;
}

}  // namespace

std::shared_ptr<PhoneViewController> PhoneViewController::initWithLayoutNameBundle(std::optional<std::string> layoutName,
                                                                                   std::shared_ptr<KQObject> bundle) {
    auto controller = std::shared_ptr<PhoneViewController>(new PhoneViewController());
    controller->_initPhoneViewController(std::move(layoutName), std::move(bundle));
    return controller;
}

// Kept out of the constructor because shared_from_this() needs an owning shared_ptr to exist
// already, and because virtual calls made during base construction would not reach a subclass's
// tab item answers.
void PhoneViewController::_initPhoneViewController(std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    _initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    initializeIconAndTitle(*this);
    auto& centre = KQNotificationCenter::defaultCenter();
    // The observers capture a weak pointer: a strong one held by the notification centre would
    // keep the controller alive, and the destructor that removes them would never run.
    std::weak_ptr<PhoneViewController> weak = kq::as<PhoneViewController>(shared_from_this());
    deactivatedObserver_ = centre.addObserverForName(PhoneApplicationDeactivatedNotification, nullptr, nullptr,
                                                     [weak](const KQNotification&) {
                                                         if (auto self = weak.lock()) self->savePreferences();
                                                     });
    contentSizeObserver_ = centre.addObserverForName(UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
                                                     [weak](const KQNotification&) {
                                                         if (auto self = weak.lock()) self->contentSizeCategoryDidChange();
                                                     });
    if (interfaceStyle() == 2) extendsEdgesUnderBars_ = false;
}

PhoneViewController::~PhoneViewController() {
    auto& centre = KQNotificationCenter::defaultCenter();
    centre.removeObserver(deactivatedObserver_);
    centre.removeObserver(contentSizeObserver_);
}

// Accepts any view controller and finds its abilities by cast. A controller that is no
// PhoneTabItemSource gets an empty tab title and no badge. While the launch image is being made,
// the tab item and badge are left alone and a PhoneViewController's title becomes empty.
void PhoneViewController::initializeIconAndTitle(UXViewController& controller) {
    auto* source = dynamic_cast<PhoneTabItemSource*>(&controller);
    auto* phone = dynamic_cast<PhoneViewController*>(&controller);
    bool launchImage = UXApplication::shouldMakeUIForDefaultPNG();
    std::optional<int64_t> systemItem = source ? source->tabBarSystemItem() : std::nullopt;
    if (!launchImage) {
        // A system item takes precedence over an icon image. This step must precede the titles
        // below, since setTabBarItem() replaces the item they are written to.
        if (systemItem) {
            controller.setTabBarItem(UXTabBarItem::initWithTabBarSystemItemTag(*systemItem, 0));
        } else if (source) {
            if (auto image = source->tabBarIconImage()) controller.tabBarItem()->setImage(*image);
        }
    }
    std::string title;
    if (!launchImage && source) title = source->tabBarIconName().value_or("");
    if (!launchImage) {
        if (systemItem)
            controller.tabBarItem()->setInternalTitle(title);
        else
            controller.tabBarItem()->setTitle(title);
    }
    if (phone) phone->setTitle(title);
    if (launchImage || !source || !source->classBadgeForTabItem()) return;
    // The badge may come from a store: read it off the main queue, set it on main.
    std::weak_ptr<UXViewController> weak = kq::as<UXViewController>(controller.shared_from_this());
    KQQueue::global(KQQoS::Default)->async([weak] {
        auto strong = weak.lock();
        // The cast is repeated on the locked object because the raw pointer from the outer
        // function could outlive its controller.
        auto* source = strong ? dynamic_cast<PhoneTabItemSource*>(strong.get()) : nullptr;
        if (!source) return;
        auto badge = source->classBadgeForTabItem();
        if (!badge) return;
        auto text = PHBadgeString(badge->exact, badge->count);
        KQQueue::main()->async([weak, text] {
            if (auto strong = weak.lock()) strong->tabBarItem()->setBadgeValue(text);
        });
    });
}

// The values are bit masks: 30 is 2 + 4 + 8 + 16, and 2 is the portrait bit alone. Without a
// PhoneApplication the answer is 2.
int64_t PhoneViewController::supportedInterfaceOrientations() const {
    auto app = phoneApplication();
    return app && app->contentViewCanRotate() ? 30 : 2;
}

// Tests all three conditions without stopping at the first, so one bad call can report several
// failures. False tells the caller to return before it dereferences the key or the scroll view.
bool PhoneViewController::checkOffsetCall(const char* operation, const std::optional<std::string>& key,
                                          const UXScrollView* scrollView) {
    bool ok = true;
    auto fail = [&](const char* prefix) {
        WXAssertionFailure(std::string(prefix) + operation);
        ok = false;
    };
    if (!isViewLoaded()) fail("View must be loaded before you call ");
    if (!key) fail("Passed nil key to ");
    if (!scrollView) fail("Passed nil scrollView to ");
    return ok;
}

void PhoneViewController::_saveOffsetDefaultForKey(const std::optional<std::string>& key, UXScrollView* scrollView) {
    if (!checkOffsetCall("_saveOffsetDefaultForKey:withScrollView:", key, scrollView)) return;
    // Adding the top inset makes a list resting at its top store 0: with an inset of 64, y is -64
    // and the sum is 0.
    float offset = static_cast<float>(scrollView->contentOffset().y + scrollView->contentInset().top);
    PHPreferencesSetValueInDomain(*key, KQValue(static_cast<double>(offset)), std::nullopt);
}

void PhoneViewController::_loadOffsetDefaultForKey(const std::optional<std::string>& key, UXScrollView* scrollView) {
    if (!checkOffsetCall("_loadOffsetDefaultForKey:withScrollView:", key, scrollView)) return;
    KQValue value = PHPreferencesGetValue(*key);
    // A missing or non-numeric preference leaves the list where it is.
    if (!value.isNumber()) return;
    float offset = static_cast<float>(value.doubleValue());
    // A list saved while pulled down past its top has a negative value; -12 is restored as 0.
    if (offset < 0) offset = 0;
    scrollView->setContentOffset({0, offset});
}

// The class name alone decides whether anything changes: passing the current name again ignores
// the new maker and skips the measurement.
void PhoneViewController::setCellClassForCachedCellHeight(const std::string& className, CellMaker maker) {
    if (className == cellClassName_) return;
    cellClassName_ = className;
    cellMaker_ = std::move(maker);
    _updateCachedCellHeight();
}

void PhoneViewController::_updateCachedCellHeight() {
    if (cellClassName_.empty() || !cellMaker_) return;
    auto cell = cellMaker_(1, PHSizingCellReuseIdentifier);
    if (!cell) return;
    // Before the view is loaded the cell is measured at width 0, without asking for the view. When
    // there is no maker or no cell, the previous height stays.
    double width = isViewLoaded() ? view()->frame().size.width : 0;
    cachedCellHeight_ = cell->sizeThatFits({width, 0}).height;
}

// The navigation stack.

std::shared_ptr<PhoneNavigationController> PhoneNavigationController::initWithRootViewController(
    const std::shared_ptr<UXViewController>& root) {
    auto navigation = std::shared_ptr<PhoneNavigationController>(new PhoneNavigationController());
    navigation->_initWithRootViewController(root);
    navigation->_updateRootViewController();
    auto& bar = navigation->navigationBar();
    if (interfaceStyle() == 2) {
        bar->setBackgroundImageForBarMetrics(UXImage::imageWithOperations({1, 1}, 1, false, {}), 0);
        bar->setBarStyle(1);
    } else {
        bar->setBarStyle(0);
    }
    navigation->clipsUnderlap_ = true;
    return navigation;
}

// Leaves rootController_ empty; the first push or setViewControllers() fills it, and until then
// the forwarded calls answer none or false.
std::shared_ptr<PhoneNavigationController> PhoneNavigationController::initWithLayoutNameBundle(
    std::optional<std::string> layoutName, std::shared_ptr<KQObject> bundle) {
    auto navigation = std::shared_ptr<PhoneNavigationController>(new PhoneNavigationController());
    navigation->_initWithLayoutNameBundle(std::move(layoutName), std::move(bundle));
    return navigation;
}

// The empty test must come first, as front() on an empty vector is undefined. A bottom controller
// that is no tab screen also clears the root.
void PhoneNavigationController::_updateRootViewController() {
    const auto& stack = viewControllers();
    rootController_ = !stack.empty() && dynamic_cast<PhoneTabViewController*>(stack.front().get()) ? stack.front() : nullptr;
}

// Swaps the stack through pushes without emptying it in between. From {A, B} to {C, D} it goes
// {A}, {A, C, D}, {C, D}. An empty list leaves {A}, because the old root is removed only when
// something lies above it.
void PhoneNavigationController::setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers) {
    auto old = viewControllers();
    if (!old.empty()) popToRootViewControllerAnimated(false);
    for (const auto& controller : controllers) pushViewControllerAnimated(controller, false);
    if (!old.empty() && viewControllers().size() > 1) removeViewController(old.front());
    // Needed because pushes onto a non-empty stack don't refresh the root, and removing the old
    // one changes the bottom.
    _updateRootViewController();
}

void PhoneNavigationController::pushViewControllerAnimated(const std::shared_ptr<UXViewController>& controller,
                                                           bool animated) {
    UXNavigationController::pushViewControllerAnimated(controller, animated);
    if (viewControllers().size() == 1) _updateRootViewController();
}

// False while another screen covers the root, or when the root doesn't implement
// PhoneSnapshotting.
bool PhoneNavigationController::shouldSnapshot() const {
    auto* root = dynamic_cast<const PhoneSnapshotting*>(rootController_.get());
    return root && topViewController() == rootController_ && root->shouldSnapshot();
}

void PhoneNavigationController::prepareForSnapshot() {
    if (auto* root = dynamic_cast<PhoneSnapshotting*>(rootController_.get())) root->prepareForSnapshot();
}

int64_t PhoneNavigationController::tabViewType() const {
    auto* tab = rootTab();
    return tab ? tab->tabViewType() : PhoneTabViewTypeNone;
}

bool PhoneNavigationController::respondsToHandleURL() const {
    auto* tab = rootTab();
    return tab && tab->respondsToHandleURL();
}

// Checks the root's answer itself, so a URL is dropped quietly when the root can't take it.
void PhoneNavigationController::handleURL(const KQURL& url) {
    if (auto* tab = rootTab(); tab && tab->respondsToHandleURL()) tab->handleURL(url);
}

std::shared_ptr<UXScrollView> PhoneNavigationController::scrollViewForTesting() const {
    auto* tab = rootTab();
    return tab ? tab->scrollViewForTesting() : nullptr;
}
