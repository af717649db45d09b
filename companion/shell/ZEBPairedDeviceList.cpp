/*
 * Lists the paired watches and switches between them. A data source builds the rows, a page shows
 * them and handles taps, and a cell draws one watch. The device and its state travel on the row as
 * properties, which both page and cell read back. Notifications make the source reload, and its
 * reload observer then reloads the page. A tap moves the check mark first and asks the registry
 * afterwards; if the registry refuses, the rows are rebuilt from its real state. Two session steps
 * at the end drive the page and check the result.
 */
#include "companion/shell/ZEBPairedDeviceList.h"

#include <algorithm>
#include <functional>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairingController.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTMigration.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQSessionSteps.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQRunLoop.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryConstants.h"
#include "platform/kits/setupsupport/QDRZizazi.h"
#include "platform/notify/KQKelpra.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/settingskit/XKTWatchView.h"
#include "platform/settingskit/XTBarButtonSpinnerView.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXCheckImage.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXSessionWait.h"
#include "platform/ui/UXTableAppearance.h"
#include "platform/ui/UXTestDriver.h"

KQ_REGISTER_CLASS(ZEBPairedDeviceListDataSource)
KQ_REGISTER_CLASS(ZEBPairedDeviceListViewController)
KQ_REGISTER_CLASS(ZEBPairedDeviceListTableCell)
KQ_REGISTER_CLASS(ZEBPairedDeviceListCheckmark)

KQ_REGISTER_METHOD(ZEBPairedDeviceListDataSource, "presentNewPairingFlowIfPossible",
                   [](ZEBPairedDeviceListDataSource& self, const KQArray&) { self.presentNewPairingFlowIfPossible(); })
KQ_REGISTER_METHOD(ZEBPairedDeviceListDataSource, "presentInternalFlow",
                   [](ZEBPairedDeviceListDataSource& self, const KQArray&) { self.presentInternalFlow(); })
KQ_REGISTER_METHOD(ZEBPairedDeviceListDataSource, "tappedMigrate:",
                   [](ZEBPairedDeviceListDataSource& self, const KQArray&) { self.tappedMigrate(); })

namespace {

using DeviceRef = VXPairedDeviceRegistry::DeviceRef;

std::string localized(const std::string& key, const char* table = "Pairing") {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

// The text, when the table has one for the key.
std::optional<std::string> resolvedText(const std::string& key, const char* table) {
    std::string found = localized(key, table);
    // A lookup without an entry gives the key back, so text equal to its key counts as missing.
    // Callers can then leave the text out instead of showing a raw key.
    if (found.empty() || found == key) return std::nullopt;
    return found;
}

XTSpecifierRef emptyGroup() { return XTSpecifier::emptyGroupSpecifier(); }

XTSpecifierRef buttonRow(const std::string& name, const std::shared_ptr<KQObject>& target, const char* action) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, target, {}, {}, nullptr,
                                                                            XTCellType::Button, nullptr);
    // The action is stored as a name, not as a function. The two names used with this helper are
    // among the methods registered near the top.
    row->setButtonAction(action);
    return row;
}

// Accepts a date or a plain number of seconds since the reference date. A watch with neither sorts
// as if it had been paired at the reference date itself.
double pairedSeconds(const DeviceRef& device) {
    KQValue date = VXDeviceValueForProperty(device, VXDevicePropertyPairedDate);
    if (date.isDate()) return date.dateValue().timeIntervalSinceReferenceDate();
    if (date.isNumber()) return date.doubleValue();
    return 0;  // the reference date
}

// Gives null for a missing row and for a row without a device, such as a group, the switch or a
// button. The session steps use that to pick out the watch rows.
DeviceRef rowDevice(const XTSpecifierRef& row) {
    return row ? std::dynamic_pointer_cast<const VXDevice>(row->propertyForKey(ZEBAssociatedDeviceKey).objectValue())
               : nullptr;
}

uint64_t rowState(const XTSpecifierRef& row) {
    return row ? uint64_t(row->propertyForKey(ZEBDeviceStateKey).integerValue()) : 0;
}

}  // namespace

// ---- data source

std::shared_ptr<ZEBPairedDeviceListDataSource> ZEBPairedDeviceListDataSource::init() {
    auto source = std::shared_ptr<ZEBPairedDeviceListDataSource>(new ZEBPairedDeviceListDataSource());
    // The handlers hold the source weakly. A strong pointer would keep it alive for as long as it
    // is registered, and the destructor that ends the registration would not run.
    std::weak_ptr<ZEBPairedDeviceListDataSource> weak = source;
    auto& center = KQNotificationCenter::defaultCenter();
    for (const char* name : {VXPairedDeviceRegistryDeviceDidBecomeActive, VXPairedDeviceRegistryDeviceDidBecomeInactive,
                             VXPairedDeviceRegistryDeviceDidPairNotification,
                             VXPairedDeviceRegistryDeviceDidUnpairNotification})
        source->observers_.push_back(center.addObserverForName(name, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->reloadSpecifiers();
        }));
    // This notification is the one the automatic switching row posts on a change, so flipping the
    // switch comes back here and the rows are updated.
    source->magicSwitchToken_ =
        KQKelpra::registerDispatch(ZEBMagicSwitchSettingsChangedNotification, KQQueue::main(), [weak](int) {
            if (auto self = weak.lock()) self->magicSwitchStateChanged();
        });
    return source;
}

ZEBPairedDeviceListDataSource::~ZEBPairedDeviceListDataSource() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    // A negative token means there is no registration to cancel; 0 is a valid token.
    if (magicSwitchToken_ >= 0) KQKelpra::cancel(magicSwitchToken_);
}

XTSpecifierRef ZEBPairedDeviceListDataSource::newDeviceSpecifierForVXDeviceMagicSwitchEnabledDeviceState(
    const DeviceRef& device, bool magicSwitchEnabled, uint64_t state) {
    auto self = shared_from_this();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue(), self, {}, {},
        ZEBPairingController::kqClass(), XTCellType::Default, nullptr);
    // Stored as a plain object, since a row property has no device type; rowDevice casts it back
    // and yields null if the object is something else.
    row->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(device)), ZEBAssociatedDeviceKey);
    row->setPropertyForKey(std::string(ZEBPairedDeviceListTableCell::kqClass()->name()), XTCellClassKey);
    // With automatic switching on, a watch cannot be picked by hand, so the row carries false
    // here. Migration rows get no value at all, and the page reads a missing value as enabled,
    // which keeps them open to taps in either setting.
    if (state != ZEBDeviceStateRequiresMigration && state != ZEBDeviceStateMigrationPending)
        row->setPropertyForKey(!magicSwitchEnabled, ZEBPairedDeviceListTableCellEnabledKey);
    row->setPropertyForKey(UXTableViewAutomaticDimension, XTTableCellHeightKey);
    row->setPropertyForKey(int64_t(4), XTAccessoryKey);
    row->setPropertyForKey(std::string(ZEBPairingController::kqClass()->name()), ZEBCellDetailButtonControllerClassKey);
    row->setPropertyForKey(int64_t(state), ZEBDeviceStateKey);
    return row;
}

