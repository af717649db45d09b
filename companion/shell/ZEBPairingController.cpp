/*
 * Builds the settings page of one paired watch and carries out what its buttons ask for: opening
 * the locator app, migrating, unpairing, and marking as missing before unpairing. The watch
 * arrives with the row passed to setSpecifier, and the rows are built from it and from the
 * registry's state. A confirmed unpair passes through a chain of callbacks (cellular plans, stored
 * value warning, optional marking as missing), and any refusal along the way ends it before the
 * registry is asked. Registry status changes enable or disable the unpair rows while the page
 * lives. Page state and the plan query's shared state are handled on the main queue, where the
 * observers, the time-out and the query's answer are delivered. The two cell classes at the end
 * draw the watch row and the red, left-aligned delete buttons.
 */
#include "companion/shell/ZEBPairingController.h"

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBSeekwellController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTMigration.h"
#include "platform/fs/KQBundle.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/core/KQURL.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/dispatch/KQTimerSource.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXRegistryStatusCodeString.h"
#include "platform/settingskit/XKTDeviceVariants.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXLabel.h"

// The rows name their cell classes as strings under XTCellClassKey, so the registered names and
// the strings in specifiers() have to stay equal.
KQ_REGISTER_CLASS(ZEBPairingController)
KQ_REGISTER_CLASS(ZEBPairingTableCell)
KQ_REGISTER_CLASS(ZEBLeftAlignedDeleteButtonCell)

KQ_REGISTER_METHOD(ZEBPairingController, "jumpToSeekwellApp", [](ZEBPairingController& self, const KQArray&) {
    // Button rows and confirmation rows carry their action as a string, and these registrations
    // tie such a string to a method. Renaming an action means changing both its registration and
    // the row that names it.
    self.jumpToSeekwellApp();
})
KQ_REGISTER_METHOD(ZEBPairingController, "confirmUnpairingMissing", [](ZEBPairingController& self, const KQArray&) {
    self.confirmUnpairingMissing();
})
KQ_REGISTER_METHOD(ZEBPairingController, "confirmedUnpairMissing", [](ZEBPairingController& self, const KQArray&) {
    self.confirmedUnpairMissing();
})
KQ_REGISTER_METHOD(ZEBPairingController, "confirmUnpairing", [](ZEBPairingController& self, const KQArray&) {
    self.confirmUnpairing();
})
KQ_REGISTER_METHOD(ZEBPairingController, "confirmedUnpair", [](ZEBPairingController& self, const KQArray&) {
    self.confirmedUnpair();
})
KQ_REGISTER_METHOD(ZEBPairingController, "confirmMigration:", [](ZEBPairingController& self, const KQArray&) {
    // The colon is part of the registered name, and the migration row spells it the same way. The
    // argument array is ignored, as it is for the other actions.
    self.confirmMigration();
})

namespace {

// These two identifiers are set when the rows are built and looked up again in
// setUnpairRowsEnabled, which is how a status change finds its rows.
inline constexpr const char kUnpairRowID[] = "unpair";
inline constexpr const char kUnpairMissingRowID[] = "unpair-missing";
// Ends right where the identifier's value belongs, so the encoded DUID is simply appended.
inline constexpr const char kSeekwellLinkPrefix[] = "skwp1://zizazimissingdevice/device?id=";

// Looks a key up in the main bundle's "Pairing" table unless the caller names another one; the
// cellular plan alerts pass "Tidora".
std::string text(const std::string& key, const char* table = "Pairing") {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

std::string deviceName(const VXPairedDeviceRegistry::DeviceRef& device) {
    return VXDeviceValueForProperty(device, VXDevicePropertyName).stringValue();
}

std::string deviceDUID(const VXPairedDeviceRegistry::DeviceRef& device) {
    return VXDeviceValueForProperty(device, VXDevicePropertyDUID).stringValue();
}

// Callers test the result for null before using it, since the app object may not be there.
std::shared_ptr<ZEBPreferencesAppController> appObject() { return ZEBPreferencesAppController::shared(); }

// A row with neither setter nor getter: tapping it runs the action registered under that name on
// the target.
XTSpecifierRef buttonRow(const std::string& name, const std::shared_ptr<KQObject>& target, const char* action) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, target, {}, {}, nullptr,
                                                                            XTCellType::Button, nullptr);
    row->setButtonAction(action);
    return row;
}

