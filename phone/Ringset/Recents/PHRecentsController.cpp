/*
 * Keeps a queue-confined model of the recent calls and turns calls into display items, contacts,
 * providers and dial or join requests. Set-up creates the serial queue, then loads the history and
 * registers observers in that queue's first block, so later setters and reads run after it. A
 * system, history, store or provider event drops the caches it makes stale on the queue and then
 * posts a change notification on the main queue. Deletions and read marks go to the history
 * controller only; the new list comes back through its own notification.
 */
#include "phone/Ringset/Recents/PHRecentsController.h"

#include <algorithm>
#include <mutex>
#include <set>

#include "phone/Ringset/Dialing/PHDialStrings.h"
#include "phone/Ringset/Recents/QYRecentCall+Ringset.h"
#include "phone/shared/PHPreferences.h"
#include "platform/contactsinterface/PCContactViewController.h"
#include "platform/core/KQFormat.h"
#include "platform/devicelink/QLXServiceAvailability.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXCallCenter.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(PHRecentsController)
KQ_REGISTER_CLASS(XNRecentsController)

namespace {
// Only the address of this byte serves as the key; its value is not read. Controllers share the
// key, and the value stored under it tells whose queue is running.
const char kRecentsQueueKey = 0;

// A function-local static is built on first use, so a source can be installed even while other
// statics are still being initialised.
std::mutex& sourceMutex() {
    static std::mutex mutex;
    return mutex;
}
// Empty until a source is installed; hold sourceMutex() while reading or writing it.
std::function<WXCallHistoryControllerRef()>& historySource() {
    static std::function<WXCallHistoryControllerRef()> source;
    return source;
}

// The style must stay equal to the one used for the key list in PHRecentsControllerContactKeys(),
// otherwise contacts could be fetched without the properties this formatter reads.
std::shared_ptr<PCContactFormatter> fullNameFormatter() {
    auto formatter = PCContactFormatter::init();
    formatter->setStyle(0);
    return formatter;
}
}  // namespace

// Built once, thread-safely, on the first call. The formatter's keys come first, then the three
// listed here, then those of the contact view.
const std::vector<std::string>& PHRecentsControllerContactKeys() {
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> all = PCContactFormatter::descriptorForRequiredKeysForStyle(0);
        for (const char* key : {PCContactPhoneNumbersKey, PCContactEmailAddressesKey, PCContactSocialProfilesKey})
            all.push_back(key);
        for (const auto& key : PCContactViewController::descriptorForRequiredKeys()) all.push_back(key);
        // Drops repeats and keeps the first occurrence in order: a, b, b, c becomes a, b, c. The
        // linear search is enough for a short list that is built once.
        std::vector<std::string> unique;
        for (const auto& key : all)
            if (std::find(unique.begin(), unique.end(), key) == unique.end()) unique.push_back(key);
        return unique;
    }();
    return keys;
}

// Affects only controllers whose first queue block has yet to run, so install the source before
// calling init(). An empty function brings back the shared history controller.
void PHRecentsController::setCallHistoryControllerSource(std::function<WXCallHistoryControllerRef()> source) {
    std::lock_guard<std::mutex> lock(sourceMutex());
    historySource() = std::move(source);
}

// Construction and set-up are two steps because setUp() calls self(), which needs a shared_ptr
// that already owns the object.
std::shared_ptr<PHRecentsController> PHRecentsController::init() {
    auto controller = std::shared_ptr<PHRecentsController>(new PHRecentsController());
    controller->setUp();
    return controller;
}

// Repeats the two steps of the base class, whose init() would construct a PHRecentsController
// instead.
std::shared_ptr<XNRecentsController> XNRecentsController::init() {
    auto controller = std::shared_ptr<XNRecentsController>(new XNRecentsController());
    controller->setUp();
    return controller;
}

// Can run on whichever thread drops the last reference, queue_ included. Blocks hold a strong
// reference while they touch the state, so none of them can overlap with this.
PHRecentsController::~PHRecentsController() {
    auto& center = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) center.removeObserver(token);
    center.removeObserver(contactStoreObserver_);
    center.removeObserver(metadataCacheObserver_);
}