std::vector<XTSpecifierRef> ZEBPairedDeviceListDataSource::loadSpecifiers() {
    auto app = UXApplication::sharedApplication();
    // A test launch shows ten made-up watches and leaves the registry's devices out of the main
    // list.
    std::vector<DeviceRef> devices =
        app && app->launchedToTest()
            ? _fakeList()
            : VXPairedDeviceRegistry::sharedInstance()->getDevicesMatching(VXPairedDeviceRegistry::pairedDevicesSelectorBlock());
    // Latest pairing first. The sort is stable, so watches with equal dates keep the order in
    // which they arrived.
    std::stable_sort(devices.begin(), devices.end(),
                     [](const DeviceRef& a, const DeviceRef& b) { return pairedSeconds(a) > pairedSeconds(b); });
    // One state for the whole list: with one watch it is ZEBDeviceStateOnly, with two or more
    // ZEBDeviceStateOneOfSeveral. The state decides whether a tap switches watches and whether the
    // cell shows a check mark.
    const uint64_t state = devices.size() < 2 ? ZEBDeviceStateOnly : ZEBDeviceStateOneOfSeveral;
    const bool magicSwitch = ZEBIsMagicSwitchEnabled();
    auto self = shared_from_this();

    std::vector<XTSpecifierRef> rows;
    auto radioGroup = emptyGroup();
    radioGroup->setPropertyForKey(true, XTIsRadioGroupKey);
    std::vector<XTSpecifierRef> watches;
    for (const auto& device : devices) {
        auto row = newDeviceSpecifierForVXDeviceMagicSwitchEnabledDeviceState(device, magicSwitch, state);
        const bool active = VXDeviceValueForProperty(device, VXDevicePropertyIsActive).boolValue();
        // Inactive watches share one identifier, so it tells the active row from the others but
        // does not name a particular watch. pushActiveDeviceDetails searches by it.
        row->setIdentifier(active ? ZEBActiveWatchItemID : ZEBInactiveWatchItemID);
        // The group, not the row, records which row is checked. If no watch is active, the
        // property stays unset and no row is checked.
        if (active) radioGroup->setPropertyForKey(KQValue(row), XTRadioGroupCheckedSpecifierKey);
        watches.push_back(row);
    }
    // Automatic switching has no meaning with a single watch, so its group and switch are left out
    // below two.
    if (watches.size() >= 2) {
        auto group = emptyGroup();
        group->setPropertyForKey(localized("MAGIC_SWITCH_FOOTER"), XTFooterTextGroupKey);
        rows.push_back(group);
        auto toggle = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            localized("MAGIC_SWITCH"), self, "setPreferenceValue:specifier:", "readPreferenceValue:", nullptr,
            XTCellType::Switch, nullptr);
        toggle->setPropertyForKey(std::string(VXPairedDeviceRegistryPreferencesDomain), XTDefaultsKey);
        toggle->setPropertyForKey(std::string("EnableMagicSwitch"), XTKeyNameKey);
        toggle->setPropertyForKey(true, XTDefaultValueKey);
        // Ties the switch back to the source: init registered for this very name, so a change
        // leads to rows with a new enabled value.
        toggle->setPropertyForKey(std::string(ZEBMagicSwitchSettingsChangedNotification), XTValueChangedNotificationKey);
        rows.push_back(toggle);
    }
    // A row belongs to the group before it, so the radio group has to go in ahead of the watches;
    // selection looks the group up from the tapped row.
    rows.push_back(radioGroup);
    rows.insert(rows.end(), watches.begin(), watches.end());

    auto pending = XKTPairingPendingMigrationDevices();
    auto requiring = XKTMigrationDevices();
    if (pending || !requiring.empty()) {
        rows.push_back(emptyGroup());
        // The false passed for automatic switching has no effect on these rows, because both
        // migration states skip the enabled property.
        for (const auto& device : requiring)
            rows.push_back(
                newDeviceSpecifierForVXDeviceMagicSwitchEnabledDeviceState(device, false, ZEBDeviceStateRequiresMigration));
        // The pending list may be absent while other watches do require migration; an empty list
        // then stands in for it.
        for (const auto& device : pending.value_or(std::vector<DeviceRef>{}))
            rows.push_back(
                newDeviceSpecifierForVXDeviceMagicSwitchEnabledDeviceState(device, false, ZEBDeviceStateMigrationPending));
    }

    rows.push_back(emptyGroup());
    rows.push_back(buttonRow(localized("PAIR_A_NEW_ORVANE_WATCH"), self, "presentNewPairingFlowIfPossible"));
    if (ZEBShouldShowInternalAutomationUI()) {
        rows.push_back(emptyGroup());
        rows.push_back(buttonRow("Automation", self, "presentInternalFlow"));
    }
    return rows;
}

void ZEBPairedDeviceListDataSource::presentNewPairingFlowIfPossible() {
    // Without an app controller the tap does nothing.
    if (auto app = ZEBPreferencesAppController::shared()) app->presentNewPairingFlowIfPossible();
}

void ZEBPairedDeviceListDataSource::presentInternalFlow() {
    if (auto app = ZEBPreferencesAppController::shared()) app->tappedStartInternal();
}

void ZEBPairedDeviceListDataSource::tappedMigrate() {
    // Consent covers the whole list, not a single row. The list is read once, so the watches named
    // in the log are the ones handed on for migration.
    auto devices = XKTMigrationDevices();
    std::string names;
    for (const auto& device : devices) names += (names.empty() ? "" : ", ") + device->description();
    KQLogDefault(zeb_log(), "MultiDevicePane Granting Migration Consent! %@", "(" + names + ")");
    XKTMigrateDevices(devices);
    if (auto app = ZEBPreferencesAppController::shared()) app->presentMigrationFlowIfPossible();
}

std::string ZEBPairedDeviceListDataSource::_fakeWatchName(int64_t number, const std::string& productType) {
    (void)productType;  // both fake models share the product's name
    std::string product = "Orvane\u00A0Watch";
    if (number == 8 || number == 9) product += "\u00A0Edition";
    return KQFormat("Some User\u02BCs %@ %@", product, std::to_string(number));
}

