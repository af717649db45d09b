#pragma once

// Group calls of the video-calling service that are going on: each a
// conversation with a UUID, a name and this device's state in it (0: not
// in it). A manager tells its delegates, on the queue given with each, when
// a conversation's state changes or it ends. Registration completes on a
// queue of the service. The test face starts, changes and ends them.

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

class WXConversation : public KQObject {
    KQ_CLASS(WXConversation, KQObject)

public:
    const KQUUID& UUID() const { return uuid_; }
    int64_t state() const;
    std::optional<std::string> displayName() const;

protected:
    WXConversation() = default;

private:
    friend struct WXConversationTesting;
    KQUUID uuid_;
    int64_t state_ = 0;
    std::optional<std::string> displayName_;
};
using WXConversationRef = std::shared_ptr<WXConversation>;

class WXConversationManager;

class WXConversationManagerDelegate {
public:
    virtual ~WXConversationManagerDelegate() = default;
    virtual void conversationManagerStateChangedForConversation(WXConversationManager&, const WXConversationRef&) {}
    virtual void conversationManagerRemovedActiveConversation(WXConversationManager&, const WXConversationRef&) {}
};

class WXConversationManager : public KQObject {
    KQ_CLASS(WXConversationManager, KQObject)

public:
    static std::shared_ptr<WXConversationManager> init();

    // Held weakly; told on `queue`.
    void addDelegateQueue(std::weak_ptr<WXConversationManagerDelegate> delegate, KQQueueRef queue);
    void registerWithCompletionHandler(std::function<void()> completion);
    std::vector<WXConversationRef> activeConversations() const;

protected:
    WXConversationManager() = default;

private:
    friend struct WXConversationTesting;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::weak_ptr<WXConversationManagerDelegate>, KQQueueRef>> delegates_;
};

// Opens a URL of the system (another app's screen); true when something took it.
bool WXOpenURL(const std::string& url);
// The video-calling service's in-call screen.
inline constexpr const char WXOcutelShowInCallUIURL[] = "ocutel-incall://show";

struct WXConversationTesting {
    static WXConversationRef start(std::optional<std::string> displayName, int64_t state = 0);
    static void setState(const WXConversationRef& conversation, int64_t state);
    static void end(const WXConversationRef& conversation);
    // The URLs WXOpenURL was asked to open, in order.
    static std::vector<std::string> openedURLs();
    // Tells the manager's delegates on their queues.
    static void notify(WXConversationManager& manager, const WXConversationRef& conversation, bool removed);
};