// Works only while a shared_ptr owns the controller, so it is of no use in the constructor or the
// destructor.
std::shared_ptr<PHRecentsController> PHRecentsController::self() {
    return std::static_pointer_cast<PHRecentsController>(shared_from_this());
}

// Call once, before the controller is handed out. Only queue_ is set on the calling thread; the
// rest is filled in by the first block, so a read made straight after init() waits for the first
// load.
void PHRecentsController::setUp() {
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::Background;
    attributes.relativePriority = 0;
    std::string bundle = KQBundle::bundleForClass(objectClass())->bundleIdentifier();
    // The label joins three parts with dots: bundle identifier, class name, then serialQueue.
    queue_ = KQQueue::serial(KQFormat("%@.%@", KQFormat("%@.%@", bundle, className()), "serialQueue"), attributes);
    // The pointer has a deleter that does nothing, so it marks the queue without owning the
    // controller. An owning one would form a cycle, controller to queue to controller, and the
    // destructor would never run.
    queue_->setSpecific(&kRecentsQueueKey, std::shared_ptr<void>(this, [](void*) {}));
    std::weak_ptr<PHRecentsController> weak = self();
    // If the controller is released before this block starts, nothing is loaded and no observer is
    // registered.
    queue_->async([weak] {
        auto controller = weak.lock();
        if (!controller) return;
        controller->completionQueue_ = KQQueue::main();
        controller->contactCache_.removeAllObjects();
        controller->contactFormatter_ = fullNameFormatter();
        controller->numberFormatter_ = KQNumberFormatter::init();
        {
            // The source is copied under the lock but called after it is released. The mutex is
            // not recursive, so a source that itself called setCallHistoryControllerSource() under
            // the lock would deadlock.
            std::function<WXCallHistoryControllerRef()> source;
            {
                std::lock_guard<std::mutex> lock(sourceMutex());
                source = historySource();
            }
            controller->callHistoryController_ = source ? source() : WXCallHistoryController::sharedController();
        }
        // The first load is announced to nobody.
        controller->recentCalls_ = controller->fetchRecentCalls();

        auto& center = KQNotificationCenter::defaultCenter();
        // Captures the block's locals by reference, which is sound only because it is called
        // within this block. What the center receives is the weak pointer and fn.
        auto observe = [&](const char* name, std::function<void(PHRecentsController&, const KQNotification&)> fn) {
            controller->observers_.push_back(center.addObserver<PHRecentsController>(weak, name, nullptr, nullptr, fn));
        };
        // Hops to queue_ before touching any state. The fetch empties the item cache each time,
        // while the announcement follows only when the history returns a different array.
        auto refetch = [](PHRecentsController& c, const KQNotification& n) {
            KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", c.className(), n.name);
            std::weak_ptr<PHRecentsController> w = c.self();
            c.queue_->async([w] {
                if (auto strong = w.lock()) strong->setRecentCalls(strong->fetchRecentCalls());
            });
        };
        observe(QLXServiceAvailabilityDidChangeNotification, refetch);
        // Both formatters are replaced along with the items, since cached items may hold text made
        // for the old locale. Cached contacts stay.
        observe(KQCurrentLocaleDidChangeNotification, [](PHRecentsController& c, const KQNotification& n) {
            c.invalidate(n, [](PHRecentsController& s) {
                s.contactFormatter_ = fullNameFormatter();
                s.numberFormatter_ = KQNumberFormatter::init();
                s.itemCache_.removeAllObjects();
            });
        });
        observe(WXCallHistoryControllerRecentCallsDidChangeNotification, refetch);
        observe(WXCallHistoryControllerUnreadCallCountDidChangeNotification,
                [](PHRecentsController& c, const KQNotification& n) {
                    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", c.className(), n.name);
                    // The count is taken from the posting object, so a notification without a
                    // call-history controller as its object changes nothing.
                    auto sender = std::dynamic_pointer_cast<const WXCallHistoryController>(n.strongObject());
                    if (sender) c.setUnreadCallCount(sender->unreadCallCount());
                });
        // The call list is unchanged here; only the items are dropped, to be built again when next
        // asked for.
        observe(UXApplicationSignificantTimeChangeNotification, [](PHRecentsController& c, const KQNotification& n) {
            c.invalidate(n, [](PHRecentsController& s) { s.itemCache_.removeAllObjects(); });
        });
        // The calling framework here provides no call-directory change notification, so none is registered.
    });
}