std::vector<DeviceRef> ZEBPairedDeviceListDataSource::_fakeList() {
    std::vector<DeviceRef> devices;
    for (int64_t n = 0; n < 10; ++n) {
        auto device = VXDevice::init();
        const std::string productType = n % 2 == 0 ? "Wrist1,1" : "Wrist1,2";
        device->_setValueForProperty(n == 0, "ZEBIsActiveHack");
        // Watch 0 is the one active watch of the fake list.
        device->_setValueForProperty(n == 0, VXDevicePropertyIsActive);
        device->_setValueForProperty(productType, VXDevicePropertyProductType);
        device->_setValueForProperty(KQDictionary{{"2", n}}, VXDevicePropertyDmin);
        device->_setValueForProperty(_fakeWatchName(n, productType), VXDevicePropertyName);
        device->_setValueForProperty(true, VXDevicePropertyIsPaired);
        // Dates rise by 1000 seconds per watch, from 0 to 9000. After the newest-first sort, watch
        // 9 stands at the top and the active watch 0 at the bottom.
        device->_setValueForProperty(KQDate::dateWithTimeIntervalSinceReferenceDate(double(n) * 1000), VXDevicePropertyPairedDate);
        devices.push_back(device);
    }
    return devices;
}

// ---- page

std::shared_ptr<ZEBPairedDeviceListViewController> ZEBPairedDeviceListViewController::init() {
    auto page = std::shared_ptr<ZEBPairedDeviceListViewController>(new ZEBPairedDeviceListViewController());
    page->_initListController();
    std::weak_ptr<ZEBPairedDeviceListViewController> weak = page;
    auto& center = KQNotificationCenter::defaultCenter();
    // The page listens for itself, besides its source: the source rebuilds the rows, while these
    // two handlers let the page react to whether a watch is active.
    page->observers_.push_back(center.addObserverForName(VXPairedDeviceRegistryDeviceDidBecomeActive, nullptr,
                                                         KQQueue::main(), [weak](const KQNotification&) {
                                                             if (auto self = weak.lock()) self->deviceBecameActive();
                                                         }));
    page->observers_.push_back(center.addObserverForName(VXPairedDeviceRegistryDeviceDidBecomeInactive, nullptr,
                                                         KQQueue::main(), [weak](const KQNotification&) {
                                                             if (auto self = weak.lock()) self->deviceBecameInactive();
                                                         }));
    // The health data of the watch the user may switch away from goes out first.
    XJHealthStore::init()->forceLastChanceVeskaSyncWithCompletion([](bool, KQErrorRef) {});
    page->useDataSource(ZEBPairedDeviceListDataSource::init());
    return page;
}

ZEBPairedDeviceListViewController::~ZEBPairedDeviceListViewController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void ZEBPairedDeviceListViewController::useDataSource(std::shared_ptr<XTSpecifierDataSource> source) {
    // The outgoing source loses its observer first. Should something else keep it alive, it can no
    // longer reload this page.
    if (dataSource_) dataSource_->setReloadObserver(nullptr);
    dataSource_ = std::move(source);
    // shared_from_this needs an owner, and init has made one by the time it calls this; the
    // constructor could not do this work.
    std::weak_ptr<ZEBPairedDeviceListViewController> weak =
        std::static_pointer_cast<ZEBPairedDeviceListViewController>(shared_from_this());
    // The page owns the source and the source keeps this callback, so a strong pointer to the page
    // would form a cycle and neither would be freed.
    dataSource_->setReloadObserver([weak] {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
}

void ZEBPairedDeviceListViewController::setSpecifier(const XTSpecifierRef& specifier) {
    XTListController::setSpecifier(specifier);
    KQValue name = specifier ? specifier->propertyForKey(XTDataSourceClassKey) : KQValue();
    // A row that names no data source class leaves the source from init in place.
    if (!name.isString()) return;
    const KQClass* cls = KQClass::named(name.stringValue());
    // The class is found by name at run time. An unknown name, or a class that is not a data
    // source, ends in the log line below and the page keeps the source it has.
    auto source = cls ? std::dynamic_pointer_cast<XTSpecifierDataSource>(cls->create()) : nullptr;
    if (!source) {
        KQLogError(zeb_log(), "No data source %{public}@ for the paired device list", name.stringValue());
        return;
    }
    // The new instance exists before the classes are compared. If they are equal it is dropped
    // here, its destructor ends its registrations, and the page keeps the source it already uses.
    if (cls != dataSource_->objectClass()) useDataSource(std::move(source));
}

std::vector<XTSpecifierRef> ZEBPairedDeviceListViewController::specifiers() {
    // Rebuilt by the source on every change; the list asks again after each.
    return dataSource_->specifiers();
}

void ZEBPairedDeviceListViewController::loadView() {
    XTListController::loadView();
    navigationItem()->setTitle(localized("TITLE"));
}

ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBPairedDeviceListViewController)

void ZEBPairedDeviceListViewController::viewDidAppear(bool animated) {
    XTListController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    if (automation->isAutomatedTesting())
        automation->executeBlockFromViewPath({{"info", [] {}}}, ZEBAutomationViewPath(className()));
}

void ZEBPairedDeviceListViewController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // While no watch is active a spinner takes the place of the back button, so the user waits
    // here until the registry has one again.
    if (!VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice()) _showBackButtonBehaviorAnimated(true, false);
}

void ZEBPairedDeviceListViewController::_showBackButtonBehaviorAnimated(bool spinner, bool animated) {
    if (spinner) {
        // With set-up skipped there may be no watch to wait for, so the normal back button stays
        // and the waiting flag is left alone.
        if (ZEBShouldSkipSetupFlow()) return;
        auto item = XTBarButtonSpinnerView::init();
        navigationItem()->setLeftBarButtonItemAnimated(item, animated);
        XTBarButtonSpinnerView::startAnimating(*item);
        // The flag mirrors the spinner. The pairedDeviceList step reads it to learn whether the
        // page is still waiting.
        waitsForActiveWatch_ = true;
    } else {
        // Clearing the left item brings the standard back button back.
        navigationItem()->setLeftBarButtonItemAnimated(nullptr, animated);
        waitsForActiveWatch_ = false;
    }
}

bool ZEBPairedDeviceListViewController::tableViewShouldHighlightRowAtIndexPath(UXTableView&, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    KQValue enabled = row ? row->propertyForKey(ZEBPairedDeviceListTableCellEnabledKey) : KQValue();
    // A missing value counts as enabled, which covers buttons, migration rows and the switch. A
    // watch row built while automatic switching is on is the one that holds false.
    return enabled.isNil() || enabled.boolValue();
}

std::optional<UXIndexPath> ZEBPairedDeviceListViewController::tableViewWillSelectRowAtIndexPath(UXTableView& table,
                                                                                               UXIndexPath path) {
    // The highlight rule is applied again here, so a disabled row cannot be selected by a path
    // that skips highlighting. Returning nothing refuses the selection.
    if (!tableViewShouldHighlightRowAtIndexPath(table, path)) return std::nullopt;
    return XTListController::tableViewWillSelectRowAtIndexPath(table, path);
}