// The answer of the plan query: the time-out or the manager, whichever reports first.
struct PlanQuery {
    // Doubles as the "still unanswered" mark: it is set while the query is open and reset by
    // whichever side reports first, so a null timer tells the other side to stay silent.
    KQTimerSourceRef timer;
    std::optional<KQArray> plans;
    KQErrorRef error;
};

}  // namespace

std::shared_ptr<ZEBPairingController> ZEBPairingController::init() {
    auto page = std::shared_ptr<ZEBPairingController>(new ZEBPairingController());
    page->_initListController();
    // The notification center keeps the blocks, so they hold the page weakly. A strong reference
    // would keep the page alive, and the destructor that removes the observers would not run.
    std::weak_ptr<ZEBPairingController> weak = page;
    auto& center = KQNotificationCenter::defaultCenter();
    page->observers_.push_back(center.addObserverForName(VXPairedDeviceRegistryStatusDidChange, nullptr, KQQueue::main(),
                                                         [weak](const KQNotification& notification) {
                                                             if (auto self = weak.lock())
                                                                 self->veskaRegistryStatusChanged(&notification);
                                                         }));
    page->observers_.push_back(center.addObserverForName(UXApplicationWillEnterForegroundNotification, nullptr,
                                                         KQQueue::main(), [weak](const KQNotification&) {
                                                             if (auto self = weak.lock()) self->_applicationResumed();
                                                         }));
    return page;
}

