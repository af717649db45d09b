#pragma once

// The Voicemail tab's model: the voicemail manager's messages, each row's
// title and subtitle (from the sender's contact, the number and the caller
// metadata, cached until contacts, locale, metadata or providers change),
// the sender's contact, and the user's operations passed on to the manager
// in call order. Every field lives on one serial queue of background
// quality of service: reads wait for it, changes are queued behind it.
// Changes are announced asynchronously on the completion queue (the main
// queue) with the controller as object; the first load is announced to
// nobody. Callers are on the main thread.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/KQCache.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/kits/voicemail/VMVoicemailManager.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXMetadataCache.h"

inline constexpr const char XNVoicemailControllerMessagesDidChangeNotification[] =
    "XNVoicemailControllerMessagesDidChangeNotification";
inline constexpr const char XNVoicemailControllerUnreadMessageCountDidChangeNotification[] =
    "XNVoicemailControllerUnreadMessageCountDidChangeNotification";

class XNVoicemailController : public KQObject, public WXCallProviderManagerDelegate {
    KQ_CLASS(XNVoicemailController, KQObject)

public:
    using Messages = std::shared_ptr<const std::vector<VMVoicemailRef>>;
    using MessageTest = std::function<bool(const VMVoicemailRef&)>;

    static std::shared_ptr<XNVoicemailController> initWithManagerContactStore(VMVoicemailManagerRef manager,
                                                                             PCContactStoreRef contactStore);
    // Not available: raises the unrecognised-selector error.
    [[noreturn]] static std::shared_ptr<XNVoicemailController> init();
    ~XNVoicemailController() override;

    // Synchronised getters; the setters are queued and ignore the very value already held.
    VMVoicemailManagerRef voicemailManager();
    PCContactStoreRef contactStore();
    PCContactStoreRef suggestedContactStore();
    void setSuggestedContactStore(PCContactStoreRef store);
    WXCallProviderManagerRef callProviderManager();
    // The controller leaves the old manager's delegates and joins the new one's, told on its queue.
    void setCallProviderManager(WXCallProviderManagerRef manager);
    WXMetadataCacheRef metadataCache();
    void setMetadataCache(WXMetadataCacheRef cache);
    Messages messages();
    // Goes by identity of the array: the very array held posts nothing.
    void setMessages(Messages messages);
    uint64_t unreadMessageCount();
    void setUnreadMessageCount(uint64_t count);
    bool isSetupRequired() const { return false; }

    const KQQueueRef& completionDispatchQueue() const { return completionQueue_; }
    void setCompletionDispatchQueue(KQQueueRef queue) { completionQueue_ = std::move(queue); }
    const KQQueueRef& serialDispatchQueue() const { return queue_; }
    // Keyed by sender destination ID; an empty optional is a number that matched no contact.
    KQCache<std::string, std::optional<PCContactRef>>& contactCache() { return contactCache_; }
    // Keyed by the message identifier in decimal.
    KQCache<std::string, std::string>& localizedTitleCache() { return titleCache_; }
    KQCache<std::string, std::string>& localizedSubtitleCache() { return subtitleCache_; }

    std::string localizedTitleForMessage(const VMVoicemailRef& message);
    std::string localizedSubtitleForMessage(const VMVoicemailRef& message);
    // Fills both caches ahead of display.
    void loadLocalizedTitlesForMessages(const std::vector<VMVoicemailRef>& messages);

    VMVoicemailRef messageForIdentifier(uint64_t identifier);
    // The test runs on the caller's thread over one snapshot of the list, in its order.
    std::vector<VMVoicemailRef> messagesPassingTest(const MessageTest& test);

    // The sender's contacts in `store`, on any thread; none for no sender or a failed fetch.
    static std::optional<std::vector<PCContactRef>> contactsForMessageInStore(const VMVoicemail& message,
                                                                             const PCContactStoreRef& store,
                                                                             const std::vector<std::string>& keys);
    // Serial queue only.
    PCContactRef senderContactForMessageKeyDescriptors(const VMVoicemail& message, const std::vector<std::string>& keys);
    std::optional<std::vector<PCContactRef>> senderContactsForMessageKeyDescriptors(const VMVoicemail& message,
                                                                                  const std::vector<std::string>& keys);
    std::shared_ptr<PCMutableContact> mutableSenderContactForMessage(const VMVoicemail& message);
    const std::shared_ptr<PCContactFormatter>& contactFormatter();
    void setContactFormatter(std::shared_ptr<PCContactFormatter> formatter) { contactFormatter_ = std::move(formatter); }
    const std::vector<std::string>& contactKeyDescriptors();

    void deleteMessages(const std::vector<VMVoicemailRef>& messages);
    void markMessagesAsRead(const std::vector<VMVoicemailRef>& messages);
    void trashMessages(const std::vector<VMVoicemailRef>& messages);
    void moveMessagesToInbox(const std::vector<VMVoicemailRef>& messages);

    void postXNVoicemailControllerMessagesDidChangeNotification();
    void postXNVoicemailControllerUnreadMessageCountDidChangeNotification();

    void handlePCContactStoreDidChangeNotification(const KQNotification& notification);
    void handleKQCurrentLocaleDidChangeNotification(const KQNotification& notification);
    void handleWXMetadataCacheDidFinishUpdatingNotification(const KQNotification& notification);
    void handleUXApplicationSignificantTimeChangeNotification(const KQNotification& notification);
    void handleUXApplicationWillEnterForegroundNotification(const KQNotification& notification);
    void handleVMVoicemailVoicemailsChangedNotification(const KQNotification& notification);

    void providersChangedForProviderManager(WXCallProviderManager& manager) override;

protected:
    XNVoicemailController() = default;

private:
    std::shared_ptr<XNVoicemailController> self();
    template <class T>
    T readOnQueue(const T& field) {
        T value{};
        queue_->sync([&] { value = field; });
        return value;
    }
    void setUp(VMVoicemailManagerRef manager, PCContactStoreRef contactStore);
    void post(const char* name);
    // Logs the handler line, then runs `steps` on the queue and announces the change.
    void invalidate(const KQNotification& notification, std::function<void(XNVoicemailController&)> steps);
    // One manager call, queued so calls keep their order.
    void sendToManager(std::function<void(VMVoicemailManager&)> call);
    std::string titleOnQueue(const VMVoicemail& message);
    std::string subtitleOnQueue(const VMVoicemail& message);

    KQQueueRef queue_, completionQueue_;
    VMVoicemailManagerRef manager_;
    PCContactStoreRef contactStore_, suggestedContactStore_;
    WXCallProviderManagerRef callProviderManager_;
    WXMetadataCacheRef metadataCache_;
    Messages messages_ = std::make_shared<const std::vector<VMVoicemailRef>>();
    uint64_t unreadMessageCount_ = 0;
    KQCache<std::string, std::optional<PCContactRef>> contactCache_;
    KQCache<std::string, std::string> titleCache_, subtitleCache_;
    std::shared_ptr<PCContactFormatter> contactFormatter_;
    std::optional<std::vector<std::string>> contactKeyDescriptors_;
    std::vector<KQObserverToken> observers_;
};
using XNVoicemailControllerRef = std::shared_ptr<XNVoicemailController>;