void ZEBPairedDeviceListViewController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return;
    const uint64_t state = rowState(row);
    // A lone watch fits neither branch, so a tap on it does no more than the base class does; its
    // page opens through the detail button.
    if (state == ZEBDeviceStateOneOfSeveral) {
        auto group = groupSpecifierForSpecifier(row);
        if (!group || !group->propertyForKey(XTIsRadioGroupKey).boolValue()) return;
        // The check moves to the tapped row; the watch follows.
        selectRadioItem(row);
        // The device comes from the group's checked row rather than the tapped one, so the watch
        // that is asked for is the one the list now shows as checked.
        selectDeviceWithSpecifier(group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectAs<XTSpecifier>());
    } else if (state == ZEBDeviceStateRequiresMigration || state == ZEBDeviceStateMigrationPending) {
        pushCellDetailForRowWithIndexPathAnimate(path, true);
    }
}

void ZEBPairedDeviceListViewController::tableViewAccessoryButtonTappedForRowWithIndexPath(UXTableView&, UXIndexPath path) {
    pushCellDetailForRowWithIndexPathAnimate(path, true);
}

void ZEBPairedDeviceListViewController::pushCellDetailForRowWithIndexPathAnimate(UXIndexPath path, bool animated) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return;
    const KQClass* cls = row->detailControllerClass();
    auto made = cls ? cls->create() : nullptr;
    // One object is needed in two roles: as a view controller to be shown and as a settings page
    // to receive the row. Failing either cast means nothing is opened.
    auto controller = std::dynamic_pointer_cast<UXViewController>(made);
    auto page = std::dynamic_pointer_cast<XTController>(made);
    if (!controller || !page) {
        KQLogError(zeb_log(), "%s: Failed to create controller %@", "pushCellDetailForRowWithIndexPathAnimate",
                   cls ? cls->name() : std::string("(null)"));
        return;
    }
    // The page gets its root, its parent and its row before it is shown, so it can build its
    // contents from the row when its view loads.
    page->setRootController(rootController());
    page->setParentController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    page->setSpecifier(row);
    showControllerAnimate(controller, animated);
}

void ZEBPairedDeviceListViewController::pushActiveDeviceDetails() {
    const auto& rows = this->rows();
    for (size_t i = 0; i < rows.size(); ++i) {
        // Groups are counted in this flat list too, so the index has to be turned into a section
        // and row below. The first active row is opened without animation; if there is none,
        // nothing happens.
        if (rows[i]->isGroup() || rows[i]->identifier() != ZEBActiveWatchItemID) continue;
        if (auto path = indexPathForIndex(int64_t(i))) pushCellDetailForRowWithIndexPathAnimate(*path, false);
        return;
    }
}

void ZEBPairedDeviceListViewController::selectDeviceWithSpecifier(const XTSpecifierRef& specifier) {
    auto device = rowDevice(specifier);
    KQLogDefault(zeb_log(), "Select Device -> %@", device ? device->description() : std::string("(null)"));
    auto app = ZEBPreferencesAppController::shared();
    if (app && ZEBIsWatchUpdateInProgress(app->activeWatch()))
        ZEBPresentSwitchDuringUpdateWarning(std::static_pointer_cast<UXViewController>(shared_from_this()));
    switchToDevice(device);
}

void ZEBPairedDeviceListViewController::switchToDevice(const DeviceRef& device) {
    std::weak_ptr<ZEBPairedDeviceListViewController> weak =
        std::static_pointer_cast<ZEBPairedDeviceListViewController>(shared_from_this());
    // Counted before the request goes out, so an immediate answer cannot bring the count below
    // zero. The pairedDeviceList step waits for it to return to 0.
    ++switchesInFlight_;
    // The description is taken now and captured as text, so the later log line names the watch as
    // it was when the switch was asked for.
    const std::string described = device ? device->description() : std::string("(null)");
    VXPairedDeviceRegistry::sharedInstance()->setActivePairedDeviceOperationHasCompleted(device, [weak, described](KQErrorRef error) {
        // The answer moves to the main queue before it touches the page. The counter is changed
        // there and needs no lock.
        KQQueue::main()->async([weak, error, described] {
            auto self = weak.lock();
            // If the page has been closed in the meantime there is nothing left to update.
            if (!self) return;
            --self->switchesInFlight_;
            // The list that opened this page shows a row about it, and that row is refreshed after
            // success and failure alike.
            if (auto parent = std::dynamic_pointer_cast<XTListController>(self->parentController()))
                parent->reloadSpecifier(self->specifier());
            if (!error) {
                KQLogDefault(zeb_log(), "Switched to Device -> %@", described);
                return;
            }
            // The check mark moved before the registry answered, so a failure has to rebuild the
            // rows, which puts the check back on the watch that is really active. A source of
            // another class gets a plain reload.
            if (auto source = std::dynamic_pointer_cast<ZEBPairedDeviceListDataSource>(self->dataSource()))
                source->magicSwitchStateChanged();
            else
                self->dataSource()->reloadSpecifiers();
            KQLogError(zeb_log(), "Failed to Switch Devices! %@", error->description());
            auto title = resolvedText("GENERIC_QWS_FAILURE_TITLE", "Pairing");
            auto message = resolvedText("GENERIC_QWS_FAILURE_MESSAGE", "Pairing");
            // Both texts are needed; with one missing, the failure is logged but no alert goes up.
            if (!title || !message) return;
            auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(title, message,
                                                                                        UXAlertControllerStyle::Alert);
            alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
                localized("OK", "Localizable"), UXAlertActionStyle::Cancel,
                [](UXAlertAction&) { KQLogDefault(zeb_log(), "Dismissed Quick Watch Switch Failure Alert"); }));
            self->presentViewControllerAnimatedCompletion(alert, true, nullptr);
        });
    });
}

// ---- check mark

std::shared_ptr<ZEBPairedDeviceListCheckmark> ZEBPairedDeviceListCheckmark::init() {
    auto view = std::shared_ptr<ZEBPairedDeviceListCheckmark>(new ZEBPairedDeviceListCheckmark());
    view->setFrame(GRRect(0, 0, 32, 32));
    view->setImage(uncheckedImage());
    return view;
}

void ZEBPairedDeviceListCheckmark::setChecked(bool checked) {
    checked_ = checked;
    setImage(checked ? checkedImage() : uncheckedImage());
}

namespace {

// Shared by both images so that the disc and the ring cover the same spot: 1 + 30 + 1 makes the
// full 32 points, and the margin leaves room for the outline's width.
UXCheckImageStyle checkStyle() {
    UXCheckImageStyle style;
    style.size = {32, 32};
    style.circle = GRRect(1, 1, 30, 30);
    return style;
}

}  // namespace