ZEBPairingController::~ZEBPairingController() {
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

void ZEBPairingController::setSpecifier(const XTSpecifierRef& specifier) {
    XTListController::setSpecifier(specifier);
    // Stays null when there is no specifier or when the property holds something other than a
    // VXDevice.
    device_ = specifier ? std::dynamic_pointer_cast<const VXDevice>(specifier->propertyForKey(ZEBAssociatedDeviceKey).objectValue())
                        : nullptr;
    // Settled here, before the rows are built, because specifiers() reads the result to decide
    // whether to offer the "unpair missing" row.
    if (ZEBDeviceSupportsSeekwellWatch(device_) && ZEBSeekwellController::isDeviceLocatorEnabled())
        allowsMarkAsMissing_ = ZEBSeekwellController::allowsMarkAsMissingForDUID(deviceDUID(device_));
    // A missing specifier counts as state 0, which is not a migration state.
    const int64_t state = specifier ? specifier->propertyForKey(ZEBDeviceStateKey).integerValue() : 0;
    // 4 and 5 are ZEBDeviceStateRequiresMigration and ZEBDeviceStateMigrationPending. The flag
    // adds the migration row, changes the unpair row's wording and shortens the unpairing in
    // confirmedUnpairAndMarkAsMissing.
    if (state == 4 || state == 5) migrationDevice_ = true;
}

// Unpairing is offered when at least one watch is paired and the registry status is 2. With one
// paired watch and status 2 the answer is true; with status 1, or with status 2 and no paired
// watch, it is false. The operation name serves the log alone.
bool ZEBPairingController::unpairRowsEnabled(const char* operation, std::optional<int64_t> status) {
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    const bool paired = !registry->getPairedDevices().empty();
    // A caller reacting to a notification passes the status that came with it; without one the
    // registry is asked for its current status.
    const int64_t current = status ? *status : registry->status();
    const bool enabled = paired && current == 2;
    if (!enabled)
        KQLogDefault(zeb_log(), "Unpair Buttons Disabled (%s) IsPaired: %@ / VX Status %@ / VX Compatibility State %@",
                     operation, KQString::yesNo(paired), VXPairedDeviceRegistryStatusCodeString(current),
                     std::to_string(registry->compatibilityState()));
    return enabled;
}

std::vector<XTSpecifierRef> ZEBPairingController::specifiers() {
    // Titled by its watch: "TITLE" is also the title of the list the page comes from, so whatever its text,
    // the bar would repeat its own back button. A watch without a name takes the word its row's header gives it.
    if (navigationItem()) {
        // Runs before the early return below, so the title is refreshed on every call, even when
        // the rows already exist.
        const std::string name = deviceName(device_);
        navigationItem()->setTitle(name.empty() ? text("TROVIK_HEADER") : name);
    }
    // Rows that were already built are handed back as they are. Later changes to their enabled
    // state go through setUnpairRowsEnabled and not through a rebuild.
    if (hasSpecifiers()) return mutableSpecifiers();
    auto self = std::static_pointer_cast<KQObject>(shared_from_this());
    std::vector<XTSpecifierRef> rows;
    rows.push_back(XTSpecifier::groupSpecifierWithID("PairingGroup"));
    rows.back()->setName(text("TROVIK_HEADER"));
    auto watch = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(deviceName(device_), nullptr, {}, {},
                                                                              nullptr, XTCellType::TitleValue, nullptr);
    watch->setIdentifier("PairedTrovik");
    watch->setPropertyForKey(std::string("ZEBPairingTableCell"), XTCellClassKey);
    // Hands the watch to ZEBPairingTableCell, which reads it back under the same key to describe
    // size and material.
    watch->setPropertyForKey(KQValue(std::static_pointer_cast<const KQObject>(device_)), ZEBPairingCellDeviceKey);
    rows.push_back(watch);

    // One answer for both unpair rows, taken once at build time, so they start out in the same
    // state.
    const bool enabled = unpairRowsEnabled(__func__);
    // With the device locator off, neither the locator row nor the "unpair missing" row appears.
    // With it on, a watch gets at most one of them: the locator row if it has the capability,
    // otherwise the other one if marking as missing is allowed.
    if (ZEBSeekwellController::isDeviceLocatorEnabled()) {
        if (VXDeviceSupportsCapability(device_, XKTCapabilitySeekwellWatch)) {
            auto group = XTSpecifier::groupSpecifierWithID("SEEKWELL_WATCH_GROUP_ID");
            group->setPropertyForKey(text("SEEKWELL_WATCH_GROUP_FOOTER"), XTFooterTextGroupKey);
            rows.push_back(group);
            rows.push_back(buttonRow(text("SEEKWELL_WATCH"), self, "jumpToSeekwellApp"));
        } else if (allowsMarkAsMissing_) {
            rows.push_back(XTSpecifier::groupSpecifierWithID("UNPAIR_MISSING_GROUP_ID"));
            auto missing = buttonRow(text("UNPAIR_MISSING"), self, "confirmUnpairingMissing");
            missing->setPropertyForKey(std::string("ZEBLeftAlignedDeleteButtonCell"), XTCellClassKey);
            missing->setPropertyForKey(enabled, XTEnabledKey);
            missing->setIdentifier(kUnpairMissingRowID);
            rows.push_back(missing);
        }
    }
    if (migrationDevice_) {
        rows.push_back(XTSpecifier::groupSpecifierWithID("MigrationGroup"));
        rows.push_back(buttonRow(text("MIGRATE_DEVICE_SINGULAR"), self, "confirmMigration:"));
    }
    rows.push_back(XTSpecifier::groupSpecifierWithID("UnpairGroup"));
    // The same row and action serve both cases. For a migration watch it reads as forgetting the
    // watch, and the confirmed action then skips the plan and stored value questions.
    auto unpair = buttonRow(text(migrationDevice_ ? "FORGET_MIGRATION_DEVICE" : "UNPAIR"), self, "confirmUnpairing");
    unpair->setPropertyForKey(std::string("ZEBLeftAlignedDeleteButtonCell"), XTCellClassKey);
    unpair->setPropertyForKey(enabled, XTEnabledKey);
    unpair->setIdentifier(kUnpairRowID);
    rows.push_back(unpair);
    return rows;
}

void ZEBPairingController::jumpToSeekwellApp() {
    // The DUID goes in as a query value, so it cannot change the link's path or add parameters.
    const std::string url = kSeekwellLinkPrefix + KQURL::percentEncodeQueryValue(deviceDUID(device_));
    // A link that cannot be opened is only logged; the page stays as it was.
    if (!KQSensitiveURLOpener::openSensitiveURLWithOptions(url, {}))
        KQLogError(zeb_log(), "Could not open URL (%@)", url);
}

namespace {

// Builds a row that is not part of the list: it carries the texts of the confirmation and the
// action to run once the user agrees. The text arguments are keys of the "Pairing" table, and the
// title's text is a format that receives the watch's name.
std::shared_ptr<XTConfirmationSpecifier> confirmationRow(const std::shared_ptr<KQObject>& target, const std::string& name,
                                                         const char* title, const char* prompt, const char* ok,
                                                         const char* cancel, const char* action) {
    auto row = XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        name, target, {}, {}, nullptr, XTCellType::Button, nullptr);
    row->title = KQFormat(text(title), name);
    row->prompt = text(prompt);
    row->okButton = text(ok);
    row->cancelButton = text(cancel);
    row->destructive = true;
    row->setButtonAction(action);
    return row;
}

}  // namespace

