/*
 * Follows one app, known by a bundle identifier and an optional store identifier, from store
 * lookup through purchase to its registration on the device. startInstalling listens for
 * registrations, looks the item up and buys it; the purchase callbacks report the beginning, and a
 * matching registration notice reports the end. Observers are held weakly and called on the main
 * queue. mutex_ guards the observer list and the registration token, while the cached store
 * availability is written on the main queue instead. The free functions at the end supply the
 * Laurex app's identifiers, which an internal install can override.
 */
#include "companion/update-and-apps/ZEBAppInstallationController.h"

#include <algorithm>
#include <cctype>

#include "companion/shell/ZEBLog.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(ZEBAppInstallationController)

namespace {

constexpr const char kLaurexBundleID[] = "com.brasmoor.laurex.companion";
constexpr int64_t kLaurexStoreID = 1046419542;
constexpr const char kLaurexMinimumVersion[] = "5.1";
constexpr const char kLaurexExtensionBundleID[] = "com.orvane.laurex.tocksetapp";

std::string errorText(const KQErrorRef& error) { return error ? error->description() : std::string("(null)"); }
std::string storeText(const std::optional<int64_t>& storeID) { return storeID ? std::to_string(*storeID) : std::string("(null)"); }
std::string yesNo(bool value) { return value ? "YES" : "NO"; }

KQValue laurexOverride(const char* key) {
    // Preferences are consulted on internal installs only; elsewhere the empty value makes callers
    // use their built-in constants.
    if (!KQDeviceAnswers::isInternalInstall()) return {};
    return KQPreferences::sharedInstance()->valueForKey(ZEBLaurexOverrideDomain, key);
}

// Exactly one item counts as found; an error alone is not looked at.
std::shared_ptr<KQStoreLookupItem> onlyItem(const std::shared_ptr<KQStoreLookupResponse>& response) {
    // A null response, no item and several items all give nullptr, so buying and the availability
    // check both treat an ambiguous answer as not found.
    if (!response || response->allItems().size() != 1) return nullptr;
    return response->allItems().front();
}

std::shared_ptr<KQStoreLookupRequest> lookupFor(int64_t storeID) {
    auto request = KQStoreLookupRequest::init();
    request->setItemIdentifiers({storeID});
    return request;
}

}  // namespace

std::shared_ptr<ZEBAppInstallationController> ZEBAppInstallationController::initWithBundleIDAndStoreIdentifier(
    std::string bundleID, std::optional<int64_t> storeID) {
    auto controller = std::shared_ptr<ZEBAppInstallationController>(new ZEBAppInstallationController());
    controller->bundleID_ = std::move(bundleID);
    controller->storeID_ = storeID;
    return controller;
}

// The notification handler holds the controller weakly, so a pending registration does not keep it
// alive and this destructor can run to remove it.
ZEBAppInstallationController::~ZEBAppInstallationController() { stopAwaitingRegistration(); }

void ZEBAppInstallationController::addObserver(const std::shared_ptr<ZEBAppInstallationDelegate>& observer) {
    if (!observer) return;
    std::lock_guard guard(mutex_);
    // Adding an observer twice leaves one entry, now last, so it is not called twice for one
    // event. Expired entries are swept out on the way.
    std::erase_if(observers_, [&](const auto& weak) { return weak.expired() || weak.lock() == observer; });
    observers_.push_back(observer);
}

void ZEBAppInstallationController::removeObserver(const ZEBAppInstallationDelegate* observer) {
    std::lock_guard guard(mutex_);
    std::erase_if(observers_, [observer](const auto& weak) {
        // An observer that removes itself from its own destructor can no longer be locked, so it
        // goes out as an expired entry rather than by the pointer comparison.
        auto strong = weak.lock();
        return !strong || strong.get() == observer;
    });
}

// Returns strong references taken under the lock. The callbacks then run with mutex_ free, so an
// observer may add or remove observers from inside one without a deadlock.
std::vector<std::shared_ptr<ZEBAppInstallationDelegate>> ZEBAppInstallationController::observers() const {
    std::lock_guard guard(mutex_);
    std::vector<std::shared_ptr<ZEBAppInstallationDelegate>> live;
    for (const auto& weak : observers_)
        if (auto strong = weak.lock()) live.push_back(strong);
    return live;
}

