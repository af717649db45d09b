/*
 * Answers contact queries from one process-wide record that the testing functions fill. The
 * getters, setters and class lookup take the record's mutex, copy or change what they need, and
 * let go. Emergency contacts reach a completion on the global queue, while older contacts are
 * returned directly. The permission to message contacts lives apart from the record, in the SOS
 * preference domain, so the reset hook here leaves it alone.
 */
#include "platform/kits/sos/SOSContacts.h"

#include <atomic>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/sos/SOSContactsTesting.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"

KQ_REGISTER_CLASS(SOSLegacyContactsManager)
KQ_REGISTER_CLASS(SOSContactsManager)
KQ_REGISTER_CLASS(SOSManager)

namespace {

struct State {
    std::mutex mutex;
    bool present = true;
    std::vector<SOSContact> legacy;
    // An empty list is a successful read that found nobody, and nullopt is a read that gave no
    // answer. The default is the former.
    std::optional<std::vector<SOSContact>> emergency = std::vector<SOSContact>{};
    int emergencyRequests = 0;
};

State& state() {
    // Allocated once and never deleted, so the pointer captured by the reset hook stays valid for
    // the life of the process.
    static State* made = [] {
        auto* s = new State();
        kq::detail::addTestResetHook([s] {
            std::lock_guard lock(s->mutex);
            s->present = true;
            s->legacy.clear();
            s->emergency = std::vector<SOSContact>{};
            s->emergencyRequests = 0;
        });
        return s;
    }();
    return *made;
}

std::shared_ptr<KQUserDefaults> preferences() { return KQUserDefaults::initWithSuiteName(SOSPreferencesDomain); }

}  // namespace

std::vector<SOSContact> SOSLegacyContactsManager::SOSLegacyContacts() const {
    std::lock_guard lock(state().mutex);
    return state().legacy;
}

bool SOSUtilities::deviceSupportsSOS() { return KQDeviceAnswers::hasCapability("telephony"); }

std::shared_ptr<SOSManager> SOSManager::sharedInstance() {
    return KQShared<SOSManager>::get([] { return std::shared_ptr<SOSManager>(new SOSManager()); });
}

void SOSContactsManager::SOSContactsWithTimeoutAndCompletion(double, std::function<void(std::optional<std::vector<SOSContact>>)> completion) {
    std::optional<std::vector<SOSContact>> contacts;
    {
        std::lock_guard lock(state().mutex);
        // Counted before the completion is looked at, so a call with a null completion still adds
        // one.
        ++state().emergencyRequests;
        // Copied under the lock: a later setEmergencyContacts does not alter an answer already
        // queued. The timeout plays no part in it.
        contacts = state().emergency;
    }
    if (completion) KQQueue::global()->async([completion = std::move(completion), contacts] { completion(contacts); });
}

void SOSContactsTesting::setEmergencyContacts(std::optional<std::vector<SOSContact>> contacts) {
    std::lock_guard lock(state().mutex);
    state().emergency = std::move(contacts);
}

int SOSContactsTesting::emergencyContactRequests() {
    std::lock_guard lock(state().mutex);
    return state().emergencyRequests;
}

void SOSContactsTesting::postContactsChanged() {
    KQQueue::global()->async([] { KQNotificationCenter::defaultCenter().postNotificationName(SOSContactsChangedNotification); });
}

bool SOSManager::isAllowedToMessageSOSContacts() const { return preferences()->boolForKey(SOSAllowedToMessageContactsKey); }

void SOSManager::setAllowedToMessageSOSContacts(bool allowed) {
    auto defaults = preferences();
    defaults->setObjectForKey(KQValue(allowed), SOSAllowedToMessageContactsKey);
    defaults->synchronize();
}

const KQClass* SOSLibraryClassNamed(std::string_view name) {
    {
        // The lock ends with this block, so the class lookup runs without the mutex held.
        std::lock_guard lock(state().mutex);
        if (!state().present) return nullptr;
    }
    return KQClass::named(name);
}

namespace SOSContactsTesting {
void setLibraryPresent(bool present) {
    std::lock_guard lock(state().mutex);
    state().present = present;
}
void setLegacyContacts(std::vector<SOSContact> contacts) {
    std::lock_guard lock(state().mutex);
    state().legacy = std::move(contacts);
}
}  // namespace SOSContactsTesting
