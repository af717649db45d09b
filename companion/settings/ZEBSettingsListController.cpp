/*
 * Builds and runs the top list of watch settings. specifiers() assembles the rows from the base
 * list, the shown watch, the follow-up items and the face gallery, and caches them; notifications,
 * the watch discovery and fetch answers then rebuild the list or change single rows. The handlers
 * hold the list weakly, so a late one finds nothing once the list is gone. Discovery starts when
 * the list comes on screen and ends when it leaves. The pairing button, the cellular wait and the
 * spinner keep their state in members that several handlers share.
 */
#include "companion/settings/ZEBSettingsListController.h"
#include "companion/update-and-apps/ZEBApplicationLinkCell.h"

#include <algorithm>
#include <filesystem>

#include "companion/shell/ZEBActiveWatchCell.h"
#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPairedDeviceList.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/ui/UXAutomationManager.h"
#include "platform/companionsettings/XKTNotificationAppController.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQClassHooks.h"
#include "platform/core/KQShared.h"
#include "platform/dispatch/KQOperationQueue.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQDeviceManagement.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/proximity/ZMDiscoveryManager.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/notify/KQKelpra.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTSpecifierDataSource.h"
#include "platform/settingskit/XTSplitViewController.h"
#include "platform/ui/UXActivityIndicatorView.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXLayoutConstraint.h"
#include "platform/ui/UXNavigationController.h"

KQ_REGISTER_CLASS(ZEBSettingsListController)
KQ_REGISTER_CLASS(ZEBGalleryCell)
ZEB_REGISTER_AUTOMATION_DESCRIPTION(ZEBSettingsListController)
KQ_REGISTER_METHOD(ZEBSettingsListController, "presentPairingFlowIfPossible", [](ZEBSettingsListController& self, const KQArray&) {
    // makePairButton names this method as its button action by string, so the registered name and
    // that selector must stay equal.
    self.presentPairingFlowIfPossible();
    return KQValue();
})
KQ_REGISTER_METHOD(ZEBSettingsListController, "handmoteAppValue:", [](ZEBSettingsListController& self, const KQArray& args) {
    return self.handmoteAppValue(args.get(0).objectAs<XTSpecifier>());
})

namespace {

std::string localized(const std::string& key, const std::string& table) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

ZEBDeviceRef shownWatch() { return ZEBShownWatch(); }

// Index of the first row with the ID, or -1; callers test for a negative index before they insert
// next to it.
int64_t indexOfID(const std::vector<XTSpecifierRef>& rows, const std::string& id) {
    for (size_t i = 0; i < rows.size(); ++i)
        if (rows[i]->identifier() == id) return int64_t(i);
    return -1;
}

// Groups stay even when they bear the ID, so removing a row can leave its group empty.
void removeID(std::vector<XTSpecifierRef>& rows, const std::string& id) {
    std::erase_if(rows, [&id](const XTSpecifierRef& row) { return !row->isGroup() && row->identifier() == id; });
}

}  // namespace

// The watch the app displays, possibly none; the active device is used only when there is no app
// controller.
ZEBDeviceRef ZEBShownWatch() {
    auto app = ZEBPreferencesAppController::shared();
    return app ? app->displayDevice() : ZEBActiveDevice();
}

// Takes out the panes whose system app counts as removed. The contacts app is exempt, so its pane
// stays even without the app.
void ZEBRemoveRowsOfRemovedSystemApps(std::vector<XTSpecifierRef>& rows) {
    for (const auto& [app, pane] : ZEBPaneIDsBySystemAppID())
        if (app != "com.orvane.MobileCardfile" && XKTSystemAppIsRemoved(app)) removeID(rows, pane);
}

namespace {

XTSpecifierRef linkRow(const std::string& name, const std::shared_ptr<KQObject>& target, const KQClass* detail,
                       XTCellType type = XTCellType::Link) {
    return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, target, {}, {}, detail, type, nullptr);
}

}  // namespace

std::string ZEBLocalizedSettingsString(const std::string& key) { return localized(key, "Settings"); }

std::shared_ptr<KQOperationQueue> ZEBSettingsListController::sharedTopLevelIconsLazyLoadingQueue() {
    // Never destroyed, like the tables below: a registry change handled on another thread may
    // reload the list during the exit.
    static const auto& queue = *new std::shared_ptr<KQOperationQueue>([] {
        // applyIconRules hands this queue to the rows with a square icon; at most eight of its
        // operations run at once.
        auto made = KQOperationQueue::init(KQQoS::Utility);
        made->setMaxConcurrentOperationCount(8);
        return made;
    }());
    return queue;
}

const std::shared_ptr<VXDeviceDiscoveryController>& ZEBSettingsListController::discovery() {
    if (!discovery_) discovery_ = VXDeviceDiscoveryController::init();
    return discovery_;
}

// ---- fixed tables