bool ZEBAppInstallationController::isInstalled() const {
    if (bundleID_.empty()) {
        KQLogDefault(zeb_log(), "isInstalled requires a bundleID");
        return false;
    }
    return KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID_).has_value();
}

std::optional<std::string> ZEBAppInstallationController::versionString() const {
    if (bundleID_.empty()) {
        KQLogDefault(zeb_log(), "versionString requires a bundleID");
        return std::nullopt;
    }
    // An app that is not installed, a missing version key and a version that is not text all end
    // as nullopt.
    auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(bundleID_);
    const KQValue version = record ? record->objectForInfoDictionaryKey(ZEBAppShortVersionKey) : KQValue();
    if (!version.isString()) return std::nullopt;
    return version.stringValue();
}

void ZEBAppInstallationController::tellObservers(std::function<void(ZEBAppInstallationDelegate&)> call) {
    // The strong reference keeps the controller alive until the queued block has run. It needs a
    // shared owner, so this must not be called from the destructor.
    auto self = std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this());
    KQQueue::main()->async([self, call = std::move(call)] {
        // The list is read when the block runs, not when it is queued: an observer removed in
        // between is not called, and one added in between is.
        for (const auto& observer : self->observers()) call(*observer);
    });
}

void ZEBAppInstallationController::notifyObserversThatControllerDidInitiatePurchase() {
    tellObservers([](ZEBAppInstallationDelegate& o) { o.didInitiatePurchase(); });
}

void ZEBAppInstallationController::notifyObserversThatControllerDidBeginInstallationWithSuccess(bool success) {
    tellObservers([success](ZEBAppInstallationDelegate& o) { o.didBeginInstallationWithSuccess(success); });
}

void ZEBAppInstallationController::notifyObserversThatControllerDidCompleteInstallationWithSuccess(bool success) {
    tellObservers([success](ZEBAppInstallationDelegate& o) { o.didCompleteInstallationWithSuccess(success); });
}

void ZEBAppInstallationController::notifyObserversThatAppAvailabilityChanged(bool available) {
    const ZEBAppAvailabilityStatus status = available ? ZEBAppAvailabilityAvailable : ZEBAppAvailabilityUnavailable;
    tellObservers([status](ZEBAppInstallationDelegate& o) { o.appIsAvailableStateDidChange(status); });
}

bool ZEBAppInstallationController::isAwaitingRegistration() const {
    std::lock_guard guard(mutex_);
    // Token 0 means that no registration is pending.
    return registrationToken_ != 0;
}

void ZEBAppInstallationController::stopAwaitingRegistration() {
    uint64_t token = 0;
    {
        std::lock_guard guard(mutex_);
        // Swapping under the lock hands the token to one caller; a second caller gets 0 and does
        // nothing. The centre is then called with mutex_ released.
        std::swap(token, registrationToken_);
    }
    if (token) KQDistributedNotificationCenter::defaultCenter().removeObserver(token);
}

void ZEBAppInstallationController::startInstalling() {
    KQLogDefault(zeb_log(), "Starting install for StoreID: %@", storeText(storeID_));
    // Without a store identifier nothing is registered or looked up, and observers hear nothing.
    if (!storeID_) return;
    std::weak_ptr<ZEBAppInstallationController> weak = std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this());
    {
        // Listening starts before the lookup and purchase, so even a quick install cannot register
        // unheard. A failed lookup or purchase leaves the registration in place, and the next
        // start reuses it.
        std::lock_guard guard(mutex_);
        // One registration however often installing starts: each would announce the completion again.
        if (!registrationToken_)
            registrationToken_ = KQDistributedNotificationCenter::defaultCenter().addObserver(
                KQApplicationsRegisteredNotification, std::nullopt, KQNotificationSuspensionBehavior::Coalesce, KQQueue::global(),
                [weak](const KQDistributedNotification& note) {
                    if (auto self = weak.lock()) self->_checkAwaitingInstallsWithUserInfo(note.userInfo);
                });
    }
    const int64_t storeID = *storeID_;
    lookupFor(storeID)->startWithLookupBlock([weak, storeID](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef) {
        auto self = weak.lock();
        if (!self) return;
        auto item = onlyItem(response);
        if (!item) {
            KQLogDefault(zeb_log(), "Lookup failed to find an item for the app with StoreID: %@", std::to_string(storeID));
            self->notifyObserversThatControllerDidBeginInstallationWithSuccess(false);
            return;
        }
        KQLogDefault(zeb_log(), "Found %@ items matching StoreID %@ found.", std::string("1"), std::to_string(storeID));
        self->notifyObserversThatControllerDidInitiatePurchase();
        auto request = KQStorePurchaseRequest::initWithPurchases({item});
        // The delegate is set before the request starts, because the purchase's outcome reaches
        // observers through the two delegate methods below. The completion block only logs an
        // error.
        request->setDelegate(self);
        request->startWithCompletionBlock([storeID](bool, KQErrorRef error) {
            if (error)
                KQLogError(zeb_log(), "Failed To Start purchase for %@ ~ %@", std::to_string(storeID), errorText(error));
        });
    });
}

