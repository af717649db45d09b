// The desired accuracy and the one-time location request of a location
// manager, kept beside the manager so its layout stays as it is.

#include <algorithm>
#include <deque>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/location/KQLocation.h"
#include "platform/location/KQLocationTesting.h"

namespace {

// Per-manager values, looked up by the manager's address. An address can be used again after its
// manager dies, so the weak pointer tells whether the entry still belongs to a living object.
struct ManagerExtras {
    const KQLocationManager* manager = nullptr;
    std::weak_ptr<KQObject> alive;
    double accuracy = KQLocationAccuracyBest;
    bool requesting = false;
};

// The mutex guards the fields below it. The reset hook clears the answers and the count but leaves
// the extras, which go away with their managers.
struct RequestState {
    std::mutex mutex;
    std::vector<ManagerExtras> extras;
    std::deque<KQLocationTesting::LocationRequestAnswer> answers;
    int requests = 0;
};

RequestState& requestState() {
    static RequestState* s = [] {
        auto* made = new RequestState();
        kq::detail::addTestResetHook([made] {
            std::lock_guard lock(made->mutex);
            made->answers.clear();
            made->requests = 0;
        });
        return made;
    }();
    return *s;
}

// Call with the lock held.
ManagerExtras& extrasOf(RequestState& s, const KQLocationManager& manager) {
    // Expired entries go first: a new manager created at a dead one's address would otherwise
    // inherit its accuracy and request flag. The reference returned below holds only while the
    // lock is held, since a later call may erase or append and so move the elements.
    std::erase_if(s.extras, [](const ManagerExtras& e) { return e.alive.expired(); });
    for (auto& e : s.extras) {
        if (e.manager == &manager) return e;
    }
    ManagerExtras made;
    made.manager = &manager;
    // The manager must already be owned by a shared pointer here, so even the const getters cannot
    // be used from its constructor.
    made.alive = const_cast<KQLocationManager&>(manager).shared_from_this();
    s.extras.push_back(made);
    return s.extras.back();
}

KQErrorRef locationError(KQLocationError code) { return KQError::make(KQLocationErrorDomain, static_cast<int64_t>(code)); }

}  // namespace

void KQLocationManager::setDesiredAccuracy(double metres) {
    auto& s = requestState();
    std::lock_guard lock(s.mutex);
    extrasOf(s, *this).accuracy = metres;
}

double KQLocationManager::desiredAccuracy() const {
    auto& s = requestState();
    std::lock_guard lock(s.mutex);
    return extrasOf(s, *this).accuracy;
}

bool KQLocationManager::isRequestingLocation() const {
    auto& s = requestState();
    std::lock_guard lock(s.mutex);
    return extrasOf(s, *this).requesting;
}

// Marks the request as open and takes at most one scripted answer. Without one the flag simply
// stays set until something answers.
void KQLocationManager::requestLocation() {
    std::optional<KQLocationTesting::LocationRequestAnswer> scripted;
    {
        auto& s = requestState();
        std::lock_guard lock(s.mutex);
        ++s.requests;
        extrasOf(s, *this).requesting = true;
        if (!s.answers.empty()) {
            scripted = s.answers.front();
            s.answers.pop_front();
        }
    }
    if (!scripted) return;
    std::weak_ptr<KQLocationManager> weak = std::static_pointer_cast<KQLocationManager>(shared_from_this());
    // The flag is checked again when the block runs. Two requests in a row with two scripted
    // answers queue two blocks; the first clears the flag, and the second is dropped unless a new
    // request was made in between.
    KQQueue::main()->async([weak, answer = *scripted] {
        if (auto self = weak.lock(); self && self->isRequestingLocation()) self->_answerLocationRequest(answer.location, answer.error);
    });
}

void KQLocationManager::_answerLocationRequest(const std::shared_ptr<KQLocation>& location, const KQErrorRef& error) {
    {
        auto& s = requestState();
        std::lock_guard lock(s.mutex);
        // Cleared before the delegate is called, so a delegate that asks again from its callback
        // keeps its new request open. The lock is released first because the delegate may call
        // methods that take it.
        extrasOf(s, *this).requesting = false;
    }
    auto delegate = delegate_.lock();
    // A fix reaches only an authorised manager with services on; otherwise the request fails as denied.
    if (!error && location && (!locationServicesEnabled() || (authorizationStatus() != KQAuthorizationStatus::AuthorizedAlways &&
                                                              authorizationStatus() != KQAuthorizationStatus::AuthorizedWhenInUse))) {
        if (delegate) delegate->locationManagerDidFailWithError(*this, locationError(KQLocationError::Denied));
        return;
    }
    // A given error wins over a location and keeps its own code, even when the manager is not
    // authorised. An answer with neither becomes LocationUnknown.
    if (error || !location) {
        if (delegate) delegate->locationManagerDidFailWithError(*this, error ? error : locationError(KQLocationError::LocationUnknown));
        return;
    }
    // The previous fix is saved before it is overwritten, as the delegate gets both. The new one
    // is stored even without a delegate.
    auto old = location_;
    location_ = location;
    if (delegate) delegate->locationManagerDidUpdateToLocationFromLocation(*this, location, old);
}

namespace KQLocationTesting {

void addLocationRequestAnswer(LocationRequestAnswer answer) {
    auto& s = requestState();
    std::lock_guard lock(s.mutex);
    s.answers.push_back(std::move(answer));
}

int locationRequestCount() {
    auto& s = requestState();
    std::lock_guard lock(s.mutex);
    return s.requests;
}

}  // namespace KQLocationTesting