std::string ZEBWatchAppIDForPaneID(const std::string& paneID) {
    // Never destroyed: a settings-list reload on a worker queue may still read it while the process exits.
    static const auto& table = *new const std::map<std::string, std::string>{
        {"com.orvane.VeskaMapsZizaziSettings", "com.orvane.VeskaMaps"},
        {"com.orvane.VeskaMusicZizaziSettings", "com.orvane.VeskaMusic"},
        {"com.orvane.VeskaMailZizaziSettings", "com.orvane.VeskaMail"},
        {"com.orvane.VeskaLedgraZizaziSettings", "com.orvane.VeskaLedgra"},
        {"com.orvane.VeskaPhotosZizaziSettings", "com.orvane.VeskaPhotos"},
        {"com.orvane.VeskaContactsSettings", "com.orvane.MobileCardfile"},
        {"com.orvane.ChatZizaziSettings", "com.orvane.Textmoor"},
        {"com.orvane.VeskaClockZizaziSettings", "com.orvane.VeskaAlarm"},
        {"com.orvane.DialZizaziSettings", "com.orvane.VeskaPhone"},
        {"com.orvane.VeskaCalendarZizaziSettings", "com.orvane.VeskaCalendar"},
        {"com.orvane.skyzizazisettings", "com.orvane.weather.watchapp"},
        {"com.orvane.TickerZizaziSettings", "com.orvane.stocks.watchapp"},
        {"com.orvane.CareAppsSettings", "com.orvane.ActivityMonitorApp"},
        {"com.orvane.ExertionSettings", "com.orvane.ExertionApp"},
        {"com.orvane.CalmBreathSettings", "com.orvane.CalmBreath"},
        {"com.orvane.CardioraSettings", "com.orvane.HeartRate"},
        {"com.orvane.cuplink.settings", "com.orvane.cuplink"},
    };
    // A pane outside the table is its own app ID: "com.orvane.reminders" comes back unchanged,
    // while "com.orvane.VeskaClockZizaziSettings" gives "com.orvane.VeskaAlarm".
    auto it = table.find(paneID);
    return it == table.end() ? paneID : it->second;
}

// False for the apps whose icon comes from a named square image. Each ID in this set also needs a
// name in ZEBSquareIconNameForAppID, or applyIconRules sets no square name on its row.
bool ZEBShouldLoadIconFromWatchApp(const std::string& appID) {
    // The icon tables are never destroyed either (see ZEBWatchAppIDForPaneID).
    static const auto& local = *new const std::set<std::string>{"com.orvane.MobileCardfile", "com.orvane.VeskaAlarm", "com.orvane.reminders",
                                             "com.orvane.CareSettings", "com.orvane.private.PodcastsZizaziSettings"};
    return !local.contains(appID);
}

// Contacts is decided apart from the table, because its image depends on the active device:
// contacts-v3 when the device is compatible with versions "2" to "3", contacts-v4 otherwise. IDs
// without a square image give no value.
std::optional<std::string> ZEBSquareIconNameForAppID(const std::string& appID) {
    if (appID == "com.orvane.MobileCardfile")
        return XKTIsDeviceCompatibleWithVersions("2", "3", ZEBActiveDevice()) ? "contacts-v3" : "contacts-v4";
    static const auto& table = *new const std::map<std::string, std::string>{{"com.orvane.reminders", "reminders"},
                                                          {"com.orvane.VeskaAlarm", "clock"},
                                                          {"com.orvane.CareSettings", "health"},
                                                          {"com.orvane.private.PodcastsZizaziSettings", "podcasts"}};
    auto it = table.find(appID);
    if (it == table.end()) return std::nullopt;
    return it->second;
}

// Pairs of a system app and its settings pane, which ZEBRemoveRowsOfRemovedSystemApps walks. The
// two IDs differ except for reminders, which uses one for both.
const std::vector<std::pair<std::string, std::string>>& ZEBPaneIDsBySystemAppID() {
    static const auto& table = *new const std::vector<std::pair<std::string, std::string>>{
        {"com.orvane.Maps", "com.orvane.VeskaMapsZizaziSettings"},
        {"com.orvane.postwick", "com.orvane.VeskaMailZizaziSettings"},
        {"com.orvane.almanor", "com.orvane.VeskaCalendarZizaziSettings"},
        {"com.orvane.weather", "com.orvane.skyzizazisettings"},
        {"com.orvane.stocks", "com.orvane.TickerZizaziSettings"},
        {"com.orvane.Music", "com.orvane.VeskaMusicZizaziSettings"},
        {"com.orvane.MobileCardfile", "com.orvane.VeskaContactsSettings"},
        {"com.orvane.reminders", "com.orvane.reminders"},
        {"com.orvane.Home", "com.orvane.VeskaHome"},
        {"com.orvane.podcasts", "com.orvane.private.PodcastsZizaziSettings"},
        {"com.orvane.ocutel", "com.orvane.cuplink.settings"},
    };
    return table;
}

// The rows whose page is made from a bundle's principal class. The selection handling asks this
// table by row ID, so an entry added here changes what a tap on that row does.
const std::vector<std::pair<std::string, std::string>>& ZEBCustomRootBundlePaths() {
    static const auto& table = *new const std::vector<std::pair<std::string, std::string>>{
        {"QEL_CUSTOMIZATION_ID", ZEBFaceCustomizationBundlePath}, {"APP_LAYOUT_ID", ZEBAppLayoutBundlePath}};
    return table;
}

namespace {

std::optional<std::string> customRootPath(const std::string& identifier) {
    for (const auto& [id, path] : ZEBCustomRootBundlePaths())
        if (id == identifier) return path;
    return std::nullopt;
}

// A bundle of a fixed system path; refused when its links lead outside the system bundle roots.
std::shared_ptr<KQBundle> systemBundle(const std::string& path) {
    // Links are resolved on both sides before the comparison, and the slash after the root makes
    // the match stop at a folder name: a sibling folder that merely begins like the root does not
    // count. One matching root is enough.
    std::error_code error;
    const std::string resolved = std::filesystem::weakly_canonical(KQRoot::resolve(path), error).string();
    if (error) return nullptr;
    bool inside = false;
    for (const char* root : {"/System/Share/VeskaPreferenceBundles/", "/OrvaneInternal/Library/VeskaPreferenceBundles/"}) {
        const std::string base = std::filesystem::weakly_canonical(KQRoot::resolve(root), error).string();
        if (!error && resolved.rfind(base + "/", 0) == 0) inside = true;
    }
    if (!inside) {
        KQLogError(zeb_log(), "Refusing bundle %{public}@: it resolves outside the system bundle folders", path);
        return nullptr;
    }
    return KQBundle::bundleWithPath(resolved);
}

}  // namespace