// Returns after the block has finished, which is why callers can capture locals and arguments by
// reference. Comparing with this matters: on another controller's queue the key yields a different
// pointer, so the block is still sent to queue_. A plain sync from queue_ itself would deadlock.
void PHRecentsController::performSynchronousBlock(const std::function<void()>& block) {
    if (KQQueue::getCurrentSpecific(&kRecentsQueueKey).get() == this) block();
    else queue_->sync(block);
}

void PHRecentsController::postOnCompletionQueue(const char* name) {
    KQ_ASSERT_ON_QUEUE(queue_);
    std::weak_ptr<PHRecentsController> weak = self();
    // Copied into a string because the post happens later, when the caller's pointer need no
    // longer be valid.
    std::string posted = name;
    (completionQueue_ ? completionQueue_ : KQQueue::main())->async([weak, posted] {
        // By the time this runs the state may have moved on again, so observers should read the
        // current values. A controller already gone posts nothing.
        if (auto strong = weak.lock()) KQNotificationCenter::defaultCenter().postNotificationName(posted, strong.get());
    });
}

// For events that make derived data stale while the call array stays the same. It announces
// directly, because setRecentCalls() would see the same array and stay silent.
void PHRecentsController::invalidate(const KQNotification& notification, std::function<void(PHRecentsController&)> steps) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    std::weak_ptr<PHRecentsController> weak = self();
    queue_->async([weak, steps = std::move(steps)] {
        auto strong = weak.lock();
        if (!strong) return;
        // The steps come before the post, so an observer that asks for items again doesn't get the
        // stale ones.
        steps(*strong);
        strong->postOnCompletionQueue(PHRecentsControllerRecentCallsDidChangeNotification);
    });
}

// Configuration.

void PHRecentsController::setCallProviderManager(WXCallProviderManagerRef manager) {
    // The strong reference keeps the controller alive until the queued change is done. The event
    // handlers use weak ones instead, as nothing needs finishing once the controller is gone.
    auto strong = self();
    queue_->async([strong, manager] {
        // Setting the same manager again would otherwise remove and re-add the delegate.
        if (manager == strong->callProviderManager_) return;
        std::shared_ptr<WXCallProviderManagerDelegate> delegate = strong;
        if (strong->callProviderManager_) strong->callProviderManager_->removeDelegate(delegate);
        strong->callProviderManager_ = manager;
        // The controller's own queue is handed over with the delegate, and
        // performSynchronousBlock() in the callback copes with either being on that queue or not.
        if (manager) manager->addDelegateQueue(delegate, strong->queue_);
    });
}

void PHRecentsController::setContactStore(PCContactStoreRef store) {
    auto strong = self();
    queue_->async([strong, store] {
        if (store == strong->contactStore_) return;
        auto& center = KQNotificationCenter::defaultCenter();
        // The old observer goes before the new store is set, so at most one contact-store observer
        // exists. A null store ends with none.
        center.removeObserver(strong->contactStoreObserver_);
        strong->contactStoreObserver_ = nullptr;
        strong->contactStore_ = store;
        if (!store) return;
        std::weak_ptr<PHRecentsController> weak = strong;
        strong->contactStoreObserver_ = center.addObserver<PHRecentsController>(
            weak, PCContactStoreDidChangeNotification, nullptr, nullptr,
            [](PHRecentsController& c, const KQNotification& n) {
                c.invalidate(n, [](PHRecentsController& s) {
                    // Contacts and the items built from them go together; clearing only the
                    // contacts would leave old names in the cached items.
                    s.contactCache_.removeAllObjects();
                    s.itemCache_.removeAllObjects();
                });
            });
    });
}

