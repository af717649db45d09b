/*
 * Supplies a voicemail list with its messages and the title and subtitle of a row, worked out on
 * one serial background queue that also orders changes to the shared fields and caches. Set-up is
 * the first block on that queue: it loads the manager's messages, then subscribes to
 * notifications. News about contacts, locale or caller metadata drops the affected caches and
 * posts that the messages changed; news about voicemails fetches the list again. Posts go out on
 * the completion queue, which set-up makes the main queue.
 */
#include "phone/Voicemail/XNVoicemailController.h"

#include "phone/Ringset/Contacts/PCContact+Ringset.h"
#include "phone/Ringset/Recents/PHRecentsController.h"
#include "phone/shared/PHPreferences.h"
#include "phone/Voicemail/VMVoicemailText.h"
#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQLocale.h"
#include "platform/log/KQLog.h"
#include "platform/stores/telephony/WXHandle.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"
#include "platform/ui/UXApplication.h"

KQ_REGISTER_CLASS(XNVoicemailController)

namespace {

// Titles and subtitles are cached per message, under the identifier in decimal. Contacts are
// cached per sender destination instead, so several messages from one caller share a single
// lookup.
std::string cacheKey(const VMVoicemail& message) { return std::to_string(message.identifier()); }
}  // namespace

std::shared_ptr<XNVoicemailController> XNVoicemailController::initWithManagerContactStore(VMVoicemailManagerRef manager,
                                                                                         PCContactStoreRef contactStore) {
    auto controller = std::shared_ptr<XNVoicemailController>(new XNVoicemailController());
    controller->setUp(std::move(manager), std::move(contactStore));
    return controller;
}

std::shared_ptr<XNVoicemailController> XNVoicemailController::init() {
    KQDoesNotRecognizeSelector("XNVoicemailController", "init");
}

// The blocks queued by the setters hold the controller strongly, so it cannot be destroyed while
// one of them is still waiting to run.
XNVoicemailController::~XNVoicemailController() {
    auto& center = KQNotificationCenter::defaultCenter();
    for (const auto& token : observers_) center.removeObserver(token);
}

// shared_from_this() needs an owning shared_ptr, which is why setUp() is called after construction
// and not from the constructor.
std::shared_ptr<XNVoicemailController> XNVoicemailController::self() {
    return std::static_pointer_cast<XNVoicemailController>(shared_from_this());
}

void XNVoicemailController::setUp(VMVoicemailManagerRef manager, PCContactStoreRef contactStore) {
    KQQueueAttributes attributes;
    attributes.qos = KQQoS::Background;
    auto bundle = KQBundle::bundleForClass(objectClass());
    std::string identifier = bundle ? bundle->bundleIdentifier() : std::string();
    queue_ = KQQueue::serial(KQFormat("%@.%@", KQFormat("%@.%@", identifier, className()), "serialDispatchQueue"),
                             attributes);
    std::weak_ptr<XNVoicemailController> weak = self();
    // Nothing is loaded yet when the initialiser returns. Because the queue is serial, work queued
    // later by a setter or a text request runs after this block and finds the fields filled. The
    // weak reference lets set-up be skipped if the controller is dropped first.
    queue_->async([weak, manager = std::move(manager), contactStore = std::move(contactStore)] {
        auto controller = weak.lock();
        if (!controller) return;
        controller->completionQueue_ = KQQueue::main();
        controller->contactCache_.removeAllObjects();
        controller->titleCache_.removeAllObjects();
        controller->subtitleCache_.removeAllObjects();
        controller->contactStore_ = contactStore;
        controller->manager_ = manager;
        // The first load is announced to nobody.
        if (manager) controller->messages_ = manager->allVoicemails();

        using Handler = void (XNVoicemailController::*)(const KQNotification&);
        auto& center = KQNotificationCenter::defaultCenter();
        for (auto [name, handler] : std::initializer_list<std::pair<const char*, Handler>>{
                 {PCContactStoreDidChangeNotification, &XNVoicemailController::handlePCContactStoreDidChangeNotification},
                 {KQCurrentLocaleDidChangeNotification, &XNVoicemailController::handleKQCurrentLocaleDidChangeNotification},
                 {WXMetadataCacheDidFinishUpdatingNotification,
                  &XNVoicemailController::handleWXMetadataCacheDidFinishUpdatingNotification},
                 {UXApplicationSignificantTimeChangeNotification,
                  &XNVoicemailController::handleUXApplicationSignificantTimeChangeNotification},
                 {UXApplicationWillEnterForegroundNotification,
                  &XNVoicemailController::handleUXApplicationWillEnterForegroundNotification},
                 {VMVoicemailVoicemailsChangedNotification,
                  &XNVoicemailController::handleVMVoicemailVoicemailsChangedNotification},
             }) {
            // Before C++20 a lambda cannot capture a structured binding, so the member pointer is
            // copied into a plain local.
            Handler bound = handler;
            controller->observers_.push_back(center.addObserver<XNVoicemailController>(
                weak, name, nullptr, nullptr,
                [bound](XNVoicemailController& c, const KQNotification& n) { (c.*bound)(n); }));
        }
    });
}

