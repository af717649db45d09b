/*
 * Answers lock-state questions and hands out counted lock assertions from one mutex-guarded record
 * in the process. When the environment selects the socket transport, the lock state and the
 * first-unlock answer come from the notification state first, with the process's own record as the
 * fallback. A device state change updates the record, then publishes the value, then posts, so an
 * observer that asks on a notification finds the new value in place. Content protection, assertion
 * counts and refusals stay local to the process.
 */
#include "platform/device/KQLockState.h"
#include "platform/device/KQDeviceState.h"
#include "platform/device/KQDeviceTesting.h"

#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <optional>

const char* const KQLockStatusNotification = "com.orvane.mobile.cofferd.lock_status";
const char* const KQFirstUnlockNotification = "com.orvane.mobile.cofferd.first_unlock";
const char* const KQLockStateExtendedOptionKey = "ExtendedDeviceLockState";
const char* const KQHomeScreenLockStateNotification = "com.orvane.homescreen.lockstate";
const char* const KQLockAssertionErrorDomain = "KQLockAssertionErrorDomain";
const char* const KQLockAssertionKindRemoteProfile = "RemoteProfile";

namespace {

KQ_LOG_HANDLE(logHandle, "kq", "lockstate")

struct LockState {
    std::mutex lock;  // short sections only
    // A process that starts finds the device in use: unlocked, and unlocked since boot.
    int32_t extended = KQLockState::kUnlocked;
    bool unlockedSinceBoot = true;
    bool contentProtection = true;
    int heldAssertions = 0;
    int grantedAssertions = 0;
    // Requests still to be refused; refusal is the error they give, or null for a default one.
    int refusals = 0;
    KQErrorRef refusal;
};

LockState& lockState() {
    static LockState s;
    return s;
}

// Stores the state under the notification's name without posting. A failed registration is silent,
// and the caller still posts.
void publishState(int32_t extended) {
    int token = KQKelpra::registerCheck(KQLockStatusNotification);
    if (token == KQKelpra::kInvalidToken) return;
    KQKelpra::setState(token, static_cast<uint64_t>(extended));
    KQKelpra::cancel(token);
}

// Between processes the broker holds the device's state for every process.
bool underBroker() {
    const char* transport = std::getenv("KQ_TRANSPORT");
    return transport && std::strcmp(transport, "sockets") == 0;
}

// Gives nullopt on failure, so that callers can tell "no answer" from a genuine state of 0.
std::optional<uint64_t> brokerState(const char* name) {
    int token = KQKelpra::registerCheck(name);
    if (token == KQKelpra::kInvalidToken) return std::nullopt;
    uint64_t state = 0;
    const bool ok = KQKelpra::getState(token, &state) == KQKelpraStatus::OK;
    KQKelpra::cancel(token);
    if (!ok) return std::nullopt;
    return state;
}

// A broker value above 7 is ignored in favour of the local record, which also keeps the narrowing
// to int32_t in range.
int32_t currentExtendedState() {
    if (underBroker())
        if (auto state = brokerState(KQLockStatusNotification); state && *state <= 7) return int32_t(*state);
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    return s.extended;
}

// The notification's state is inverted here: 0 means already unlocked since boot, and any other
// value means not yet.
bool currentUnlockedSinceBoot() {
    if (underBroker())
        if (auto state = brokerState(KQFirstUnlockNotification)) return *state == 0;
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    return s.unlockedSinceBoot;
}

} // namespace

int32_t KQLockState::deviceLockState(const KQDictionary& options) {
    const int32_t extended = currentExtendedState();
    // Without the extended option, states above kNoPasscode are folded into the basic ones:
    // kUnlockedExtended becomes kUnlocked and the rest become kLocked. States up to kNoPasscode
    // pass through unchanged.
    if (options.get(KQLockStateExtendedOptionKey).boolValue() || extended <= kNoPasscode) return extended;
    return extended == kUnlockedExtended ? kUnlocked : kLocked;
}

int32_t KQLockState::unlockedSinceBoot() { return currentUnlockedSinceBoot() ? 1 : 0; }

bool KQLockState::isUnlockedState(int32_t extendedState) {
    return extendedState == kUnlocked || extendedState == kNoPasscode || extendedState == kUnlockedExtended;
}

// Locking again does not take the data away: after the first unlock since boot this stays true in
// a locked state. It is false only when the device is locked and has not been unlocked since boot.
bool KQLockState::isProtectedDataAvailable() {
    return isUnlockedState(currentExtendedState()) || currentUnlockedSinceBoot();
}

