#include "platform/stores/telephony/QTCarrierTelephonyClient.h"

#include <functional>
#include <map>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(QTQIPCServiceSubscriptionContext)
KQ_REGISTER_CLASS(QTCarrierTelephonyClient)

namespace {

struct Carrier {
    std::mutex mutex;  // guards the fields below; never held while calling out
    std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions;
    KQErrorRef failNextSubscriptionInfo;
    std::map<int, std::optional<std::vector<std::string>>> homeCountries;
    std::map<int, std::optional<bool>> smsReady;
    std::vector<std::weak_ptr<QTCarrierTelephonyClient>> clients;
};

Carrier& carrier() {
    static Carrier* state = [] {
        auto* s = new Carrier();
        kq::detail::addTestResetHook([] { QTCarrierTelephonyTesting::reset(); });
        return s;
    }();
    return *state;
}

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
    return KQFormat("<QTQIPCServiceSubscriptionContext slot=%d label=%@ defaultVoice=%d>", slot_,
                    labelID_.value_or("none"), userDefaultVoice_ ? 1 : 0);
}

bool QTQIPCServiceSubscriptionContext::isEqual(const KQObject& other) const {
    auto* o = dynamic_cast<const QTQIPCServiceSubscriptionContext*>(&other);
    return o && o->slot_ == slot_ && o->phoneNumber_ == phoneNumber_ && o->labelID_ == labelID_ &&
           o->userDefaultVoice_ == userDefaultVoice_;
}

std::shared_ptr<QTCarrierTelephonyClient> QTCarrierTelephonyClient::initWithQueue(KQQueueRef queue) {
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
    return delegate_.lock();
}

std::optional<QTSubscriptionInfo> QTCarrierTelephonyClient::getSubscriptionInfoWithError(KQErrorRef* error) const {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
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
    if (found == c.smsReady.end()) return KQValue(false);
    if (!found->second) {
        if (error) *error = carrierError(3);
        return std::nullopt;
    }
    return KQValue(*found->second);
}

namespace {

void tellEveryDelegate(std::function<void(QTCarrierTelephonyClientDelegate&)> call) {
    std::vector<std::shared_ptr<QTCarrierTelephonyClient>> clients;
    {
        auto& c = carrier();
        std::lock_guard lock(c.mutex);
        for (auto& weak : c.clients)
            if (auto client = weak.lock()) clients.push_back(std::move(client));
    }
    for (auto& client : clients) {
        std::weak_ptr<QTCarrierTelephonyClient> weak = client;
        client->queue()->async([weak, call] {
            auto strong = weak.lock();
            if (!strong) return;
            if (auto delegate = strong->delegate()) call(*delegate);
        });
    }
}

}  // namespace

void QTCarrierTelephonyTesting::setSubscriptions(std::vector<QTQIPCServiceSubscriptionContextRef> subscriptions) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.subscriptions = std::move(subscriptions);
}

void QTCarrierTelephonyTesting::failNextSubscriptionInfo(KQErrorRef error) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.failNextSubscriptionInfo = error ? error : carrierError(1);
}

void QTCarrierTelephonyTesting::setHomeCountryList(int slot, std::optional<std::vector<std::string>> countries) {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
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
    tellEveryDelegate([context, ready](auto& d) { d.smsReadyStateChangedInfo(context, ready); });
}
void QTCarrierTelephonyTesting::postCarrierBundleChange(const QTQIPCServiceSubscriptionContextRef& context) {
    tellEveryDelegate([context](auto& d) { d.carrierBundleChange(context); });
}

void QTCarrierTelephonyTesting::reset() {
    auto& c = carrier();
    std::lock_guard lock(c.mutex);
    c.subscriptions.clear();
    c.failNextSubscriptionInfo = nullptr;
    c.homeCountries.clear();
    c.smsReady.clear();
}
