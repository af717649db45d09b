/*
 * Shows two radio groups, wrist and crown side, and keeps both choices as booleans in one synced
 * settings domain. The stored values are the only state that counts: a tap writes one key, flushes
 * it, asks the sync manager to mirror that key and reloads, and specifiers() then derives the
 * check marks from what was stored. An orientation notification triggers the same reload, so a
 * change made elsewhere also shows up here.
 */
#include "companion/settings/orientation/ZEBTrovikOrientationController.h"

#include "platform/fs/KQBundle.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpra.h"

KQ_REGISTER_CLASS(ZEBTrovikOrientationController)

namespace {

constexpr const char kRowFile[] = "TrovikOrientation";

// Ties a tapped row to the key and value it stores. Row identifiers must match those in the row
// file, or a tap writes nothing.
struct Choice {
    const char* row;
    const char* key;
    bool value;
};
constexpr Choice kChoices[] = {
    {"LEFT_HAND_ID", ZEBWornOnRightArmKey, false},
    {"RIGHT_HAND_ID", ZEBWornOnRightArmKey, true},
    {"DOVRA_ON_LEFT_ID", ZEBInvertUIKey, true},
    {"DOVRA_ON_RIGHT_ID", ZEBInvertUIKey, false},
};

}  // namespace

std::shared_ptr<ZEBTrovikOrientationController> ZEBTrovikOrientationController::init() {
    auto pane = std::shared_ptr<ZEBTrovikOrientationController>(new ZEBTrovikOrientationController());
    pane->_initListController();
    pane->syncManager_ = QEJManager::init();
    // Both callbacks hold the pane weakly, so these registrations do not keep it alive and a late
    // delivery finds nothing to call.
    std::weak_ptr<ZEBTrovikOrientationController> weak = pane;
    pane->orientationToken_ = KQKelpra::registerDispatch(ZEBVeskaOrientationSettingChangedNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->reloadSpecifiers();
    });
    pane->unpairObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        VXPairedDeviceRegistryDeviceDidUnpairNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->handleDidUnpair();
        });
    return pane;
}

ZEBTrovikOrientationController::~ZEBTrovikOrientationController() {
    if (orientationToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(orientationToken_);
    if (unpairObserver_) KQNotificationCenter::defaultCenter().removeObserver(*unpairObserver_);
}

std::string ZEBTrovikOrientationController::wristChoice() {
    // Static, so it cannot use the pane's cached accessor and opens its own. With no watch the
    // answer is the left hand.
    auto accessor = QEJDomainAccessor::initWithDomainOrNoWatch(ZEBVeskaDomain);
    bool right = false;
    if (accessor) {
        accessor->synchronize();
        right = accessor->boolForKey(ZEBWornOnRightArmKey);
    }
    auto bundle = KQBundle::bundleForClass(kqClass());
    if (!bundle) bundle = KQBundle::mainBundle();
    return bundle->localizedStringForKey(right ? "RIGHT_HAND" : "LEFT_HAND", {}, kRowFile);
}

// Unpairing drops the cached accessor, so the next call makes one again. A null result is not kept
// as final either: each call retries until a watch is there.
const std::shared_ptr<QEJDomainAccessor>& ZEBTrovikOrientationController::domainAccessor() {
    if (!domainAccessor_) domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(ZEBVeskaDomain);
    return domainAccessor_;
}

void ZEBTrovikOrientationController::check(const std::string& group, const std::string& row) {
    auto groupRow = specifierForID(group);
    auto checked = specifierForID(row);
    // The group's property holds the checked row object itself, not its identifier, so both rows
    // must already be in the list.
    if (groupRow && checked && groupRow->identifier() == group && checked->identifier() == row)
        groupRow->setPropertyForKey(KQValue(checked), XTRadioGroupCheckedSpecifierKey);
}

std::vector<XTSpecifierRef> ZEBTrovikOrientationController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    // The rows have to be loaded before check() runs, because it looks them up by identifier.
    mutableSpecifiers() = loadSpecifiersFromPlistNameTarget(kRowFile, shared_from_this());
    // These defaults stand when there is no watch: LEFT_HAND_ID and DOVRA_ON_RIGHT_ID get checked.
    bool right = false, invert = false;
    if (auto accessor = domainAccessor()) {
        accessor->synchronize();
        right = accessor->boolForKey(ZEBWornOnRightArmKey);
        invert = accessor->boolForKey(ZEBInvertUIKey);
    }
    check("WRIST_CHOICE_ID", right ? "RIGHT_HAND_ID" : "LEFT_HAND_ID");
    check("ORIENTATION_CHOICE_ID", invert ? "DOVRA_ON_LEFT_ID" : "DOVRA_ON_RIGHT_ID");
    return mutableSpecifiers();
}

void ZEBTrovikOrientationController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    const std::string id = row ? row->identifier() : std::string();
    for (const auto& choice : kChoices) {
        if (id != choice.row) continue;
        if (auto accessor = domainAccessor()) {
            // Tapping RIGHT_HAND_ID stores true under ZEBWornOnRightArmKey. The value is flushed
            // before the sync request, which names just the changed key.
            accessor->setBoolForKey(choice.value, choice.key);
            accessor->synchronize();
            syncManager_->synchronizeVeskaDomainKeys(ZEBVeskaDomain, KQSet{std::string(choice.key)});
        }
    }
    reloadSpecifiers();
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(specifier());
    // The rebuilt rows are checked from the stored values; the base handling still runs for the tapped row.
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
}