// Asks first and unpairs nothing by itself; agreeing runs the action registered as
// "confirmedUnpair". The member keeps the row alive after this method returns, while the question
// is still open.
void ZEBPairingController::confirmUnpairing() {
    confirmation_ = confirmationRow(shared_from_this(), deviceName(device_), "UNPAIR_CONFIRMATION_TITLE",
                                    "UNPAIR_CONFIRMATION_DESCRIPTION", "UNPAIR_CONFIRMATION_BUTTON", "CANCEL", "confirmedUnpair");
    confirmSpecifier(confirmation_);
}

// Same course as confirmUnpairing, with its own wording and with "confirmedUnpairMissing" as the
// action that follows.
void ZEBPairingController::confirmUnpairingMissing() {
    confirmation_ = confirmationRow(shared_from_this(), deviceName(device_), "UNPAIR_CONFIRMATION_TITLE_MISSING",
                                    "UNPAIR_CONFIRMATION_DESCRIPTION_MISSING", "UNPAIR_CONFIRMATION_BUTTON_MISSING",
                                    "CANCEL_MISSING", "confirmedUnpairMissing");
    confirmSpecifier(confirmation_);
}

void ZEBPairingController::confirmMigration() {
    KQLogDefault(zeb_log(), "Migrating %@", device_ ? device_->description() : std::string("nil"));
    // The migration is requested before the flow is presented. Without a watch the request is left
    // out, but the flow is still offered to the app.
    if (device_) XKTMigrateDevices({device_});
    if (auto app = appObject()) app->presentMigrationFlowIfPossible();
}

ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBPairingController)

void ZEBPairingController::viewDidAppear(bool animated) {
    XTListController::viewDidAppear(animated);
    auto automation = UXAutomationManager::sharedManager();
    // Outside automated testing the page registers nothing with the automation manager.
    if (!automation->isAutomatedTesting()) return;
    std::weak_ptr<ZEBPairingController> weak = std::static_pointer_cast<ZEBPairingController>(shared_from_this());
    // The "unpair" step starts at the confirmation, as a tap on the row does, so automation goes
    // through the same question. The block holds the page weakly because the manager may keep it
    // for longer.
    automation->executeBlockFromViewPath({{"unpair",
                                           [weak] {
                                               if (auto self = weak.lock()) self->confirmUnpairing();
                                           }}},
                                         ZEBAutomationViewPath(className()));
}

