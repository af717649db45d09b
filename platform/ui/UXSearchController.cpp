#include "platform/ui/UXSearchController.h"

#include <map>
#include <mutex>

#include "platform/dispatch/KQQueue.h"
#include "platform/ui/UXControls.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXViewController.h"

std::shared_ptr<UXSearchController> UXSearchController::initWithSearchResultsController(std::shared_ptr<UXViewController> results) {
    auto controller = std::shared_ptr<UXSearchController>(new UXSearchController);
    controller->results_ = std::move(results);
    controller->searchBar_ = UXSearchBar::initWithFrame({{0, 0}, {0, 56}});
    std::weak_ptr<UXSearchController> weak = controller;
    controller->textObservation_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXTextFieldTextDidChangeNotification, controller->searchBar_->searchField().get(), KQQueue::main(),
        [weak](const KQNotification&) {
            if (auto strong = weak.lock()) strong->_textDidChange();
        });
    return controller;
}

UXSearchController::~UXSearchController() {
    if (textObservation_) KQNotificationCenter::defaultCenter().removeObserver(textObservation_);
}

void UXSearchController::_setSearchTextFromUser(std::string text) {
    searchBar_->setText(std::move(text));
    _textDidChange();
}

void UXSearchController::_textDidChange() {
    if (auto updater = searchResultsUpdater()) updater->updateSearchResultsForSearchController(*this);
}

namespace {

struct ItemSearchState {
    std::weak_ptr<UXNavigationItem> item;
    UXSearchControllerRef controller;
    bool hidesWhenScrolling = true;
};

std::mutex& itemMutex() {
    static std::mutex mutex;
    return mutex;
}

std::map<const UXNavigationItem*, ItemSearchState>& itemStates() {
    static std::map<const UXNavigationItem*, ItemSearchState> states;
    return states;
}

// A state for a live item only: an address reused by a new item starts afresh.
ItemSearchState* liveState(const UXNavigationItem& item) {
    auto& states = itemStates();
    auto found = states.find(&item);
    if (found == states.end()) return nullptr;
    auto owner = found->second.item.lock();
    if (owner.get() != &item) {
        states.erase(found);
        return nullptr;
    }
    return &found->second;
}

ItemSearchState& stateForItem(const std::shared_ptr<UXNavigationItem>& item) {
    auto& states = itemStates();
    for (auto it = states.begin(); it != states.end();) it = it->second.item.expired() ? states.erase(it) : std::next(it);
    if (auto* state = liveState(*item)) return *state;
    auto& state = states[item.get()];
    state = ItemSearchState{item, nullptr, true};
    return state;
}

}  // namespace

UXSearchControllerRef UXNavigationItemSearchController(const UXNavigationItem& item) {
    std::lock_guard lock(itemMutex());
    auto* state = liveState(item);
    return state ? state->controller : nullptr;
}

void UXNavigationItemSetSearchController(const std::shared_ptr<UXNavigationItem>& item, UXSearchControllerRef controller) {
    if (!item) return;
    std::lock_guard lock(itemMutex());
    stateForItem(item).controller = std::move(controller);
}

bool UXNavigationItemHidesSearchBarWhenScrolling(const UXNavigationItem& item) {
    std::lock_guard lock(itemMutex());
    auto* state = liveState(item);
    return state ? state->hidesWhenScrolling : true;
}

void UXNavigationItemSetHidesSearchBarWhenScrolling(const std::shared_ptr<UXNavigationItem>& item, bool hides) {
    if (!item) return;
    std::lock_guard lock(itemMutex());
    stateForItem(item).hidesWhenScrolling = hides;
}

void UXNavigationItemCollapseSearchPalette(const std::shared_ptr<UXNavigationItem>& item, double duration,
                                           std::function<void()> completion) {
    auto controller = item ? UXNavigationItemSearchController(*item) : nullptr;
    if (!controller) {
        if (completion) completion();
        return;
    }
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
