#include "platform/ui/UXTabBarController.h"

#include <algorithm>

#include "platform/ui/UXAppearance.h"
#include "platform/ui/UXView.h"

KQ_REGISTER_CLASS(UXTabBarItem)
KQ_REGISTER_CLASS(UXTabBarController)
KQ_REGISTER_CLASS(UXTabBar)

std::shared_ptr<UXTabBarItem> UXTabBarItem::initWithTitleImage(std::string title, UXImageRef image) {
    auto item = std::shared_ptr<UXTabBarItem>(new UXTabBarItem());
    item->title_ = std::move(title);
    item->image_ = std::move(image);
    return item;
}

std::shared_ptr<UXTabBarItem> UXTabBarItem::initWithTitleImageSelectedImage(std::string title, UXImageRef image,
                                                                           UXImageRef selectedImage) {
    auto item = initWithTitleImage(std::move(title), std::move(image));
    item->selectedImage_ = std::move(selectedImage);
    return item;
}

std::shared_ptr<UXTabBarItem> UXTabBarItem::initWithTabBarSystemItemTag(int64_t systemItem, int64_t tag) {
    auto item = std::shared_ptr<UXTabBarItem>(new UXTabBarItem());
    item->systemItem_ = systemItem;
    item->tag_ = tag;
    return item;
}

const std::shared_ptr<UXTabBarItem>& UXViewController::tabBarItem() {
    if (!tabBarItem_) tabBarItem_ = UXTabBarItem::initWithTitleImage("", nullptr);
    return tabBarItem_;
}

std::shared_ptr<UXTabBarController> UXTabBarController::init() {
    auto controller = std::shared_ptr<UXTabBarController>(new UXTabBarController());
    controller->_initTabBarController();
    return controller;
}

void UXTabBarController::_initTabBarController() { _initWithLayoutNameBundle(std::nullopt, nullptr); }

std::shared_ptr<UXTabBar> UXTabBar::initWithFrame(GRRect frame) {
    auto bar = std::shared_ptr<UXTabBar>(new UXTabBar());
    bar->_initWithFrame(frame);
    const KQValue style = UXAppearance::valueForKey(kqClass(), {}, "barStyle");
    if (!style.isNil()) bar->barStyle_ = style.integerValue();
    const KQValue translucent = UXAppearance::valueForKey(kqClass(), {}, "translucent");
    if (!translucent.isNil()) bar->translucent_ = translucent.boolValue();
    return bar;
}

const std::shared_ptr<UXTabBar>& UXTabBarController::tabBar() {
    if (!tabBar_) {
        constexpr GRFloat height = 49;
        const GRRect bounds = view()->bounds();
        tabBar_ = UXTabBar::initWithFrame(GRRect{0, bounds.size.height - height, bounds.size.width, height});
        tabBar_->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                     static_cast<uint64_t>(UXViewAutoresizing::FlexibleTopMargin)));
        view()->addSubview(tabBar_);
    }
    return tabBar_;
}

void UXTabBarController::setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                                            std::vector<std::shared_ptr<UXTabBarItem>> items) {
    for (auto old : std::vector<std::shared_ptr<UXViewController>>(childViewControllers())) {
        old->willMoveToParentViewController(nullptr);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    items_.clear();
    for (size_t i = 0; i < controllers.size(); ++i) {
        addChildViewController(controllers[i]);
        controllers[i]->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
        items_.push_back(i < items.size() && items[i] ? items[i] : controllers[i]->tabBarItem());
    }
    selected_.reset();
    if (!controllers.empty()) setSelectedViewController(controllers.front());
}

std::shared_ptr<UXTabBarItem> UXTabBarController::tabBarItemForViewController(
    const std::shared_ptr<UXViewController>& controller) const {
    const auto& children = childViewControllers();
    auto it = std::find(children.begin(), children.end(), controller);
    return it == children.end() ? nullptr : items_[static_cast<size_t>(it - children.begin())];
}

void UXTabBarController::setSelectedViewController(const std::shared_ptr<UXViewController>& controller) {
    const auto& children = childViewControllers();
    if (!controller || std::find(children.begin(), children.end(), controller) == children.end()) return;
    auto previous = selected_.lock();
    // A switch while the tabs are on screen: the old tab disappears and the new one appears.
    const bool switching = _isAppeared() && previous && previous != controller;
    if (switching) {
        controller->loadViewIfNeeded();
        previous->beginAppearanceTransition(false, false);
        controller->beginAppearanceTransition(true, false);
    }
    if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    selected_ = controller;
    controller->view()->setFrame(view()->bounds());
    view()->addSubview(controller->view());
    if (switching) {
        previous->endAppearanceTransition();
        controller->endAppearanceTransition();
    }
    controller->_viewControllerWasSelected();
}

bool UXTabBarController::_tapTabAtIndex(size_t index) {
    if (index >= childViewControllers().size()) return false;
    auto controller = childViewControllers()[index];
    auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, controller)) return false;
    setSelectedViewController(controller);
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, controller);
    return true;
}

std::optional<GRRect> UXTabBarFrameSeenFromController(UXViewController& controller) {
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController()) {
        auto tabs = std::dynamic_pointer_cast<UXTabBarController>(parent);
        if (!tabs) continue;
        const auto& bar = tabs->tabBar();
        return bar->superview() ? bar->superview()->convertRectToView(bar->frame(), controller.view().get()) : bar->frame();
    }
    return std::nullopt;
}