// ---- gallery cell

std::shared_ptr<ZEBGalleryCell> ZEBGalleryCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle style, std::string reuse,
                                                                                   const XTSpecifierRef& specifier) {
    auto cell = std::shared_ptr<ZEBGalleryCell>(new ZEBGalleryCell());
    cell->_initWithSpecifier(style, std::move(reuse), specifier);
    // The view belongs to the faces controller and reaches the cell through a row property;
    // without it the cell stays empty.
    cell->galleryView_ = specifier ? specifier->propertyForKey(ZEBGalleryCellView).objectAs<UXView>() : nullptr;
    if (auto view = cell->galleryView_) {
        // With the mask still translated, its constraints would conflict with the ones below,
        // which pin the view to all four edges so that the automatic row height can follow it.
        view->setTranslatesAutoresizingMaskIntoConstraints(false);
        cell->contentView()->addSubview(view);
        for (const char* format : {"H:|[_galleryView]|", "V:|[_galleryView]|"})
            UXLayoutConstraint::activateConstraints(UXLayoutConstraint::constraintsWithVisualFormat(format, {}, {{"_galleryView", view}}));
    }
    return cell;
}

// ---- the list

class ZEBSettingsListController::ConduitObserver : public KQAppConduitObserver {
public:
    // The list owns this observer, so a strong reference back would keep both alive for good.
    explicit ConduitObserver(std::weak_ptr<ZEBSettingsListController> list) : list_(std::move(list)) {}
    void updateInstallProgressForApplicationProgressInstallPhase(const std::string& id, double progress, int64_t phase) override {
        // The block gets its own copy of the weak reference and so does not touch the observer,
        // which may be gone when the main queue runs it.
        auto list = list_;
        KQQueue::main()->async([list, id, progress, phase] {
            if (auto self = list.lock()) self->updateInstallProgressForApplicationProgressInstallPhase(id, progress, phase);
        });
    }

private:
    std::weak_ptr<ZEBSettingsListController> list_;
};

// Setup waits until a shared pointer owns the list, because _initSettingsList calls
// shared_from_this, which does not work inside the constructor.
std::shared_ptr<ZEBSettingsListController> ZEBSettingsListController::init() {
    auto list = std::shared_ptr<ZEBSettingsListController>(new ZEBSettingsListController());
    list->_initSettingsList();
    return list;
}

void ZEBSettingsListController::_initSettingsList() {
    _initPreferencesList();
    std::weak_ptr<ZEBSettingsListController> weak = std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    // Registers a member function for one notification, delivered on the main queue. The token
    // goes into observers_, which the destructor walks to unregister.
    auto on = [&](const char* name, void (ZEBSettingsListController::*handler)()) {
        observers_.push_back(center.addObserverForName(name, nullptr, KQQueue::main(), [weak, handler](const KQNotification&) {
            if (auto self = weak.lock()) ((*self).*handler)();
        }));
    };
    on(ZEBAboutControllerUserDidChangeDeviceNameNotification, &ZEBSettingsListController::reloadOrvaneWatchDetails);
    on(UXApplicationDidEnterBackgroundNotification, &ZEBSettingsListController::didEnterBackground);
    on(UXApplicationWillEnterForegroundNotification, &ZEBSettingsListController::willEnterForeground);
    on(ZEBBadgeUpdateNotification, &ZEBSettingsListController::refreshSoftwareUpdateBadge);
    on(VXPairedDeviceRegistryDeviceDidBecomeActive, &ZEBSettingsListController::deviceBecameActive);
    on(KQCellularPlanInfoDidChangeNotification, &ZEBSettingsListController::ctCellularPlanInfoDidChange);
    on(KQDeviceManagementEffectiveSettingsChangedNotification, &ZEBSettingsListController::profileConnectionDidReceiveEffectiveSettingsChanged);
    // This token is kept apart from observers_, since another service issued it and has to cancel
    // it.
    appsUpdatedToken_ = KQKelpra::registerDispatch(KQAppConduitApplicationsUpdatedNotification, KQQueue::main(), [weak](int) {
        if (auto self = weak.lock()) self->_kickOffTocksetAppReload();
    });
    conduitObserver_ = std::make_shared<ConduitObserver>(weak);
    KQAppConduitDeviceConnection::sharedDeviceConnection()->addObserver(conduitObserver_);
    // The gallery comes from a system bundle loaded at run time. If a step fails, facesController_
    // stays null and specifiers() leaves the gallery row out.
    if (!ZEBShouldDisableGalleryFeatures())
        if (auto bundle = systemBundle(ZEBFaceCustomizationBundlePath); bundle && bundle->load())
            if (const KQClass* principal = bundle->principalClass()) {
                customizationController_ = principal->create();
                facesController_ = ZEBPerformIfAnswered(customizationController_, "facesViewController").objectAs<UXViewController>();
            }
    showAppSections_ = true;
}

