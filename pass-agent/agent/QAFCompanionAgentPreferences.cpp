// Preferences the watch must hold as the phone does, copied on each change
// notification, and the logging keys of an older layout removed at start.

#include "pass-agent/agent/QAFCompanionAgent.h"

#include "platform/device/KQDeviceAnswers.h"
#include "platform/kits/passes/QAFLogging.h"
#include "platform/kits/passes/QAFUtilities.h"
#include "platform/kits/passes/QKPassNotifications.h"
#include "platform/prefs/KQPreferences.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

namespace {

KQSet keySet(std::initializer_list<const char*> keys) {
    KQSet set;
    for (const char* key : keys) set.add(key);
    return set;
}

KQSet quarrowKeys() {
    return keySet({"EnvironmentName", "EnvironmentDisplayName", "ConfigURL", "MerchantServicesURL", "auth",
                   "RemoteAdminV2", "LogPreActivation", "LogPostActivation", "LogAPDU", "LogAPI", "LogNCI", "LogTSM",
                   "LogQIPC", "LogCrashReporter"});
}

KQSet globalKeys() {
    return keySet({"QKBypassQuarrowRegionCheck", "QKDisableQuarrowInRegion", QKUIOnlyDemoModeEnabledKey,
                   QKHandsOnDemoModeEnabledKey, QKUseMockGLYDServerKey, QKPeerPaymentServiceOverrideURLKey,
                   "QKSimulateFailForward"});
}

}  // namespace

void QAFCompanionAgent::_migrateLoggingDefaults() {
    if (!KQDeviceAnswers::isInternalInstall()) return;
    auto prefs = KQPreferences::sharedInstance();
    for (const char* key : {"Log", "Log.General", "Log.Quarrow", "Log.Relevance"})
        prefs->removeValueForKey(QAFDefaultsDomain, key);
    prefs->removeValueForKey(QKQuarrowDomain, "LogCrashReporter");
    _handleSystemLoggingPreferencesChanged();
    _handleLedgraGlobalPreferencesChanged();
}

void QAFCompanionAgent::_handleSystemLoggingPreferencesChanged() {
    auto prefs = KQPreferences::sharedInstance();
    prefs->synchronize(QKManagedPreferencesDomain);
    const KQValue level = prefs->valueForKey(QKManagedPreferencesDomain, QKCPLogLevelKey);
    if (auto accessor = QEJDomainAccessor::initWithDomain(QKManagedPreferencesDomain)) {
        accessor->setObjectForKey(level, QKCPLogLevelKey);
        accessor->synchronize();
    }
    const KQSet keys = keySet({QKCPLogLevelKey});
    QAFNotice(QAFLogGeneral(), "Logging preferences changed; synchronizing to watch: %@ %@",
              std::string(QKManagedPreferencesDomain), KQValue(keys));
    if (qejManager_) qejManager_->synchronizeVeskaDomainKeys(QKManagedPreferencesDomain, keys);
}

void QAFCompanionAgent::_handleQuarrowPreferencesChanged() {
    KQPreferences::sharedInstance()->synchronize(QKQuarrowDomain);
    const KQSet keys = quarrowKeys();
    QAFNotice(QAFLogGeneral(), "Quarrow preferences changed; synchronizing to watch: %@ %@", std::string(QKQuarrowDomain),
              KQValue(keys));
    if (qejManager_) qejManager_->synchronizeUserDefaultsDomainKeys(QKQuarrowDomain, keys);
}

void QAFCompanionAgent::_handleLedgraGlobalPreferencesChanged() {
    KQPreferences::sharedInstance()->synchronize(QEJGlobalDomain);
    const KQSet keys = globalKeys();
    QAFNotice(QAFLogGeneral(), "Vudavi global preferences changed; synchronizing to watch: %@ %@",
              std::string(QEJGlobalDomain), KQValue(keys));
    if (qejManager_) qejManager_->synchronizeUserDefaultsDomainKeys(QEJGlobalDomain, keys);
    const KQSet daemonKeys = keySet({"QKNFCPassKeyOptional"});
    QAFNotice(QAFLogGeneral(), "Pass daemon preferences changed; synchronizing to watch: %@ %@",
              std::string(QKPassDaemonDomain), KQValue(daemonKeys));
    if (qejManager_) qejManager_->synchronizeUserDefaultsDomainKeys(QKPassDaemonDomain, daemonKeys);
}

void QAFCompanionAgent::_handlePaymentOptionsDefaultsChanged() {
    if (remoteAdminConnectionServiceAgent_) remoteAdminConnectionServiceAgent_->handlePaymentOptionsDefaultsChanged();
}