void ZEBAppInstallationController::purchaseRequestPurchaseDidSucceed(KQStorePurchaseRequest&,
                                                                     const std::shared_ptr<KQStoreLookupItem>& purchase) {
    KQLogDefault(zeb_log(), "Purchase Did Succeed %@", std::to_string(purchase ? purchase->storeItemIdentifier() : 0));
    // A successful purchase counts as the beginning of the installation; completion is reported
    // separately, once the app is registered.
    notifyObserversThatControllerDidBeginInstallationWithSuccess(true);
}

void ZEBAppInstallationController::purchaseRequestPurchaseDidFailWithError(KQStorePurchaseRequest&,
                                                                           const std::shared_ptr<KQStoreLookupItem>& purchase,
                                                                           const KQErrorRef& error) {
    KQLogError(zeb_log(), "Purchase Did Fail Error: %@ Purchase: %@", errorText(error),
               std::to_string(purchase ? purchase->storeItemIdentifier() : 0));
    notifyObserversThatControllerDidBeginInstallationWithSuccess(false);
}

void ZEBAppInstallationController::_checkAwaitingInstallsWithUserInfo(const KQDictionary& userInfo) {
    const KQValue placeholder = userInfo.get("isPlaceholder");
    const KQValue bundleIDs = userInfo.get("bundleIDs");
    // Only a notice that says outright that it is not for a placeholder counts. If isPlaceholder
    // is missing or is not a boolean, the notice is ignored, as it is when true.
    if (!placeholder.isBool() || placeholder.boolValue() || !bundleIDs.isArray()) return;
    for (const KQValue& each : bundleIDs.arrayValue()) {
        if (!each.isString() || each.stringValue() != bundleID_) continue;
        // The registration is dropped before observers are told, so later notices for this app are
        // not announced until startInstalling registers again. With bundleIDs of {other,
        // bundleID_}, the first is skipped and the second arrives here.
        stopAwaitingRegistration();
        notifyObserversThatControllerDidCompleteInstallationWithSuccess(true);
        return;
    }
}

void ZEBAppInstallationController::_performAvailabilityCheck(std::function<void(bool)> completion) {
    // With no store identifier the answer is false at once, on the caller's thread, and the cache
    // stays untouched. Otherwise completion runs later on the main queue.
    if (!storeID_) {
        if (completion) completion(false);
        return;
    }
    std::weak_ptr<ZEBAppInstallationController> weak = std::static_pointer_cast<ZEBAppInstallationController>(shared_from_this());
    lookupFor(*storeID_)->startWithLookupBlock(
        [weak, completion = std::move(completion)](std::shared_ptr<KQStoreLookupResponse> response, KQErrorRef) {
            const bool available = onlyItem(response) != nullptr;
            // The cache is read on the main queue: it is written there too.
            KQQueue::main()->async([weak, completion, available] {
                if (auto self = weak.lock()) self->_setAvailableInStoreResult(available);
                // Completion is called even when the controller is gone; only the cache update
                // needs it alive. The one-off status query further down depends on this.
                if (completion) completion(available);
            });
        });
}