// Runs after the user has confirmed. The steps are nested callbacks in a fixed order: the cellular
// plan question, the stored value warning, marking as missing if asked for, then the unpair
// request. Each step goes on only if the one before it agreed and the page still exists, so
// leaving at any point sends no request.
void ZEBPairingController::confirmedUnpairAndMarkAsMissing(bool markAsMissing) {
    if (migrationDevice_) {
        KQLogDefault(zeb_log(), "Forgetting migration device");
        // Forgetting a watch that awaits migration asks nothing further and does not request that
        // its plans be kept.
        _sendUnpairKeepingPlans(false);
        return;
    }
    std::weak_ptr<ZEBPairingController> weak = std::static_pointer_cast<ZEBPairingController>(shared_from_this());
    auto watch = device_;
    promptWhetherToPreserveCellPlansPriorToUnpairForWatchPresentingViewControllerCompletionHandler(
        watch, std::static_pointer_cast<UXViewController>(shared_from_this()),
        [weak, watch, markAsMissing](bool cancelled, bool hasPlan, bool keep) {
            auto self = weak.lock();
            if (!self || cancelled) return;
            // Plans are kept only if there may be some and the user chose to keep them. The delete
            // button answers (false, true, false), which gives false here; the keep button answers
            // (false, true, true), which gives true.
            const bool keepPlans = hasPlan && keep;
            auto app = appObject();
            if (!app) return;
            app->presentOrvanePayLocallyStoredValueOfflineWarningIfNeededForDeviceCompletionHandler(
                watch, [weak, watch, markAsMissing, keepPlans](bool goOn) {
                    auto self = weak.lock();
                    if (!self || !goOn) return;
                    // Marking takes all three: the request, a watch that supports it and an
                    // enabled device locator. If one is lacking, the watch is unpaired without
                    // being marked.
                    if (!(markAsMissing && ZEBDeviceSupportsSeekwellWatch(watch) &&
                          ZEBSeekwellController::isDeviceLocatorEnabled())) {
                        self->_sendUnpairKeepingPlans(keepPlans);
                        return;
                    }
                    const std::string duid = deviceDUID(watch);
                    KQLogDefault(zeb_log(), "Confirming %@ for Device: (%@) with DUID: (%@)", std::string("Mark as Missing"),
                                 watch ? watch->description() : std::string("nil"), duid);
                    // Without an account name the message is formatted with an empty string.
                    const std::string message =
                        KQFormat(text("MARK_AS_MISSING_%@"), ZEBSeekwellController::usernameForAccount().value_or(""));
                    ZEBSeekwellController::init()->markAsMissingForDUIDMessageStringButtonTitlePresentingViewControllerCompletion(
                        duid, message, text("CONFIRM_MARK_AS_MISSING"), self, [weak, keepPlans](KQErrorRef error) {
                            auto self = weak.lock();
                            if (!self) return;
                            if (error) {
                                KQLogDefault(zeb_log(), "Attempt to Mark as Missing Failed! %@", error->description());
                                // A failed marking ends the chain, so the watch stays paired and
                                // the user can try again.
                                return;
                            }
                            self->_sendUnpairKeepingPlans(keepPlans);
                        });
                });
        });
}

