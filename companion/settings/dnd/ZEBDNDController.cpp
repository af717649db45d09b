/*
 * Shows and changes two do-not-disturb switches of the watch, and lists the airplane mode rows.
 * Both switches read through one lazily made domain accessor and write through one helper, which
 * stores the value, syncs that key and then posts a notification. The accessor is dropped on
 * unpairing and may be null, so reads fall back to a default and writes do nothing. The mirror
 * group's footer is put together from the gateway manager's state, which init loads before any row
 * is built.
 */
#include "companion/settings/dnd/ZEBDNDController.h"

#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQGregorianCalendar.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/setupsupport/QDRGatewayManager.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(ZEBDNDController)
KQ_REGISTER_CLASS(ZEBAirplaneModeController)
KQ_REGISTER_METHOD(ZEBDNDController, "doNotDisturbMirrorState:", [](ZEBDNDController& self, const KQArray& args) {
    return self.doNotDisturbMirrorState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBDNDController, "setDoNotDisturbMirrorState:specifier:", [](ZEBDNDController& self, const KQArray& args) {
    self.setDoNotDisturbMirrorStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBDNDController, "doNotDisturbWorkoutState:", [](ZEBDNDController& self, const KQArray& args) {
    return self.doNotDisturbWorkoutState(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBDNDController, "setWorkoutDoNotDisturbState:specifier:", [](ZEBDNDController& self, const KQArray& args) {
    self.setWorkoutDoNotDisturbStateSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
})

namespace {

constexpr const char kRowFile[] = "DoNotDisturb";

std::string text(const std::string& key) {
    // The class's own bundle comes first, and the main bundle serves when the class has none.
    auto bundle = KQBundle::bundleForClass(ZEBDNDController::kqClass());
    if (!bundle) bundle = KQBundle::mainBundle();
    return bundle->localizedStringForKey(key, {}, kRowFile);
}

// The caller chooses what a missing value means, and the same answer stands in when there is no
// accessor. Synchronizing before the read keeps a stale cached value from being returned.
bool storedBool(const std::shared_ptr<QEJDomainAccessor>& accessor, const char* key, bool absent) {
    if (!accessor) return absent;
    accessor->synchronize();
    const KQValue value = accessor->objectForKey(key);
    return value.isNil() ? absent : value.boolValue();
}

}  // namespace

std::shared_ptr<ZEBDNDController> ZEBDNDController::init() {
    auto pane = std::shared_ptr<ZEBDNDController>(new ZEBDNDController());
    pane->_initListController();
    // mirrorFooter reads this manager's state when the rows are built, so the load is started
    // before that can happen.
    QDRGatewayManager::sharedManager()->loadDNDState();
    pane->npsManager_ = QEJManager::init();
    pane->domainAccessor();
    // The notification centre keeps the block until the destructor removes the observer, so a
    // strong reference here would keep that destructor from running.
    std::weak_ptr<ZEBDNDController> weak = pane;
    pane->unpairObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->handleDidUnpair();
        });
    return pane;
}

ZEBDNDController::~ZEBDNDController() {
    if (unpairObserver_) KQNotificationCenter::defaultCenter().removeObserver(*unpairObserver_);
}

const std::shared_ptr<QEJDomainAccessor>& ZEBDNDController::domainAccessor() {
    // A null result is not remembered as final: the next call tries again, so a pane made without
    // a watch can pick up an accessor later.
    if (!domainAccessor_) domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(XKTDNDDomainKey);
    return domainAccessor_;
}

std::string ZEBDNDController::mirrorFooter() {
    auto gateway = QDRGatewayManager::sharedManager();
    const std::string repeated = text(gateway->repeatedCalls() ? "YES" : "NO");
    std::string callers;
    // Only type 5 shows a name taken from the manager instead of a translated word. Types without
    // a case of their own read as no one.
    switch (gateway->doNotDisturbPrivilegedSenderType()) {
        case 1: callers = text("EVERYONE"); break;
        case 3: callers = text("FAVORITES"); break;
        case 4: callers = text("CONTACTS"); break;
        case 5: callers = gateway->allowedGroupName(); break;
        default: callers = text("NO_ONE"); break;
    }
    // Type 3 with repeated calls on and no schedule fills FOOTER_NO_SCHEDULE with the texts for
    // FAVORITES and YES. A schedule puts its start and end times ahead of those two, so the format
    // strings depend on this argument order.
    if (!gateway->isScheduled()) return KQFormat(text("FOOTER_NO_SCHEDULE"), callers, repeated);
    timeFormatter_ = KQDateFormatter::init();
    timeFormatter_->setDateStyle(KQDateFormatterStyle::None);
    timeFormatter_->setTimeStyle(KQDateFormatterStyle::Short);
    auto calendar = KQGregorianCalendar::gregorianCalendar();
    // The components are taken by value, so filling them in leaves the manager's state alone. A
    // bare 22:00 becomes 22:00 on 1 January 2001, and only the time is printed because the date
    // style is None. Components that make no date give an empty string.
    auto format = [&](KQDateComponents components) {
        // A time of day alone: placed on the calendar's first day so that the calendar can make a date of it.
        if (!components.year) components.year = 2001;
        if (!components.month) components.month = 1;
        if (!components.day) components.day = 1;
        auto date = calendar->dateFromComponents(components);
        return date ? timeFormatter_->stringFromDate(*date).value_or(std::string()) : std::string();
    };
    return KQFormat(text("FOOTER_SCHEDULE"), format(gateway->dndFromComponents()), format(gateway->dndToComponents()), callers, repeated);
}

std::vector<XTSpecifierRef> ZEBDNDController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget(kRowFile, shared_from_this());
    if (domainAccessor()) domainAccessor_->synchronize();
    // This searches the local list because the pane's own rows are not stored until the end.
    auto find = [&rows](const std::string& id) -> XTSpecifierRef {
        for (const auto& row : rows)
            if (row->identifier() == id) return row;
        return nullptr;
    };
    if (VXDeviceSupportsCapability(ZEBActiveDevice(), ZEBWorkoutDNDCapability)) {
        if (auto group = find("DND_WORKOUT_ID")) group->setPropertyForKey(text("FOOTER_WORKOUT_DND"), XTFooterTextGroupKey);
    } else {
        // The group and its switch go together, so a watch without the capability is not left with
        // an empty group.
        std::erase_if(rows, [](const XTSpecifierRef& row) { return row->identifier() == "DND_WORKOUT_ID" || row->identifier() == "WORKOUT_DND_ID"; });
    }
    // The footer is a snapshot taken while the rows are built; a later change in the manager's
    // state shows only after they are loaded again.
    if (auto group = find("DND_ID")) group->setPropertyForKey(mirrorFooter(), XTFooterTextGroupKey);
    mutableSpecifiers() = rows;
    return rows;
}

void ZEBDNDController::write(const char* key, bool value, const char* notification) {
    // Without an accessor nothing is stored, synced or posted.
    if (!domainAccessor()) return;
    domainAccessor_->setBoolForKey(value, key);
    domainAccessor_->synchronize();
    npsManager_->synchronizeVeskaDomainKeys(XKTDNDDomainKey, KQSet{std::string(key)});
    // This comes last so that a listener that reads the key on this notification finds the new
    // value already stored.
    KQKelpra::post(notification);
}

// Mirroring counts as on until a value is stored, unlike the workout switch below, which counts as
// off.
KQValue ZEBDNDController::doNotDisturbMirrorState(const XTSpecifierRef&) { return storedBool(domainAccessor(), XKTMirrorDNDKey, true); }

void ZEBDNDController::setDoNotDisturbMirrorStateSpecifier(const KQValue& value, const XTSpecifierRef& specifier) {
    write(XKTMirrorDNDKey, value.boolValue(), XKTMirrorDNDStateChangedNotification);
    // The row reads its state back from the store; if the write was skipped for want of an
    // accessor, it returns to the default, on.
    reloadSpecifierAnimated(specifier, true);
}

KQValue ZEBDNDController::doNotDisturbWorkoutState(const XTSpecifierRef&) { return storedBool(domainAccessor(), XKTWorkoutDNDKey, false); }

void ZEBDNDController::setWorkoutDoNotDisturbStateSpecifier(const KQValue& value, const XTSpecifierRef&) {
    write(XKTWorkoutDNDKey, value.boolValue(), XKTWorkoutDNDStateChangedNotification);
}

std::shared_ptr<ZEBAirplaneModeController> ZEBAirplaneModeController::init() {
    auto pane = std::shared_ptr<ZEBAirplaneModeController>(new ZEBAirplaneModeController());
    pane->_initListController();
    return pane;
}

std::vector<XTSpecifierRef> ZEBAirplaneModeController::specifiers() {
    if (!hasSpecifiers()) mutableSpecifiers() = loadSpecifiersFromPlistNameTarget("AirplaneMode", shared_from_this());
    return mutableSpecifiers();
}

bool ZEBAirplaneModeController::isMirroring() {
    // Being static, this uses an accessor of its own for each call and needs no pane; with no
    // watch the answer is false.
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch("com.orvane.veska");
    return storedBool(accessor, "mirror-airplane", false);
}