// Synchronised fields.

VMVoicemailManagerRef XNVoicemailController::voicemailManager() { return readOnQueue(manager_); }

PCContactStoreRef XNVoicemailController::contactStore() { return readOnQueue(contactStore_); }

PCContactStoreRef XNVoicemailController::suggestedContactStore() { return readOnQueue(suggestedContactStore_); }

void XNVoicemailController::setSuggestedContactStore(PCContactStoreRef store) {
    auto strong = self();
    queue_->async([strong, store = std::move(store)] { strong->suggestedContactStore_ = store; });
}

WXCallProviderManagerRef XNVoicemailController::callProviderManager() { return readOnQueue(callProviderManager_); }

void XNVoicemailController::setCallProviderManager(WXCallProviderManagerRef manager) {
    auto strong = self();
    // The old manager loses its delegate before the new one gains it, so only the current manager
    // is left reporting here. Setting the same manager again returns early and does not register
    // twice. Passing queue_ along makes the provider callback arrive on the queue that guards the
    // caches.
    queue_->async([strong, manager = std::move(manager)] {
        if (manager == strong->callProviderManager_) return;
        std::shared_ptr<WXCallProviderManagerDelegate> delegate = strong;
        if (strong->callProviderManager_) strong->callProviderManager_->removeDelegate(delegate);
        strong->callProviderManager_ = manager;
        if (manager) manager->addDelegateQueue(delegate, strong->queue_);
    });
}

WXMetadataCacheRef XNVoicemailController::metadataCache() { return readOnQueue(metadataCache_); }

void XNVoicemailController::setMetadataCache(WXMetadataCacheRef cache) {
    auto strong = self();
    queue_->async([strong, cache = std::move(cache)] { strong->metadataCache_ = cache; });
}

XNVoicemailController::Messages XNVoicemailController::messages() { return readOnQueue(messages_); }

void XNVoicemailController::setMessages(Messages messages) {
    auto strong = self();
    queue_->async([strong, messages = std::move(messages)] {
        // This compares pointers, not contents: a new list holding the same messages still counts
        // as a change and is announced. A null list is stored as an empty one, so that
        // messagesPassingTest() can dereference what it reads.
        if (messages == strong->messages_) return;
        strong->messages_ = messages ? messages : std::make_shared<const std::vector<VMVoicemailRef>>();
        strong->postXNVoicemailControllerMessagesDidChangeNotification();
    });
}

uint64_t XNVoicemailController::unreadMessageCount() { return readOnQueue(unreadMessageCount_); }

void XNVoicemailController::setUnreadMessageCount(uint64_t count) {
    auto strong = self();
    // The comparison runs inside the block, after any earlier change has been stored. Setting 3
    // twice in a row therefore posts once.
    queue_->async([strong, count] {
        if (count == strong->unreadMessageCount_) return;
        strong->unreadMessageCount_ = count;
        strong->postXNVoicemailControllerUnreadMessageCountDidChangeNotification();
    });
}

// Row texts.

std::string XNVoicemailController::localizedTitleForMessage(const VMVoicemailRef& message) {
    std::string title;
    // The call waits for the block to finish, which is what allows the local to be captured by
    // reference. A null message skips the queue and gives an empty text.
    if (message) queue_->sync([&] { title = titleOnQueue(*message); });
    return title;
}

std::string XNVoicemailController::localizedSubtitleForMessage(const VMVoicemailRef& message) {
    std::string subtitle;
    if (message) queue_->sync([&] { subtitle = subtitleOnQueue(*message); });
    return subtitle;
}

// The returned texts are dropped on purpose: the calls fill the two caches, so that later requests
// for these rows are plain lookups. Each text is a separate trip to the queue, which lets other
// work run in between.
void XNVoicemailController::loadLocalizedTitlesForMessages(const std::vector<VMVoicemailRef>& messages) {
    for (const auto& message : messages) {
        localizedTitleForMessage(message);
        localizedSubtitleForMessage(message);
    }
}

