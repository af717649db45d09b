/*
 * Stands in for the carrier telephony service with one process-wide state, which clients query and
 * the testing interface scripts. Queries answer synchronously from that state under its lock.
 * Notifications take another path: a post call gathers the live clients and sends the call to each
 * client's delegate on that client's own queue. Editing the state and posting a notification are
 * separate steps, so a test that wants delegates to hear of an edit does both, the edit first.
 */
#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

#include <unistd.h>

#include <functional>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/telephony/WXTelephonyService.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

KQ_REGISTER_CLASS(QTQIPCServiceSubscriptionContext)
KQ_REGISTER_CLASS(QTCarrierTelephonyClient)

namespace {

struct Carrier {
    std::mutex mutex;  // guards the fields below; never held while calling out
    std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions;
    KQErrorRef failNextSubscriptionInfo;
    // Keyed by slot, with three cases: no entry means nothing was scripted, an entry without a
    // value is a scripted failure, and one with a value is the answer. The SMS state below follows
    // the same scheme.
    std::map<int, std::optional<std::vector<std::string>>> homeCountries;
    std::map<int, std::optional<bool>> smsReady;
    // Held weakly so that the list does not keep clients alive. Expired entries are dropped when
    // the next client is created.
    std::vector<std::weak_ptr<QTCarrierTelephonyClient>> clients;
};

// A headless run's SIM lines: the seed's "subscriptions", each {"slot": n, "phoneNumber": s,
// "labelID": s, "defaultVoice": b}. A line without a slot number is skipped.
std::vector<QTQIPCServiceSubscriptionContextRef> seededSubscriptions() {
    std::vector<QTQIPCServiceSubscriptionContextRef> lines;
    const std::string path = KQRoot::resolve(kWXTelephonySeedPath);
    // Having no seed file is an ordinary case and simply means no lines, so it is settled before
    // the property list is read.
    if (::access(path.c_str(), F_OK) != 0) return lines;
    KQValue seed = KQPlist::read(path);
    for (const KQValue& entry : seed.dictionaryValue().get("subscriptions").arrayValue()) {
        KQDictionary line = entry.dictionaryValue();
        KQValue slot = line.get("slot");
        if (!slot.isNumber()) {
            KQLogError(WXDefaultLog(), "Ignoring a seeded subscription without a slot");
            continue;
        }
        // Text of the wrong type counts as absent. An entry with slot 1, label "home" and a number
        // in place of the phone number text gives a line in slot 1 with that label and no phone
        // number.
        auto text = [&](const char* key) -> std::optional<std::string> {
            KQValue v = line.get(key);
            return v.isString() ? std::optional(v.stringValue()) : std::nullopt;
        };
        lines.push_back(QTQIPCServiceSubscriptionContext::initWithSlot(
            static_cast<int>(slot.integerValue()), text("phoneNumber"), text("labelID"), line.get("defaultVoice").boolValue()));
    }
    return lines;
}

// The state is built on first use, when the seed is read, and is not destroyed, so clients can
// still reach it during shutdown. Later changes to the seed file have no effect on it.
Carrier& carrier() {
    static Carrier* state = [] {
        auto* s = new Carrier();
        s->subscriptions = seededSubscriptions();
        kq::detail::addTestResetHook([] { QTCarrierTelephonyTesting::reset(); });
        return s;
    }();
    return *state;
}

// The codes tell scripted failures apart: 1 is the default for subscription info, 2 is for home
// countries and 3 for the SMS state.
KQErrorRef carrierError(int64_t code) { return KQError::make(kQTCarrierTelephonyErrorDomain, code); }

}  // namespace

std::shared_ptr<QTQIPCServiceSubscriptionContext> QTQIPCServiceSubscriptionContext::initWithSlot(
    int slot, std::optional<std::string> phoneNumber, std::optional<std::string> labelID, bool userDefaultVoice) {
    auto context = std::shared_ptr<QTQIPCServiceSubscriptionContext>(new QTQIPCServiceSubscriptionContext());
    context->slot_ = slot;
    context->phoneNumber_ = std::move(phoneNumber);
    context->labelID_ = std::move(labelID);
    context->userDefaultVoice_ = userDefaultVoice;
    return context;
}