void ZEBAppInstallationController::_setAvailableInStoreResult(bool available) {
    // The comparison must come before the assignment, or a change could never be seen.
    const bool changed = available != availableInStoreResult_;
    availableInStoreResult_ = available;
    // While a check is still needed, the result is announced even if it equals the cached value: a
    // first answer of false over a cached false still tells observers that the app is unavailable.
    // After that, only changes are announced.
    if (changed || needsAvailableInStoreCheck_) notifyObserversThatAppAvailabilityChanged(available);
    needsAvailableInStoreCheck_ = false;
}

void ZEBAppInstallationController::checkAvailabilityInStore(std::function<void(bool)> completion) {
    // Once a result is stored, later calls are answered from it immediately, with no new lookup.
    // Calls made before the first result arrives each start a lookup of their own.
    if (needsAvailableInStoreCheck_) {
        _performAvailabilityCheck(std::move(completion));
        return;
    }
    if (completion) completion(availableInStoreResult_);
}

// Call this on the main queue, where the cache is written. The first call starts a lookup and
// returns Undetermined; the real answer comes through the observers or a later call. Without a
// store identifier no result is ever stored, so a needed check stays Undetermined.
ZEBAppAvailabilityStatus ZEBAppInstallationController::isAvailableInStore() {
    checkAvailabilityInStore([](bool available) { KQLogDefault(zeb_log(), "Availability was %@", yesNo(available)); });
    if (needsAvailableInStoreCheck_) return ZEBAppAvailabilityUndetermined;
    return availableInStoreResult_ ? ZEBAppAvailabilityAvailable : ZEBAppAvailabilityUnavailable;
}

void ZEBAppInstallationController::getAppAvailabilityStatusWithBundleIDAndStoreIdentifierAndCompletion(
    std::string bundleID, std::optional<int64_t> storeID, std::function<void(ZEBAppAvailabilityStatus)> completion) {
    // Nothing keeps this controller after the function returns, because the check captures it
    // weakly. Its cache is therefore of no use here, and the answer travels through the completion
    // alone.
    auto controller = initWithBundleIDAndStoreIdentifier(std::move(bundleID), storeID);
    controller->_performAvailabilityCheck([completion = std::move(completion)](bool available) {
        if (completion) completion(available ? ZEBAppAvailabilityAvailable : ZEBAppAvailabilityUnavailable);
    });
}

namespace {

// The override of an internal install, logged as "Overriding <name> <value>", else the build's value.
std::string overriddenString(const char* key, const char* name, const char* fallback) {
    const KQValue value = laurexOverride(key);
    // An override that is missing or not stored as text falls back to the built-in value.
    if (!value.isString()) return fallback;
    KQLogDefault(zeb_log(), "Overriding %s %@", name, value.stringValue());
    return value.stringValue();
}

}  // namespace

// The first argument is the preference key; the second is just the word used in the log line.
std::string ZEBLaurexAppBundleID() { return overriddenString("BundleID", "bundleID", kLaurexBundleID); }

int64_t ZEBLaurexStoreID() {
    const KQValue value = laurexOverride("StoreID");
    // The item number may be stored as a number or as its digits in text, as a defaults tool writes it untyped.
    const std::string text = value.isString() ? value.stringValue() : std::string();
    // The empty test is needed because all_of is true for empty text. Taking unsigned char keeps
    // isdigit defined for bytes above 127. So "123" is accepted, while "12a" and "-5" fall back to
    // the built-in number.
    const bool digits = !text.empty() && std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
    if (!value.isNumber() && !digits) return kLaurexStoreID;
    KQLogDefault(zeb_log(), "Overriding storeID %@", std::to_string(value.integerValue()));
    return value.integerValue();
}

std::string ZEBLaurexAppExtensionBundleID() {
    return overriddenString("BundleExtensionID", "bundleExtensionID", kLaurexExtensionBundleID);
}

// The override has to be stored as text: a version saved as the number 5.2 fails the string check,
// and 5.1 is returned.
std::string ZEBLaurexMinimumAppVersion() { return overriddenString("MinimumAppVersion", "minimumAppVersion", kLaurexMinimumVersion); }