// Takes back each registration. Blocks already queued may still run, but they find the weak
// reference empty.
ZEBSettingsListController::~ZEBSettingsListController() {
    for (auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
    if (discoveryObserver_) KQNotificationCenter::defaultCenter().removeObserver(*discoveryObserver_);
    if (appsUpdatedToken_ != KQKelpra::kInvalidToken) KQKelpra::cancel(appsUpdatedToken_);
    if (auto connection = KQShared<KQAppConduitDeviceConnection>::peek()) connection->removeObserver(conduitObserver_.get());
}

std::optional<std::string> ZEBSettingsListController::title() { return localized("SETTINGS", "Localizable"); }

std::optional<std::string> ZEBSettingsListController::localizedPrefsStringForString(const std::string& key) {
    return ZEBLocalizedSettingsString(key);
}

std::shared_ptr<UXViewController> ZEBSettingsListController::generalViewController() {
    return controllerForSpecifier(specifierForID("GENERAL_LINK"));
}

// Shared by specifiers() and discoveredAdvertisingWatch, which keep the result in
// pairNewDeviceSpecifier_ as the mark that the button exists.
XTSpecifierRef ZEBSettingsListController::makePairButton() {
    auto button = linkRow(localized("PAIR_A_NEW_ORVANE_WATCH", "Localizable"), shared_from_this(), nullptr, XTCellType::Button);
    button->setIdentifier("DYNAMIC_NEW_PAIR_BUTTON");
    button->setButtonAction(KQSelector("presentPairingFlowIfPossible"));
    return button;
}

// Assembles the rows once and then returns the cached ones until they are dropped. The steps look
// up their places by ID each time, because an earlier step may have inserted or removed rows. Rows
// added after step 8 are not touched by the icon rules.
std::vector<XTSpecifierRef> ZEBSettingsListController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    // 1: the base rows (row file, pane rows, carrier row, then the additional rows).
    std::vector<XTSpecifierRef> rows = ZEBPreferencesListController::specifiers();
    auto self = shared_from_this();
    // 2
    if (ZEBPreferencesAppController::hasUpdateAvailable())
        if (auto general = rows[std::max<int64_t>(0, indexOfID(rows, "GENERAL_LINK"))]; general->identifier() == "GENERAL_LINK")
            general->setPropertyForKey(int64_t(1), XTBadgeNumberKey);
    // 3
    applyIconRules(rows, true);
    // 4
    if (XTIsInternalInstall() && XTBundleIsInstalledAtPath(ZEBInternalSettingsBundlePath) && !ZEBShouldSuppressUIForSim() &&
        !ZEBShouldSuppressInternalSettingsUI()) {
        KQDictionary item{{XTTitleKey, std::string("Internal Settings")},      {XTTableCellClassKey, std::string("XTLinkCell")},
                          {XTCellTypeKey, std::string("XTLinkCell")},          {XTBundlePathKey, std::string("CompanionSetupSettings")},
                          {XTBundleHasIconKey, true},                          {XTBundleIsControllerKey, true},
                          {XTSearchVeskaInternalSettingsBundlePath, true},     {XTIDKey, std::string("INTERNAL_SETTINGS")}};
        // The item goes through the plist path that makes rows from a dictionary, so no row is put
        // together by hand. An item that yields no row adds no empty group either.
        KQDictionary plist;
        plist.set("items", KQArray{item});
        auto made = SpecifiersFromPlist(plist, self, KQBundle::mainBundle(), "");
        if (!made.empty()) {
            made.front()->setPropertyForKey(std::string("CompanionInternalSettings"), XTSpecifierSearchPlistKey);
            rows.push_back(XTSpecifier::emptyGroupSpecifier());
            rows.push_back(made.front());
        }
    }
    // 5, 14, 16 and the removals that need no watch
    applyPaneAdjustments(rows);
    // 6
    if (!XTBundleIsInstalledAtPath(ZEBFaceCustomizationBundlePath)) removeID(rows, "QEL_CUSTOMIZATION_ID");
    // 7
    if (auto item = navigationItem()) item->setTitle(ZEBLocalizedSettingsString("MY_WATCH"));
    // 8
    applyIconRules(rows, false);
    // 9
    if (tocksetOneAppsEOL() && !unavailableTocksetApps().empty() && indexOfID(rows, "UNAVAILABLE_APPS_GROUP_ID") < 0) {
        // A rebuild starts from the base rows, so what addUnavailableAppsSectionIfNeeded put in is
        // added again here from the stored records.
        rows.push_back(XTSpecifier::groupSpecifierWithID("UNAVAILABLE_APPS_GROUP_ID"));
        rows.push_back(linkRow(localized("UNAVAILABLE_APPS", "Localizable"), self, KQClass::named("ZEBUnavailableAppsViewController")));
    }
    // 10
    const ZEBDeviceRef watch = shownWatch();
    const int64_t pairedGroup = indexOfID(rows, "PAIRED_WATCH_GROUP_ID");
    if (pairedGroup >= 0) {
        auto active = linkRow("", self, ZEBPairedDeviceListViewController::kqClass());
        active->setName(localized("ACTIVE_WATCH_DETAIL", "Localizable"));
        active->setIdentifier("ActiveWatch");
        if (watch) active->setPropertyForKey(KQValue(std::const_pointer_cast<KQObject>(std::static_pointer_cast<const KQObject>(watch))), ZEBActiveWatchDetail);
        active->setPropertyForKey(std::string("ZEBActiveWatchCell"), XTCellClassKey);
        active->setPropertyForKey(XTTableViewAutomaticDimension, XTTableCellHeightKey);
        active->setPropertyForKey(std::string("ZEBPairedDeviceListDataSource"), XTDataSourceClassKey);
        // With the group at index 0 the active watch goes to 1 and the pairing button to 2,
        // directly below it.
        rows.insert(rows.begin() + pairedGroup + 1, active);
        // 11
        if (showPairingButton()) {
            pairNewDeviceSpecifier_ = makePairButton();
            rows.insert(rows.begin() + pairedGroup + 2, pairNewDeviceSpecifier_);
        } else {
            // Null lets discoveredAdvertisingWatch add the button later, when a watch turns up.
            pairNewDeviceSpecifier_ = nullptr;
        }
    }
    // 12
    if (!fuPrefsController_) {
        // Made once and kept over rebuilds. Its change handler rebuilds the list, and holds it
        // weakly because the list owns this controller.
        auto model = XKTFollowUpTopLevelViewModel::initWithBundleIdentifierClientIdentifier(XKTFollowUpController::baseDomainIdentifier(),
                                                                                           std::nullopt);
        model->setLocalizedDeviceRowTitle(ZEBLocalizedSettingsString("ORVANE_WATCH_SETUP_SUGGESTIONS"));
        fuPrefsController_ = XKTFollowUpPreferencesController::initWithViewModel(model);
        fuPrefsController_->setListViewController(std::static_pointer_cast<UXViewController>(self));
        std::weak_ptr<ZEBSettingsListController> weak = std::static_pointer_cast<ZEBSettingsListController>(self);
        fuPrefsController_->setItemChangeHandler([weak] {
            if (auto list = weak.lock()) list->reloadSpecifiers();
        });
    }
    if (auto followUps = fuPrefsController_->topLevelSpecifiers(); !followUps.empty())
        if (const int64_t gallery = indexOfID(rows, "MY_FACE_GALLERY_GROUP_ID"); gallery >= 0)
            rows.insert(rows.begin() + gallery, followUps.begin(), followUps.end());
    // 13
    if (facesController_)
        KQClassHooks::performClassSelector(facesController_->objectClass(), "setDisplayDevice:",
                                           {watch ? KQValue(std::const_pointer_cast<KQObject>(std::static_pointer_cast<const KQObject>(watch))) : KQValue()});
    // The gallery row needs the controller, the enabled feature and a watch with the capability.
    // Its place is looked up anew, since the follow-up rows above may have moved the group.
    if (facesController_ && !ZEBShouldDisableGalleryFeatures() &&
        XKTDeviceHasCapabilityForString(watch, XKTHasQELCustomizationCapabilityKey)) {
        auto view = facesController_->view();
        // A view has one parent at a time, and a cell of the earlier list may still hold this one.
        view->removeFromSuperview();
        if (const int64_t gallery = indexOfID(rows, "MY_FACE_GALLERY_GROUP_ID"); gallery >= 0) {
            auto row = linkRow("", self, nullptr, XTCellType::Default);
            row->setPropertyForKey(std::string("ZEBGalleryCell"), XTCellClassKey);
            row->setPropertyForKey(XTTableViewAutomaticDimension, XTTableCellHeightKey);
            row->setPropertyForKey(true, XTEnabledKey);
            row->setPropertyForKey(KQValue(std::static_pointer_cast<KQObject>(view)), ZEBGalleryCellView);
            rows.insert(rows.begin() + gallery + 1, row);
        }
    }
    // 15
    if (ZEBShouldSuppressUIForSim())
        for (const char* id : {"PASSCODE_ID", "com.orvane.CareSettings", "SOS_MODE_ID"}) removeID(rows, id);
    // 17
    mutableSpecifiers() = rows;
    return rows;
}