// Takes the first text that is not empty: the contact's formatted name, the sender's number
// formatted for its country, then the "unknown" text. A contact without a name falls through to
// the number, and the number is tried only when both destination and country code are present.
// Must run on queue_, as the contact lookup asserts.
std::string XNVoicemailController::titleOnQueue(const VMVoicemail& message) {
    std::string key = cacheKey(message);
    if (auto cached = titleCache_.find(key)) return *cached;
    std::string title;
    if (auto contact = senderContactForMessageKeyDescriptors(message, contactKeyDescriptors()))
        title = contactFormatter()->stringFromContact(*contact).value_or("");
    if (title.empty() && !message.senderDestinationID().empty() && !message.senderISOCountryCode().empty())
        title = WXFormattedPhoneNumber(message.senderDestinationID(), message.senderISOCountryCode()).value_or("");
    if (title.empty()) title = VMMainBundleText("XNVOICEMAIL_TABLE_VIEW_CELL_TITLE_UNKNOWN", "XNVoicemail");
    // The fallback text is cached as well, so a sender not found now stays unknown until a handler
    // clears the titles.
    titleCache_.setObjectForKey(title, key);
    return title;
}

// Prefers the label under which the contact stores the calling number, then text from the metadata
// cache, then the "unknown" text. The label step applies only to phone number handles; other
// handle types go straight to the metadata. Without a destination neither step runs.
std::string XNVoicemailController::subtitleOnQueue(const VMVoicemail& message) {
    std::string key = cacheKey(message);
    if (auto cached = subtitleCache_.find(key)) return *cached;
    std::string subtitle;
    const std::string& destination = message.senderDestinationID();
    if (!destination.empty()) {
        auto handle = WXHandle::handleWithDestinationID(destination);
        auto contact = senderContactForMessageKeyDescriptors(message, contactKeyDescriptors());
        if (contact && handle->type() == WXHandleType::PhoneNumber && !handle->value().empty()) {
            if (auto labeled = PCContactRingset::labeledValueForPhoneNumber(*contact, PCPhoneNumber{handle->value()}))
                subtitle = PCLabeledValueLocalizedDisplayStringForLabelPropertyName(labeled->label, PCContactPhoneNumbersKey);
        }
        if (subtitle.empty() && metadataCache_) {
            auto id = WXMetadataDestinationID::destinationIDWithDestinationIDCountryCode(handle->value(),
                                                                                       message.senderISOCountryCode());
            if (auto metadata = metadataCache_->metadataForDestinationID(*id)) {
                // The order is the priority: the first provider with a text that is not empty
                // wins, and the geographic one is asked last.
                for (const KQClass* provider : {WXCallDirectoryMetadataCacheDataProvider::kqClass(),
                                                WXSuggestionsMetadataCacheDataProvider::kqClass(),
                                                WXGeoLocationMetadataCacheDataProvider::kqClass()}) {
                    subtitle = metadata->metadataForProvider(provider).value_or("");
                    if (!subtitle.empty()) break;
                }
            }
        }
    }
    if (subtitle.empty()) subtitle = VMMainBundleText("XNVOICEMAIL_TABLE_VIEW_CELL_SUBTITLE_UNKNOWN", "XNVoicemail");
    subtitleCache_.setObjectForKey(subtitle, key);
    return subtitle;
}

// Lookups.

VMVoicemailRef XNVoicemailController::messageForIdentifier(uint64_t identifier) {
    VMVoicemailRef message;
    // Asks the manager rather than searching messages_, and gives null when there is no manager.
    queue_->sync([&] { message = manager_ ? manager_->voicemailWithIdentifier(identifier) : nullptr; });
    return message;
}

std::vector<VMVoicemailRef> XNVoicemailController::messagesPassingTest(const MessageTest& test) {
    // The test runs on the caller's thread over a snapshot, not on queue_. It may therefore ask
    // this controller for row texts, and a list replaced meanwhile does not disturb the loop.
    Messages snapshot = messages();
    std::vector<VMVoicemailRef> passing;
    if (!test) return passing;
    for (const auto& message : *snapshot)
        if (test(message)) passing.push_back(message);
    return passing;
}

PCContactRef XNVoicemailController::senderContactForMessageKeyDescriptors(const VMVoicemail& message,
                                                                         const std::vector<std::string>& keys) {
    KQ_ASSERT_ON_QUEUE(queue_);
    const std::string& destination = message.senderDestinationID();
    if (destination.empty()) return nullptr;
    // The cache has two levels of absence. No entry means the destination has not been looked up;
    // an entry holding nullopt means it was and nobody matched, which returns null without going
    // back to the store.
    if (auto cached = contactCache_.find(destination)) return cached->value_or(nullptr);
    PCContactRef contact;
    if (auto contacts = senderContactsForMessageKeyDescriptors(message, keys); contacts && !contacts->empty())
        contact = contacts->front();
    // A miss is recorded too, so an unknown caller costs one store fetch until the contact cache
    // is cleared. When several contacts match, the first one stands for the sender.
    contactCache_.setObjectForKey(contact ? std::optional<PCContactRef>(contact) : std::nullopt, destination);
    return contact;
}