void PHRecentsController::setSuggestedContactStore(PCContactStoreRef store) {
    auto strong = self();
    queue_->async([strong, store] { strong->suggestedContactStore_ = store; });
}

void PHRecentsController::setMetadataCache(WXMetadataCacheRef cache) {
    auto strong = self();
    queue_->async([strong, cache] {
        if (cache == strong->metadataCache_) return;
        auto& center = KQNotificationCenter::defaultCenter();
        // The registration below names this particular cache, so it has to be replaced along with
        // the cache.
        center.removeObserver(strong->metadataCacheObserver_);
        strong->metadataCacheObserver_ = nullptr;
        strong->metadataCache_ = cache;
        if (!cache) return;
        std::weak_ptr<PHRecentsController> weak = strong;
        strong->metadataCacheObserver_ = center.addObserver<PHRecentsController>(
            weak, WXMetadataCacheDidFinishUpdatingNotification, cache.get(), nullptr,
            [](PHRecentsController& c, const KQNotification& n) {
                c.invalidate(n, [](PHRecentsController& s) { s.itemCache_.removeAllObjects(); });
            });
        // The first load ran before a metadata cache could be set and so requested nothing; this
        // asks for the calls already held. When the update finishes, the observer above drops the
        // items and announces the change.
        strong->fetchMetadataForRecentCalls(strong->recentCalls_);
    });
}

// The pointer is copied on the queue, so the result stays valid if a setter replaces the member
// later. A setter called earlier on the same thread has already taken effect, because the queue is
// serial.
WXCallProviderManagerRef PHRecentsController::callProviderManager() {
    WXCallProviderManagerRef value;
    performSynchronousBlock([&] { value = callProviderManager_; });
    return value;
}

PCContactStoreRef PHRecentsController::contactStore() {
    PCContactStoreRef value;
    performSynchronousBlock([&] { value = contactStore_; });
    return value;
}

PCContactStoreRef PHRecentsController::suggestedContactStore() {
    PCContactStoreRef value;
    performSynchronousBlock([&] { value = suggestedContactStore_; });
    return value;
}

WXMetadataCacheRef PHRecentsController::metadataCache() {
    WXMetadataCacheRef value;
    performSynchronousBlock([&] { value = metadataCache_; });
    return value;
}

// Recent calls.

QYRecentCallArray PHRecentsController::fetchRecentCalls() {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Done even when the history then returns the same array, so items are rebuilt after each
    // fetch.
    itemCache_.removeAllObjects();
    QYRecentCallArray calls = callHistoryController_ ? callHistoryController_->recentCalls() : nullptr;
    // Later code can rely on a non-null array. Each such empty array is a new object, so
    // setRecentCalls() treats it as a change.
    if (!calls) calls = std::make_shared<const std::vector<QYRecentCallRef>>();
    fetchMetadataForRecentCalls(calls);
    return calls;
}

void PHRecentsController::setRecentCalls(const QYRecentCallArray& calls) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // The history hands out a new array on every change: the same object means nothing changed.
    if (calls == recentCalls_) return;
    recentCalls_ = calls;
    postOnCompletionQueue(PHRecentsControllerRecentCallsDidChangeNotification);
}

void PHRecentsController::fetchMetadataForRecentCalls(const QYRecentCallArray& calls) {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Without a metadata cache this is a silent no-op; setMetadataCache() makes the request later.
    if (!metadataCache_ || !calls) return;
    std::vector<WXMetadataDestinationIDRef> ids;
    ids.reserve(calls->size());
    for (const auto& call : *calls) ids.push_back(WXMetadataDestinationID::destinationIDWithRecentCall(*call));
    metadataCache_->updateCacheWithDestinationIDs(ids);
}

// The array is shared and const, so the caller can go through it off the queue while a newer one
// replaces it here.
QYRecentCallArray PHRecentsController::recentCalls() {
    QYRecentCallArray value;
    performSynchronousBlock([&] { value = recentCalls_; });
    return value ? value : std::make_shared<const std::vector<QYRecentCallRef>>();
}

