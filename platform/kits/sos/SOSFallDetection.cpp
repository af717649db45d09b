/*
 * Keeps the emergency triggers in the preference store and answers fall-detection eligibility
 * checks from a scripted record. A check is either answered on the global queue or, in the Held
 * state, parked until answerHeldChecks releases it. The record is a shared instance with its own
 * lock, and it also counts checks and logs the writes of the fall trigger.
 */
#include "platform/kits/sos/SOSFallDetection.h"

#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(SOSUtilities)
KQ_REGISTER_CLASS(SOSFallDetectionManager)

namespace {

struct SOSScript {
    std::mutex lock;
    SOSTesting::Eligibility eligibility = SOSTesting::Eligibility::Eligible;
    int checks = 0;
    std::vector<bool> writes;
    // Completions waiting for an answer, owned here until answerHeldChecks takes them.
    std::vector<std::function<void(bool)>> held;
};

void answerOnAnotherQueue(std::function<void(bool)> completion, bool eligible) {
    KQQueue::global()->async([completion = std::move(completion), eligible] { completion(eligible); });
}

std::shared_ptr<SOSScript> script() {
    return KQShared<SOSScript>::get([] { return std::make_shared<SOSScript>(); });
}

}  // namespace

std::shared_ptr<SOSUtilities> SOSUtilities::init() { return std::shared_ptr<SOSUtilities>(new SOSUtilities()); }

bool SOSUtilities::longPressTriggersEmergencySOS() {
    bool exists = false;
    const KQValue v = KQPreferences::sharedInstance()->valueForKey(SOSPreferencesDomain, SOSLongPressTriggersEmergencySOSKey, &exists);
    // Only a stored boolean counts. A missing key or another type gives true, so an integer 0
    // still reads as on.
    return exists && v.isBool() ? v.boolValue() : true;
}

void SOSUtilities::setLongPressTriggersEmergencySOS(bool triggers) {
    KQPreferences::sharedInstance()->setValueForKey(SOSPreferencesDomain, SOSLongPressTriggersEmergencySOSKey, KQValue(triggers));
}

std::optional<bool> SOSUtilities::tessanTriggersEmergencySOSNumber() const {
    bool exists = false;
    const KQValue value =
        KQPreferences::sharedInstance()->valueForKey(SOSPreferencesDomain, SOSTessanTriggersEmergencySOSKey, &exists);
    // Integers are accepted here as well as booleans, unlike the long-press trigger. Nullopt lets
    // the caller tell an unset or unusable value from a stored false.
    if (!exists || !(value.isBool() || value.isInteger())) return std::nullopt;
    return value.boolValue();
}

void SOSUtilities::setTessanTriggersEmergencySOS(bool triggers) {
    KQPreferences::sharedInstance()->setValueForKey(SOSPreferencesDomain, SOSTessanTriggersEmergencySOSKey, KQValue(triggers));
    // The pointer is declared before the guard, so the record outlives the lock on its mutex even
    // if the shared instance is replaced meanwhile.
    auto s = script();
    std::lock_guard guard(s->lock);
    s->writes.push_back(triggers);
}

std::shared_ptr<SOSFallDetectionManager> SOSFallDetectionManager::init() {
    return std::shared_ptr<SOSFallDetectionManager>(new SOSFallDetectionManager());
}

void SOSFallDetectionManager::checkEligibilityForAutoEnableWithCompletion(std::function<void(bool)> completion) {
    // A null completion is dropped before the count, so it does not show in eligibilityChecks.
    if (!completion) return;
    auto s = script();
    SOSTesting::Eligibility eligibility;
    {
        std::lock_guard guard(s->lock);
        ++s->checks;
        eligibility = s->eligibility;
        // Tested and parked under one lock, so answerHeldChecks cannot slip between the two and
        // miss this check.
        if (eligibility == SOSTesting::Eligibility::Held) {
            s->held.push_back(std::move(completion));
            return;
        }
    }
    answerOnAnotherQueue(std::move(completion), eligibility == SOSTesting::Eligibility::Eligible);
}

int SOSTesting::answerHeldChecks(bool eligible) {
    auto s = script();
    std::vector<std::function<void(bool)>> held;
    {
        std::lock_guard guard(s->lock);
        // Swapping empties the shared list in one step, so two calls cannot answer the same check
        // twice. Checks held afterwards wait for the next call.
        held.swap(s->held);
    }
    for (auto& completion : held) answerOnAnotherQueue(std::move(completion), eligible);
    // Moving the completions out leaves the vector's length unchanged, so this is still the number
    // answered.
    return int(held.size());
}

void SOSTesting::setEligibility(Eligibility eligibility) {
    auto s = script();
    std::lock_guard guard(s->lock);
    s->eligibility = eligibility;
}

int SOSTesting::eligibilityChecks() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->checks;
}

std::vector<bool> SOSTesting::triggerWrites() {
    auto s = script();
    std::lock_guard guard(s->lock);
    return s->writes;
}