UXImageRef ZEBPairedDeviceListCheckmark::checkedImage() {
    // Drawn on the first call and kept, so the cells share one image instead of drawing their own.
    static const UXImageRef image = [] {
        UXCheckImageStyle style = checkStyle();
        style.fill = XKTZizaziTintColor();
        // From (9,17) the line goes 4 points right and 4 down, then 9 right and 9 up: a short and
        // a long stroke at 45 degrees.
        style.tick = {{9, 17}, {13, 21}, {22, 12}};
        style.tickColor = UXColor::whiteColor();
        style.tickWidth = 2;
        return UXCheckImageDraw(style);
    }();
    return image;
}

UXImageRef ZEBPairedDeviceListCheckmark::uncheckedImage() {
    static const UXImageRef image = [] {
        UXCheckImageStyle style = checkStyle();
        style.outline = XKTAccessoryColor();
        style.outlineWidth = 1.5;
        return UXCheckImageDraw(style);
    }();
    return image;
}

// ---- cell

namespace {

UXFontRef nameFont() { return UXFont::preferredFontForTextStyle(UXFontTextStyleSubheadline); }
UXFontRef detailFont() {
    auto font = nameFont();
    // The factor is 14/15, so a 15-point name font gives 14-point details. Being a ratio, it holds
    // when the user changes the text size.
    return font->fontWithSize(font->pointSize() * 0.9333333333333333);
}

constexpr double kWatchNameToMaterialSpacing = 23;

void styleDetailLabel(const std::shared_ptr<UXLabel>& label, const UXFontRef& font, const UXColorRef& color) {
    label->setFont(font);
    // Zero lines means no limit, so long details wrap and the row grows instead of cutting them.
    label->setNumberOfLines(0);
    label->setTextColor(color);
    UXLabelSetHyphenationFactor(*label, 0.6);
    label->setLineBreakMode(UXLineBreakMode::ByWordWrapping);
}

// Compares positions in the category list, which runs from small to large, and includes the
// threshold itself. Without an app the category is Large, which gives the normal layout.
bool prefersLargeLayout() {
    auto app = UXApplication::sharedApplication();
    const std::string category = app ? app->preferredContentSizeCategory() : std::string(UXContentSizeCategoryLarge);
    const auto& all = UXContentSizeCategories();
    auto at = std::find(all.begin(), all.end(), category);
    auto threshold = std::find(all.begin(), all.end(), std::string(UXContentSizeCategoryAccessibilityExtraLarge));
    // An unknown category ends up at the end of the list, which would pass the second test; the
    // first test turns it into the normal layout.
    return at != all.end() && at >= threshold;
}

}  // namespace

std::shared_ptr<ZEBPairedDeviceListTableCell> ZEBPairedDeviceListTableCell::init() {
    auto cell = std::shared_ptr<ZEBPairedDeviceListTableCell>(new ZEBPairedDeviceListTableCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZEBPairedDeviceListTableCell", nullptr);
    // Runs after the cell has an owner, since _initCell takes a weak pointer to the cell through
    // shared_from_this.
    cell->_initCell();
    return cell;
}

// Builds the fixed parts: a horizontal stack for check mark, illustration and labels, plus the
// highlight view. The illustration is created here but placed by updateFaceLocation, because its
// place depends on the text size.
void ZEBPairedDeviceListTableCell::_initCell() {
    auto content = contentView();
    horizontalStack_ = UXStackView::initWithArrangedSubviews({});
    horizontalStack_->setTranslatesAutoresizingMaskIntoConstraints(false);
    horizontalStack_->setAlignment(UXStackViewAlignment::Center);
    content->addSubview(horizontalStack_);
    leadingSpaceConstraint_ = horizontalStack_->leadingAnchor().constraintEqualToAnchor(content->leadingAnchor(), 18);
    // One below required, so this constraint can give way. In the large layout the stack's left
    // edge follows the check mark instead, and a required constraint would clash with that.
    leadingSpaceConstraint_->setPriority(999);
    // The stack reaches 8 points past the content view's trailing edge, into the margin the content view keeps
    // before the row's detail button.
    auto trailing = horizontalStack_->trailingAnchor().constraintEqualToAnchor(content->trailingAnchor(), 8);
    std::vector<UXLayoutConstraintRef> constraints{leadingSpaceConstraint_, trailing};
    auto vertical = UXLayoutConstraint::constraintsWithVisualFormat("V:|[_horizontalStack]|", {},
                                                                    {{"_horizontalStack", horizontalStack_}});
    constraints.insert(constraints.end(), vertical.begin(), vertical.end());

    checkmark_ = ZEBPairedDeviceListCheckmark::init();
    // High priorities against growing and shrinking keep the mark at its own size. The
    // illustration gets similar ones, so the label column takes up the spare width and gives way
    // first.
    checkmark_->setContentHuggingPriorityForAxis(995, 0);
    checkmark_->setContentCompressionResistancePriorityForAxis(999, 0);
    horizontalStack_->addArrangedSubview(checkmark_);

    watchView_ = ZEBWatchView::initWithStyle(7);
    watchView_->setContentHuggingPriorityForAxis(990, 0);
    watchView_->setContentCompressionResistancePriorityForAxis(999, 0);
    std::weak_ptr<ZEBPairedDeviceListTableCell> weak =
        std::static_pointer_cast<ZEBPairedDeviceListTableCell>(shared_from_this());
    // The handler holds the cell weakly, and the token is kept so that the destructor can cancel
    // the registration.
    faceToken_ = KQKelpra::registerDispatch(ZEBWatchFaceChangedNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->updateActiveWatchForFaceChange();
    });

    labelStack_ = UXStackView::initWithArrangedSubviews({});
    labelStack_->setAxis(UXLayoutConstraintAxis::Vertical);
    // Spacing in this stack counts from baseline to baseline, which is why updateStackSpacing uses
    // a whole line height as the gap.
    labelStack_->setBaselineRelativeArrangement(true);
    horizontalStack_->addArrangedSubview(labelStack_);

    selectedBackGroundView_ = UXView::initWithFrame(GRRect::zero());
    selectedBackGroundView_->setBackgroundColor(XKTCellHightlightColor());
    // Starts hidden; setHighlightedAnimated shows it while the row is pressed.
    selectedBackGroundView_->setHidden(true);
    content->addSubview(selectedBackGroundView_);
    for (const char* format : {"H:|[_selectedBackGroundView]|", "V:|[_selectedBackGroundView]|"}) {
        auto made = UXLayoutConstraint::constraintsWithVisualFormat(format, {},
                                                                    {{"_selectedBackGroundView", selectedBackGroundView_}});
        constraints.insert(constraints.end(), made.begin(), made.end());
    }

    watchName_ = UXLabel::initWithFrame(GRRect::zero());
    watchName_->setNumberOfLines(2);
    watchName_->setFont(nameFont());
    watchName_->setTextColor(UXColor::whiteColor());
    watchName_->setAdjustsFontForContentSizeCategory(true);
    watchMaterial_ = UXLabel::initWithFrame(GRRect::zero());
    watchBehavior_ = UXLabel::initWithFrame(GRRect::zero());
    watchSize_ = UXLabel::initWithFrame(GRRect::zero());
    for (const auto& label : {watchMaterial_, watchBehavior_, watchSize_})
        styleDetailLabel(label, detailFont(), UXColor::systemMidGrayColor());
    watchMessage_ = UXLabel::initWithFrame(GRRect::zero());
    styleDetailLabel(watchMessage_, nameFont(), UXColor::whiteColor());
    // The order of this list is the order from top to bottom in the row.
    for (const auto& label : {watchName_, watchMaterial_, watchBehavior_, watchSize_, watchMessage_})
        labelStack_->addArrangedSubview(label);

    // Made with 0 as a placeholder. It has to exist before updateMinimumHeight runs, which sets
    // its real value.
    minimumHeight_ = horizontalStack_->heightAnchor().constraintGreaterThanOrEqualToConstant(0);
    constraints.push_back(minimumHeight_);
    // Activated together, once the views are under the content view: Auto Layout needs a common
    // ancestor for the two sides of a constraint.
    UXLayoutConstraint::activateConstraints(constraints);
    updateStackSpacing();
    updateFaceLocation();
    updateMinimumHeight();
    sizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->contentSizeCategoryDidChangeNotification();
        });
}