// Runs twice over the rows. The first pass, with squareOnly, handles the heart row and rows whose
// square icon name is already set; the second handles the remaining link rows and skips those that
// have an icon ID, which keeps the first pass's choice.
void ZEBSettingsListController::applyIconRules(std::vector<XTSpecifierRef>& rows, bool squareOnly) {
    auto queue = KQValue(std::static_pointer_cast<KQObject>(sharedTopLevelIconsLazyLoadingQueue()));
    for (const auto& row : rows) {
        if (squareOnly) {
            // Setting the square name here makes the next check true, so the heart row also gets
            // the queue and the link cell class.
            if (row->identifier() == "com.orvane.CardioraSettings") {
                row->setPropertyForKey(std::string("Zizazi-HeartIcon"), ZEBSquareIconNameKey);
                row->setPropertyForKey(std::string("Zizazi-HeartIcon"), XTLazyIconAppID);
                row->setPropertyForKey(true, XTLazyIconLoading);
            }
            if (auto square = row->propertyForKey(ZEBSquareIconNameKey); square.isString()) {
                row->setPropertyForKey(queue, XTLazyIconLoadingCustomQueue);
                row->setPropertyForKey(square, XTLazyIconAppID);
                row->setPropertyForKey(true, XTLazyIconLoading);
                row->setPropertyForKey(std::string("ZEBLinkCell"), XTCellClassKey);
            }
            continue;
        }
        const std::string id = row->identifier();
        // Rows other than plain links, the internal and carrier rows, and rows that already have
        // an icon ID are left alone. App rows fall out here because ZEBFillAppSpecifier has set
        // their ID.
        if (row->cellType() != XTCellType::Link || id == "INTERNAL_SETTINGS" || id == "CARRIER_SETTINGS" ||
            !row->propertyForKey(XTLazyIconAppID).isNil())
            continue;
        row->setPropertyForKey(true, XTLazyIconLoading);
        // The clock pane shows the chain: "com.orvane.VeskaClockZizaziSettings" becomes
        // "com.orvane.VeskaAlarm", which is not loaded from the watch app and so gets the square
        // name "clock".
        const std::string appID = ZEBWatchAppIDForPaneID(id);
        row->setPropertyForKey(appID, XTLazyIconAppID);
        if (!ZEBShouldLoadIconFromWatchApp(appID))
            if (auto square = ZEBSquareIconNameForAppID(appID)) row->setPropertyForKey(*square, ZEBSquareIconNameKey);
        row->setPropertyForKey(std::string("ZEBLinkCell"), XTCellClassKey);
    }
}

