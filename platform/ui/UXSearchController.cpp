/*
 * Drives a search bar through activation and dismissal and passes its text changes to a weakly
 * held updater. Typing arrives as a text-field notification, which counts while the controller is
 * active; setting text or toggling activity calls the updater directly through _update. The free
 * functions keep what belongs to navigation items and pages in three side tables keyed by the
 * object, so those classes need no field for it. A missing table entry stands for the default.
 */
#include "platform/ui/UXSearchController.h"

#include <map>

#include "platform/ui/UXSideTable.h"

KQ_REGISTER_CLASS(UXSearchController)

namespace {

template <typename Value>
using SideTable = kq::detail::UXSideTable<Value>;

SideTable<std::weak_ptr<UXSearchController>>& searchControllers() {
    static SideTable<std::weak_ptr<UXSearchController>> table;
    return table;
}

SideTable<bool>& hidesSearchBarWhenScrolling() {
    static SideTable<bool> table;
    return table;
}

SideTable<bool>& presentationContexts() {
    static SideTable<bool> table;
    return table;
}

}  // namespace

std::shared_ptr<UXSearchController> UXSearchController::initWithSearchResultsController(std::shared_ptr<UXViewController> resultsController) {
    auto controller = std::shared_ptr<UXSearchController>(new UXSearchController());
    controller->resultsController_ = std::move(resultsController);
    controller->searchBar_ = UXSearchBar::initWithFrame({0, 0, 320, 56});
    // The notification centre keeps this block, so a strong capture would keep the controller
    // alive and its destructor, which removes the observer, would not run.
    std::weak_ptr<UXSearchController> weak = controller;
    controller->textObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, controller->searchBar_->searchField().get(), nullptr, [weak](const KQNotification&) {
            if (auto held = weak.lock(); held && held->active_) held->_update();
        });
    return controller;
}

UXSearchController::~UXSearchController() { KQNotificationCenter::defaultCenter().removeObserver(textObserver_); }

void UXSearchController::_update() {
    if (auto updater = updater_.lock()) updater->updateSearchResultsForSearchController(*this);
}

void UXSearchController::setActive(bool active) {
    if (active == active_) return;
    // Delegate and updater callbacks may drop the last outside reference; this one keeps the
    // controller alive until the method returns. The delegate is locked once as well, so the will
    // and did calls reach the same object even if it is replaced in between.
    auto keep = std::static_pointer_cast<UXSearchController>(shared_from_this());
    auto delegate = delegate_.lock();
    if (active) {
        if (delegate) delegate->willPresentSearchController(*this);
        active_ = true;
        searchBar_->becomeFirstResponder();
        _update();
        if (delegate) delegate->didPresentSearchController(*this);
        return;
    }
    if (delegate) delegate->willDismissSearchController(*this);
    // Cleared before the text: should emptying the bar post a change, the observer finds an
    // inactive controller and stays quiet, so the updater hears from the _update below.
    active_ = false;
    searchBar_->setText("");
    searchBar_->resignFirstResponder();
    _update();
    if (delegate) delegate->didDismissSearchController(*this);
}

void UXSearchController::_setSearchTextFromUser(std::string text) {
    searchBar_->setText(std::move(text));
    _update();
}

void UXSearchController::setSearchText(std::string text) {
    searchBar_->setText(std::move(text));
    if (active_) _update();
}

void UXNavigationItemSetSearchController(const UXNavigationItem& item, const std::shared_ptr<UXSearchController>& controller) {
    searchControllers().set(item, controller);
}

void UXNavigationItemSetSearchController(const std::shared_ptr<UXNavigationItem>& item, const UXSearchControllerRef& controller) {
    if (item) UXNavigationItemSetSearchController(*item, controller);
}

std::shared_ptr<UXSearchController> UXNavigationItemSearchController(const UXNavigationItem& item) {
    const auto* found = searchControllers().find(item);
    return found ? found->lock() : nullptr;
}

bool UXNavigationItemHidesSearchBarWhenScrolling(const UXNavigationItem& item) {
    const bool* found = hidesSearchBarWhenScrolling().find(item);
    // No entry counts as yes here, whereas the presentation-context lookup below counts it as no.
    return !found || *found;
}

void UXNavigationItemSetHidesSearchBarWhenScrolling(const std::shared_ptr<UXNavigationItem>& item, bool hides) {
    if (item) hidesSearchBarWhenScrolling().set(*item, hides);
}

void UXNavigationItemCollapseSearchPalette(const std::shared_ptr<UXNavigationItem>& item, double duration,
                                           std::function<void()> completion) {
    auto controller = item ? UXNavigationItemSearchController(*item) : nullptr;
    if (!controller) {
        if (completion) completion();
        return;
    }
    // The animation holds the bar itself, so it can finish even if the controller goes away
    // meanwhile.
    auto bar = controller->searchBar();
    UXView::animateWithDuration(
        duration,
        [bar] {
            auto frame = bar->frame();
            frame.size.height = 0;
            bar->setFrame(frame);
        },
        [completion = std::move(completion)](bool) {
            if (completion) completion();
        });
}

void UXViewControllerSetDefinesPresentationContext(const UXViewController& page, bool defines) { presentationContexts().set(page, defines); }

bool UXViewControllerDefinesPresentationContext(const UXViewController& page) {
    const bool* found = presentationContexts().find(page);
    return found && *found;
}