ZEBPairedDeviceListTableCell::~ZEBPairedDeviceListTableCell() {
    if (faceToken_ >= 0) KQKelpra::cancel(faceToken_);
    if (sizeObserver_) KQNotificationCenter::defaultCenter().removeObserver(sizeObserver_);
}

void ZEBPairedDeviceListTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    auto device = rowDevice(specifier);
    // Stored before the code below, setChecked and layoutSubviews use it to choose the message,
    // the mark and the inset.
    deviceState_ = rowState(specifier);
    watchView_->setAssociatedDevice(device);

    const std::string productType = VXDeviceValueForProperty(device, VXDevicePropertyProductType).stringValue();
    const XKTVariantSize size = XKTVariantSizeForProductType(productType);
    // The first two entries are keys of the Pairing table, while the last two are texts already
    // looked up in another table.
    auto strings = XKTScreenStringObj::screenStringsWithArray(
        {"COMPACT_VARIANT_ACTIVE_DEVICE", "REGULAR_VARIANT_ACTIVE_DEVICE", localized("394H_VARIANT_ACTIVE_DEVICE", "Pairing-kobu"),
         localized("448H_VARIANT_ACTIVE_DEVICE", "Pairing-kobu")});
    // This second lookup translates a key. A ready text has no entry of its own and comes back
    // unchanged.
    const std::string sizeText = localized(XKTGetRelevantScreenStringForProduct(strings, productType));

    const XKTMaterial material =
        XKTMaterialForDeviceMaterial(QDRZizaziWatchAttributeController::materialFromDevice(device));
    const std::string materialText = localized(XKTUnlocalizedNameForMaterial(material) + "_ACTIVE_DEVICE");
    watchView_->overrideMaterialSize(material, size);
    // Comes after the size override, because the height is computed from the illustration at its
    // new size.
    updateMinimumHeight();

    if (deviceState_ == ZEBDeviceStateOneOfSeveral) watchView_->setAlpha(1.0);
    const int64_t brand = VXDeviceValueForProperty(device, VXDevicePropertyDeviceBrand).integerValue();
    if (brand != 0) watchBehavior_->setText(XKTLocalizedShortEdition(material, brand, productType));
    watchName_->setText(VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue());
    watchMaterial_->setText(materialText);
    watchSize_->setText(sizeText);
    if (deviceState_ == ZEBDeviceStateMigrationPending) watchMessage_->setText(localized("MIGRATION_PENDING"));
    else if (deviceState_ == ZEBDeviceStateRequiresMigration) watchMessage_->setText(localized("REQUIRES_MIGRATION"));
    // A line without text takes no room in the stack (nor the spacing around it): the texts a watch has stand
    // together, centred in the row, not spread by the lines it lacks.
    for (const auto& label : {watchMaterial_, watchBehavior_, watchSize_, watchMessage_})
        label->setHidden(label->text().value_or("").empty());

    if (deviceState_ == ZEBDeviceStateOneOfSeveral) {
        KQValue enabled = specifier ? specifier->propertyForKey(ZEBPairedDeviceListTableCellEnabledKey) : KQValue();
        // The same rule as on the page: no value means enabled.
        enabled_ = enabled.isNil() || enabled.boolValue();
        checkmark_->setChecked(isChecked());
    } else {
        // A watch that is alone or waits for migration has no choice to show, so the mark is
        // cleared; layoutSubviews hides it as well.
        checkmark_->setChecked(false);
    }
}

void ZEBPairedDeviceListTableCell::setChecked(bool checked) {
    XTTableCell::setChecked(checked);
    // The base class keeps the flag as given, but the mark shows it just for a watch among
    // several, so a reused cell cannot show a check on a migration row.
    checkmark_->setChecked(checked && deviceState_ == ZEBDeviceStateOneOfSeveral);
}

void ZEBPairedDeviceListTableCell::setHighlightedAnimated(bool highlighted, bool) {
    // The base class is not called, so this view is the whole highlight and it changes at once,
    // whatever the animation argument says.
    selectedBackGroundView_->setHidden(!highlighted);
}

void ZEBPairedDeviceListTableCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    // The base cell has its own title label, and watchName_ already shows the name. Hiding it
    // after the base layout keeps the name from appearing twice.
    textLabel()->setHidden(true);
    const bool hidden = deviceState_ == ZEBDeviceStateOnly || deviceState_ == ZEBDeviceStateRequiresMigration ||
                        deviceState_ == ZEBDeviceStateMigrationPending;
    // A hidden view takes no room in a stack, so the rest moves left. The inset then grows from 16
    // to 18 points.
    checkmark_->setHidden(hidden);
    leadingSpaceConstraint_->setConstant(hidden ? 18 : 16);
}

