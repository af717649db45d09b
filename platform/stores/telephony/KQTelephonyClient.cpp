/*
 * Answers cellular data policy queries from the telephony service's settings, and lets tests
 * script both the policies and the service's availability. Policies are read from the settings
 * domain at each query, so a client sees edits made after it was created. Availability is a
 * process-wide flag consulted only when a client is made.
 */
#include "platform/stores/telephony/KQTelephonyClient.h"

#include <atomic>

#include "platform/core/KQShared.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/telephony/WXTelephonyCenter.h"

namespace {

constexpr const char kPolicies[] = "CellularDataPolicies";

std::atomic<bool>& unavailable() {
    // Created on first use and not destroyed, so it stays usable during shutdown. The reset hook
    // is registered at the same moment, once.
    static std::atomic<bool>* flag = [] {
        auto* created = new std::atomic<bool>(false);
        kq::detail::addTestResetHook([] { KQTelephonyTesting::reset(); });
        return created;
    }();
    return *flag;
}

std::shared_ptr<KQUserDefaults> settings() { return KQUserDefaults::initWithSuiteName(WXTelephonySettingsDomain); }

}  // namespace

std::shared_ptr<KQTelephonyClient> KQTelephonyClient::initWithQueueClientName(KQQueueRef queue, std::string clientName) {
    if (unavailable().load()) return nullptr;
    auto client = std::shared_ptr<KQTelephonyClient>(new KQTelephonyClient());
    client->queue_ = std::move(queue);
    client->clientName_ = std::move(clientName);
    return client;
}

std::optional<KQDictionary> KQTelephonyClient::cellularDataPolicyForBundleID(const std::string& bundleID) const {
    // An app without an entry and one whose entry is not a dictionary both give no policy.
    KQValue policy = settings()->objectForKey(kPolicies).dictionaryValue().get(bundleID);
    if (!policy.isDictionary()) return std::nullopt;
    return policy.dictionaryValue();
}

void KQTelephonyTesting::setCellularDataUsage(const std::string& bundleID, const std::optional<std::string>& usage) {
    auto defaults = settings();
    KQDictionary policies = defaults->objectForKey(kPolicies).dictionaryValue();
    // The app's whole entry is replaced by one holding just the usage value; other apps' entries
    // are written back as read.
    if (usage) policies.set(KQValue(bundleID), KQValue(KQDictionary{{KQTelephonyDataUsageKey, *usage}}));
    else policies.remove(KQValue(bundleID));
    defaults->setObjectForKey(KQValue(policies), kPolicies);
    defaults->synchronize();
}

void KQTelephonyTesting::setServiceAvailable(bool available) { unavailable() = !available; }

void KQTelephonyTesting::reset() { unavailable() = false; }