uint64_t PHRecentsController::unreadCallCount() {
    uint64_t value = 0;
    performSynchronousBlock([&] { value = unreadCallCount_; });
    return value;
}

// Can be called from any thread. Repeated values are dropped on the queue: starting from 0, the
// counts 0, 3, 3 give one announcement.
void PHRecentsController::setUnreadCallCount(uint64_t count) {
    auto strong = self();
    queue_->async([strong, count] {
        if (count == strong->unreadCallCount_) return;
        strong->unreadCallCount_ = count;
        strong->postOnCompletionQueue(PHRecentsControllerUnreadCallCountDidChangeNotification);
    });
}

// Lookup, building and storing happen in one block, so two threads asking for the same call can't
// both build it. A null call returns null without waiting for the queue.
std::shared_ptr<PHRecentsItem> PHRecentsController::itemForRecentCall(const QYRecentCallRef& call) {
    std::shared_ptr<PHRecentsItem> item;
    if (!call) return item;
    performSynchronousBlock([&] {
        if (auto cached = itemCache_.find(call->uniqueId())) {
            item = *cached;
            return;
        }
        item = buildItemForRecentCall(*call);
        itemCache_.setObjectForKey(item, call->uniqueId());
    });
    return item;
}

// Walks both lists once, with i marking the next shown call still to be found. Shown B, C and
// fresh A, B, C give row 0 alone. Shown B, C and fresh A, C never match B, so i stays 0 and there
// is no result.
std::optional<std::vector<PHIndexPath>> PHRecentsController::indexPathsToInsertIntoCachedRecentCallsFromBackingRecentCalls(
    const std::vector<QYRecentCallRef>& shown, const std::vector<QYRecentCallRef>& fresh) {
    // Rows are positions in fresh, in ascending order, all in section 0. An empty shown list
    // yields every row of fresh.
    std::vector<PHIndexPath> rows;
    size_t i = 0;
    for (size_t j = 0; j < fresh.size(); ++j) {
        if (i < shown.size() && shown[i] && fresh[j] && shown[i]->isEqual(*fresh[j])) ++i;
        else rows.push_back({static_cast<int64_t>(j), 0});
    }
    // Something shown was not found in order, so insertions alone can't turn shown into fresh.
    // This differs from an empty vector, which means there is nothing to insert. A null entry in
    // shown always ends here.
    if (i != shown.size()) return std::nullopt;
    return rows;
}

// Changing the history.

void PHRecentsController::deleteAllRecentCalls() {
    auto strong = self();
    queue_->async([strong] {
        // recentCalls_ is left alone: the history's change notification triggers the refetch that
        // updates it.
        if (strong->callHistoryController_) strong->callHistoryController_->deleteAllRecentCalls();
    });
}

// Takes the list by value and moves it into the block, which runs after this method has returned.
void PHRecentsController::deleteRecentCalls(std::vector<QYRecentCallRef> calls) {
    auto strong = self();
    queue_->async([strong, calls = std::move(calls)] {
        if (strong->callHistoryController_) strong->callHistoryController_->deleteRecentCalls(calls);
    });
}

void PHRecentsController::markRecentCallsAsRead() {
    auto strong = self();
    queue_->async([strong] {
        if (strong->callHistoryController_) strong->callHistoryController_->markRecentCallsAsRead();
    });
}

void PHRecentsController::markRecentAudioCallsAsRead() {
    auto strong = self();
    queue_->async([strong] {
        if (strong->callHistoryController_) strong->callHistoryController_->markRecentAudioCallsAsRead();
    });
}

// Waits for the queue because the caller needs the answer, and because both references must stay
// valid while the block runs. The preceding call is passed as mutable, so the history can change
// it.
bool PHRecentsController::coalesceRecentCallWithRecentCall(QYRecentCall& preceding, const QYRecentCall& succeeding) {
    bool merged = false;
    performSynchronousBlock([&] {
        merged = callHistoryController_ && callHistoryController_->coalesceCallWithCall(preceding, succeeding);
    });
    return merged;
}