std::string QTQIPCServiceSubscriptionContext::description() const {
    // The phone number is left out of this text, although equality below takes it into account.
    return KQFormat("<QTQIPCServiceSubscriptionContext slot=%d label=%@ defaultVoice=%d>", slot_,
                    labelID_.value_or("none"), userDefaultVoice_ ? 1 : 0);
}

// Compares by value, so two contexts built separately can be equal. It is stricter than the
// per-slot lookups: contexts for slot 1 with different labels are unequal, yet both find the same
// scripted answers.
bool QTQIPCServiceSubscriptionContext::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const QTQIPCServiceSubscriptionContext*>(&other);
    return o && o->slot_ == slot_ && o->phoneNumber_ == phoneNumber_ && o->labelID_ == labelID_ &&
           o->userDefaultVoice_ == userDefaultVoice_;
}

std::shared_ptr<QTCarrierTelephonyClient> QTCarrierTelephonyClient::initWithQueue(KQQueueRef queue) {
    // Notifications are sent through the client's queue without a further check, so a client is
    // not made without one.
    if (!queue) return nullptr;
    auto client = std::shared_ptr<QTCarrierTelephonyClient>(new QTCarrierTelephonyClient());
    client->queue_ = std::move(queue);
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    std::erase_if(c.clients, [](const auto& weak) { return weak.expired(); });
    c.clients.push_back(client);
    return client;
}

QTCarrierTelephonyClient::~QTCarrierTelephonyClient() = default;

void QTCarrierTelephonyClient::setDelegate(std::weak_ptr<QTCarrierTelephonyClientDelegate> delegate) {
    std::lock_guard lock(mutex_);
    delegate_ = std::move(delegate);
}

std::shared_ptr<QTCarrierTelephonyClientDelegate> QTCarrierTelephonyClient::delegate() const {
    std::lock_guard lock(mutex_);
    // Gives out a strong reference, so the delegate survives the call made on it after the lock is
    // released. The result is null when the delegate has gone or was not set.
    return delegate_.lock();
}

std::optional<QTSubscriptionInfo> QTCarrierTelephonyClient::getSubscriptionInfoWithError(KQErrorRef* error) const {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    // A pending failure takes precedence over the list. It is reported as no value, whereas a
    // device without lines gives a value holding an empty list.
    if (c.failNextSubscriptionInfo) {
        if (error) *error = std::exchange(c.failNextSubscriptionInfo, nullptr);
        return std::nullopt;
    }
    return QTSubscriptionInfo{c.subscriptions};
}

std::optional<std::vector<std::string>> QTCarrierTelephonyClient::getMobileSubscriberHomeCountryListError(
    const QTQIPCServiceSubscriptionContextRef& context, KQErrorRef* error) const {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    // A null context is treated like a slot nothing was scripted for. After {"de"} is set for slot
    // 1, a context for slot 1 gets that list and one for slot 2 gets an empty list with the error
    // untouched; setting no value for slot 1 gives no value and code 2.
    auto found = context ? c.homeCountries.find(context->slot()) : c.homeCountries.end();
    if (found == c.homeCountries.end()) return std::vector<std::string>{};
    if (!found->second && error) *error = carrierError(2);
    return found->second;
}

std::optional<KQValue> QTCarrierTelephonyClient::getSmsReadyStateError(const QTQIPCServiceSubscriptionContextRef& context,
                                                                       KQErrorRef* error) const {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    auto found = context ? c.smsReady.find(context->slot()) : c.smsReady.end();
    // An unscripted slot reads as not ready, which is an answer and not an error. Only an entry
    // without a value fails.
    if (found == c.smsReady.end()) return KQValue(false);
    if (!found->second) {
        if (error) *error = carrierError(3);
        return std::nullopt;
    }
    return KQValue(*found->second);
}