void ZEBPairedDeviceListTableCell::updateStackSpacing() {
    if (!labelStack_) return;
    auto detail = detailFont();
    for (const auto& label : {watchMaterial_, watchBehavior_, watchSize_}) label->setFont(detail);
    auto name = nameFont();
    watchMessage_->setFont(name);
    // Measured between baselines, one line height puts the detail lines as close as lines of one
    // paragraph.
    labelStack_->setSpacing(detail->lineHeight());
    // The 23 points grow and shrink with the user's text size. This gap replaces the general
    // spacing after the name alone.
    spacingAfterName_ = name->_scaledValueForValue(kWatchNameToMaterialSpacing);
    labelStack_->setCustomSpacingAfterView(spacingAfterName_, watchName_);
}

void ZEBPairedDeviceListTableCell::updateFaceLocation() {
    if (!horizontalStack_ || !labelStack_) return;
    const bool inLabels = prefersLargeLayout();
    const auto& target = inLabels ? labelStack_ : horizontalStack_;
    // Already in the right stack means nothing to do, so this can run on each text size change. On
    // the first call the illustration has no superview and is placed.
    if (watchView_->superview() == target) return;
    horizontalStack_->setSpacing(14);
    // The old constraints tie the illustration to the stack it is about to leave, so they are
    // switched off and forgotten before the move.
    UXLayoutConstraint::deactivateConstraints(faceConstraints_);
    faceConstraints_.clear();
    // Inserting into the new stack also takes the view out of its previous one.
    target->insertArrangedSubviewAtIndex(watchView_, 0);
    auto vertical = UXLayoutConstraint::constraintsWithVisualFormat(
        "V:|-(>=WATCH_NAME_TO_MATERIAL_VERTICAL_SPACING)-[_watchView]-(>=WATCH_NAME_TO_MATERIAL_VERTICAL_SPACING)-|",
        {{"WATCH_NAME_TO_MATERIAL_VERTICAL_SPACING", kWatchNameToMaterialSpacing}}, {{"_watchView", watchView_}});
    faceConstraints_.insert(faceConstraints_.end(), vertical.begin(), vertical.end());
    // Taken out in both cases, so that the branch below can place the mark afresh in the stack or
    // beside it.
    checkmark_->removeFromSuperview();
    if (inLabels) {
        contentView()->addSubview(checkmark_);
        auto row = UXLayoutConstraint::constraintsWithVisualFormat(
            "H:|-[_checkmark]-[_horizontalStack]", {}, {{"_checkmark", checkmark_}, {"_horizontalStack", horizontalStack_}});
        faceConstraints_.insert(faceConstraints_.end(), row.begin(), row.end());
        // Outside the stack nothing aligns the mark, so it is tied to the middle of the
        // illustration, which now stands above the labels.
        faceConstraints_.push_back(checkmark_->centerYAnchor().constraintEqualToAnchor(watchView_->centerYAnchor()));
        spacingAfterWatchView_ = 0;
    } else {
        // The illustration went in at 0 a moment ago; putting the mark at 0 now pushes it to
        // second place, giving mark, illustration, labels.
        horizontalStack_->insertArrangedSubviewAtIndex(checkmark_, 0);
        spacingAfterWatchView_ = 24;
    }
    // Custom spacing belongs to the stack that holds the view, so it has to be set on whichever
    // stack was chosen: 0 among the labels, 24 in the row.
    if (inLabels) labelStack_->setCustomSpacingAfterView(spacingAfterWatchView_, watchView_);
    else horizontalStack_->setCustomSpacingAfterView(spacingAfterWatchView_, watchView_);
    UXLayoutConstraint::activateConstraints(faceConstraints_);
}

void ZEBPairedDeviceListTableCell::updateMinimumHeight() {
    // The row is at least as tall as the illustration with its room above and below: the stack sizes itself by
    // its views alone, not by their constraints to it.
    minimumHeight_->setConstant(watchView_->sizeThatFits({}).height + 2 * kWatchNameToMaterialSpacing);
}

void ZEBPairedDeviceListTableCell::contentSizeCategoryDidChangeNotification() {
    layoutSubviews();
    // The name label follows the text size by itself. The other labels got fixed fonts and need
    // new ones here, along with the spacing worked out from them.
    updateStackSpacing();
    // Crossing the threshold in prefersLargeLayout moves the illustration between the two stacks;
    // on other changes this returns early.
    updateFaceLocation();
}

void ZEBPairedDeviceListTableCell::updateActiveWatchForFaceChange() { watchView_->updateWatchFace(); }

// ---- session step