// Providers.

WXCallProviderRef PHRecentsController::fetchCallProviderForRecentCall(const QYRecentCall& call) {
    KQ_ASSERT_ON_QUEUE(queue_);
    const std::string& key = call.serviceProvider();
    // The service provider is the cache key, so a call without one can be neither looked up nor
    // stored.
    if (key.empty()) {
        KQLogError(PHDefaultLog(), "** WXAssertion failure: %@",
                   KQFormat("Service provider is nil for the specified recent call: %@", call.description()));
        return nullptr;
    }
    if (auto cached = callProviderCache_.objectForKey(key)) return cached;
    auto provider = callProviderManager_ ? callProviderManager_->providerForRecentCall(call) : nullptr;
    // Only hits are cached. After a failed lookup, the next call with the same service provider
    // asks the manager again.
    if (provider) callProviderCache_.setObjectForKey(provider, key);
    else KQLogDefault(PHDefaultLog(), "Could not retrieve a call provider for the specified recent call: %@", call.description());
    return provider;
}

void PHRecentsController::providersChangedForProviderManager(WXCallProviderManager& manager) {
    KQLogDefault(PHDefaultLog(), "%@ is handling providersChangedForProviderManager %@", description(), manager.description());
    // The provider cache stays: a provider is looked up again only for a new service provider.
    performSynchronousBlock([&] {
        itemCache_.removeAllObjects();
        // Posted from inside the block because postOnCompletionQueue() asserts that it runs on
        // queue_.
        postOnCompletionQueue(PHRecentsControllerRecentCallsDidChangeNotification);
    });
}

// This and the accessors below return references to live members, not copies. Use them only within
// the same queue block; a reference kept for later would read state that the queue may be
// changing.
const WXCallHistoryControllerRef& PHRecentsController::callHistoryController() const {
    KQ_ASSERT_ON_QUEUE(queue_);
    return callHistoryController_;
}
const std::shared_ptr<PCContactFormatter>& PHRecentsController::contactFormatter() const {
    KQ_ASSERT_ON_QUEUE(queue_);
    return contactFormatter_;
}
const std::shared_ptr<KQNumberFormatter>& PHRecentsController::numberFormatter() const {
    KQ_ASSERT_ON_QUEUE(queue_);
    return numberFormatter_;
}
// Handed out as mutable, so code on the queue can add or remove entries as well as read them.
KQCache<std::string, std::shared_ptr<PHRecentsItem>>& PHRecentsController::itemCache() {
    KQ_ASSERT_ON_QUEUE(queue_);
    return itemCache_;
}
KQCache<std::string, std::optional<PCContactRef>>& PHRecentsController::contactCache() {
    KQ_ASSERT_ON_QUEUE(queue_);
    return contactCache_;
}
KQCache<std::string, WXCallProviderRef>& PHRecentsController::callProviderCache() {
    KQ_ASSERT_ON_QUEUE(queue_);
    return callProviderCache_;
}

// Contacts.

PCContactRef PHRecentsController::contactForRecentCallKeyDescriptors(const QYRecentCall& call,
                                                                     const std::vector<std::string>& keys) {
    PCContactRef contact;
    // Goes to the store each time and leaves contactCache_ alone, so callers can ask for fewer
    // keys here without affecting cached contacts.
    performSynchronousBlock([&] { contact = QYRecentCallRingset::contactForContactStore(call, contactStore_, keys); });
    return contact;
}

PCContactRef PHRecentsController::contactForHandleKeyDescriptorsRecentCall(const WXHandleRef& handle,
                                                                           const std::vector<std::string>& keys,
                                                                           const QYRecentCall& call) {
    // The handle's value is the cache key, so a missing or empty one returns before the queue is
    // involved.
    if (!handle || handle->value().empty()) return nullptr;
    PCContactRef contact;
    performSynchronousBlock([&] {
        if (auto cached = contactCache_.find(handle->value())) {
            // An entry without a value records an earlier lookup that found no contact. It returns
            // null and spares the store a second search.
            contact = cached->value_or(nullptr);
            return;
        }
        contact = QYRecentCallRingset::contactForContactStore(call, contactStore_, keys, handle);
        // Misses are stored too, and stay until the contact store reports a change.
        contactCache_.setObjectForKey(contact ? std::optional<PCContactRef>(contact) : std::optional<PCContactRef>(),
                                      handle->value());
    });
    return contact;
}

