/*
 * Answers questions about a subscription's carrier and line names from process-wide tables keyed
 * by slot, and tells delegates when subscriptions change. The tables are filled through the static
 * setters, and lookups copy an entry out under the shared lock. Subscription clients also register
 * themselves weakly in that state, so one static call can reach those still alive. The list of
 * subscriptions itself comes from the telephony client each of them wraps.
 */
#include "platform/kits/voicemail/VMTelephonyClients.h"

#include <mutex>

#include "platform/core/KQShared.h"

KQ_REGISTER_CLASS(VMTelephonyCarrierBundleClient)
KQ_REGISTER_CLASS(VMTelephonySubscriptionClient)

namespace {
// One mutex guards all three members. Clients are held weakly, so being listed here does not keep
// one alive.
struct Bundles {
    std::mutex mutex;
    std::map<int, VMTelephonyCarrierBundleClient::Bundle> bySlot;
    std::map<int, VMTelephonySubscriptionClient::Names> names;
    std::vector<std::weak_ptr<VMTelephonySubscriptionClient>> subscriptionClients;
};
Bundles& bundles() {
    // Allocated once and never freed, so the reset hook's pointer and late callers stay valid
    // through process exit.
    static Bundles* state = [] {
        auto* s = new Bundles();
        // Resetting empties the seeded tables but leaves the client list, so clients created
        // earlier are still notified.
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->bySlot.clear();
            s->names.clear();
        });
        return s;
    }();
    return *state;
}
// The entry seeded for the subscription's slot, or a default one.
template <typename Entry>
Entry entryForSlot(const std::map<int, Entry> Bundles::*table, const QTQIPCServiceSubscriptionContextRef& subscription) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    const auto& map = b.*table;
    auto found = subscription ? map.find(subscription->slot()) : map.end();
    return found == map.end() ? Entry{} : found->second;
}
VMTelephonyCarrierBundleClient::Bundle bundleFor(const QTQIPCServiceSubscriptionContextRef& subscription) {
    return entryForSlot(&Bundles::bySlot, subscription);
}
VMTelephonySubscriptionClient::Names namesFor(const QTQIPCServiceSubscriptionContextRef& subscription) {
    return entryForSlot(&Bundles::names, subscription);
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
bool VMTelephonyCarrierBundleClient::isServiceSupportedForSubscription(
    const QTQIPCServiceSubscriptionContextRef& subscription) const {
    return bundleFor(subscription).serviceSupported;
}
bool VMTelephonyCarrierBundleClient::isPasswordChangeSupportedForSubscription(
    const QTQIPCServiceSubscriptionContextRef& subscription) const {
    return bundleFor(subscription).passwordChangeSupported;
}
void VMTelephonyCarrierBundleClient::setBundleForSlot(int slot, Bundle bundle) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    // Replaces the slot's whole entry, so fields the caller leaves alone go back to their
    // defaults.
    b.bySlot[slot] = bundle;
}

std::shared_ptr<VMTelephonySubscriptionClient> VMTelephonySubscriptionClient::initWithQueue(KQQueueRef queue) {
    auto client = std::shared_ptr<VMTelephonySubscriptionClient>(new VMTelephonySubscriptionClient());
    // Set before the client is listed below, so a client found through the list already has its
    // telephony client.
    client->client_ = QTCarrierTelephonyClient::initWithQueue(std::move(queue));
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    // Expired entries are pruned only here, which keeps the list from growing as clients come and
    // go.
    std::erase_if(b.subscriptionClients, [](const auto& weak) { return weak.expired(); });
    b.subscriptionClients.push_back(client);
    return client;
}

std::string VMTelephonySubscriptionClient::labelForSubscription(const QTQIPCServiceSubscriptionContextRef& s) const {
    return namesFor(s).label;
}
std::string VMTelephonySubscriptionClient::abbreviatedLabelForSubscription(
    const QTQIPCServiceSubscriptionContextRef& s) const {
    return namesFor(s).abbreviatedLabel;
}
std::string VMTelephonySubscriptionClient::isoCountryCodeForSubscription(const QTQIPCServiceSubscriptionContextRef& s) const {
    return namesFor(s).isoCountryCode;
}

void VMTelephonySubscriptionClient::addDelegateQueue(std::weak_ptr<VMTelephonySubscriptionClientDelegate> delegate,
                                                     KQQueueRef queue) {
    std::lock_guard lock(mutex_);
    // A null queue means the main queue. Nothing checks for duplicates, so a delegate added twice
    // is told twice.
    delegates_.emplace_back(std::move(delegate), queue ? std::move(queue) : KQQueue::main());
}

void VMTelephonySubscriptionClient::setNamesForSlot(int slot, Names names) {
    auto& b = bundles();
    std::lock_guard lock(b.mutex);
    b.names[slot] = std::move(names);
}

// Works from snapshots: live clients are collected under the shared lock, then each client's
// delegates under its own. The two locks are never held together, and neither is held while blocks
// are queued, so a delegate may call back into these classes.
void VMTelephonySubscriptionClient::postSubscriptionsChanged() {
    std::vector<std::shared_ptr<VMTelephonySubscriptionClient>> clients;
    {
        auto& b = bundles();
        std::lock_guard lock(b.mutex);
        for (auto& weak : b.subscriptionClients)
            if (auto c = weak.lock()) clients.push_back(std::move(c));
    }
    for (auto& client : clients) {
        std::vector<std::pair<std::weak_ptr<VMTelephonySubscriptionClientDelegate>, KQQueueRef>> delegates;
        {
            std::lock_guard lock(client->mutex_);
            delegates = client->delegates_;
        }
        // The queued block holds both sides weakly. If the client or the delegate is gone by the
        // time it runs, the call is dropped; otherwise both stay alive until it returns.
        std::weak_ptr<VMTelephonySubscriptionClient> weakClient = client;
        for (auto& [delegate, queue] : delegates) {
            queue->async([delegate, weakClient] {
                auto d = delegate.lock();
                auto c = weakClient.lock();
                if (d && c) d->subscriptionsChangedForTelephonyClient(c);
            });
        }
    }
}
std::vector<QTQIPCServiceSubscriptionContextRef> VMTelephonySubscriptionClient::subscriptions() const {
    if (!client_) return {};
    KQErrorRef error;
    auto info = client_->getSubscriptionInfoWithError(&error);
    // A missing answer becomes an empty list and the error is not passed on, so callers cannot
    // tell a failure from having no subscriptions.
    return info ? info->subscriptionsInUse : std::vector<QTQIPCServiceSubscriptionContextRef>{};
}