// The point where the registry is actually asked to unpair. The page is put into its waiting state
// first, and the callback undoes that only if the operation could not begin.
void ZEBPairingController::_sendUnpairKeepingPlans(bool keepPlans) {
    KQLogDefault(zeb_log(), "Unpair Buttons Disabled");
    // Done before the request goes out, so that the rows cannot start a second unpairing while
    // this one is pending.
    setUnpairRowsEnabled(false);
    // The unpairing page and the setup after it are portrait only.
    UXDevice::currentDevice()->setOrientation(UXDeviceOrientation::Portrait);
    // Set before the request so that the app already counts as resetting when the registry
    // answers. The error path below clears it again.
    if (auto app = appObject()) app->setIsResetting(true);
    KQLogDefault(zeb_log(), "Unpairing from device: %@", device_ ? device_->description() : std::string("nil"));
    std::weak_ptr<ZEBPairingController> weak = std::static_pointer_cast<ZEBPairingController>(shared_from_this());
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    registry->unpairWithDeviceWithOptionsOperationHasBegun(
        device_, KQDictionary{{ZEBUnpairOptionObliterate, true}, {ZEBUnpairOptionPreserveCellularPlans, keepPlans}},
        [weak](KQErrorRef error) {
            // The registry's answers reach the main queue.
            auto registry = VXPairedDeviceRegistry::sharedInstance();
            const int64_t status = registry->status();
            KQLogDefault(zeb_log(), "VX Status %@", std::to_string(status));
            auto app = appObject();
            if (error) {
                // Nothing began: telling the app would clear the watch's badge and update flag and send the
                // settings back to the top for a watch that stays paired.
                KQLogError(zeb_log(), "Unpair failed with error: %@", error->description());
                if (app) app->setIsResetting(false);
                // The rows return to what the current status allows, which need not be enabled.
                // The app's flag above is cleared even if the page is gone by now.
                if (auto self = weak.lock()) self->enableDisableUnpairButton(status);
                return;
            }
            KQLogDefault(zeb_log(), "Unpair succeeded!");
            if (app) app->successfullyBeganUnpairingWatch();
        });
}

// Finds out what should happen to the watch's cellular plans and reports it as (cancelled,
// hasPlan, keep). A watch without cellular data reports (false, false, false) without asking. An
// active watch is queried for plans; an inactive one, or a query that fails, leads to the alert
// for an unknown plan state.
void ZEBPairingController::promptWhetherToPreserveCellPlansPriorToUnpairForWatchPresentingViewControllerCompletionHandler(
    const DeviceRef& watch, const std::shared_ptr<UXViewController>& presenter,
    std::function<void(bool cancelled, bool hasPlan, bool keep)> completion) {
    if (!completion) return;
    if (!VXDeviceSupportsCapability(watch, ZEBCapabilityCellularData)) {
        KQLogDefault(zeb_log(), "Not prompting whether to delete plans; Watch does not have Cellular capability");
        completion(false, false, false);
        return;
    }
    const std::string name = deviceName(watch);
    // Shared by the two cases in which it is unknown whether the watch has plans. Going on reports
    // (false, true, true): a plan is assumed and kept, since the user was not offered a choice to
    // delete it.
    auto ambiguous = [presenter, completion, name] {
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            std::nullopt, KQFormat(text("TIDORA_UNPAIR_AMBIGUOUS_PLAN_MESSAGE", "Tidora"), name, name),
            UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(
            KQFormat(text("TIDORA_UNPAIR_AMBIGUOUS_PLAN_CONFIRMATION_BUTTON", "Tidora"), name), UXAlertActionStyle::Destructive,
            [completion](UXAlertAction&) { completion(false, true, true); }));
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("TIDORA_UNPAIR_AMBIGUOUS_PLAN_CANCEL_BUTTON", "Tidora"),
                                                                    UXAlertActionStyle::Cancel,
                                                                    [completion](UXAlertAction&) { completion(true, false, false); }));
        if (presenter) presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    };
    // The plan query names no watch, so its answer is used for the active watch alone.
    if (!VXDeviceValueForProperty(watch, VXDevicePropertyIsActive).boolValue()) {
        KQLogDefault(zeb_log(), "Presenting ambiguous cellular plan alert; Watch is not active");
        ambiguous();
        return;
    }
    checkIfWatchHasPlanWithBlock(watch, [presenter, completion, ambiguous](bool hasPlans, bool failed) {
        // A failure is not read as "no plans": that would unpair without a word about a plan the
        // watch may still have.
        if (failed) return ambiguous();
        if (!hasPlans) return completion(false, false, false);
        // Plans are known to exist here, so the user decides between keeping them, deleting them
        // and calling off the unpairing. Cancel reports true first, and the caller then ignores
        // the other two values.
        auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
            std::nullopt, text("TIDORA_UNPAIR_PLAN_EXPLANATION", "Tidora"), UXAlertControllerStyle::Alert);
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("TIDORA_UNPAIR_KEEP_CONFIRMATION_BUTTON", "Tidora"),
                                                                    UXAlertActionStyle::Default,
                                                                    [completion](UXAlertAction&) { completion(false, true, true); }));
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("TIDORA_UNPAIR_DELETE_CONFIRMATION_BUTTON", "Tidora"),
                                                                    UXAlertActionStyle::Destructive,
                                                                    [completion](UXAlertAction&) { completion(false, true, false); }));
        alert->addAction(UXAlertAction::actionWithTitleStyleHandler(text("TIDORA_UNPAIR_CANCEL_UNPAIR", "Tidora"),
                                                                    UXAlertActionStyle::Cancel,
                                                                    [completion](UXAlertAction&) { completion(true, true, false); }));
        if (presenter) presenter->presentViewControllerAnimatedCompletion(alert, true, nullptr);
    });
}

