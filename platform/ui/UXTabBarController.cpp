/*
 * Shows one child controller's view at a time and draws the bar of items over it. Items are kept
 * in a list parallel to the children, so both are filled together and matched by position. Code
 * and taps both select through setSelectedViewController, with the delegate consulted only around
 * taps. A bar with a living controller leaves its drawing to that controller, which paints it
 * after the page; shownBar decides where it lies, or makes a temporary one when tabBar() was never
 * called. Layout, insets and pictures share barHeight, 49 points plus the bottom safe area.
 */
#include "platform/ui/UXTabBarController.h"

#include <algorithm>

#include "platform/ui/UXAppearanceDrawing.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXGlyphs.h"
#include "platform/ui/UXView.h"
#include "platform/ui/UXVisualEffectView.h"

KQ_REGISTER_CLASS(UXTabBarItem)
KQ_REGISTER_CLASS(UXTabBarController)
KQ_REGISTER_CLASS(UXTabBar)

std::shared_ptr<UXTabBarItem> UXTabBarItem::initWithTitleImage(std::string title, UXImageRef image) {
    // The constructor is protected, so make_shared could not reach it.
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

std::optional<UXTextAttributes> UXTabBarItem::badgeTextAttributesForState(UXControlState state) const {
    auto found = badgeTextAttributes_.find(state);
    if (found == badgeTextAttributes_.end()) return std::nullopt;
    return found->second;
}

std::shared_ptr<UXTabBarItem> UXTabBarItem::initWithTabBarSystemItemTag(int64_t systemItem, int64_t tag) {
    auto item = std::shared_ptr<UXTabBarItem>(new UXTabBarItem());
    item->systemItem_ = systemItem;
    item->tag_ = tag;
    // A system item shows the toolkit's glyph, and its word unless the app names it.
    item->image_ = UXTabBarSystemItemImage(systemItem);
    // This goes into the internal title, leaving the title empty, so a title the app sets later
    // wins when the bar is drawn.
    item->internalTitle_ = UXTabBarSystemItemTitle(systemItem);
    return item;
}

const std::shared_ptr<UXTabBarItem>& UXViewController::tabBarItem() {
    // Made on first use and then kept, so changes made through it reach the bar, whose controller
    // holds the same object.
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
    return bar;
}

const std::shared_ptr<UXTabBar>& UXTabBarController::tabBar() {
    if (!tabBar_) {
        constexpr GRFloat height = 49;
        const GRRect bounds = view()->bounds();
        tabBar_ = UXTabBar::initWithFrame(GRRect{0, bounds.size.height - height, bounds.size.width, height});
        // The flexible top margin keeps the bar at the bottom when the view's height changes
        // between layouts.
        tabBar_->setAutoresizingMask(static_cast<UXViewAutoresizing>(static_cast<uint64_t>(UXViewAutoresizing::FlexibleWidth) |
                                                                     static_cast<uint64_t>(UXViewAutoresizing::FlexibleTopMargin)));
        view()->addSubview(tabBar_);
        tabBar_->_setTabBarController(std::static_pointer_cast<UXTabBarController>(shared_from_this()));
    }
    return tabBar_;
}

void UXTabBarController::setViewControllers(const std::vector<std::shared_ptr<UXViewController>>& controllers,
                                            std::vector<std::shared_ptr<UXTabBarItem>> items) {
    // The loop runs over a copy because removeFromParentViewController changes the child list it
    // would otherwise be walking.
    for (auto old : std::vector<std::shared_ptr<UXViewController>>(childViewControllers())) {
        old->willMoveToParentViewController(nullptr);
        if (old->isViewLoaded()) old->view()->removeFromSuperview();
        old->removeFromParentViewController();
    }
    items_.clear();
    for (size_t i = 0; i < controllers.size(); ++i) {
        addChildViewController(controllers[i]);
        controllers[i]->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
        // A missing or null entry falls back to the controller's own item: with three controllers
        // and items {a, null}, the first gets a, the other two their own.
        items_.push_back(i < items.size() && items[i] ? items[i] : controllers[i]->tabBarItem());
    }
    // With the old tab forgotten, the selection below finds no previous one and sends no
    // disappearance to a controller that has already left. An empty list leaves nothing selected.
    selected_.reset();
    if (!controllers.empty()) setSelectedViewController(controllers.front());
}

std::shared_ptr<UXTabBarItem> UXTabBarController::tabBarItemForViewController(
    const std::shared_ptr<UXViewController>& controller) const {
    const auto& children = childViewControllers();
    auto it = std::find(children.begin(), children.end(), controller);
    // The child's position is used directly as the index into items_, which holds only while the
    // two lists match.
    return it == children.end() ? nullptr : items_[static_cast<size_t>(it - children.begin())];
}

void UXTabBarController::setSelectedViewController(const std::shared_ptr<UXViewController>& controller) {
    const auto& children = childViewControllers();
    // Null and controllers that are not children are ignored. The current tab is let through: its
    // view is taken out and put back, without appearance calls.
    if (!controller || std::find(children.begin(), children.end(), controller) == children.end()) return;
    auto previous = selected_.lock();
    // A switch while the tabs are on screen: the old tab disappears and the new one appears.
    const bool switching = _isAppeared() && previous && previous != controller;
    if (switching) {
        // The view is loaded before either transition begins, so loading is over by the time the
        // controller is told it will appear.
        controller->loadViewIfNeeded();
        previous->beginAppearanceTransition(false, false);
        controller->beginAppearanceTransition(true, false);
    }
    if (previous && previous->isViewLoaded()) previous->view()->removeFromSuperview();
    // Only a weak reference is kept; the child list is what holds the tab alive.
    selected_ = controller;
    controller->view()->setFrame(frameForSelectedView());
    // The tab's page lies under the bar, so what scrolls there goes under the bar's backdrop, not over it.
    if (tabBar_ && tabBar_->superview() == view())
        view()->insertSubviewBelowSubview(controller->view(), tabBar_);
    else
        view()->addSubview(controller->view());
    if (switching) {
        // Both transitions end only after the views have been swapped, so the begin and end calls
        // enclose the change in the tree.
        previous->endAppearanceTransition();
        controller->endAppearanceTransition();
    }
    controller->_viewControllerWasSelected();
}

double UXTabBarController::barHeight() const
{
    // A hidden bar, or one moved to another view, covers nothing. A bar not made yet still counts
    // at full height, since pictures show one anyway.
    if (tabBar_ && (tabBar_->isHidden() || tabBar_->superview() != viewIfLoaded())) return 0;
    return 49 + (viewIfLoaded() ? viewIfLoaded()->safeAreaInsets().bottom : 0);
}

UXEdgeInsets UXTabBarController::_barInsetsOverContent() { return {0, 0, barHeight(), 0}; }

GRRect UXTabBarController::frameForSelectedView()
{
    const GRSize size = view()->bounds().size;
    // Only an existing opaque bar shortens the page; otherwise it runs the full height underneath.
    // In a view 812 high with a bottom inset of 34, an opaque bar leaves 812 - 83 = 729.
    const double covered = tabBar_ && !tabBar_->isTranslucent() ? barHeight() : 0;
    return {0, 0, size.width, std::max(0.0, size.height - covered)};
}

void UXTabBarController::viewDidLayoutSubviews()
{
    UXViewController::viewDidLayoutSubviews();
    const GRSize size = view()->bounds().size;
    if (tabBar_ && tabBar_->superview() == view()) {
        // tabBar() made the bar 49 high without the safe area; here it grows to include it. With
        // an inset of 34 in a view 812 high, it goes from y 763 to y 729 and is 83 high.
        const double height = 49 + view()->safeAreaInsets().bottom;
        tabBar_->setFrame({0, size.height - height, size.width, height});
    }
    // A page whose view now sits under some other parent is left where it is.
    if (auto shown = selectedViewController(); shown && shown->isViewLoaded() && shown->view()->superview() == view())
        shown->view()->setFrame(frameForSelectedView());
}

bool UXTabBarController::_tapTabAtIndex(size_t index) {
    if (index >= childViewControllers().size()) return false;
    // A copy of the pointer, so the controller outlives a delegate that replaces the tabs while
    // being asked.
    auto controller = childViewControllers()[index];
    auto delegate = delegate_.lock();
    if (delegate && !delegate->tabBarControllerShouldSelectViewController(*this, controller)) return false;
    setSelectedViewController(controller);
    if (delegate) delegate->tabBarControllerDidSelectViewController(*this, controller);
    return true;
}

std::optional<GRRect> UXTabBarFrameSeenFromController(UXViewController& controller) {
    // The search starts at the parent and stops at the nearest tab bar controller, so nested ones
    // give the innermost bar.
    for (auto parent = controller.parentViewController(); parent; parent = parent->parentViewController()) {
        auto tabs = std::dynamic_pointer_cast<UXTabBarController>(parent);
        if (!tabs) continue;
        // This makes the bar, and loads the tab controller's view, if neither has happened yet.
        const auto& bar = tabs->tabBar();
        return bar->superview() ? bar->superview()->convertRectToView(bar->frame(), controller.view().get()) : bar->frame();
    }
    return std::nullopt;
}

// Pictures of the bar.

namespace {

// A background view of the bar's own (its first subview, across the whole bar, holding a backdrop), which
// stands in for the bar's fill as the platform's background view does; none when the bar has none.
const UXBackdropView* ownBackdrop(const UXTabBar& bar)
{
    const auto& subviews = bar.subviews();
    if (subviews.empty()) return nullptr;
    const UXView& first = *subviews.front();
    const GRRect b = bar.bounds(), f = first.frame();
    // Each edge may fall short by up to half a point: on a bar 83 high, a first subview ending at
    // 82.6 still counts, one ending at 82 does not.
    if (first.isHidden() || f.minX() > b.minX() + 0.5 || f.minY() > b.minY() + 0.5 || f.maxX() < b.maxX() - 0.5 || f.maxY() < b.maxY() - 0.5)
        return nullptr;
    if (const auto* own = kq::as<UXBackdropView>(&first)) return own;
    // The search goes one level down only; a backdrop nested deeper is not found.
    for (const auto& inner : first.subviews())
        if (const auto* backdrop = kq::as<UXBackdropView>(inner.get()); backdrop && !backdrop->isHidden()) return backdrop;
    return nullptr;
}

}  // namespace

void UXTabBar::_drawAppearanceInContext(UXGraphicsContext& context)
{
    // Drawing here as well would paint an attached bar twice, since its controller draws it over
    // the page.
    if (!controller_.lock()) _drawBarInContext(context);
}

void UXTabBar::_drawBarInContext(UXGraphicsContext& context)
{
    const GRSize size = bounds().size;
    if (size.width <= 0 || size.height <= 0) return;
    // A background view of its own draws the bar's backdrop and hairline (painted before this, under the items).
    const UXBackdropView* backdrop = ownBackdrop(*this);
    const bool dark = backdrop ? backdrop->isDark() : barStyle_ == 1 || barStyle_ == 2;
    if (!backdrop) {
        // The fill is chosen in order: the image, then the view's own background colour, for which
        // nothing is painted here, then the bar tint, then the style's grey. Only that grey takes
        // its opacity from translucency.
        if (backgroundImage_)
            kq::detail::drawImage(context, backgroundImage_, {{0, 0}, size}, nullptr);
        else if (!backgroundColor())
            kq::detail::fillBackdrop(context, {{0, 0}, size},
                                     barTintColor_ ? barTintColor_
                                                   : UXColor::colorWithWhiteAlpha(dark ? 0.1 : 0.97, translucent_ ? kq::detail::kTranslucentBarOpacity : 1));
        if (!hidesShadow_)
            kq::detail::strokeLine(context, {0, 0.25}, {size.width, 0.25}, UXColor::colorWithWhiteAlpha(dark ? 0.3 : 0.7, 1), 0.5);
    }
    auto controller = controller_.lock();
    // A bar without a controller has no items to show and ends with its background.
    if (!controller) return;
    const auto& tabs = controller->viewControllers();
    if (tabs.empty()) return;
    const UXColorRef tint = kq::detail::effectiveTintColor(*this);
    const UXColorRef idle = UXColor::colorWithWhiteAlpha(dark ? 0.6 : 0.57, 1);
    // Equal slots: 390 points and three tabs give 130 each, with centres at 65, 195 and 325.
    const double slot = size.width / double(tabs.size());
    const auto font = UXFont::systemFontOfSizeWeight(10, UXFontWeight::Medium);
    for (size_t i = 0; i < tabs.size(); ++i) {
        auto item = controller->tabBarItemForViewController(tabs[i]);
        if (!item) continue;
        const bool selected = tabs[i] == controller->selectedViewController();
        const UXColorRef ink = selected ? tint : idle;
        const double centre = slot * (double(i) + 0.5);
        UXImageRef image = selected && item->selectedImage() ? item->selectedImage() : item->image();
        if (image) {
            // Items show their images as templates unless they asked to be drawn as they are.
            if (image->renderingMode() != 1) image = UXImage::imageWithRenderingMode(image, 2);
            // Images larger than 30 by 28 are scaled down to fit, so 60 by 56 becomes 30 by 28;
            // smaller ones keep their size and are centred.
            const GRRect box = kq::detail::contentModeRect(image->size(), {centre - 15, 4, 30, 28},
                                                          image->size().width > 30 || image->size().height > 28 ? UXViewContentMode::ScaleAspectFit
                                                                                                               : UXViewContentMode::Center);
            kq::detail::drawImage(context, image, box, ink);
        }
        const std::string title = item->title().empty() ? item->internalTitle() : item->title();
        // The title sits below the image, or near the middle of the 49 points when there is none,
        // with 2 points free on each side.
        kq::detail::drawTextInRect(context, title, font, ink, {slot * double(i) + 2, image ? 33.0 : 16.0, slot - 4, 13},
                                   UXTextAlignment::Center);
        if (auto badge = item->badgeValue(); badge && !badge->empty()) {
            const auto badgeFont = UXFont::systemFontOfSize(13);
            // The width is estimated from the string's byte count, not measured. With a line
            // height of 15, "12" gives 15 * 0.6 * 2 + 10 = 28; 18 is the least, which makes a
            // circle. The pill's left edge stays put, so longer badges grow to the right.
            const double width = std::max(18.0, badgeFont->lineHeight() * 0.6 * double(badge->size()) + 10);
            const GRRect pill{centre + 6, 2, width, 18};
            const auto text = item->badgeTextAttributesForState(UXControlState::Normal);
            kq::detail::fillRoundedRect(context, pill, 9, item->badgeColor() ? item->badgeColor() : UXColor::systemRedColor());
            kq::detail::drawTextInRect(context, *badge, badgeFont, text && text->foregroundColor ? text->foregroundColor : UXColor::whiteColor(), pill,
                                       UXTextAlignment::Center);
        }
    }
}

// Where the bar shows over the tab, in the root view's coordinates, and the bar drawn there;
// none while the bar is hidden or faded out.
std::optional<std::pair<GRRect, std::shared_ptr<UXTabBar>>> UXTabBarController::shownBar()
{
    std::shared_ptr<UXTabBar> bar = tabBar_;
    GRRect frame;
    if (bar) {
        if (bar->isHidden() || bar->alpha() < 0.01 || bar->superview() != viewIfLoaded()) return std::nullopt;
        frame = bar->frame();
        // The bounds origin is taken off to get the place within the visible area: a bar at y 829
        // in bounds starting at y 100 lies at 729.
        frame.origin = {frame.x() - view()->bounds().x(), frame.y() - view()->bounds().y()};
    } else {
        // A bar nobody asked for still shows along the bottom, above the safe area's edge.
        const GRSize size = view()->bounds().size;
        frame = {0, size.height - barHeight(), size.width, barHeight()};
        bar = UXTabBar::initWithFrame(frame);
        // Without its controller the bar would draw no items. It is not stored in tabBar_ or added
        // to the view, so taking a picture leaves the tree unchanged.
        bar->_setTabBarController(std::static_pointer_cast<UXTabBarController>(shared_from_this()));
        // It takes the tint of the page it lies over, as the controller's own bar does.
        bar->_setHolder(view());
    }
    return std::pair{frame, bar};
}

void UXTabBarController::_drawOverViewInContext(UXGraphicsContext& context)
{
    auto shown = shownBar();
    if (!shown) return;
    const auto& [frame, bar] = *shown;
    context.saveGState();
    // The bar draws from its own origin, so the context is moved to the bar's corner first and
    // restored afterwards.
    context.translateBy(frame.x(), frame.y());
    bar->_drawBarInContext(context);
    context.restoreGState();
}

std::vector<UXViewController::PictureBar> UXTabBarController::_barsForPicture()
{
    auto shown = shownBar();
    if (!shown) return {};
    // A temporary bar is reported with a null view, as it is gone once this returns.
    return {{"tab", shown->first, shown->second == tabBar_ ? std::static_pointer_cast<UXView>(tabBar_) : nullptr}};
}
