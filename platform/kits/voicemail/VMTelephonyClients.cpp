#include "platform/kits/voicemail/VMTelephonyClients.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(VMTelephonyCarrierBundleClient)
KQ_REGISTER_CLASS(VMTelephonySubscriptionClient)

namespace {
struct Bundles {
    std::mutex mutex;
    std::map<int, VMTelephonyCarrierBundleClient::Bundle> bySlot;
};
Bundles& bundles() {
    static Bundles* state = [] {
        auto* s = new Bundles();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->bySlot.clear();
        });
        return s;
    }();
    return *state;
}
VMTelephonyCarrierBundleClient::Bundle bundleFor(const QTQIPCServiceSubscriptionContextRef& subscription) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    auto found = subscription ? b.bySlot.find(subscription->slot()) : b.bySlot.end();
    return found == b.bySlot.end() ? VMTelephonyCarrierBundleClient::Bundle{} : found->second;
}
}  // namespace

std::shared_ptr<VMTelephonyCarrierBundleClient> VMTelephonyCarrierBundleClient::initWithQueue(KQQueueRef queue) {
    auto client = std::shared_ptr<VMTelephonyCarrierBundleClient>(new VMTelephonyCarrierBundleClient());
    client->queue_ = std::move(queue);
    return client;
}
bool VMTelephonyCarrierBundleClient::isGreetingChangeSupportedForSubscription(
    const QTQIPCServiceSubscriptionContextRef& subscription) const {
    return bundleFor(subscription).greetingChangeSupported;
}
double VMTelephonyCarrierBundleClient::maximumGreetingDurationForSubscription(
    const QTQIPCServiceSubscriptionContextRef& subscription) const {
    return bundleFor(subscription).maximumGreetingDuration;
}
bool VMTelephonyCarrierBundleClient::isVoicemailSupportedForSubscription(
    const QTQIPCServiceSubscriptionContextRef& subscription) const {
    return bundleFor(subscription).voicemailSupported;
}
void VMTelephonyCarrierBundleClient::setBundleForSlot(int slot, Bundle bundle) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    b.bySlot[slot] = bundle;
}

std::shared_ptr<VMTelephonySubscriptionClient> VMTelephonySubscriptionClient::initWithQueue(KQQueueRef queue) {
    auto client = std::shared_ptr<VMTelephonySubscriptionClient>(new VMTelephonySubscriptionClient());
    client->client_ = QTCarrierTelephonyClient::initWithQueue(std::move(queue));
    return client;
}
std::vector<QTQIPCServiceSubscriptionContextRef> VMTelephonySubscriptionClient::subscriptions() const {
    if (!client_) return {};
    KQErrorRef error;
    auto info = client_->getSubscriptionInfoWithError(&error);
    return info ? info->subscriptionsInUse : std::vector<QTQIPCServiceSubscriptionContextRef>{};
}