// Static and free of controller state, so it needs no queue. Only phone numbers are formatted;
// other handles, such as an email address, come back unchanged.
std::string PHRecentsController::formattedNameForHandleCountryCode(const WXHandle& handle, const std::string& countryCode) {
    std::optional<std::string> name;
    if (handle.type() == WXHandleType::PhoneNumber) {
        KQLogDefault(PHDefaultLog(), "     - we'll format the destinationID '%@' with the country code '%@'", handle.value(),
                     countryCode);
        name = WXFormattedPhoneNumber(handle.value(), countryCode);
    } else {
        KQLogDefault(PHDefaultLog(),
                     "     - handle can't/shouldn't be formatted as a phone number, so using the unmodified destination ID '%@'",
                     handle.value());
        name = handle.value();
    }
    // Only a phone number the formatter returned nothing for falls through to the localised
    // unknown-caller text.
    if (name) return *name;
    return KQBundle::bundleForClass(PHRecentsController::kqClass())
        ->localizedStringForKey("UNKNOWN_CALLER", {}, "PHRecents");
}

// Calling back.

WXDialRequestRef PHRecentsController::dialRequestForRecentCall(const QYRecentCall& call) {
    WXDialRequestRef request;
    performSynchronousBlock([&] {
        // callProviderManager() waits on the queue when called from outside, but here it is
        // already on it and runs inline.
        request = WXDialRequestRingset::dialRequestForRecentCallCallProviderManager(call, callProviderManager());
        if (!request) {
            KQLogError(PHDefaultLog(), "Could not create a dial request for the recent call (%@).", call.callerId());
            return;
        }
        // Only the identifier is needed, and this lookup bypasses the contact cache, so the short
        // key list can't leave a partial contact there.
        auto contact = contactForRecentCallKeyDescriptors(call, {PCContactIdentifierKey});
        request->setContactIdentifier(contact ? std::optional<std::string>(contact->identifier()) : std::nullopt);
    });
    return request;
}

void PHRecentsController::performDialRequest(const WXDialRequestRef& request) {
    // Reads the manager through the queue, then launches on the calling thread, so the queue isn't
    // held during the launch.
    auto manager = callProviderManager();
    if (!request || !manager) return;
    // The completion captures the request so that it can still be described if an error arrives
    // later.
    manager->launchAppForDialRequestCompletion(request, [request](KQErrorRef error) {
        if (error) KQLogError(PHDefaultLog(), "Error initiating dial request %@: %@", request->description(), error->description());
    });
}

void PHRecentsController::performDialRequestForRecentCall(const QYRecentCall& call) {
    // A null request has already been logged by dialRequestForRecentCall(), so nothing more
    // happens here.
    if (auto request = dialRequestForRecentCall(call)) performDialRequest(request);
}

void PHRecentsController::performJoinRequestForRecentCall(const QYRecentCall& call) {
    std::vector<WXConversationMemberRef> members;
    // Each participant becomes a member with a single handle. Those whose handle can't be
    // converted are skipped, and the join goes ahead with the rest.
    for (const auto& participant : call.remoteParticipantHandles())
        if (auto handle = QYHandleRingset::tuHandle(participant)) members.push_back(WXConversationMember::initWithHandles({handle}));
    if (members.empty()) {
        KQLogDefault(PHDefaultLog(), "Could not create join request for recent call: %@", call.description());
        return;
    }
    auto request = WXJoinConversationRequest::initWithRemoteMembers(std::move(members));
    // Video is switched on for each join request, whatever kind of call it came from.
    request->setVideoEnabled(true);
    WXCallCenter::sharedInstance()->launchAppForJoinRequest(request);
}
