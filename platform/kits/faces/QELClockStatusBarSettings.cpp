/*
 * Reads and writes one switch of the watch face's status bar through the preferences domain of the
 * active watch.
 */
#include "platform/kits/faces/QELClockStatusBarSettings.h"

#include "platform/core/KQShared.h"
#include "platform/prefs/QEJDomainAccessor.h"
#include "platform/prefs/QEJManager.h"

KQ_REGISTER_CLASS(QELClockStatusBarSettings)

std::shared_ptr<QELClockStatusBarSettings> QELClockStatusBarSettings::sharedInstance() {
    return KQShared<QELClockStatusBarSettings>::get([] { return std::shared_ptr<QELClockStatusBarSettings>(new QELClockStatusBarSettings()); });
}

// The accessor is made per call: the active watch may have changed since the last one.
bool QELClockStatusBarSettings::isNotificationsIndicatorEnabled() {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(QELClockFaceDomain);
    // No accessor and no stored value both read as on.
    if (!accessor) return true;
    accessor->synchronize();
    const KQValue value = accessor->objectForKey(QELNotificationsIndicatorEnabledKey);
    return value.isNil() ? true : value.boolValue();
}

void QELClockStatusBarSettings::setNotificationsIndicatorEnabled(bool enabled) {
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(QELClockFaceDomain);
    // Reading accepts an unbound accessor, but a write needs a bound one; otherwise the change is
    // dropped and nothing is pushed.
    if (!accessor || !accessor->isBound()) return;
    accessor->setBoolForKey(enabled, QELNotificationsIndicatorEnabledKey);
    accessor->synchronize();
    // Comes after the value is stored and synchronised, so that the push starts from the new
    // value. Only the changed key is named.
    QEJManager::init()->synchronizeVeskaDomainKeys(QELClockFaceDomain, KQSet{std::string(QELNotificationsIndicatorEnabledKey)});
}
