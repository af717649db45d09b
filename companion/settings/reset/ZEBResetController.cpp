/*
 * Carries out the reset actions of a settings pane: erasing the watch, its app layout, its sync
 * data and its cellular plans. Each action enters through a selector registered below. The full
 * erase is the longest path: a confirmation leads to the cell plan prompt, whose answer is stored
 * in preserveCellPlans_, and only then does the erase start. Layout reset runs code from a
 * separately loaded bundle, and sync reset only posts notifications. Results mostly end in the
 * log; a failed full erase also shows an alert.
 */
#include "companion/settings/reset/ZEBResetController.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairingController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQSelector.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/diagnostics/KQAggregateCounters.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpra.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/ui/UXApplication.h"

// Selectors are looked up by string, so each name has to stay spelled as its users spell it.
// "checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent:" is named again in
// confirmationSpecifierConfirmed, and changing one alone would break the erase button.
KQ_REGISTER_CLASS(ZEBResetController)
#define ZEB_RESET_ACTION(sel, fn)                                                                    \
    KQ_REGISTER_METHOD(ZEBResetController, sel, [](ZEBResetController& self, const KQArray& args) { \
        self.fn(args.get(0).objectAs<XTSpecifier>());                                                \
    })
ZEB_RESET_ACTION("confirmationSpecifierConfirmed:", confirmationSpecifierConfirmed)
ZEB_RESET_ACTION("checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent:",
                 checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent)
ZEB_RESET_ACTION("resetAppLayoutConfirmed:", resetAppLayoutConfirmed)
ZEB_RESET_ACTION("resetSyncState:", resetSyncState)
ZEB_RESET_ACTION("resetCellularPlans:", resetCellularPlans)

namespace {

std::string text(const std::string& key) { return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBResetTable); }

}  // namespace

std::shared_ptr<ZEBResetController> ZEBResetController::init() {
    auto pane = std::shared_ptr<ZEBResetController>(new ZEBResetController());
    pane->_initListController();
    pane->device_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // Health data is asked to sync as soon as the pane opens, ahead of any erase that could be
    // chosen in it. The result is ignored, so a failed sync does not block the pane.
    XJHealthStore::init()->forceLastChanceVeskaSyncWithCompletion([](bool, KQErrorRef) {});
    return pane;
}

std::vector<XTSpecifierRef> ZEBResetController::specifiers() {
    // An empty stored list counts as not built yet; otherwise the rows built earlier are returned.
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto rows = loadSpecifiersFromPlistNameTargetBundle("Reset", shared_from_this(), KQBundle::mainBundle());
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    // Without an active watch, or on one lacking the capability, the group and its button go
    // together, so no empty group is left behind. The watch is asked for anew here instead of
    // using device_.
    if (!(watch && watch->supportsCapability(ZEBCellularPlanCapabilityUUID)))
        std::erase_if(rows, [](const XTSpecifierRef& r) {
            return r->identifier() == "RESET_CELLULAR_GROUP_ID" || r->identifier() == "RESET_CELLULAR_PLANS_ID";
        });
    if (!manager_) manager_ = JUSManager::initWithQueue(KQQueue::main());
    setSpecifiers(rows);
    return XTListController::specifiers();
}

void ZEBResetController::confirmationSpecifierConfirmed(const XTSpecifierRef& row) {
    // Kept in a member because a local would be destroyed on return, while the alert is still up.
    // A later confirmation replaces the earlier one.
    confirmation_ = XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        row ? row->name() : std::string(), shared_from_this(), {}, {}, nullptr, XTCellType::Button, nullptr);
    confirmation_->cancelButton = text("FULL_ERASE_CONFIRMATION_CANCEL");
    confirmation_->destructive = true;
    if (row && row->identifier() == "FULL_ERASE_CELL_ID") {
        // The accept button does not erase directly: it leads to the cell plan question first.
        confirmation_->setButtonAction(KQSelector("checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent:"));
        confirmation_->okButton = text("FULL_ERASE_CONFIRMATION_ACCEPT");
        confirmation_->title = text("FULL_ERASE_TITLE");
        confirmation_->prompt = text("FULL_ERASE_MSG_2");
    }
    confirmSpecifier(confirmation_);
}

