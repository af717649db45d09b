/*
 * Keeps location state per bundle identifier, in two places. Authorization statuses live in a
 * preferences dictionary, while request counts and the list of valid in-use assertions stay in
 * this process behind one mutex. A manager made for a bundle feeds the counts through its request
 * observer, and assertions add and remove themselves.
 */
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"
#include "platform/prefs/KQPreferences.h"

namespace {

struct BundleState {
    std::mutex mutex;
    std::map<std::string, int> requests;
    // Not owned. An assertion leaves the list in invalidate(), which its destructor also calls, so
    // no entry outlives its object.
    std::vector<const KQLocationInUseAssertion*> live;
};

BundleState& bundles() {
    static BundleState* s = [] {
        auto* made = new BundleState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard guard(made->mutex);
            // Only the counts are cleared; live assertions stay listed until they are invalidated.
            made->requests.clear();
        });
        return made;
    }();
    return *s;
}

}  // namespace

KQAuthorizationStatus KQLocationAuthorizationStatusForBundleIdentifier(const std::string& bundleIdentifier) {
    const KQValue stored = KQPreferences::sharedInstance()
                               ->valueForKey(KQLocationPreferencesDomain, KQLocationBundleAuthorizationsKey)
                               .dictionaryValue()
                               .get(bundleIdentifier);
    // A missing or non-integer entry becomes 0, NotDetermined, and so does a number outside the
    // enum: 4 reads as AuthorizedWhenInUse, 5 as NotDetermined.
    const int64_t status = stored.isInteger() ? stored.integerValue() : 0;
    if (status < int64_t(KQAuthorizationStatus::NotDetermined) || status > int64_t(KQAuthorizationStatus::AuthorizedWhenInUse))
        return KQAuthorizationStatus::NotDetermined;
    return static_cast<KQAuthorizationStatus>(status);
}

KQAuthorizationStatus KQLocationManager::authorizationStatusForBundle(const std::string& bundlePath) {
    return KQLocationAuthorizationStatusForBundleIdentifier(bundlePath);
}

void KQLocationManager::setAuthorizationStatusByTypeForBundle(KQAuthorizationStatus status, const std::string& bundlePath) {
    KQPreferences::sharedInstance()->updateValueForKey(
        KQLocationPreferencesDomain, KQLocationBundleAuthorizationsKey, [&](const KQValue& current) {
            // Starts from the stored dictionary so that other bundles' entries survive the write.
            KQDictionary statuses = current.dictionaryValue();
            statuses.set(KQValue(bundlePath), KQValue(int64_t(status)));
            return KQValue(statuses);
        });
}

std::shared_ptr<KQLocationManager> KQLocationManagerForBundleIdentifier(const std::string& bundleIdentifier) {
    auto manager = KQLocationManager::init();
    // The identifier is captured by value because the observer outlives this call. Each request
    // adds one, even when no question is raised.
    manager->_setRequestObserver([bundleIdentifier] {
        BundleState& s = bundles();
        std::lock_guard guard(s.mutex);
        s.requests[bundleIdentifier]++;
    });
    return manager;
}

std::shared_ptr<KQLocationInUseAssertion> KQLocationInUseAssertion::newAssertionForBundleIdentifierWithReason(
    std::string bundleIdentifier, std::string reason) {
    auto a = std::shared_ptr<KQLocationInUseAssertion>(new KQLocationInUseAssertion());
    a->bundle_ = std::move(bundleIdentifier);
    a->reason_ = std::move(reason);
    BundleState& s = bundles();
    std::lock_guard guard(s.mutex);
    s.live.push_back(a.get());
    return a;
}

KQLocationInUseAssertion::~KQLocationInUseAssertion() { invalidate(); }

void KQLocationInUseAssertion::invalidate() {
    // Makes a repeated call harmless, such as the destructor's after an explicit invalidate().
    if (!valid_) return;
    valid_ = false;
    BundleState& s = bundles();
    std::lock_guard guard(s.mutex);
    // Matches by address, so another assertion with the same bundle and reason stays listed.
    std::erase(s.live, this);
}

void KQLocationTesting::setAuthorizationStatusForBundleIdentifier(const std::string& bundleIdentifier,
                                                                  KQAuthorizationStatus status) {
    KQLocationManager::setAuthorizationStatusByTypeForBundle(status, bundleIdentifier);
}

int KQLocationTesting::bundleAuthorizationRequests(const std::string& bundleIdentifier) {
    BundleState& s = bundles();
    std::lock_guard guard(s.mutex);
    // Uses find rather than [], so asking about an unknown bundle adds no entry.
    auto found = s.requests.find(bundleIdentifier);
    return found == s.requests.end() ? 0 : found->second;
}

std::vector<std::string> KQLocationTesting::liveInUseAssertions() {
    BundleState& s = bundles();
    std::lock_guard guard(s.mutex);
    std::vector<std::string> out;
    // The lock also keeps these pointers alive: an assertion being destroyed must wait for it in
    // invalidate() before its reason goes away.
    for (const auto* a : s.live) out.push_back(a->reason());
    return out;
}
