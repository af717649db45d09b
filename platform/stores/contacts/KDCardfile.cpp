/*
 * Hands out handles on the contacts database and carries change callbacks to them. Creation passes
 * an authorisation check, subscribes the handle to the contacts store's change notification and
 * enters it in a shared list of weak references. A store change, or a test posting one, goes
 * through tell(), which queues the matching callbacks on the main queue. Lookups keep nothing in
 * the handle; they ask PCContactStore. One mutex guards the shared state and another each handle's
 * registrations, and neither is held while a callback runs.
 */
#include "platform/stores/contacts/KDCardfile.h"

#include <algorithm>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/stores/contacts/PCContactStore.h"

KQ_REGISTER_CLASS(KDCardfile)

struct KDCardfile::Impl {
    mutable std::mutex mutex;
    struct Registration {
        KDCardfileCallback callback;
        void* context;
        // Separates the two kinds of callback, which share one list.
        bool external;
    };
    std::vector<Registration> registrations;
    KQObserverToken storeObserver;
};

namespace {

struct State {
    std::mutex mutex;
    // Empty means the contacts store is asked; a value set by a test wins over it.
    std::optional<PCAuthorizationStatus> status;
    KQErrorRef nextCreateError;
    std::vector<std::weak_ptr<KDCardfile>> handles;
};

State& state() {
    return *KQShared<State>::get([] { return std::make_shared<State>(); });
}

// Returns strong references, so the handles stay alive while the caller goes through them after
// the lock is released.
std::vector<KDCardfileRef> liveHandles() {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    std::vector<KDCardfileRef> live;
    for (const auto& weak : s.handles)
        if (auto handle = weak.lock()) live.push_back(handle);
    return live;
}

}  // namespace

PCAuthorizationStatus KDCardfileGetAuthorizationStatus() {
    auto& s = state();
    {
        std::lock_guard lock(s.mutex);
        if (s.status) return *s.status;
    }
    return PCContactStoreAuthorizationStatusForEntityType(PCEntityType::Contacts);
}

KDCardfileRef KDCardfileCreateWithOptions(const KQDictionary& options, KQErrorRef* error) {
    (void)options;
    if (error) *error = nullptr;
    auto& s = state();
    KQErrorRef failure;
    {
        // The lock must end with this block: KDCardfileGetAuthorizationStatus takes the same
        // mutex, which is not recursive, and would deadlock.
        std::lock_guard lock(s.mutex);
        // Taking the error out makes it count for one creation only. It goes before the
        // authorisation check and is used up even when access is refused.
        failure = std::move(s.nextCreateError);
        s.nextCreateError = nullptr;
    }
    if (!failure && KDCardfileGetAuthorizationStatus() != PCAuthorizationStatus::Authorized)
        failure = KQError::make(PCContactStoreErrorDomain, 100);
    if (failure) {
        if (error) *error = failure;
        return nullptr;
    }
    auto handle = KDCardfileRef(new KDCardfile());
    handle->impl_ = std::make_shared<KDCardfile::Impl>();
    // The observer holds the handle weakly; a strong capture would keep it alive, and the
    // destructor that removes the observer would not run.
    std::weak_ptr<KDCardfile> weak = handle;
    // A save through the contacts store is a change from outside this handle.
    handle->impl_->storeObserver = KQNotificationCenter::defaultCenter().addObserverForName(
        PCContactStoreDidChangeNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto live = weak.lock()) KDCardfileTesting::tell(live, true);
        });
    std::lock_guard lock(s.mutex);
    // Dead entries are dropped at each creation, so the list does not grow with handles long gone.
    std::erase_if(s.handles, [](const auto& w) { return w.expired(); });
    s.handles.push_back(handle);
    return handle;
}

KDCardfile::~KDCardfile() {
    if (impl_) KQNotificationCenter::defaultCenter().removeObserver(impl_->storeObserver);
}

void KDCardfile::revert() { ++reverts_; }

// The context is the key for unregistering. Duplicates are kept: registering twice with one
// context gives two calls per change, and one unregistration removes both.
void KDCardfile::registerExternalChangeCallback(KDCardfileCallback callback, void* context) {
    std::lock_guard lock(impl_->mutex);
    impl_->registrations.push_back({std::move(callback), context, true});
}

// A change callback registered with the same context stays.
void KDCardfile::unregisterExternalChangeCallback(void* context) {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->registrations, [context](const auto& r) { return r.external && r.context == context; });
}

void KDCardfile::registerChangeCallback(KDCardfileCallback callback, void* context) {
    std::lock_guard lock(impl_->mutex);
    impl_->registrations.push_back({std::move(callback), context, false});
}

void KDCardfile::unregisterChangeCallback(void* context) {
    std::lock_guard lock(impl_->mutex);
    std::erase_if(impl_->registrations, [context](const auto& r) { return !r.external && r.context == context; });
}

size_t KDCardfile::callbackCount() const {
    std::lock_guard lock(impl_->mutex);
    return impl_->registrations.size();
}

// Zero and negative identifiers find nothing and run no fetch. The request names the legacy
// identifier as its only key, so callers should not count on other properties of the result.
PCContactRef KDCardfile::personWithRecordID(int64_t recordID) const {
    auto store = PCContactStore::init();
    if (!store || recordID <= 0) return nullptr;
    auto request = PCContactFetchRequest::initWithKeysToFetch({PCContactLegacyIdentifierKey});
    request->setPredicate(PCContactPredicate::predicateForContactsWithLegacyIdentifier(recordID));
    PCContactRef found;
    // Stops at the first match. No error is collected, so a failed fetch also ends as null.
    store->enumerateContactsWithFetchRequestError(request, nullptr, [&](const PCContactRef& contact, bool* stop) {
        found = contact;
        *stop = true;
    });
    return found;
}

// A record identifier stored as text is refused here; zero and negative integers are refused in
// personWithRecordID.
PCContactRef KDCardfile::personMatchingUserActivityUserInfo(const KQDictionary& userInfo) const {
    KQValue recordID = userInfo.get(KQValue(KDCardfileUserActivityPersonRecordIDKey));
    if (!recordID.isInteger()) return nullptr;
    return personWithRecordID(recordID.integerValue());
}

void KDCardfileTesting::setAuthorizationStatus(PCAuthorizationStatus status) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.status = status;
}

void KDCardfileTesting::failNextCreate(KQErrorRef error) {
    auto& s = state();
    std::lock_guard lock(s.mutex);
    s.nextCreateError = std::move(error);
}

// Copies the registrations under the lock and queues from the copy. Each queued block owns the
// handle and its registration, so the handle lives until the callback has run, and a callback
// unregistered in the meantime is still called.
void KDCardfileTesting::tell(const KDCardfileRef& handle, bool external) {
    std::vector<KDCardfile::Impl::Registration> registrations;
    {
        std::lock_guard lock(handle->impl_->mutex);
        registrations = handle->impl_->registrations;
    }
    for (const auto& r : registrations)
        if (r.external == external) KQQueue::main()->async([handle, r] { r.callback(handle, r.context); });
}

void KDCardfileTesting::postExternalChange() {
    // The leading :: picks the file's own function; inside this struct the plain name means the
    // member that returns a count.
    for (const auto& handle : ::liveHandles()) tell(handle, true);
}

void KDCardfileTesting::postChange() {
    for (const auto& handle : ::liveHandles()) tell(handle, false);
}

size_t KDCardfileTesting::liveHandles() { return ::liveHandles().size(); }
