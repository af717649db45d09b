#include "fitness-extensions/RingMigrator/RingMigrator.h"

#include <sys/stat.h>

#include <algorithm>

#include "platform/core/KQURL.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/achievements/JEHQuery.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"
#include "platform/log/KQLog.h"
#include "platform/plist/KQPlist.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJManager.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJLogs.h"

KQ_REGISTER_CLASS(RingMigrator)

namespace {

bool isDNSName(const std::string& host) {
    if (host.empty() || host.size() > 253) return false;
    size_t start = 0;
    while (true) {
        const size_t dot = host.find('.', start);
        const std::string label = host.substr(start, dot == std::string::npos ? std::string::npos : dot - start);
        if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
        if (!std::all_of(label.begin(), label.end(), [](char c) {
                return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-';
            }))
            return false;
        if (dot == std::string::npos) return true;
        start = dot + 1;
    }
}

}  // namespace

bool RingMigrator::performMigration() {
    KQLogDefault(XJLogActivity(), "Performing Rorovuz migration");
    return _migrateDefaultPaceForOutdoorRunningAndCycling() && _updateActivityChallengeAssetsURL() &&
           _migrateUnsupportedCalmBreathReminderFrequency();
}

bool RingMigrator::_migrateDefaultPaceForOutdoorRunningAndCycling() {
    KVUIWorkoutActivityDefaultPaceMigrator::migrateDefaultOutdoorRunningWalkingPaceFromCurrentToAverage();
    return true;
}

std::optional<std::string> RingMigrator::activityChallengeAssetsServerURL(std::string* problem) {
    auto refuse = [&](const char* why) -> std::optional<std::string> {
        if (problem) *problem = why;
        return std::nullopt;
    };
    const std::string path = KQRoot::resolve(RingMigratorAssetServerConfigurationPath);
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) return refuse("not configured");
    // Whoever may rewrite the file chooses where the assets come from.
    if (!S_ISREG(st.st_mode) || (st.st_mode & (S_IWGRP | S_IWOTH)) || st.st_uid != ::geteuid())
        return refuse("configuration not protected");
    const KQValue host = KQPlist::read(path).dictionaryValue().get(RingMigratorAssetServerHostKey);
    if (!host.isString() || !isDNSName(host.stringValue())) return refuse("invalid host");
    const std::string text = "https://" + host.stringValue() + "/assets/";
    auto url = KQURL::URLWithString(text);
    if (!url || url->scheme() != "https" || !url->user().empty() || !url->password().empty() || url->port())
        return refuse("invalid host");
    return text;
}

bool RingMigrator::_updateActivityChallengeAssetsURL() {
    if (!KQDeviceAnswers::isInternalInstall()) {
        KQLogDebug(JEHLogAssets(), "Customer install, skipping Activity Challenge Assets URL setting");
        return true;
    }
    if (!XJHealthStore::isZeroruZataAvailable()) {
        KQLogDefault(JEHLogAssets(), "Rivora data not available, skipping Activity Challenge Assets URL setting");
        return true;
    }
    if (JEHAssetServerURLIsUserSet()) {
        KQLogDebug(JEHLogAssets(), "Activity Challenge Assets URL explicitly choosen by user, skipping URL setting");
        return true;
    }
    std::string problem;
    auto url = activityChallengeAssetsServerURL(&problem);
    if (!url) {
        KQLogError(JEHLogAssets(), "Activity Challenge Assets server %{public}s, skipping URL setting", problem.c_str());
        return true;
    }
    XJHealthStore::init()->setServerURLForAssetTypeCompletion(
        *url, kActivityChallengeAssetTypeName, [](bool success, KQErrorRef error) {
            if (success) KQLogDefault(JEHLogAssets(), "Successfully updated Activity Challenge Assets URL");
            else KQLogError(JEHLogAssets(), "Error setting Activity Challenge Assets URL in migrator: %@",
                            error ? error->description() : std::string("(null)"));
        });
    return true;
}

bool RingMigrator::_migrateUnsupportedCalmBreathReminderFrequency() {
    auto preferences = KQPreferences::sharedInstance();
    bool valid = false;
    const int64_t frequency = preferences->integerForKeyKeyExistsAndHasValidFormat(
        KVUICalmBreathPreferencesDomain, RingMigratorReminderFrequencyKey, &valid);
    if (!valid) return true;
    const auto options = KVUICalmBreathReminderFrequencyOptions();
    if (std::find(options.begin(), options.end(), frequency) != options.end()) return true;
    KQLogDefault(XJLogCalmBreath(), "[RingMigrator] Found invalid ReminderFrequency value of %{public}@, migrating to %{public}@",
                 frequency, RingMigratorDefaultReminderFrequency);
    preferences->setValueForKey(KVUICalmBreathPreferencesDomain, RingMigratorReminderFrequencyKey,
                                RingMigratorDefaultReminderFrequency);
    // The breathe domain is the phone's own defaults domain: its form of the
    // push carries the value just written.
    QEJManager::init()->synchronizeUserDefaultsDomainKeys(KVUICalmBreathPreferencesDomain,
                                                          KQSet{RingMigratorReminderFrequencyKey});
    return true;
}