// Reports (hasPlans, failed) once on the main queue: (true, false) for a non-empty list, (false,
// false) for an empty one, and (false, true) for an error or a time-out.
void ZEBPairingController::checkIfWatchHasPlanWithBlock(const DeviceRef&, std::function<void(bool, bool)> block) {
    KQLogDefault(zeb_log(), "Checking if watch has plan for Device");
    auto query = std::make_shared<PlanQuery>();
    // Only one of the time-out and the answer reports: both run on the main queue and drop the timer.
    query->timer = KQTimerSource::create(KQQueue::main(), KQClockKind::Uptime, kPlanQueryTimeoutSeconds, 0, 0);
    // The handler holds the query and the query holds the timer, a cycle that lasts until one side
    // resets the timer. Both paths therefore have to reset it and not merely cancel it.
    query->timer->setEventHandler([query, block] {
        if (!query->timer) return;
        query->timer->cancel();
        query->timer.reset();
        KQLogDefault(zeb_log(), "Timeout waiting for plans from watch!");
        if (block) block(false, true);
    });
    // Started before the request is sent, so the limit also covers the time the request spends
    // waiting in the queue.
    query->timer->resume();
    KQQueue::global(KQQoS::UserInitiated)->async([query, block] {
        KQCellularPlanManager::sharedManager()->remotePlanItemsWithCompletion(
            [query, block](std::optional<KQArray> plans, KQErrorRef error) {
                KQLogDefault(zeb_log(), "Received plan query response with error %{public}@ and %{public}@ plans",
                             error ? error->description() : std::string("(null)"),
                             plans ? std::to_string(plans->size()) : std::string("(null)"));
                // The manager's answer is moved to the main queue before the timer is looked at.
                // The time-out handler runs there too, so the check and the reset cannot overlap
                // with it.
                KQQueue::main()->async([query, block, plans, error] {
                    // An answer that comes after the time-out finds no timer and is dropped, since
                    // the block has already been told of a failure.
                    if (!query->timer) return;
                    query->plans = plans;
                    query->error = error;
                    query->timer->cancel();
                    query->timer.reset();
                    KQLogDefault(zeb_log(), "Received plan query response before timeout.");
                    if (error) {
                        KQLogDefault(zeb_log(), "Failed to query plans from watch! %{public}@", error->description());
                        if (block) block(false, true);
                        return;
                    }
                    // An answer with neither an error nor a list counts as having no plans.
                    if (block) block(plans && !plans->empty(), false);
                });
            });
    });
}

void ZEBPairingController::enableDisableUnpairButton(int64_t status) {
    setUnpairRowsEnabled(unpairRowsEnabled(__func__, status));
}

