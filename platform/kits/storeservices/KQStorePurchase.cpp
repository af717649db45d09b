/*
 * Plays the store's side of buying: purchases are recorded or refused by a shared script, and a
 * request's bought apps are later written to the installed-applications list. A request works on
 * one serial queue, where it reports its start, buys item by item and tells its delegate, then
 * schedules each registration. A single purchase is decided on the caller's thread and schedules
 * none.
 */
#include "platform/kits/storeservices/KQStorePurchase.h"

#include <filesystem>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQRoot.h"
#include "platform/notify/KQDistributedNotificationCenter.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(KQStorePurchaseRequest)

namespace {

// The lock guards every field. A purchase error stays until it is replaced, while a start error is
// used up by one start.
struct PurchaseScript {
    std::mutex lock;
    KQErrorRef error;
    KQErrorRef startError;
    std::vector<int64_t> bought;
};

std::shared_ptr<PurchaseScript> script() {
    return KQShared<PurchaseScript>::get([] { return std::make_shared<PurchaseScript>(); });
}

// Being serial, it keeps two registrations from interleaving their read and rewrite of the list.
KQQueueRef storeQueue() {
    static KQQueueRef queue = KQQueue::serial("com.orvane.storeservices.purchase");
    return queue;
}

// Whether the purchase went through (recorded) or the scripted error.
KQErrorRef buy(const std::shared_ptr<KQStoreLookupItem>& item) {
    auto s = script();
    std::lock_guard guard(s->lock);
    // Checked before the script, so a null item fails even when no error is set, and callers may
    // use the item after a success.
    if (!item) return KQError::make(KQStorePurchaseErrorDomain, 1);
    if (s->error) return s->error;
    // Repeats are kept: buying item 42 twice records 42, 42.
    s->bought.push_back(item->storeItemIdentifier());
    return nullptr;
}

void postRegistered(const std::string& bundleIdentifier, bool placeholder) {
    KQDistributedNotificationCenter::defaultCenter().postNotificationName(
        KQApplicationsRegisteredNotification, "bundleplacerd",
        KQDictionary{{"bundleIDs", KQArray{KQValue(bundleIdentifier)}}, {"isPlaceholder", placeholder}});
}

// The bought app's record joins the installed-applications list (replacing one of the same identifier).
void registerApplication(const KQDictionary& lookup) {
    const KQValue identifier = lookup.get("bundleId");
    if (!identifier.isString() || identifier.stringValue().empty()) return;
    const std::string bundleIdentifier = identifier.stringValue();
    // Posted before the list is touched, so its observers cannot count on finding the new record
    // yet.
    postRegistered(bundleIdentifier, true);
    const std::string path = KQRoot::resolve("/etc/installed-applications.plist");
    const KQValue listed = KQPlist::read(path);
    KQArray apps;
    if (listed.isArray())
        for (const KQValue& entry : listed.arrayValue()) {
            // An entry may be a dictionary or a bare identifier, and both forms are compared. With
            // "a.b" and a record for "c.d" listed, buying "a.b" leaves "c.d" first and puts the
            // new "a.b" record last.
            const KQValue named = entry.isDictionary() ? entry.dictionaryValue().get("BundleIdentifier") : entry;
            if (!(named.isString() && named.stringValue() == bundleIdentifier)) apps.add(entry);
        }
    KQDictionary info;
    if (lookup.get("version").isString()) info.set("KQBundleShortVersion", lookup.get("version"));
    KQDictionary entry{{"BundleIdentifier", bundleIdentifier}, {"InfoDictionary", info}};
    if (lookup.get("name").isString()) entry.set("LocalizedName", lookup.get("name"));
    apps.add(entry);
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ignored);
    // A failed write ends here, so the second notification means that the record was written.
    if (!KQPlist::write(apps, path, KQPlistFormat::XML)) return;
    postRegistered(bundleIdentifier, false);
}

}  // namespace

std::shared_ptr<KQStorePurchaseRequest> KQStorePurchaseRequest::initWithPurchases(
    std::vector<std::shared_ptr<KQStoreLookupItem>> purchases) {
    auto request = std::shared_ptr<KQStorePurchaseRequest>(new KQStorePurchaseRequest());
    request->purchases_ = std::move(purchases);
    return request;
}

void KQStorePurchaseRequest::startWithCompletionBlock(std::function<void(bool, KQErrorRef)> completion) {
    KQErrorRef startError;
    {
        auto s = script();
        std::lock_guard guard(s->lock);
        // Taken at the call, not on the queue, so the error goes to the request started next; the
        // swap leaves none for the one after.
        std::swap(startError, s->startError);
    }
    // Keeps the request alive until its queued work has run, even if the caller drops it.
    auto self = std::static_pointer_cast<KQStorePurchaseRequest>(shared_from_this());
    storeQueue()->async([self, completion = std::move(completion), startError] {
        if (completion) completion(startError == nullptr, startError);
        if (startError) return;
        // One failure does not stop the rest: of A, null, B, the null fails and both A and B are
        // bought.
        for (const auto& purchase : self->purchases_) {
            const KQErrorRef error = buy(purchase);
            if (auto delegate = self->delegate_.lock()) {
                if (error) delegate->purchaseRequestPurchaseDidFailWithError(*self, purchase, error);
                else delegate->purchaseRequestPurchaseDidSucceed(*self, purchase);
            }
            // The dictionary is copied into the block, so registration needs neither the request
            // nor the item.
            if (!error)
                storeQueue()->after(KQStoreRegistrationDelay,
                                    [lookup = purchase->lookupDictionary()] { registerApplication(lookup); });
        }
    });
}

void KQStorePurchaseTesting::failNextRequestStart(KQErrorRef error) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->startError = std::move(error);
}

void KQStorePurchase::purchaseItemWithCompletion(const std::shared_ptr<KQStoreLookupItem>& item,
                                                 std::function<void(bool, KQErrorRef)> completion) {
    // The purchase is recorded before this returns, with or without a completion; only the answer
    // is queued.
    const KQErrorRef error = buy(item);
    if (!completion) return;
    KQQueue::global()->async([completion = std::move(completion), error] { completion(error == nullptr, error); });
}

void KQStorePurchaseTesting::setPurchaseError(KQErrorRef error) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->error = std::move(error);
}

std::vector<int64_t> KQStorePurchaseTesting::purchasedItemIdentifiers() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->bought;
}
