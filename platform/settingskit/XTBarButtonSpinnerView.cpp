#include "platform/settingskit/XTBarButtonSpinnerView.h"

#include <map>
#include <vector>

#include "platform/core/KQShared.h"

namespace {

struct RunningSpinner {
    std::weak_ptr<UXNavigationItem> navItem;
    std::vector<std::shared_ptr<UXBarButtonItem>> heldItems;
    std::shared_ptr<UXBarButtonItem> spinner;
};

std::map<std::string, RunningSpinner>& runningSpinners() {
    static std::map<std::string, RunningSpinner> running;
    [[maybe_unused]] static const bool resets = [] {
        kq::detail::addTestResetHook([] { running.clear(); });
        return true;
    }();
    return running;
}

}  // namespace

std::shared_ptr<UXBarButtonItem> XTBarButtonSpinnerView::init() {
    auto spinner = UXActivityIndicatorView::initWithFrame(GRRect(0, 0, 20, 20));
    spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
    return UXBarButtonItem::initWithCustomView(spinner);
}

std::shared_ptr<UXActivityIndicatorView> XTBarButtonSpinnerView::spinnerOf(const UXBarButtonItem& item) {
    return std::dynamic_pointer_cast<UXActivityIndicatorView>(item.customView());
}

void XTBarButtonSpinnerView::startAnimating(const UXBarButtonItem& item) {
    if (auto spinner = spinnerOf(item)) spinner->startAnimating();
}

void XTBarButtonSpinnerView::stopAnimating(const UXBarButtonItem& item) {
    if (auto spinner = spinnerOf(item)) spinner->stopAnimating();
}

void XTBarButtonSpinnerView::startAnimatingInNavItemForIdentifier(const std::shared_ptr<UXNavigationItem>& navItem,
                                                                  const std::string& identifier) {
    if (!navItem) return;
    auto& running = runningSpinners();
    // A second start under the same identifier first gives back what the first one held.
    if (running.count(identifier)) stopAnimatingForIdentifier(identifier);
    RunningSpinner entry{navItem, navItem->rightBarButtonItems(), init()};
    navItem->setRightBarButtonItemAnimated(entry.spinner, true);
    startAnimating(*entry.spinner);
    running[identifier] = std::move(entry);
}

void XTBarButtonSpinnerView::stopAnimatingForIdentifier(const std::string& identifier) {
    auto& running = runningSpinners();
    auto it = running.find(identifier);
    if (it == running.end()) return;
    RunningSpinner entry = std::move(it->second);
    running.erase(it);
    stopAnimating(*entry.spinner);
    auto navItem = entry.navItem.lock();
    if (navItem && navItem->rightBarButtonItem() == entry.spinner)
        navItem->setRightBarButtonItemsAnimated(std::move(entry.heldItems), true);
}

bool XTBarButtonSpinnerView::isAnimatingForIdentifier(const std::string& identifier) {
    return runningSpinners().count(identifier) > 0;
}