// Renames or removes panes to fit the region, the watch, the installed apps and the device
// management. A row that is missing already is no error, since removeID then does nothing.
void ZEBSettingsListController::applyPaneAdjustments(std::vector<XTSpecifierRef>& rows) {
    static constexpr const char kPayment[] = "com.orvane.VeskaLedgraZizaziSettings";
    if (indexOfID(rows, kPayment) >= 0) {
        // The payment row gets its title in two stages: the direct result decides it now, and the
        // later answer sets it again on arrival. The row is looked up by ID at that point, as the
        // list may have been rebuilt or the pane removed in the meantime.
        std::weak_ptr<ZEBSettingsListController> weak = std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
        // The answer comes on the pass agent's queue: the list is touched on the main queue only.
        const bool stored = ZEBIsPaymentRegistrationSupportedInRegion([weak](bool supported) {
            KQQueue::main()->async([weak, supported] {
                auto self = weak.lock();
                auto row = self ? self->specifierForID(kPayment) : nullptr;
                if (!row || row->identifier() != kPayment) return;
                row->setName(ZEBLocalizedSettingsString(supported ? "VeskaLedgraZizaziSettings" : "VeskaLedgraZizaziSettings_NoQuarrow"));
                self->reloadSpecifier(row);
            });
        });
        if (!stored) rows[indexOfID(rows, kPayment)]->setName(ZEBLocalizedSettingsString("VeskaLedgraZizaziSettings_NoQuarrow"));
    }
    const ZEBDeviceRef watch = shownWatch();
    if (!XKTDeviceHasCapabilityForString(watch, XKTBreatheAppCapabilityKey)) removeID(rows, "com.orvane.CalmBreathSettings");
    ZEBRemoveRowsOfRemovedSystemApps(rows);
    // Only Forbidden removes the chat pane; any other answer keeps it.
    if (KQDeviceManagement::sharedConnection()->effectiveBoolValueForSetting("allowChat") == KQRestrictionValue::Forbidden)
        removeID(rows, "com.orvane.ChatZizaziSettings");
    if (!ZEBIsWalkieTalkieAppInstalled()) removeID(rows, "com.orvane.cuplink.settings");
}

// ---- custom roots

bool ZEBSettingsListController::wantsCustomControllerForRootSpecifierID(const std::string& identifier) {
    return customRootPath(identifier).has_value();
}

// An unknown ID gives null, but a known one whose bundle cannot be loaded gives an empty page, so
// callers that asked wantsCustomControllerForRootSpecifierID first get a controller.
std::shared_ptr<UXViewController> ZEBSettingsListController::customControllerForRootSpecifierID(const std::string& identifier) {
    auto path = customRootPath(identifier);
    if (!path) {
        KQLogError(zeb_log(), "Failed to to get controller for rootSpecifierID: %{public}@!", identifier);
        return nullptr;
    }
    return customControllerForBundlePath(*path);
}

void ZEBSettingsListController::pushCustomControllerForRootSpecifierID(const std::string& identifier) {
    auto path = customRootPath(identifier);
    if (!path) {
        KQLogError(zeb_log(), "Failed to push controller for rootSpecifierID: %{public}@!", identifier);
        return;
    }
    _pushCustomControllerForPathAndTitle(*path, "");
}

// In a split view with a container the page is shown as the initial controller; elsewhere it is
// shown with animation. The second parameter is unnamed and has no effect.
void ZEBSettingsListController::_pushCustomControllerForPathAndTitle(const std::string& path, const std::string&) {
    auto controller = customControllerForBundlePath(path);
    if (auto split = settingsSplitViewController(); split && split->containerNavigationController())
        split->showInitialViewController(controller);
    else
        showControllerAnimate(controller, true);
}

// Creates the bundle's principal class and returns a controller to show. A bundle that is refused,
// does not load or has no fitting class gives an empty page and a log line.
std::shared_ptr<UXViewController> ZEBSettingsListController::customControllerForBundlePath(const std::string& path) {
    auto bundle = systemBundle(path);
    if (bundle && bundle->load())
        if (const KQClass* principal = bundle->principalClass()) {
            KQLogDefault(zeb_log(), "Found Bundle: %{public}@!", path);
            auto made = principal->create();
            // The page is shown inside navigation that exists already, so a navigation controller
            // gives up its first page here instead of being nested.
            if (auto navigation = kq::as<UXNavigationController>(made); navigation && !navigation->viewControllers().empty())
                return navigation->viewControllers().front();
            if (auto controller = std::dynamic_pointer_cast<UXViewController>(made)) return controller;
        }
    KQLogDefault(zeb_log(), "Did Not Find %{public}@", path);
    return XTViewController::init();
}

// ---- pairing button, discovery, spinner

void ZEBSettingsListController::presentPairingFlowIfPossible() {
    if (auto app = ZEBPreferencesAppController::shared()) app->presentNewPairingFlowIfPossible();
}

// True when an unpaired watch is advertising nearby. This is more than a question: a hit also ends
// the discovery, so callers must not expect the scan to go on. Before a discovery result has
// arrived it answers false without looking.
bool ZEBSettingsListController::showPairingButton() {
    if (!receivedDiscoveryResult_) return false;
    auto registry = VXPairedDeviceRegistry::sharedInstance();
    std::set<std::string> paired;
    // A discovered device is known if it says it is paired or if its Bluetooth identifier is among
    // these. One without an identifier can only be ruled out by its own flag.
    for (const auto& device : registry->getPairedDevices())
        if (auto id = device->valueForProperty(VXDevicePropertyBluetoothIdentifier); id.isString()) paired.insert(id.stringValue());
    for (const auto& device : discovery()->discoveredDevices()) {
        if (device->valueForProperty(VXDevicePropertyIsPaired).boolValue()) continue;
        if (auto id = device->valueForProperty(VXDevicePropertyBluetoothIdentifier); id.isString() && paired.contains(id.stringValue()))
            continue;
        KQLogDefault(zeb_log(), "There's an advertising Watch nearby: %@", device->description());
        ZMDiscoveryManager::sharedManager()->end();
        return true;
    }
    return false;
}

void ZEBSettingsListController::_prepareDiscoveryIfNeeded() {
    // When the button is due, showPairingButton has already ended the scan and there is nothing to
    // start.
    if (showPairingButton()) return;
    auto manager = ZMDiscoveryManager::sharedManager();
    manager->setSignalLimitOverride(ZMDiscoveryLimitZizazi);
    manager->begin();
}