namespace {

// Works in two stages. The clients are collected under the state's lock, then the calls are queued
// after it is released, so a delegate is free to query or script the carrier from its callback.
void tellEveryDelegate(std::function<void(QTCarrierTelephonyClientDelegate&)> call) {
    std::vector<std::shared_ptr<QTCarrierTelephonyClient>> clients;
    {
        auto& c = carrier();
        std::lock_guard lock(c.mutex);
        for (auto& weak : c.clients)
            if (auto client = weak.lock()) clients.push_back(std::move(client));
    }
    for (auto& client : clients) {
        // The queued block holds the client weakly, so a pending notification does not prolong its
        // life. The delegate is looked up when the block runs: one set after the post but before
        // delivery gets the call, and one that was replaced does not.
        std::weak_ptr<QTCarrierTelephonyClient> weak = client;
        client->queue()->async([weak, call] {
            auto strong = weak.lock();
            if (!strong) return;
            if (auto delegate = strong->delegate()) call(*delegate);
        });
    }
}

}  // namespace

// Replaces the whole list and tells no one; delegates hear of it through
// postSubscriptionInfoDidChange.
void QTCarrierTelephonyTesting::setSubscriptions(std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.subscriptions = std::move(subscriptions);
}

void QTCarrierTelephonyTesting::failNextSubscriptionInfo(KQErrorRef error) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    // A null argument still scripts a failure, with code 1; it does not cancel one.
    c.failNextSubscriptionInfo = error ? error : carrierError(1);
}

void QTCarrierTelephonyTesting::setHomeCountryList(int slot, std::optional<std::vector<std::string>> countries) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    // No value is stored as a failure for the slot and does not remove the entry. Unlike the
    // subscription info failure it is not used up by a query, but lasts until it is overwritten or
    // reset.
    c.homeCountries[slot] = std::move(countries);
}

void QTCarrierTelephonyTesting::setSmsReadyState(int slot, std::optional<bool> ready) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.smsReady[slot] = ready;
}

void QTCarrierTelephonyTesting::postSubscriptionInfoDidChange() {
    tellEveryDelegate([](auto& d) { d.subscriptionInfoDidChange(); });
}
void QTCarrierTelephonyTesting::postVoicemailDatabaseReset(const QTQIPCServiceSubscriptionContextRef& context) {
    // The context is captured by value, since the block runs after this call has returned.
    tellEveryDelegate([context](auto& d) { d.voicemailDatabaseReset(context); });
}
void QTCarrierTelephonyTesting::postVoicemailInfo(const QTQIPCServiceSubscriptionContextRef& context,
                                                  const KQDictionary& info) {
    tellEveryDelegate([context, info](auto& d) { d.voicemailInfoAvailableNotificationVoicemailInfo(context, info); });
}
void QTCarrierTelephonyTesting::postConnectionAvailability(const QTQIPCServiceSubscriptionContextRef& context,
                                                           const KQArray& connections) {
    tellEveryDelegate(
        [context, connections](auto& d) { d.connectionAvailabilityAvailableConnections(context, connections); });
}
void QTCarrierTelephonyTesting::postSmsReadyStateChanged(const QTQIPCServiceSubscriptionContextRef& context, bool ready) {
    // Only tells the delegates. What getSmsReadyStateError answers changes through
    // setSmsReadyState alone, so a test that needs both to agree sets the state before posting.
    tellEveryDelegate([context, ready](auto& d) { d.smsReadyStateChangedInfo(context, ready); });
}
void QTCarrierTelephonyTesting::postCarrierBundleChange(const QTQIPCServiceSubscriptionContextRef& context) {
    tellEveryDelegate([context](auto& d) { d.carrierBundleChange(context); });
}

// Leaves no lines at all, not the seeded ones, because the seed is read only when the state is
// first built. The client list is kept, so clients that are still alive go on receiving
// notifications.
void QTCarrierTelephonyTesting::reset() {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.subscriptions.clear();
    c.failNextSubscriptionInfo = nullptr;
    c.homeCountries.clear();
    c.smsReady.clear();
}
