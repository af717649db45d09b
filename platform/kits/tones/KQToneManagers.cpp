/*
 * Reads and writes the watch alert policies of the tone and vibration managers through the shared
 * preferences. Both managers forward to their own KQWatchAlertPolicyTable, and the two tables
 * differ by the preference key they were built with. The table keeps no copy of the dictionary, so
 * each read and each write starts by fetching it from the preferences.
 */
#include "platform/kits/tones/KQToneManagers.h"

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(KQToneManager)
KQ_REGISTER_CLASS(KQVibrationManager)

namespace {

// Alert type 10 with account "a" gives "10/a". The number comes first and its digits contain no
// slash, so two different pairs cannot produce the same key even when an account identifier itself
// contains a slash.
std::string entryKey(int64_t alertType, const std::string& accountIdentifier) {
    return std::to_string(alertType) + "/" + accountIdentifier;
}

}  // namespace

int64_t KQWatchAlertPolicyTable::policyForAlertTypeAccountIdentifier(int64_t alertType,
                                                                     const std::string& accountIdentifier) const {
    KQValue table = KQPreferences::sharedInstance()->valueForKey(KQToneManagersDomain, key_);
    KQValue policy = table.dictionaryValue().get(entryKey(alertType, accountIdentifier));
    // A pair with no entry and an entry that is not a number both read as 0.
    return policy.isNumber() ? policy.integerValue() : 0;
}

void KQWatchAlertPolicyTable::setPolicyForAlertTypeAccountIdentifier(int64_t policy, int64_t alertType,
                                                                     const std::string& accountIdentifier) {
    auto preferences = KQPreferences::sharedInstance();
    // The preference value is the whole dictionary, so it is fetched, changed and written back.
    // Writing just the new entry would drop the policies of the other pairs.
    KQDictionary table = preferences->valueForKey(KQToneManagersDomain, key_).dictionaryValue();
    table.set(entryKey(alertType, accountIdentifier), policy);
    preferences->setValueForKey(KQToneManagersDomain, key_, table);
}

std::shared_ptr<KQToneManager> KQToneManager::sharedToneManager() {
    // The constructor is protected, so std::make_shared could not call it; the lambda uses new
    // from inside the member function.
    return KQShared<KQToneManager>::get([] { return std::shared_ptr<KQToneManager>(new KQToneManager()); });
}

int64_t KQToneManager::_currentToneWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t alertType,
                                                                                 const std::string& accountIdentifier) {
    return table_.policyForAlertTypeAccountIdentifier(alertType, accountIdentifier);
}

void KQToneManager::_setCurrentToneWatchAlertPolicyForAlertTypeAccountIdentifier(int64_t policy, int64_t alertType,
                                                                                 const std::string& accountIdentifier) {
    table_.setPolicyForAlertTypeAccountIdentifier(policy, alertType, accountIdentifier);
}

std::shared_ptr<KQVibrationManager> KQVibrationManager::sharedVibrationManager() {
    return KQShared<KQVibrationManager>::get([] { return std::shared_ptr<KQVibrationManager>(new KQVibrationManager()); });
}

int64_t KQVibrationManager::_currentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(
    int64_t alertType, const std::string& accountIdentifier) {
    return table_.policyForAlertTypeAccountIdentifier(alertType, accountIdentifier);
}

void KQVibrationManager::_setCurrentVibrationWatchAlertPolicyForAlertTypeAccountIdentifier(
    int64_t policy, int64_t alertType, const std::string& accountIdentifier) {
    table_.setPolicyForAlertTypeAccountIdentifier(policy, alertType, accountIdentifier);
}