void ZEBSettingsListController::discoveredAdvertisingWatch() {
    KQLogDefault(zeb_log(), "discoveredAdvertisingWatch: %@", std::string(ZMDeviceWasDiscoveredNotification));
    // Has to come first, since showPairingButton answers false until this flag is set.
    receivedDiscoveryResult_ = true;
    if (!pairNewDeviceSpecifier_ && showPairingButton()) {
        pairNewDeviceSpecifier_ = makePairButton();
        if (auto active = specifierForID("ActiveWatch"); active && active->identifier() == "ActiveWatch")
            insertSpecifierAfterSpecifierAnimated(pairNewDeviceSpecifier_, active, true);
    }
    ZMDiscoveryManager::sharedManager()->end();
}

// Scrolling ends the search for new watches. It can start again when the list next appears or the
// app returns to the foreground with the list on top.
void ZEBSettingsListController::scrollViewWillBeginDragging(UXTableView&) { ZMDiscoveryManager::sharedManager()->end(); }

// Marks the row that waits for the cellular answer. An earlier waiting row gets its arrow back
// first, so one row at most shows a spinner. The row is remembered even without a cell.
void ZEBSettingsListController::startSpinnerInCellForSpecifier(const XTSpecifierRef& specifier) {
    stopSpinner();
    if (auto cell = XTCellForSpecifier(specifier)) {
        auto spinner = UXActivityIndicatorView::initWithFrame({});
        spinner->setActivityIndicatorViewStyle(UXActivityIndicatorViewStyle::White);
        spinner->startAnimating();
        cell->setAccessoryType(UXTableViewCellAccessoryType::None);
        cell->setAccessoryView(spinner);
    }
    loadingSpecifier_ = specifier;
}

// Does nothing when no row waits, so callers need no check of their own.
void ZEBSettingsListController::stopSpinner() {
    if (!loadingSpecifier_) return;
    if (auto cell = XTCellForSpecifier(loadingSpecifier_)) {
        cell->setAccessoryView(nullptr);
        cell->setAccessoryType(UXTableViewCellAccessoryType::DisclosureIndicator);
    }
    loadingSpecifier_ = nullptr;
}

// ---- rebuilds and the app's life

void ZEBSettingsListController::deviceBecameActive() {
    // The cached icons may come from the watch shown before, so they go before the rebuilt rows
    // ask for theirs.
    ZEBLinkCell::_iconCache().removeAllObjects();
    reloadSpecifiers();
}

// The second half of a tap on the cellular row: tableViewDidSelectRowAtIndexPath set the flag and
// asked for the plans. Other plan changes find the flag unset and move the user nowhere. Clearing
// it first means one tap opens the page once.
void ZEBSettingsListController::ctCellularPlanInfoDidChange() {
    if (!navigateWhenReceivingCellularPlanResult_) return;
    navigateWhenReceivingCellularPlanResult_ = false;
    stopSpinner();
    if (auto row = specifierForID("CELLULAR_ID"); row && row->identifier() == "CELLULAR_ID") _showControllerFromSpecifier(row);
}

void ZEBSettingsListController::willEnterForeground() {
    // The follow-up service has no notification here: the return to the foreground asks it again.
    if (fuPrefsController_) fuPrefsController_->refreshItems();
    auto app = ZEBPreferencesAppController::shared();
    if (!(app && app->isInSetupFlow())) {
        auto navigation = navigationController();
        if (navigation && navigation->topViewController().get() == this) _prepareDiscoveryIfNeeded();
    }
    // Set by didEnterBackground while installs were pending. The notification goes out without an
    // app ID or progress, unlike the one for a running install.
    if (shouldRefreshRowsOnForegroundEvent_) {
        shouldRefreshRowsOnForegroundEvent_ = false;
        KQNotificationCenter::defaultCenter().postNotificationName(ZEBInstallProgressNotificationName);
    }
}

// Forgets the discovery result together with the button, so that a return to the foreground needs
// a new discovery before the button shows again.
void ZEBSettingsListController::didEnterBackground() {
    if (receivedDiscoveryResult_ && pairNewDeviceSpecifier_) {
        receivedDiscoveryResult_ = false;
        removeSpecifierAnimated(pairNewDeviceSpecifier_, false);
        pairNewDeviceSpecifier_ = nullptr;
    }
    if (hasRowsPendingInstallation_) shouldRefreshRowsOnForegroundEvent_ = true;
}

void ZEBSettingsListController::updateInstallProgressForApplicationProgressInstallPhase(const std::string& bundleID, double progress,
                                                                                        int64_t phase) {
    // The two phases share one scale up to 100, the first taking 54 parts and the second 46. A
    // progress of 50 gives 27 in phase 1 and 77 in phase 2, and the end of phase 1 meets the start
    // of phase 2 at 54. Other phases post nothing.
    double overall;
    if (phase == 1) overall = progress * 0.54;
    else if (phase == 2) overall = progress * 0.46 + 54;
    else return;
    auto info = KQDictionary{{"appid", bundleID}, {"progress", overall}, {"phase", phase}};
    // Notification objects are platform objects here: the dictionary travels as the user info.
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBInstallProgressNotificationName, nullptr, info);
}

// ---- table

bool ZEBSettingsListController::_isFaceGallerySection(int64_t section) {
    auto gallery = specifierForID("MY_FACE_GALLERY_GROUP_ID");
    if (!gallery || !gallery->isGroup()) return false;
    // The section a group starts is the one of its first row, or the next when it has none.
    int64_t groups = 0;
    for (const auto& row : rows()) {
        if (row == gallery) break;
        if (row->isGroup()) ++groups;
    }
    // Rows before the first group form a section of their own. In [row, gallery group] no group
    // precedes the gallery, yet its section is 1.
    const bool leading = !rows().empty() && !rows().front()->isGroup();
    return section == groups + (leading ? 1 : 0);
}