std::optional<std::vector<PCContactRef>> XNVoicemailController::senderContactsForMessageKeyDescriptors(
    const VMVoicemail& message, const std::vector<std::string>& keys) {
    KQ_ASSERT_ON_QUEUE(queue_);
    return contactsForMessageInStore(message, contactStore_, keys);
}

// Returns nullopt when no search could be made, for want of a destination, predicate or store, and
// passes on whatever the store returns otherwise. Callers must therefore check for a value before
// checking for an empty list.
std::optional<std::vector<PCContactRef>> XNVoicemailController::contactsForMessageInStore(
    const VMVoicemail& message, const PCContactStoreRef& store, const std::vector<std::string>& keys) {
    const std::string& destination = message.senderDestinationID();
    if (destination.empty()) return std::nullopt;
    auto handle = WXHandle::handleWithDestinationID(destination);
    auto predicate = PCContactRingset::predicateForContactsMatchingHandleIsoCountryCode(handle, message.senderISOCountryCode());
    if (!predicate) {
        KQLogError(PHDefaultLog(), "Could not retrieve a contact predicate for the handle %@.", handle->description());
        return std::nullopt;
    }
    if (!store) return std::nullopt;
    KQErrorRef error;
    auto contacts = store->unifiedContactsMatchingPredicateKeysToFetchError(*predicate, keys, &error);
    // A record that does not exist is an ordinary outcome for an unknown caller, so it is not
    // logged as an error.
    if (!contacts && error && error->code() != PCContactStoreErrorRecordDoesNotExist)
        KQLogError(PHDefaultLog(), "PCContactStore fetch failed with the following error %@", error->description());
    return contacts;
}

// Takes no contact store, unlike the lookups above: the contact is made from the handle, the
// country code and the metadata cache. The result is not cached here.
std::shared_ptr<PCMutableContact> XNVoicemailController::mutableSenderContactForMessage(const VMVoicemail& message) {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (message.senderDestinationID().empty()) return nullptr;
    return PCMutableContactRingset::contactForHandleIsoCountryCodeMetadataCache(
        WXHandle::handleWithDestinationID(message.senderDestinationID()), message.senderISOCountryCode(), metadataCache_);
}

const std::shared_ptr<PCContactFormatter>& XNVoicemailController::contactFormatter() {
    KQ_ASSERT_ON_QUEUE(queue_);
    // Made on first use, and made again after a locale change, whose handler resets it to null.
    if (!contactFormatter_) {
        contactFormatter_ = PCContactFormatter::init();
        contactFormatter_->setStyle(0);
    }
    return contactFormatter_;
}

const std::vector<std::string>& XNVoicemailController::contactKeyDescriptors() {
    KQ_ASSERT_ON_QUEUE(queue_);
    if (!contactKeyDescriptors_) {
        // The style must match the one set in contactFormatter(): these are the keys the formatter
        // needs on a fetched contact. Phone numbers are added because subtitleOnQueue() looks up
        // the label of the calling number.
        contactKeyDescriptors_ = PCContactFormatter::descriptorForRequiredKeysForStyle(0);
        contactKeyDescriptors_->push_back(PCContactPhoneNumbersKey);
    }
    return *contactKeyDescriptors_;
}

// Operations.

void XNVoicemailController::sendToManager(std::function<void(VMVoicemailManager&)> call) {
    // The manager is read now and captured strongly, so the operation goes to the manager current
    // at the time of the call and still runs if the controller is gone by then. Without a manager
    // the request is dropped silently.
    auto manager = voicemailManager();
    if (!manager) return;
    queue_->async([manager, call = std::move(call)] { call(*manager); });
}

void XNVoicemailController::deleteMessages(const std::vector<VMVoicemailRef>& messages) {
    // The list is captured by value because the block runs later, when the caller's vector may no
    // longer exist. The other three operations do the same.
    sendToManager([messages](VMVoicemailManager& m) { m.deleteVoicemails(messages); });
}

void XNVoicemailController::markMessagesAsRead(const std::vector<VMVoicemailRef>& messages) {
    sendToManager([messages](VMVoicemailManager& m) { m.markVoicemailsAsRead(messages); });
}