bool KQLockState::isDeviceFormattedForContentProtection() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    return s.contentProtection;
}

void KQDeviceTesting::setFormattedForContentProtection(bool formatted) {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    s.contentProtection = formatted;
}

// Restores the starting values without publishing or posting, so observers hear nothing of a
// reset.
void kq::detail::resetLockState() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    s.extended = KQLockState::kUnlocked;
    s.unlockedSinceBoot = true;
    s.contentProtection = true;
    // Handles still alive in a finished test release into the fresh count.
    s.heldAssertions = 0;
    s.grantedAssertions = 0;
    s.refusals = 0;
    s.refusal = nullptr;
}

std::unique_ptr<KQLockAssertion> KQLockAssertion::create(const std::string& kind, double timeoutSeconds,
                                                         KQErrorRef* error) {
    auto fail = [&](KQErrorRef e) -> std::unique_ptr<KQLockAssertion> {
        if (error) *error = std::move(e);
        return nullptr;
    };
    // Written as !(x > 0) so that NaN is refused along with 0 and negative time-outs. Invalid
    // requests return before the refusal count is touched, so they do not use up a planned
    // refusal.
    if (kind != KQLockAssertionKindRemoteProfile || !(timeoutSeconds > 0))
        return fail(KQError::make(KQLockAssertionErrorDomain, 22,
                                  {{KQLocalizedDescriptionKey, "Invalid lock assertion kind or time-out"}}));
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    if (s.refusals > 0) {
        // With a count of 2, two valid requests fail and the third is granted.
        --s.refusals;
        return fail(s.refusal ? s.refusal : KQError::make(KQLockAssertionErrorDomain, 1));
    }
    ++s.heldAssertions;
    ++s.grantedAssertions;
    // Clears any error left in the caller's variable by an earlier attempt.
    if (error) *error = nullptr;
    return std::unique_ptr<KQLockAssertion>(new KQLockAssertion(kind, timeoutSeconds));
}

KQLockAssertion::~KQLockAssertion() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    // A handle that outlives a reset finds the count back at 0; the check keeps it from going to
    // -1.
    if (s.heldAssertions > 0) --s.heldAssertions;
}

void KQDeviceTesting::refuseLockAssertions(int count, KQErrorRef error) {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    // Replaces the remaining count instead of adding to it; 0 ends the refusals.
    s.refusals = count;
    s.refusal = std::move(error);
}

int KQDeviceTesting::heldLockAssertions() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    return s.heldAssertions;
}

int KQDeviceTesting::grantedLockAssertions() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    return s.grantedAssertions;
}

// Changes only the local record. The cleared flag is what makes the next unlocked state count as
// the first unlock.
void KQDeviceTesting::setLockedSinceBoot() {
    auto& s = lockState();
    std::lock_guard guard(s.lock);
    s.extended = KQLockState::kLocked;
    s.unlockedSinceBoot = false;
}

void KQDeviceTesting::setDeviceLockState(int32_t extendedState) {
    if (extendedState < 0 || extendedState > 7) {
        KQLogError(logHandle(), "Lock state %d is outside 0-7", extendedState);
        return;
    }
    // The flag carries the result out of the locked block, because observers of the posts below
    // may ask for the state and need the same mutex.
    bool firstUnlock = false;
    {
        auto& s = lockState();
        std::lock_guard guard(s.lock);
        s.extended = extendedState;
        // Only the first unlocked state after setLockedSinceBoot() gets here; later lock and
        // unlock cycles leave the flag set and post the lock status alone.
        if (KQLockState::isUnlockedState(extendedState) && !s.unlockedSinceBoot) {
            s.unlockedSinceBoot = true;
            firstUnlock = true;
        }
    }
    // Unlocked-since-boot is already set when observers of either notification ask.
    publishState(extendedState);
    if (firstUnlock) KQKelpra::post(KQFirstUnlockNotification);
    KQKelpra::post(KQLockStatusNotification);
}

// Keeps no local copy: the value lives only in the notification's state, set before the post so
// that observers can read it. If registration fails, nothing is posted.
void KQDeviceTesting::setHomeScreenLockState(uint64_t state) {
    int token = KQKelpra::registerCheck(KQHomeScreenLockStateNotification);
    if (token == KQKelpra::kInvalidToken) return;
    KQKelpra::setState(token, state);
    KQKelpra::cancel(token);
    KQKelpra::post(KQHomeScreenLockStateNotification);
}
