/*
 * Keeps the list of active group calls in one shared Conversations and reports their changes to
 * delegates. A change is made under the shared mutex, then tell collects the live managers and
 * notify queues a call for each of their delegates. The shared mutex guards the lists and the
 * conversations' state, while each manager's own mutex guards its delegates; the two are not held
 * together.
 */
#include "platform/stores/telephony/WXConversationManager.h"

#include <algorithm>

#include "platform/core/KQShared.h"

namespace {
struct Conversations {
    std::mutex mutex;
    std::vector<WXConversationRef> active;
    std::vector<std::weak_ptr<WXConversationManager>> managers;
    std::vector<std::string> opened;
};
Conversations& conversations() {
    return *KQShared<Conversations>::get([] { return std::make_shared<Conversations>(); });
}
}  // namespace

int64_t WXConversation::state() const {
    // setState writes the field under this same mutex. The UUID needs no lock because start sets
    // it before the conversation is listed.
    std::lock_guard lock(conversations().mutex);
    return state_;
}

std::optional<std::string> WXConversation::displayName() const {
    std::lock_guard lock(conversations().mutex);
    return displayName_;
}

std::shared_ptr<WXConversationManager> WXConversationManager::init() {
    auto manager = std::shared_ptr<WXConversationManager>(new WXConversationManager());
    auto& c = conversations();
    std::lock_guard lock(c.mutex);
    // Kept weakly, so the list does not prolong a manager's life; tell skips those that are gone.
    c.managers.push_back(manager);
    return manager;
}

void WXConversationManager::addDelegateQueue(std::weak_ptr<WXConversationManagerDelegate> delegate, KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    // The queue is stored as given, with no fallback to the main queue, and notify calls through
    // it directly, so it must not be null.
    delegates_.emplace_back(std::move(delegate), std::move(queue));
}

void WXConversationManager::registerWithCompletionHandler(std::function<void()> completion) {
    if (completion) KQQueue::global(KQQoS::Utility)->async(std::move(completion));
}

std::vector<WXConversationRef> WXConversationManager::activeConversations() const {
    auto& c = conversations();
    std::lock_guard lock(c.mutex);
    return c.active;
}

bool WXOpenURL(const std::string& url) {
    auto& c = conversations();
    std::lock_guard lock(c.mutex);
    c.opened.push_back(url);
    return true;
}

namespace {
void tell(const WXConversationRef& conversation, bool removed) {
    std::vector<std::shared_ptr<WXConversationManager>> managers;
    {
        auto& c = conversations();
        std::lock_guard lock(c.mutex);
        for (const auto& weak : c.managers)
            if (auto m = weak.lock()) managers.push_back(m);
    }
    for (const auto& manager : managers) WXConversationTesting::notify(*manager, conversation, removed);
}
}  // namespace

void WXConversationTesting::notify(WXConversationManager& manager, const WXConversationRef& conversation, bool removed) {
    std::vector<std::pair<std::weak_ptr<WXConversationManagerDelegate>, KQQueueRef>> delegates;
    {
        std::lock_guard lock(manager.mutex_);
        // Copied so that the manager's mutex is free again before any call is queued.
        delegates = manager.delegates_;
    }
    // The queued blocks hold the manager strongly, so the reference handed to the delegate stays
    // valid, but hold the delegate weakly. They carry no state value: after setState to 1 and
    // quickly to 2, both calls may read 2.
    auto self = std::static_pointer_cast<WXConversationManager>(manager.shared_from_this());
    for (const auto& [weak, queue] : delegates)
        queue->async([weak, self, conversation, removed] {
            auto delegate = weak.lock();
            if (!delegate) return;
            if (removed) delegate->conversationManagerRemovedActiveConversation(*self, conversation);
            else delegate->conversationManagerStateChangedForConversation(*self, conversation);
        });
}

WXConversationRef WXConversationTesting::start(std::optional<std::string> displayName, int64_t state) {
    auto conversation = std::shared_ptr<WXConversation>(new WXConversation());
    conversation->uuid_ = KQUUID::UUID();
    conversation->state_ = state;
    conversation->displayName_ = std::move(displayName);
    auto& c = conversations();
    // The fields above are filled before this lock because no other thread can see the
    // conversation yet. Starting one tells no delegate.
    std::lock_guard lock(c.mutex);
    c.active.push_back(conversation);
    return conversation;
}

void WXConversationTesting::setState(const WXConversationRef& conversation, int64_t state) {
    {
        std::lock_guard lock(conversations().mutex);
        conversation->state_ = state;
    }
    tell(conversation, false);
}

void WXConversationTesting::end(const WXConversationRef& conversation) {
    {
        auto& c = conversations();
        std::lock_guard lock(c.mutex);
        // Erased before the delegates are told, so one that reads the active conversations from
        // its callback no longer finds this one.
        std::erase(c.active, conversation);
    }
    tell(conversation, true);
}

std::vector<std::string> WXConversationTesting::openedURLs() {
    auto& c = conversations();
    std::lock_guard lock(c.mutex);
    return c.opened;
}