void XNVoicemailController::trashMessages(const std::vector<VMVoicemailRef>& messages) {
    sendToManager([messages](VMVoicemailManager& m) { m.trashVoicemails(messages); });
}

void XNVoicemailController::moveMessagesToInbox(const std::vector<VMVoicemailRef>& messages) {
    sendToManager([messages](VMVoicemailManager& m) { m.removeVoicemailsFromTrash(messages); });
}

// Announcements.

void XNVoicemailController::post(const char* name) {
    // Only a weak reference travels with the post, so a controller destroyed in the meantime
    // announces nothing. The name is copied into a string that the block owns. Before set-up has
    // assigned a completion queue, the main queue stands in.
    std::weak_ptr<XNVoicemailController> weak = self();
    std::string posted = name;
    KQQueueRef queue = completionQueue_ ? completionQueue_ : KQQueue::main();
    queue->async([weak, posted] {
        if (auto strong = weak.lock()) KQNotificationCenter::defaultCenter().postNotificationName(posted, strong.get());
    });
}

void XNVoicemailController::postXNVoicemailControllerMessagesDidChangeNotification() {
    post(XNVoicemailControllerMessagesDidChangeNotification);
}

void XNVoicemailController::postXNVoicemailControllerUnreadMessageCountDidChangeNotification() {
    post(XNVoicemailControllerUnreadMessageCountDidChangeNotification);
}

void XNVoicemailController::invalidate(const KQNotification& notification,
                                       std::function<void(XNVoicemailController&)> steps) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    auto strong = self();
    // The caches are cleared and the change is announced in one block, in that order. An observer
    // that reacts by asking for row texts thus gets them worked out afresh.
    queue_->async([strong, steps = std::move(steps)] {
        steps(*strong);
        strong->postXNVoicemailControllerMessagesDidChangeNotification();
    });
}

void XNVoicemailController::handlePCContactStoreDidChangeNotification(const KQNotification& notification) {
    // Titles and subtitles are both derived from contacts, so clearing the contact cache alone
    // would leave old names and labels on the rows.
    invalidate(notification, [](XNVoicemailController& c) {
        c.contactCache_.removeAllObjects();
        c.subtitleCache_.removeAllObjects();
        c.titleCache_.removeAllObjects();
    });
}

void XNVoicemailController::handleKQCurrentLocaleDidChangeNotification(const KQNotification& notification) {
    // Subtitles are labels and caller metadata, which the locale does not change.
    invalidate(notification, [](XNVoicemailController& c) {
        // The next title request builds a new formatter through contactFormatter(). Cached
        // contacts stay, since only the way their names are written may differ.
        c.contactFormatter_ = nullptr;
        c.titleCache_.removeAllObjects();
    });
}

void XNVoicemailController::handleWXMetadataCacheDidFinishUpdatingNotification(const KQNotification& notification) {
    // The contact cache is kept: its entries come from the contact store, not from the metadata.
    invalidate(notification, [](XNVoicemailController& c) {
        c.subtitleCache_.removeAllObjects();
        c.titleCache_.removeAllObjects();
    });
}

void XNVoicemailController::handleUXApplicationSignificantTimeChangeNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    // No cache is cleared, because none of the texts built here contains a date or time. Only the
    // announcement is repeated.
    postXNVoicemailControllerMessagesDidChangeNotification();
}

void XNVoicemailController::handleUXApplicationWillEnterForegroundNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    if (auto manager = voicemailManager()) manager->requestInitialStateIfNecessaryAndSendNotifications(true);
}

void XNVoicemailController::handleVMVoicemailVoicemailsChangedNotification(const KQNotification& notification) {
    KQLogDefault(PHDefaultLog(), "%@ is handling <%@>", className(), notification.name);
    // Going through setMessages() moves the change onto queue_ and leaves the announcement to it.
    // The text caches stay, as their entries belong to message identifiers and not to positions in
    // the list.
    if (auto manager = voicemailManager()) setMessages(manager->allVoicemails());
}

// Already runs on queue_, which was handed over when the delegate was added, so the caches are
// cleared directly instead of through invalidate().
void XNVoicemailController::providersChangedForProviderManager(WXCallProviderManager& manager) {
    KQ_ASSERT_ON_QUEUE(queue_);
    KQLogDefault(PHDefaultLog(), "%@ is handling providersChangedForProviderManager %@", className(), manager.description());
    subtitleCache_.removeAllObjects();
    titleCache_.removeAllObjects();
    postXNVoicemailControllerMessagesDidChangeNotification();
}
