#include "platform/kits/setupsupport/QDRGatewayManager.h"

#include "platform/core/KQShared.h"
#include "platform/prefs/KQPreferences.h"

KQ_REGISTER_CLASS(QDRGatewayManager)

namespace {

KQDictionary fromComponents(const KQDateComponents& components) {
    return {{"hour", components.hour.value_or(0)}, {"minute", components.minute.value_or(0)}};
}

KQDateComponents toComponents(const KQValue& value) {
    KQDateComponents components;
    const KQDictionary time = value.dictionaryValue();
    components.hour = time.get("hour").integerValue();
    components.minute = time.get("minute").integerValue();
    return components;
}

}  // namespace

std::shared_ptr<QDRGatewayManager> QDRGatewayManager::sharedManager() {
    return KQShared<QDRGatewayManager>::get([] { return std::shared_ptr<QDRGatewayManager>(new QDRGatewayManager()); });
}

void QDRGatewayManager::loadDNDState() {
    auto preferences = KQPreferences::sharedInstance();
    preferences->synchronize(QDRPhoneDNDDomain);
    auto value = [&](const char* key) { return preferences->valueForKey(QDRPhoneDNDDomain, key); };
    QDRDNDState state;
    state.repeatedCalls = value("repeatedCalls").boolValue();
    state.privilegedSenderType = value("privilegedSenderType").integerValue();
    state.allowedGroupName = value("allowedGroupName").stringValue();
    state.scheduled = value("scheduled").boolValue();
    state.from = toComponents(value("from"));
    state.to = toComponents(value("to"));
    std::lock_guard lock(mutex_);
    state_ = state;
}

QDRDNDState QDRGatewayManager::state() const {
    std::lock_guard lock(mutex_);
    return state_;
}

void QDRGatewayManagerTesting::setPhoneDNDState(const QDRDNDState& state) {
    auto preferences = KQPreferences::sharedInstance();
    preferences->setValueForKey(QDRPhoneDNDDomain, "repeatedCalls", state.repeatedCalls);
    preferences->setValueForKey(QDRPhoneDNDDomain, "privilegedSenderType", state.privilegedSenderType);
    preferences->setValueForKey(QDRPhoneDNDDomain, "allowedGroupName", state.allowedGroupName);
    preferences->setValueForKey(QDRPhoneDNDDomain, "scheduled", state.scheduled);
    preferences->setValueForKey(QDRPhoneDNDDomain, "from", fromComponents(state.from));
    preferences->setValueForKey(QDRPhoneDNDDomain, "to", fromComponents(state.to));
    preferences->synchronize(QDRPhoneDNDDomain);
}