void ZEBResetController::checkWetherToPreserveCellPlansBeforeErasingSettingsAndContent(const XTSpecifierRef&) {
    std::weak_ptr<ZEBResetController> weak = kq::as<ZEBResetController>(shared_from_this());
    // The answer may come after the pane has closed, so the pane is held weakly and a missing one
    // ends the flow without erasing.
    ZEBPairingController::promptWhetherToPreserveCellPlansPriorToUnpairForWatchPresentingViewControllerCompletionHandler(
        device_, std::static_pointer_cast<UXViewController>(shared_from_this()), [weak](bool cancelled, bool hasPlan, bool keep) {
            auto self = weak.lock();
            if (!self || cancelled) return;
            // Plans are kept only if there is one and the user chose to keep it: hasPlan false
            // with keep true gives false. This must be set before the next call, which passes the
            // value to the manager.
            self->preserveCellPlans_ = hasPlan && keep;
            self->eraseSettingsAndContent();
        });
}

void ZEBResetController::eraseSettingsAndContent() {
    auto row = specifierForID("FULL_ERASE_CELL_ID");
    if (row) {
        // The row is disabled while the erase runs so that it cannot be started twice. Only the
        // failure branch enables it again; after a success it stays disabled.
        row->setPropertyForKey(false, XTEnabledKey);
        reloadSpecifier(row);
    }
    UXApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    // Normally specifiers() has already made the manager; this covers an erase started before the
    // rows were built.
    if (!manager_) manager_ = JUSManager::initWithQueue(KQQueue::main());
    std::weak_ptr<ZEBResetController> weak = kq::as<ZEBResetController>(shared_from_this());
    manager_->obliterateTrovikPreservingeSIM(preserveCellPlans_, [weak](KQErrorRef error) {
        // Done before the pane is tested, because the indicator belongs to the whole application
        // and would keep spinning if the pane had closed.
        UXApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
        auto self = weak.lock();
        if (error) {
            KQLogError(zeb_log(), "Trovik obliteration failed with error: %{public}@", error->description());
            if (!self) return;
            XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(self, "Reset Attempt", nullptr);
            if (auto row = self->specifierForID("FULL_ERASE_CELL_ID")) {
                row->setPropertyForKey(true, XTEnabledKey);
                self->reloadSpecifier(row);
            }
            return;
        }
        KQLogDefault(zeb_log(), "Trovik obliteration succeeded!");
    });
}

void ZEBResetController::resetAppLayoutConfirmed(const XTSpecifierRef&) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve(ZEBLayoutSettingsBundlePath));
    if (!bundle) {
        KQLogDefault(zeb_log(), "Did Not Find Layout Bundle!");
        return;
    }
    KQLogDefault(zeb_log(), "Found Layout Bundle!");
    // The bundle's class is known only at run time, so it is created through its principal class
    // and called by selector. A missing class, a failed creation and a class without the method
    // all end in the same log line.
    const KQClass* cls = bundle->principalClass();
    auto instance = cls ? cls->create() : nullptr;
    if (instance && KQSelectors::respondsToSelector(instance.get(), KQSelector("resetIconPositions")))
        KQSelectors::perform(instance, KQSelector("resetIconPositions"), {});
    else
        KQLogDefault(zeb_log(), "Reset Layout Method Not Found!");
}

void ZEBResetController::resetSyncState(const XTSpecifierRef& row) {
    // Counts one user reset, whatever becomes of the two requests that follow.
    KQAggregateCounters::addValue(ZEBSyncUserResetCounterKey, 1);
    resetContactsSyncState(row);
    resetCalendarSyncState(row);
}

// Posting only requests a full sync. The log line records the request, not that a sync took place.
void ZEBResetController::resetContactsSyncState(const XTSpecifierRef&) {
    KQKelpra::post(ZEBContactsFullSyncNotification);
    KQLogDefault(zeb_log(), "Posted Contacts fullsync");
}

void ZEBResetController::resetCalendarSyncState(const XTSpecifierRef&) {
    KQKelpra::post(ZEBCalendarFullSyncNotification);
    KQLogDefault(zeb_log(), "Posted Calendar fullsync");
}

void ZEBResetController::resetCellularPlans(const XTSpecifierRef&) {
    // Captures nothing of the pane, so closing it does not matter to the request. A success is
    // silent, and a failure without an error object logs "(null)" as its text.
    KQCellularPlanManager::sharedManager()->eraseAllRemotePlansWithCompletion([](bool success, KQErrorRef error) {
        if (error || !success)
            KQLogError(zeb_log(), "Failed to erase all cellular plans (wasSuccessful:%d): (%{public}@)", int(success),
                       error ? error->description() : std::string("(null)"));
    });
}
