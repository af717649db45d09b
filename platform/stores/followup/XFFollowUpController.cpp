/*
 * Keeps follow-up items in one process-wide table keyed by client identifier, and lets controllers
 * list, post and clear them. A controller holds only its client string, so two controllers made
 * with the same string work on the same items. Posting through a controller ends in the test
 * face's postItem, which gives both routes one replacement rule. One non-recursive mutex guards
 * the whole shared state, so a function holding it must not call another that locks it.
 */
#include "platform/stores/followup/XFFollowUpController.h"

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(XFFollowUpController)

namespace {

// The two errors act as switches: while one is non-null, the matching list or clear call fails
// with it.
struct Service {
    std::mutex mutex;
    std::map<std::string, std::vector<XFFollowUpController::ItemRef>> items;
    KQErrorRef listError, clearError;
    std::vector<std::string> requests;
};

Service& service() {
    // Built on first use and never deleted, so it stays usable while static destructors run at
    // exit. The hook calls reset(), which calls service() again, so it must not run before this
    // initializer has returned.
    static Service* shared = [] {
        auto* made = new Service();
        kq::detail::addTestResetHook([] { XFFollowUpTesting::reset(); });
        return made;
    }();
    return *shared;
}

}  // namespace

std::shared_ptr<XFFollowUpAction> XFFollowUpAction::initWithLabelURL(std::string label, std::optional<std::string> url) {
    auto action = std::shared_ptr<XFFollowUpAction>(new XFFollowUpAction());
    action->label_ = std::move(label);
    action->url_ = std::move(url);
    return action;
}

std::shared_ptr<XFFollowUpItem> XFFollowUpItem::initWithIdentifierTitleActions(
    std::string uniqueIdentifier, std::string title, std::vector<std::shared_ptr<const XFFollowUpAction>> actions) {
    auto item = std::shared_ptr<XFFollowUpItem>(new XFFollowUpItem());
    item->uniqueIdentifier_ = std::move(uniqueIdentifier);
    item->title_ = std::move(title);
    item->actions_ = std::move(actions);
    return item;
}

std::shared_ptr<XFFollowUpController> XFFollowUpController::initWithClientIdentifier(std::string clientIdentifier) {
    auto controller = std::shared_ptr<XFFollowUpController>(new XFFollowUpController());
    controller->client_ = std::move(clientIdentifier);
    return controller;
}

std::optional<std::vector<XFFollowUpController::ItemRef>> XFFollowUpController::pendingFollowUpItems(KQErrorRef* error) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    if (s.listError) {
        if (error) *error = s.listError;
        return std::nullopt;
    }
    // A client not seen before gets an empty list here, not nullopt, which is kept for refusals.
    // The caller receives a copy of the vector.
    return s.items[client_];
}

bool XFFollowUpController::postFollowUpItemError(const ItemRef& item, KQErrorRef* error) {
    if (!item) return false;
    {
        Service& s = service();
        // The block must end this lock before postItem takes the same mutex, or the thread would
        // lock it twice.
        std::lock_guard lock(s.mutex);
        s.requests.push_back("post " + client_ + " " + item->uniqueIdentifier());
    }
    (void)error;
    XFFollowUpTesting::postItem(client_, item);
    return true;
}

bool XFFollowUpController::clearPendingFollowUpItemsWithUniqueIdentifiersError(const std::vector<std::string>& identifiers,
                                                                               KQErrorRef* error) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    // Recorded ahead of the error check, so a refused clear still shows up in requests().
    for (const auto& identifier : identifiers) s.requests.push_back("clear " + client_ + " " + identifier);
    if (s.clearError) {
        if (error) *error = s.clearError;
        return false;
    }
    auto& items = s.items[client_];
    std::erase_if(items, [&](const ItemRef& item) {
        return std::find(identifiers.begin(), identifiers.end(), item->uniqueIdentifier()) != identifiers.end();
    });
    return true;
}

namespace XFFollowUpTesting {

void postItem(const std::string& clientIdentifier, const std::shared_ptr<const XFFollowUpItem>& item) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    auto& items = s.items[clientIdentifier];
    // Erasing and then appending moves a replaced item to the end: with a, b pending, posting a
    // again leaves b, a.
    std::erase_if(items, [&](const auto& kept) { return kept->uniqueIdentifier() == item->uniqueIdentifier(); });
    items.push_back(item);
}

void setListError(KQErrorRef error) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    s.listError = std::move(error);
}

void setClearError(KQErrorRef error) {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    s.clearError = std::move(error);
}

std::vector<std::string> requests() {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    return s.requests;
}

void reset() {
    Service& s = service();
    std::lock_guard lock(s.mutex);
    s.items.clear();
    s.listError = nullptr;
    s.clearError = nullptr;
    s.requests.clear();
}

}  // namespace XFFollowUpTesting
