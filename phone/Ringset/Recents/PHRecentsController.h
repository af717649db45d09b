#pragma once

// The model behind every list of recent calls: the call-history controller's
// coalesced calls, the unread count, cached contacts, call providers and
// display items, and calling back. All state lives on one serial queue of
// background quality of service; reads wait for it, changes are queued, and
// a read from inside the queue runs inline. Changes are announced on the main
// queue with the controller as object.
//
// Contacts are cached by handle value whatever keys were asked, so every
// caller asks PHRecentsControllerContactKeys(); a key left out reads as not
// available rather than failing.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "phone/Ringset/Recents/PHRecentsItem.h"
#include "platform/core/KQCache.h"
#include "platform/core/KQObject.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactFormatter.h"
#include "platform/stores/contacts/PCContactStore.h"
#include "platform/stores/telephony/WXCallHistoryController.h"
#include "platform/stores/telephony/WXCallProvider.h"
#include "platform/stores/telephony/WXDialRequest.h"
#include "platform/stores/telephony/WXMetadataCache.h"

inline constexpr const char PHRecentsControllerRecentCallsDidChangeNotification[] =
    "PHRecentsControllerRecentCallsDidChangeNotification";
inline constexpr const char PHRecentsControllerUnreadCallCountDidChangeNotification[] =
    "PHRecentsControllerUnreadCallCountDidChangeNotification";
inline constexpr const char UXApplicationSignificantTimeChangeNotification[] =
    "UXApplicationSignificantTimeChangeNotification";

// The one key set every contact lookup of a participant asks for.
const std::vector<std::string>& PHRecentsControllerContactKeys();

struct PHIndexPath {
    int64_t row = 0, section = 0;
    bool operator==(const PHIndexPath&) const = default;
};

class PHRecentsController : public KQObject, public WXCallProviderManagerDelegate {
    KQ_CLASS(PHRecentsController, KQObject)

public:
    static std::shared_ptr<PHRecentsController> init();
    ~PHRecentsController() override;

    // Where set-up takes the call-history controller from: the app installs
    // its shared one; by default the history's shared controller.
    static void setCallHistoryControllerSource(std::function<WXCallHistoryControllerRef()> source);

    void setCallProviderManager(WXCallProviderManagerRef manager);
    void setContactStore(PCContactStoreRef store);
    void setSuggestedContactStore(PCContactStoreRef store);
    void setMetadataCache(WXMetadataCacheRef cache);
    WXCallProviderManagerRef callProviderManager();
    PCContactStoreRef contactStore();
    PCContactStoreRef suggestedContactStore();
    WXMetadataCacheRef metadataCache();

    QYRecentCallArray recentCalls();
    uint64_t unreadCallCount();
    // The display item of a call, built once and cached by unique id until an
    // invalidating event.
    std::shared_ptr<PHRecentsItem> itemForRecentCall(const QYRecentCallRef& call);

    // Rows of `fresh` to insert into `shown`; none when a shown call is missing or out of order.
    static std::optional<std::vector<PHIndexPath>> indexPathsToInsertIntoCachedRecentCallsFromBackingRecentCalls(
        const std::vector<QYRecentCallRef>& shown, const std::vector<QYRecentCallRef>& fresh);

    void deleteAllRecentCalls();
    void deleteRecentCalls(std::vector<QYRecentCallRef> calls);
    void markRecentCallsAsRead();
    void markRecentAudioCallsAsRead();
    bool coalesceRecentCallWithRecentCall(QYRecentCall& preceding, const QYRecentCall& succeeding);

    PCContactRef contactForRecentCallKeyDescriptors(const QYRecentCall& call, const std::vector<std::string>& keys);
    PCContactRef contactForHandleKeyDescriptorsRecentCall(const WXHandleRef& handle, const std::vector<std::string>& keys,
                                                          const QYRecentCall& call);
    static std::string formattedNameForHandleCountryCode(const WXHandle& handle, const std::string& countryCode);

    WXDialRequestRef dialRequestForRecentCall(const QYRecentCall& call);
    void performDialRequest(const WXDialRequestRef& request);
    void performDialRequestForRecentCall(const QYRecentCall& call);
    void performJoinRequestForRecentCall(const QYRecentCall& call);

    void performSynchronousBlock(const std::function<void()>& block);
    const KQQueueRef& serialQueue() const { return queue_; }

    // Serial queue only.
    const WXCallHistoryControllerRef& callHistoryController() const;
    WXCallProviderRef fetchCallProviderForRecentCall(const QYRecentCall& call);
    UXImageRef fetchImageForRecentCall(const QYRecentCall& call);
    const std::shared_ptr<PCContactFormatter>& contactFormatter() const;
    const std::shared_ptr<KQNumberFormatter>& numberFormatter() const;
    KQCache<std::string, std::shared_ptr<PHRecentsItem>>& itemCache();
    KQCache<std::string, std::optional<PCContactRef>>& contactCache();
    KQCache<std::string, WXCallProviderRef>& callProviderCache();
    void setUnreadCallCount(uint64_t count);

    void providersChangedForProviderManager(WXCallProviderManager& manager) override;

protected:
    PHRecentsController() = default;
    void setUp();

private:
    void setRecentCalls(const QYRecentCallArray& calls);
    QYRecentCallArray fetchRecentCalls();
    void fetchMetadataForRecentCalls(const QYRecentCallArray& calls);
    // The item builder (PHRecentsController+Items.cpp).
    std::shared_ptr<PHRecentsItem> buildItemForRecentCall(const QYRecentCall& call);
    std::string titleForRecentCall(const QYRecentCall& call, const WXMetadataCacheEntryRef& metadata, PCContactRef& contact);
    std::optional<std::string> subtitleForRecentCall(const QYRecentCall& call, const WXCallProviderRef& provider,
                                                     const WXMetadataCacheEntryRef& metadata, const PCContactRef& contact);
    std::optional<std::string> senderIdentityTitleForRecentCall(const QYRecentCall& call);
    void postOnCompletionQueue(const char* name);
    void invalidate(const KQNotification& notification, std::function<void(PHRecentsController&)> steps);
    std::shared_ptr<PHRecentsController> self();

    KQQueueRef queue_, completionQueue_;
    WXCallHistoryControllerRef callHistoryController_;
    QYRecentCallArray recentCalls_;
    uint64_t unreadCallCount_ = 0;
    WXCallProviderManagerRef callProviderManager_;
    PCContactStoreRef contactStore_, suggestedContactStore_;
    WXMetadataCacheRef metadataCache_;
    std::shared_ptr<PCContactFormatter> contactFormatter_;
    std::shared_ptr<KQNumberFormatter> numberFormatter_;
    KQCache<std::string, std::optional<PCContactRef>> contactCache_;
    KQCache<std::string, std::shared_ptr<PHRecentsItem>> itemCache_;
    KQCache<std::string, WXCallProviderRef> callProviderCache_;
    std::vector<KQObserverToken> observers_;
    KQObserverToken contactStoreObserver_, metadataCacheObserver_;
};
using PHRecentsControllerRef = std::shared_ptr<PHRecentsController>;

class XNRecentsController : public PHRecentsController {
    KQ_CLASS(XNRecentsController, PHRecentsController)

public:
    static std::shared_ptr<XNRecentsController> init();

protected:
    XNRecentsController() = default;
};