void ZEBPairingController::setUnpairRowsEnabled(bool enabled) {
    // The "unpair missing" row is present for some watches only, so a row that is not found is
    // skipped. A row that is found has to be reloaded after its property changes for its cell to
    // show the new state.
    for (const char* id : {kUnpairRowID, kUnpairMissingRowID})
        if (auto row = specifierForID(id)) {
            row->setPropertyForKey(enabled, XTEnabledKey);
            reloadSpecifierAnimated(row, false);
        }
}

// Takes the status from the notification when there is one, so that the rows follow the change
// being announced, and otherwise reads it from the registry.
void ZEBPairingController::veskaRegistryStatusChanged(const KQNotification* notification) {
    const int64_t status = notification ? notification->userInfo.get(VXPairedDeviceRegistryStatusKey).integerValue()
                                        : VXPairedDeviceRegistry::sharedInstance()->status();
    KQLogDefault(zeb_log(), "VX Status Changed to %@", std::to_string(status));
    // Status 0 leaves the rows as they are instead of disabling them.
    if (status == 0) return;
    enableDisableUnpairButton(status);
}

std::shared_ptr<ZEBPairingTableCell> ZEBPairingTableCell::init() {
    auto cell = std::shared_ptr<ZEBPairingTableCell>(new ZEBPairingTableCell());
    // The Subtitle style provides the second label, which refreshCellContentsWithSpecifier fills
    // with size and material.
    cell->_initWithSpecifier(UXTableViewCellStyle::Subtitle, "ZEBPairingTableCell", nullptr);
    return cell;
}

void ZEBPairingTableCell::refreshCellContentsWithSpecifier(const XTSpecifierRef& specifier, const KQValue& value) {
    XTTableCell::refreshCellContentsWithSpecifier(specifier, value);
    // Without a specifier there is no name or watch to show, so the base class's refresh is all
    // that happens.
    if (!specifier) return;
    setText(specifier->name());
    textLabel()->setTextColor(UXColor::whiteColor());
    textLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    auto device = std::dynamic_pointer_cast<const VXDevice>(specifier->propertyForKey(ZEBPairingCellDeviceKey).objectValue());
    const std::string size = XKTLocalizedVariantSizeForProductType(VXDeviceValueForProperty(device, VXDevicePropertyProductType).stringValue());
    const std::string material = XKTLocalizedNameForMaterial(
        XKTMaterialForDeviceMaterial(VXDeviceValueForProperty(device, VXDevicePropertyEnclosureMaterial).integerValue()));
    // The leading :: looks the name up outside the class, so the localizing helper at the top is
    // called and not a member of the cell. The format takes the size first, then the material.
    setDetailText(KQFormat(::text("TROVIK_DESCRIPTION_FORMAT_%@_%@"), size, material));
    detailTextLabel()->setTextColor(UXColor::systemGrayColor());
    detailTextLabel()->setFont(UXFont::preferredFontForTextStyle(UXFontTextStyleFootnote));
}

std::shared_ptr<ZEBLeftAlignedDeleteButtonCell> ZEBLeftAlignedDeleteButtonCell::init() {
    auto cell = std::shared_ptr<ZEBLeftAlignedDeleteButtonCell>(new ZEBLeftAlignedDeleteButtonCell());
    cell->_initWithSpecifier(UXTableViewCellStyle::Default, "ZEBLeftAlignedDeleteButtonCell", nullptr);
    return cell;
}

// Alignment and color are set after the base class has laid out the cell, and again at every
// layout, so what the base class does to the label there does not win. Natural alignment follows
// the language's direction: left for English, right for Arabic.
void ZEBLeftAlignedDeleteButtonCell::layoutSubviews() {
    XTTableCell::layoutSubviews();
    textLabel()->setTextAlignment(UXTextAlignment::Natural);
    textLabel()->setTextColor(UXColor::systemRedColor());
}