namespace {

//   {"step": "pairedDeviceList", "automaticSwitching": false, "select": "Watch", "rows": ["Watch 1 checked", …],
//    "seconds": 30, "shown": true, "details": "Watch"}
//       opens the paired device list on the settings root, or with "shown" takes the one on top of it (opened
//       by a URL, say); sets automatic switching when given; taps the watch row of that name when given and
//       waits (up to "seconds", 30 by default) until it is the checked row and the registry has answered the
//       switch; a page that waits to hear of an active watch the registry already has is given as long to
//       hear of it (its spinner then gives way to the back button); logs each watch row as "<name> <state>"
//       (plus " checked" for the radio group's checked row) and fails unless those are the rows, when given;
//       last taps the detail button of the "details" row, which opens that watch's own page
std::vector<std::string> watchRowLines(const std::shared_ptr<ZEBPairedDeviceListViewController>& page) {
    std::vector<std::string> shown;
    for (const auto& row : page->specifiers()) {
        if (!rowDevice(row)) continue;
        auto group = page->groupSpecifierForSpecifier(row);
        // Compares the objects themselves, not their identifiers, since inactive rows share one
        // identifier.
        const bool checked = group && group->propertyForKey(XTRadioGroupCheckedSpecifierKey).objectValue() == row;
        shown.push_back(row->name() + " " + std::to_string(rowState(row)) + (checked ? " checked" : ""));
    }
    return shown;
}

std::optional<std::string> pairedDeviceList(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"rows", "automaticSwitching", "select", "seconds", "shown",
                                                                   "details"}))
        return unknown;
    std::optional<std::string> error;
    auto select = KQSessionSteps::string(arguments, "select", error);
    auto details = KQSessionSteps::string(arguments, "details", error);
    auto seconds = KQSessionSteps::number(arguments, "seconds", 30, error);
    // The readers above share one error, so a single test after the last of them is enough before
    // the values are used.
    if (error) return error;
    const KQValue automatic = arguments.get("automaticSwitching");
    // Tested by hand because leaving it out differs from false: without it the setting stays as it
    // is, while false turns switching off.
    if (!automatic.isNil() && !automatic.isBool()) return std::string("\"automaticSwitching\" must be true or false");
    const KQValue shownPage = arguments.get("shown");
    if (!shownPage.isNil() && !shownPage.isBool()) return std::string("\"shown\" must be true or false");
    auto app = ZEBPreferencesAppController::shared();
    auto root = app ? app->settingsController() : nullptr;
    if (!root) return std::string("there is no settings root");
    std::shared_ptr<ZEBPairedDeviceListViewController> page;
    if (shownPage.boolValue()) {
        auto top = root->topViewController();
        // Compares the exact class, which makes the static cast below valid; a subclass on top is
        // refused too.
        if (!top || top->objectClass() != ZEBPairedDeviceListViewController::kqClass())
            return "the settings root shows " + (top ? top->className() : std::string("nothing")) + ", not the paired device list";
        page = std::static_pointer_cast<ZEBPairedDeviceListViewController>(top);
    } else {
        page = ZEBPairedDeviceListViewController::init();
        root->pushViewControllerAnimated(page, false);
    }
    // The table has to exist before rows can be tapped further down, even if the page has not been
    // drawn yet.
    page->loadViewIfNeeded();
    // The registry's notification that a watch is active may still be on its way to the app.
    UXSessionRunInRealTimeUntil(*seconds, [&] {
        // Ends at once if the page is not waiting, or if the registry has no active watch and
        // there is no news to expect. Running out of time is not an error here.
        return !page->waitsForActiveWatch() || !VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    });
    if (automatic.isBool()) {
        // The switch row exists from two watches up; with fewer, this loop changes nothing.
        for (const auto& row : page->specifiers())
            if (row->cellType() == XTCellType::Switch) row->performSetter(automatic.boolValue());
        // Reloads now instead of waiting for the setting's notification, since the watch rows must
        // have their new enabled value before one is tapped below.
        page->dataSource()->reloadSpecifiers();
    }
    if (select) {
        XTSpecifierRef target;
        // The loop runs to the end, so among watches with the same name the last one is taken.
        for (const auto& row : page->specifiers())
            if (rowDevice(row) && row->name() == *select) target = row;
        auto path = target ? page->indexPathForSpecifier(target) : std::nullopt;
        if (!path) return "no watch row " + *select;
        if (!UXTestDriver::selectRow(*page->table(), *path)) return "the row " + *select + " does not select";
        // The line as watchRowLines writes it, so the wait below can look for plain equal text.
        const std::string wanted = *select + " " + std::to_string(ZEBDeviceStateOneOfSeveral) + " checked";
        UXSessionRunInRealTimeUntil(*seconds, [&] {
            auto lines = watchRowLines(page);
            // The registry's answer to the switch, too, so nothing is left in flight.
            return std::find(lines.begin(), lines.end(), wanted) != lines.end() && page->switchesInFlight() == 0;
        });
    }
    // Read again after the waits. A switch that did not finish in time shows up here as rows that
    // differ from the expected ones.
    const auto shown = watchRowLines(page);
    std::string text;
    for (const auto& line : shown) text += (text.empty() ? "" : ", ") + line;
    KQLogDefault(zeb_log(), "Paired device list: %{public}@", text);
    if (arguments.contains("rows")) {
        std::vector<std::string> expected;
        for (const auto& line : arguments.get("rows").arrayValue()) expected.push_back(line.stringValue());
        // The whole list has to match in number and order, not just contain the expected lines.
        if (expected != shown) return "the watch rows are " + text;
    }
    if (!details) return std::nullopt;
    XTSpecifierRef target;
    for (const auto& row : page->specifiers())
        if (rowDevice(row) && row->name() == *details) target = row;
    auto path = target ? page->indexPathForSpecifier(target) : std::nullopt;
    if (!path) return "no watch row " + *details;
    if (!UXTestDriver::tapAccessoryButton(*page->table(), *path)) return "the row " + *details + " has no detail button";
    return std::nullopt;
}

//   {"step": "registryWatches", "watches": ["Watch active", "Second Watch"], "status": 2, "seconds": 0}
//       logs the registry's paired watches, oldest pairing first, as "<name>" (plus " active"), and its status;
//       fails unless those are the watches and the status, when given, waiting up to "seconds" (none by default)
//       for them
std::optional<std::string> registryWatches(const KQDictionary& arguments) {
    if (auto unknown = KQSessionSteps::unknownArgument(arguments, {"watches", "status", "seconds"})) return unknown;
    std::optional<std::string> error;
    std::optional<double> status;
    if (arguments.contains("status")) status = KQSessionSteps::number(arguments, "status", std::nullopt, error);
    auto seconds = KQSessionSteps::number(arguments, "seconds", 0, error);
    if (error) return error;
    // An optional tells "not given" from an empty list: "watches": [] demands that no watch is
    // paired, while leaving it out accepts whatever is there.
    std::optional<std::vector<std::string>> expected;
    if (arguments.contains("watches")) {
        expected.emplace();
        for (const auto& line : arguments.get("watches").arrayValue()) expected->push_back(line.stringValue());
    }
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    std::vector<std::string> shown;
    int64_t current = 0;
    // Reads the registry afresh on each call and leaves the result in shown and current, so the
    // log and the error texts below report the last look.
    auto look = [&] {
        auto devices = registry->getPairedDevices();
        // Oldest pairing first, the reverse of the page's order.
        std::stable_sort(devices.begin(), devices.end(),
                         [](const DeviceRef& a, const DeviceRef& b) { return pairedSeconds(a) < pairedSeconds(b); });
        shown.clear();
        for (const auto& device : devices)
            shown.push_back(VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue() +
                            (VXDeviceValueForProperty(device, VXDevicePropertyIsActive).boolValue() ? " active" : ""));
        current = registry->status();
        // The step's number arrives as a double and is cut to a whole number before the
        // comparison, so 2.0 matches status 2.
        return (!expected || *expected == shown) && (!status || int64_t(*status) == current);
    };
    // The first look comes before any waiting, so with the default of 0 seconds a state that
    // already fits passes at once.
    if (!look()) UXSessionRunInRealTimeUntil(*seconds, look);
    std::string text;
    for (const auto& line : shown) text += (text.empty() ? "" : ", ") + line;
    if (text.empty()) text = "none";
    KQLogDefault(zeb_log(), "Registry watches: %{public}@; status %{public}@", text, std::to_string(current));
    // Checked again because the wait may have ended by running out of time, and so that the
    // message names the part that differs.
    if (expected && *expected != shown) return "the registry's paired watches are " + text;
    if (status && int64_t(*status) != current) return "the registry's status is " + std::to_string(current);
    return std::nullopt;
}

// Registers the steps while the program's static objects are being set up, before main runs. The
// constant exists to give the lambda a place to run.
const bool kStepRegistered = [] {
    KQSessionSteps::registerStep("pairedDeviceList", "opens the paired device list; switches, selects and checks its \"rows\"", pairedDeviceList);
    KQSessionSteps::registerStep("registryWatches", "logs the registry's paired watches and status; fails unless as given", registryWatches);
    return true;
}();

}  // namespace