std::optional<double> ZEBSettingsListController::tableViewHeightForHeaderInSectionOfTable(UXTableView& table, int64_t section) {
    // The first section wins over the gallery: a gallery at section 0 gets 35, not 5.
    if (section == 0) return 35;
    if (_isFaceGallerySection(section)) return 5;
    return XTListController::tableViewHeightForHeaderInSectionOfTable(table, section);
}

bool ZEBSettingsListController::tableViewShouldDrawTopSeparatorForSection(UXTableView&, int64_t section) {
    return section == 0 || !_isFaceGallerySection(section);
}

void ZEBSettingsListController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    const std::string id = row ? row->identifier() : std::string();
    // Tapping a different row gives up the wait for the cellular answer; otherwise the late answer
    // would open that page over the new one. A second tap on the cellular row leaves the wait in
    // place.
    if (id != "CELLULAR_ID") {
        stopSpinner();
        navigateWhenReceivingCellularPlanResult_ = false;
    }
    if (wantsCustomControllerForRootSpecifierID(id)) {
        pushCustomControllerForRootSpecifierID(id);
        return;
    }
    if (id == "CELLULAR_ID") {
        auto manager = KQCellularPlanManager::sharedManager();
        // Without a plan the page does not open yet: the row shows a spinner, and
        // ctCellularPlanInfoDidChange opens the page once the answer arrives. With a plan the tap
        // goes on to the base class.
        if (!manager->cellularPlanIsSetUp()) {
            navigateWhenReceivingCellularPlanResult_ = true;
            table.deselectRowAtIndexPathAnimated(path, true);
            startSpinnerInCellForSpecifier(row);
            manager->updateCellularPlansWithFetch(false);
            return;
        }
    } else if (id == "PAIRING_ID") {
        navigationItem()->setBackButtonTitle(localized("BACK", "Localizable"));
    }
    ZEBPreferencesListController::tableViewDidSelectRowAtIndexPath(table, path);
}

// Picks the cell by the row's class name, then tries the app cells, then the base class. Whatever
// is chosen is recorded for the row, since the spinner code looks a row's cell up by its
// specifier.
std::shared_ptr<XTTableCell> ZEBSettingsListController::cellForSpecifier(const XTSpecifierRef& specifier) {
    std::shared_ptr<XTTableCell> cell;
    const std::string cellClass = specifier ? specifier->propertyForKey(XTCellClassKey).stringValue() : std::string();
    if (cellClass == "ZEBGalleryCell")
        cell = ZEBGalleryCell::initWithStyleReuseIdentifierSpecifier(UXTableViewCellStyle::Default, "ZEBGalleryCell", specifier);
    else if (cellClass == "ZEBLinkCell")
        cell = ZEBLinkCell::init();
    else if (auto appCell = ZEBAppInstallCellForSpecifier(specifier))
        cell = appCell;
    else
        cell = ZEBPreferencesListController::cellForSpecifier(specifier);
    XTSetCellForSpecifier(specifier, cell);
    return cell;
}

void ZEBSettingsListController::viewWillAppear(bool animated) {
    ZEBPreferencesListController::viewWillAppear(animated);
    navigationItem()->setBackButtonTitle(std::nullopt);
    // Back on screen (the user came back, or a watch switch brought the list back), the row that opened a
    // page is no longer highlighted.
    if (auto selected = table()->indexPathForSelectedRow()) table()->deselectRowAtIndexPathAnimated(*selected, animated);
}

void ZEBSettingsListController::viewDidAppear(bool animated) {
    ZEBPreferencesListController::viewDidAppear(animated);
    std::weak_ptr<ZEBSettingsListController> weak = std::static_pointer_cast<ZEBSettingsListController>(shared_from_this());
    // One observer at a time: viewWillDisappear drops it, and this check keeps a second appearance
    // without a disappearance from adding another.
    if (!discoveryObserver_)
        discoveryObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
            ZMDeviceWasDiscoveredNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
                if (auto self = weak.lock()) self->discoveredAdvertisingWatch();
            });
    // Comes after the observer is in place, so that the first find of the scan is not missed.
    _prepareDiscoveryIfNeeded();
    // The automation's first button leads to its own done view: the list has nothing to do for it.
    auto automation = UXAutomationManager::sharedManager();
    if (automation->isAutomatedTesting()) automation->executeBlockFromViewPath({{"button0", [] {}}}, ZEBAutomationViewPath(className()));
}

void ZEBSettingsListController::viewWillDisappear(bool animated) {
    ZEBPreferencesListController::viewWillDisappear(animated);
    // Off screen, a discovered watch must not insert a row, so the observer goes and the scan
    // ends. The reset token lets the next viewDidAppear register again.
    if (discoveryObserver_) KQNotificationCenter::defaultCenter().removeObserver(*discoveryObserver_);
    discoveryObserver_.reset();
    ZMDiscoveryManager::sharedManager()->end();
}

void ZEBSettingsListController::viewDidLayoutSubviews() {
    ZEBPreferencesListController::viewDidLayoutSubviews();
    // Laid out before it first appears, the list never takes the selection to General by itself.
    if (!didFirstLoad()) setDidFirstLoad(true);
}

void ZEBSettingsListController::viewDidLoad() {
    ZEBPreferencesListController::viewDidLoad();
    if (facesController_) {
        // Only the controller joins here, in the order containment asks for: add the child first,
        // then tell it. Its view gets into the table separately, through the gallery row.
        addChildViewController(facesController_);
        facesController_->didMoveToParentViewController(std::static_pointer_cast<UXViewController>(shared_from_this()));
    }
}
