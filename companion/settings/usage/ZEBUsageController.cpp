/*
 * Shows the watch's storage, battery times and app sizes, and lets a purgeable bundle be deleted
 * from its own page. init asks for the usage; handleUsageResponseError copies the answer into
 * members, requests icons and rebuilds the list, and specifiers() turns the members into rows
 * whose values come from registered getters. A purgeable row carries its raw record to the detail
 * pane, which sends it back for the purge and then has the usage pane, found through the row's
 * target, drop the bundle. Callbacks hold the panes weakly, so a pane may go away while a request
 * runs.
 */
#include "companion/settings/usage/ZEBUsageController.h"

#include <algorithm>
#include <cmath>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "companion/settings/ZEBSettingsListController.h"
#include "companion/shell/ZEBPreferencesListController.h"
#include "platform/kits/icons/VeskaIconFerry.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/settingskit/XTBarButtonSpinnerView.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/log/KQLog.h"
#include "platform/settingskit/XTStorageReporting.h"
#include "platform/settingskit/XTUsageFormat.h"
#include "platform/ui/UXLayoutDirection.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXNavigationController.h"

// Rows refer to classes and getters by string: the storage group names "ZEBUsageTotalUsedHeader"
// and the value rows use selectors such as "appUsage:". A name changed on one side alone no longer
// matches.
KQ_REGISTER_CLASS(ZEBUsageController)
KQ_REGISTER_CLASS(ZEBUsageBundleDetailController)
KQ_REGISTER_CLASS(ZEBUsageTotalUsedHeader)
KQ_REGISTER_METHOD(ZEBUsageController, "appUsage:", [](ZEBUsageController& self, const KQArray& args) {
    return self.appUsage(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBUsageController, "usageTime:", [](ZEBUsageController& self, const KQArray& args) {
    return self.usageTime(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBUsageController, "standbyTime:", [](ZEBUsageController& self, const KQArray& args) {
    return self.standbyTime(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBUsageController, "ecoModeTime:", [](ZEBUsageController& self, const KQArray& args) {
    return self.ecoModeTime(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBUsageBundleDetailController, "valueForSpecifier:",
                   [](ZEBUsageBundleDetailController& self, const KQArray& args) {
                       return self.valueForSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZEBUsageBundleDetailController, "confirmDeletion",
                   [](ZEBUsageBundleDetailController& self, const KQArray&) { self.confirmDeletion(); })
KQ_REGISTER_METHOD(ZEBUsageBundleDetailController, "delete",
                   [](ZEBUsageBundleDetailController& self, const KQArray&) { self.deleteBundle(); })

namespace {

std::string text(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, ZEBUsageTable);
}

// Anything but a number counts as 0. Negative values are raised to 0 before the cast, because
// converting a double such as -5.0 to an unsigned type is undefined. NaN gives 0 too, since
// std::max keeps its first argument when the comparison is false.
uint64_t bytes(const KQValue& v) { return v.isNumber() ? uint64_t(std::max(0.0, v.doubleValue())) : 0; }
// Keeps a size that was not sent apart from a size of 0, which the photos row needs.
std::optional<uint64_t> optionalBytes(const KQValue& v) {
    return v.isNumber() ? std::optional<uint64_t>(bytes(v)) : std::nullopt;
}
// An empty identifier is treated like a missing one, so no row is built for it.
std::optional<std::string> optionalString(const KQValue& v) {
    return v.isString() && !v.stringValue().empty() ? std::optional<std::string>(v.stringValue()) : std::nullopt;
}

// Keeps the raw record beside the parsed fields: the purge request sends it back as it came, and
// the detail pane parses it again from the row.
ZEBUsageBundle bundleFrom(const KQDictionary& record) {
    ZEBUsageBundle bundle;
    bundle.record = record;
    bundle.name = record["name"].stringValue();
    bundle.bundleIdentifier = record["bundleIdentifier"].stringValue();
    bundle.totalSize = bytes(record["totalSize"]);
    bundle.isPurgeable = record["isPurgeable"].boolValue();
    for (const auto& value : record["categories"].arrayValue()) {
        const KQDictionary c = value.dictionaryValue();
        bundle.categories.push_back({c["name"].stringValue(), bytes(c["size"])});
    }
    return bundle;
}

// Rows without a size sort after every row with one.
int64_t sortSize(const XTSpecifierRef& row) {
    const KQValue size = row->propertyForKey(ZEBUsageTotalSizeKey);
    // bytes() never gives less than 0, so -1 puts a row without a size below an app whose size is
    // 0.
    return size.isNumber() ? int64_t(size.doubleValue()) : -1;
}

}  // namespace

std::shared_ptr<ZEBUsageController> ZEBUsageController::init() {
    auto pane = std::shared_ptr<ZEBUsageController>(new ZEBUsageController());
    pane->_initListController();
    pane->jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    // The request goes out only when init runs on the main queue. Otherwise the pane shows its
    // spinner until something else calls handleUsageResponseError.
    if (KQQueue::current() == KQQueue::main()) {
        // The pane owns the manager, so a strong reference in the callback could keep both alive.
        // An answer for a pane that is gone is dropped.
        std::weak_ptr<ZEBUsageController> weak = pane;
        pane->jusManager_->getUsage([weak](std::optional<KQDictionary> usage, KQErrorRef error) {
            if (auto self = weak.lock()) self->handleUsageResponseError(usage, error);
        });
    }
    return pane;
}

// Takes the outcome of the request, good or bad. hasFetchedUsage_ says that an outcome came and
// answered_ that it held data; if the first outcome is a failure, answered_ stays false and the
// list keeps its spinner under the alert.
void ZEBUsageController::handleUsageResponseError(const std::optional<KQDictionary>& usage, const KQErrorRef& error) {
    hasFetchedUsage_ = true;
    if (!usage || error) {
        XKTPresentTrovikUnreachableServiceAlertLeavingPage(std::dynamic_pointer_cast<UXViewController>(shared_from_this()),
                                                           "Usage Loading");
        return;
    }
    const KQDictionary& u = *usage;
    answered_ = true;
    trusted_ = u[kJUSUsageBatteryTrustedKey].boolValue();
    partiallyCharged_ = u[kJUSUsagePartiallyChargedKey].boolValue();
    usageTime_ = float(u[kJUSUsageUsageKey].doubleValue());
    standbyTime_ = float(u[kJUSUsageStandbyKey].doubleValue());
    // Both lists are emptied before they are filled, so a second answer replaces the entries
    // instead of doubling them.
    appUsages_.clear();
    for (const auto& value : u[kJUSUsageAppsKey].arrayValue()) {
        const KQDictionary app = value.dictionaryValue();
        appUsages_.push_back({app["name"].stringValue(), app["bundleIdentifier"].stringValue(), bytes(app["totalSize"])});
    }
    bundleUsages_.clear();
    for (const auto& b : u[kJUSUsageBundlesKey].arrayValue()) bundleUsages_.push_back(bundleFrom(b.dictionaryValue()));
    usedStorage_ = bytes(u[kJUSUsageUsedStorageKey]);
    availableStorage_ = bytes(u[kJUSUsageAvailableStorageKey]);
    songsUsage_ = bytes(u[kJUSUsageSongsKey]);
    audiobooksUsage_ = bytes(u[kJUSUsageAudiobooksKey]);
    audioCoursesUsage_ = bytes(u[kJUSUsageAudioCoursesKey]);
    audioPodcastsUsage_ = bytes(u[kJUSUsageAudioPodcastsKey]);
    // The photo sizes stay optional, so that no data can be told from zero; the sizes above fall
    // back to 0.
    cameraRollUsage_ = optionalBytes(u[kJUSUsageCameraRollKey]);
    photoLibraryUsage_ = optionalBytes(u[kJUSUsagePhotoLibraryKey]);
    photoStreamUsage_ = optionalBytes(u[kJUSUsagePhotoStreamKey]);
    musicBundleIdentifier_ = optionalString(u[kJUSUsageMusicBundleIdKey]);
    photosBundleIdentifier_ = optionalString(u[kJUSUsagePhotosBundleIdKey]);
    podcastsBundleIdentifier_ = optionalString(u[kJUSUsagePodcastsBundleIdKey]);
    // Must come before the reload: it puts the blank icons into appIcons_, where sizeRow looks
    // them up. The other way round, the first rows would be built without an icon.
    fetchIcons();
    reloadSpecifiers();
}

void ZEBUsageController::fetchIcons() {
    std::vector<std::string> identifiers;
    for (const auto& app : appUsages_) identifiers.push_back(app.bundleIdentifier);
    for (const auto& bundle : bundleUsages_) identifiers.push_back(bundle.bundleIdentifier);
    for (const auto& id : {musicBundleIdentifier_, photosBundleIdentifier_, podcastsBundleIdentifier_})
        if (id) identifiers.push_back(*id);
    auto ferry = VeskaIconFerry::sharedInstance();
    const int64_t variant = UXScreen::mainScreen()->scale() > 2 ? 48 : 47;
    std::weak_ptr<ZEBUsageController> weak = kq::as<ZEBUsageController>(shared_from_this());
    for (const auto& id : identifiers) {
        // This identifier takes its icon from an image loaded here and is not requested from the
        // ferry. If no image is found it gets no entry, and its row is built without an icon.
        if (id == "com.orvane.MobileCardfile") {
            if (auto name = ZEBSquareIconNameForAppID(id))
                if (auto image = UXImage::imageNamedInBundleScale(*name, nullptr, UXScreen::mainScreen()->scale()))
                    appIcons_[id] = ZEBIconImageForDisplay(image);
            continue;
        }
        // An icon that came for an earlier answer stays in place instead of falling back to the
        // blank one.
        if (!appIcons_.count(id)) appIcons_[id] = XTTableCell::blankIcon();
        ferry->getIconForBundleIDIconVariantBlockTimeout(id, variant, [weak, id](UXImageRef icon) {
            // The handler changes appIcons_ and the rows, which are used on the main queue, so the
            // icon is passed there from whatever queue the ferry calls back on.
            KQQueue::main()->async([weak, id, icon] {
                if (auto self = weak.lock()) self->handleIconForBundleIdentifier(id, icon);
            });
        }, -1);
    }
}

void ZEBUsageController::handleIconForBundleIdentifier(const std::string& bundleIdentifier, const UXImageRef& icon) {
    if (!icon) {
        KQLogDefault(zeb_log(), "No usage icon for %{public}@", bundleIdentifier);
        return;
    }
    // Stored before the row is looked up, so an icon that comes while its row is missing is still
    // used when sizeRow builds the row later.
    appIcons_[bundleIdentifier] = icon;
    auto row = specifierForID(appSpecifierIDForBundleId(bundleIdentifier));
    // The row may be gone by now, for instance after removeBundle; then just the stored icon
    // changes.
    if (!row || row->identifier() != appSpecifierIDForBundleId(bundleIdentifier)) return;
    row->setPropertyForKey(KQValue(icon), XTIconImageKey);
    reloadSpecifier(row);
}

UXImageRef ZEBUsageController::appIcon(const std::string& bundleIdentifier) const {
    auto it = appIcons_.find(bundleIdentifier);
    return it == appIcons_.end() ? nullptr : it->second;
}

// Builds the rows for apps, bundles and media alike. The target is this pane, both for the
// appUsage: getter and because the detail page's usagePane() finds its way back through it.
// Without a size the property is left off, which appUsage shows as a dash and sortSize puts last.
XTSpecifierRef ZEBUsageController::sizeRow(const std::string& title, const std::string& bundleIdentifier,
                                           std::optional<uint64_t> size) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        title, shared_from_this(), {}, KQSelector("appUsage:"), nullptr, XTCellType::TitleValue, nullptr);
    row->setIdentifier(appSpecifierIDForBundleId(bundleIdentifier));
    if (size) row->setPropertyForKey(*size, ZEBUsageTotalSizeKey);
    if (auto icon = appIcon(bundleIdentifier)) row->setPropertyForKey(KQValue(icon), XTIconImageKey);
    row->setPropertyForKey(std::string("XTUsageBundleCell"), XTCellClassKey);
    return row;
}

std::vector<XTSpecifierRef> ZEBUsageController::specifiers() {
    navigationItem()->setTitle(text("USAGE_TITLE"));
    // Rows are built once and then served from the base class, so changed members show only after
    // a reload. The title is set above this return and therefore on every call.
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    std::vector<XTSpecifierRef> rows;
    auto storage = XTSpecifier::groupSpecifierWithName(text("STORAGE_HEADER"));
    storage->setIdentifier("StorageGroup");
    storage->setPropertyForKey(std::string("ZEBUsageTotalUsedHeader"), XTHeaderCellClassGroupKey);
    storage->setPropertyForKey(KQFormat(text("USED"), storageString(usedStorage_)), "usedText");
    storage->setPropertyForKey(KQFormat(text("AVAILABLE"), storageString(availableStorage_)), "availableText");
    rows.push_back(storage);
    if (!answered_) {
        rows.push_back(XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            "", nullptr, {}, {}, nullptr, XTCellType::Spinner, nullptr));
    } else {
        std::vector<XTSpecifierRef> sized;
        for (const auto& app : appUsages_) sized.push_back(sizeRow(app.name, app.bundleIdentifier, app.totalSize));
        for (const auto& bundle : bundleUsages_) {
            auto row = sizeRow(bundle.name, bundle.bundleIdentifier, bundle.totalSize);
            // Only purgeable bundles open a detail page. The record travels in the row's user
            // info, from which usageBundle() parses it.
            if (bundle.isPurgeable) {
                row->setCellType(XTCellType::LinkList);
                row->setDetailControllerClass(ZEBUsageBundleDetailController::kqClass());
                row->setUserInfo(bundle.record);
            }
            sized.push_back(row);
        }
        if (musicBundleIdentifier_)
            sized.push_back(sizeRow(text("MUSIC"), *musicBundleIdentifier_,
                                    songsUsage_ + audiobooksUsage_ + audioCoursesUsage_));
        if (photosBundleIdentifier_) {
            // Stays empty unless at least one part was sent. With a camera roll of 2000 and
            // nothing else the sum is 2000; with no parts the row shows a dash instead of NO_DATA.
            std::optional<uint64_t> photos;
            for (const auto& part : {cameraRollUsage_, photoLibraryUsage_, photoStreamUsage_})
                if (part) photos = photos.value_or(0) + *part;
            sized.push_back(sizeRow(text("PHOTO"), *photosBundleIdentifier_, photos));
        }
        if (podcastsBundleIdentifier_)
            sized.push_back(sizeRow(text("PODCASTS"), *podcastsBundleIdentifier_, audioPodcastsUsage_));
        // Largest first. Rows of equal size keep the order in which they were added: apps,
        // bundles, music, photos, podcasts.
        std::stable_sort(sized.begin(), sized.end(),
                         [](const XTSpecifierRef& a, const XTSpecifierRef& b) { return sortSize(a) > sortSize(b); });
        rows.insert(rows.end(), sized.begin(), sized.end());
    }
    auto battery = XTSpecifier::groupSpecifierWithName(text("BATTERY_HEADER"));
    battery->setIdentifier("BatteryGroup");
    // Distrust is tested first, so a watch that is both untrusted and partially charged shows
    // BAD_VALUES. Before an answer there is no footer, since neither flag means anything yet.
    if (answered_ && !trusted_) battery->setPropertyForKey(text("BAD_VALUES"), XTFooterTextGroupKey);
    else if (answered_ && partiallyCharged_) battery->setPropertyForKey(text("CHARGING"), XTFooterTextGroupKey);
    rows.push_back(battery);
    auto titleValue = [&](const char* key, const char* getter) {
        return XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text(key), shared_from_this(), {}, KQSelector(getter), nullptr, XTCellType::TitleValue, nullptr);
    };
    // These members are replaced on every build, so a row kept from before a reload is no longer
    // the one in the list.
    usageSpecifier_ = titleValue("USAGE", "usageTime:");
    usageSpecifier_->setIdentifier("USAGE");
    standbySpecifier_ = titleValue("STANDBY", "standbyTime:");
    standbySpecifier_->setIdentifier("STANDBY");
    rows.push_back(usageSpecifier_);
    rows.push_back(standbySpecifier_);
    auto eco = XTSpecifier::groupSpecifierWithID("EcoModeGroup");
    eco->setPropertyForKey(text("ECO_MODE_FOOTER"), XTFooterTextGroupKey);
    rows.push_back(eco);
    ecoModeSpecifier_ = titleValue("ECO_MODE", "ecoModeTime:");
    ecoModeSpecifier_->setIdentifier("ECO_MODE");
    rows.push_back(ecoModeSpecifier_);
    setSpecifiers(rows);
    return XTListController::specifiers();
}

// Three results: a dash when the row has no size, NO_DATA for a size of 0, and a formatted byte
// count otherwise.
KQValue ZEBUsageController::appUsage(const XTSpecifierRef& row) const {
    const KQValue size = row ? row->propertyForKey(ZEBUsageTotalSizeKey) : KQValue();
    if (!size.isNumber()) return dash();
    // The size passes through float, which steps by 64 near 600 million; 600000000 is a multiple
    // of 64 and comes through unchanged.
    return prettyUsageString(float(size.doubleValue()));
}

KQValue ZEBUsageController::usageTime(const XTSpecifierRef&) const { return formatedUsageTimeString(usageTime_); }
KQValue ZEBUsageController::standbyTime(const XTSpecifierRef&) const { return formatedUsageTimeString(standbyTime_); }
KQValue ZEBUsageController::ecoModeTime(const XTSpecifierRef&) const {
    return answered_ || hasFetchedUsage_ ? text("ECO_MODE_SUCCESS") : dash();
}

std::string ZEBUsageController::storageString(uint64_t size) const {
    return answered_ ? KQByteCountFormatter::stringFromByteCount(size) : dash();
}

std::string ZEBUsageController::formatedUsageTimeString(float seconds) const {
    // Untrusted battery values hide the times even though the numbers were received.
    if (!answered_ || !trusted_) return dash();
    return XTLocalizedTimeStringWithDays(int64_t(seconds), usesAbbreviatedTimes());
}

// Measures both times in full, each with its title, and abbreviates both as soon as one does not
// fit, so the two rows keep the same style.
bool ZEBUsageController::usesAbbreviatedTimes() const {
    // Asks isViewLoaded first, so that reading a value does not load the view. Without a usable
    // width the screen's width is taken. The const_cast is there because view() is called from a
    // const method.
    double width = isViewLoaded() ? const_cast<ZEBUsageController*>(this)->view()->bounds().width() : 0;
    if (width <= 0) width = UXScreen::mainScreen()->bounds().width();
    return !XTTitleValueRowFitsWidth(text("USAGE"), XTLocalizedTimeStringWithDays(int64_t(usageTime_), false), width) ||
           !XTTitleValueRowFitsWidth(text("STANDBY"), XTLocalizedTimeStringWithDays(int64_t(standbyTime_), false), width);
}

std::string ZEBUsageController::prettyUsageString(float size) {
    if (size > 0) return KQByteCountFormatter::stringFromByteCount(uint64_t(size));
    return text("NO_DATA");
}

std::string ZEBUsageController::dash() { return "\u2014"; }

std::string ZEBUsageController::appSpecifierIDForBundleId(const std::string& bundleIdentifier) {
    return KQFormat("app.%@", bundleIdentifier);
}

// Drops the bundle from the stored list as well as from the table; with the row alone removed, the
// next rebuild would show it again. An unknown identifier changes nothing.
void ZEBUsageController::removeBundle(const std::string& bundleIdentifier) {
    std::erase_if(bundleUsages_, [&](const ZEBUsageBundle& b) { return b.bundleIdentifier == bundleIdentifier; });
    if (auto row = specifierForID(appSpecifierIDForBundleId(bundleIdentifier))) removeSpecifierAnimated(row, true);
}

std::shared_ptr<ZEBUsageBundleDetailController> ZEBUsageBundleDetailController::init() {
    auto pane = std::shared_ptr<ZEBUsageBundleDetailController>(new ZEBUsageBundleDetailController());
    pane->_initListController();
    return pane;
}

// Parsed anew from the row on each call. Without a row or a record there is no bundle, and the
// callers stop there.
std::optional<ZEBUsageBundle> ZEBUsageBundleDetailController::usageBundle() const {
    if (!specifier() || !specifier()->userInfo().isDictionary()) return std::nullopt;
    return bundleFrom(specifier()->userInfo().dictionaryValue());
}

std::shared_ptr<ZEBUsageController> ZEBUsageBundleDetailController::usagePane() const {
    // Works because sizeRow made the usage pane the target of the row that opened this page.
    return specifier() ? kq::as<ZEBUsageController>(specifier()->target()) : nullptr;
}

std::vector<XTSpecifierRef> ZEBUsageBundleDetailController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto bundle = usageBundle();
    // Returns without storing anything, so a call made before the row is set does not leave the
    // page empty for good.
    if (!bundle) return {};
    navigationItem()->setTitle(bundle->name);
    std::vector<XTSpecifierRef> rows{XTSpecifier::emptyGroupSpecifier()};
    for (const auto& category : bundle->categories) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            category.name, shared_from_this(), {}, KQSelector("valueForSpecifier:"), nullptr, XTCellType::TitleValue,
            nullptr);
        // The text is formatted here and kept on the row; valueForSpecifier merely reads it back.
        row->setPropertyForKey(ZEBUsageController::prettyUsageString(float(category.size)), XTValueKey);
        row->setPropertyForKey(std::string("XTUsageBundleCell"), XTCellClassKey);
        rows.push_back(row);
    }
    rows.push_back(XTSpecifier::emptyGroupSpecifier());
    auto button = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("DELETE_BUTTON"), shared_from_this(), {}, {}, nullptr, XTCellType::Button, nullptr);
    button->setIdentifier("DELETE_BUTTON");
    button->setButtonAction(KQSelector("confirmDeletion"));
    rows.push_back(button);
    setSpecifiers(rows);
    return XTListController::specifiers();
}

KQValue ZEBUsageBundleDetailController::valueForSpecifier(const XTSpecifierRef& row) const {
    return row ? row->propertyForKey(XTValueKey) : KQValue();
}

void ZEBUsageBundleDetailController::confirmDeletion() {
    auto bundle = usageBundle();
    // The sheet opens for the software update alone; for another bundle the button's tap ends
    // here.
    if (!bundle || bundle->bundleIdentifier != ZEBSoftwareUpdateBundleID) return;
    auto confirm = XTConfirmationSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        text("DELETE_BUTTON"), shared_from_this(), {}, {}, nullptr, XTCellType::Button, nullptr);
    confirm->title = text("DELETE_CONFIRMATION_TITLE");
    confirm->prompt = KQFormat(text("DELETE_UPDATE_CONFIRMATION_DESCRIPTION"), bundle->name);
    confirm->okButton = text("DELETE_CONFIRMATION_BUTTON");
    confirm->cancelButton = text("CANCEL");
    confirm->destructive = true;
    confirm->setButtonAction(KQSelector("delete"));
    // Held in a member because the sheet is answered after this method has returned.
    confirmation_ = confirm;
    confirmSpecifier(confirm);
}

// Sends the purge through the usage pane's manager and blocks the window until the reply.
// deleting_ turns away a second call while one is running, and without the usage pane or a bundle
// nothing starts.
void ZEBUsageBundleDetailController::deleteBundle() {
    auto pane = usagePane();
    auto bundle = usageBundle();
    if (!pane || !bundle || deleting_) return;
    deleting_ = true;
    auto window = view()->window();
    if (window) window->setUserInteractionEnabled(false);
    XTBarButtonSpinnerView::startAnimatingInNavItemForIdentifier(navigationItem(), ZEBSoftwareUpdateDeletionSpinnerID);
    // Taken before the request, so the marker cleared at the end belongs to the watch that was
    // active when the purge began, even if another becomes active meanwhile.
    auto watch = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    std::weak_ptr<ZEBUsageBundleDetailController> weak = kq::as<ZEBUsageBundleDetailController>(shared_from_this());
    const std::string identifier = bundle->bundleIdentifier;
    pane->jusManager()->purgeUsageBundle(bundle->record, [weak, window, watch, identifier](KQErrorRef error) {
        // Touches and spinner are restored before anything can return, so success, failure and a
        // page that is gone all free the window. That is why the window is captured itself and not
        // reached through the page.
        if (window) window->setUserInteractionEnabled(true);
        XTBarButtonSpinnerView::stopAnimatingForIdentifier(ZEBSoftwareUpdateDeletionSpinnerID);
        auto self = weak.lock();
        if (self) self->deleting_ = false;
        if (error) {
            KQLogError(zeb_log(), "Purge of %{public}@ failed: %{public}@", identifier, error->description());
            // After a failure the page and the bundle's row stay, so the purge can be tried again.
            if (self) XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(self, "Usage Bundle Controller Loading", nullptr);
            return;
        }
        // Comes before the check for the page, since the marker has to go after a successful purge
        // even when the page no longer exists.
        ZEBClearBuildWatchIsUpdatingFrom(watch);
        if (!self) return;
        // The row goes before the pop, so the list is already up to date when it comes back into
        // view.
        if (auto pane = self->usagePane()) pane->removeBundle(identifier);
        if (auto nav = self->navigationController()) nav->popViewControllerAnimated(true);
    });
}

// ---- storage header

std::shared_ptr<ZEBUsageTotalUsedHeader> ZEBUsageTotalUsedHeader::initWithFrame(GRRect frame) {
    auto header = std::shared_ptr<ZEBUsageTotalUsedHeader>(new ZEBUsageTotalUsedHeader());
    header->_initWithFrame(frame);
    for (auto* label : {&header->titleLabel_, &header->availableLabel_, &header->usedLabel_}) {
        *label = UXLabel::initWithFrame({});
        (*label)->setFont(XTTableHeaderFont());
        (*label)->setTextColor(XTTableHeaderTextColor());
        (*label)->setBackgroundColor(UXColor::clearColor());
        header->addSubview(*label);
    }
    header->usedLabel_->setTextAlignment(UXTextAlignment::Right);
    // The height before any text is set: spacing and top margin alone. Each call to setText works
    // it out anew.
    header->height_ = 22 + topMargin();
    return header;
}

double ZEBUsageTotalUsedHeader::topMargin() {
    return UXDevice::currentDevice()->userInterfaceIdiom() == UXUserInterfaceIdiom::Pad ? 24 : 15;
}

void ZEBUsageTotalUsedHeader::setText(const std::shared_ptr<UXLabel>& label, const std::string& text) {
    label->setText(text);
    // Must run before the sum below, which reads the labels' bounds.
    label->sizeToFit();
    // The 22 is twice the 11 that layoutSubviews leaves between the title and the lower line, so
    // the same 11 remains under that line.
    height_ = titleLabel_->bounds().height() + std::max(availableLabel_->bounds().height(), usedLabel_->bounds().height()) + 22 +
              topMargin();
    setNeedsLayout();
}

void ZEBUsageTotalUsedHeader::setName(const std::string& name) { setText(titleLabel_, name); }
void ZEBUsageTotalUsedHeader::setAvailable(const std::string& available) { setText(availableLabel_, available); }
void ZEBUsageTotalUsedHeader::setUsed(const std::string& used) { setText(usedLabel_, used); }

// Reads the texts that specifiers() has already formatted into the group's properties; without a
// group the header keeps what it shows.
void ZEBUsageTotalUsedHeader::configureWithSpecifier(const XTSpecifierRef& group) {
    if (!group) return;
    setName(group->name());
    setUsed(group->propertyForKey("usedText").stringValue());
    setAvailable(group->propertyForKey("availableText").stringValue());
}

void ZEBUsageTotalUsedHeader::layoutSubviews() {
    UXView::layoutSubviews();
    const double width = bounds().width(), side = XTTableBackgroundInset() + 15, inner = width - 2 * side;
    // Practically unlimited, so sizeThatFits reports the width the text itself needs.
    const GRSize fitted(1e6, 1e6);
    const GRSize title = titleLabel_->sizeThatFits(fitted);
    // A long title is cut to the space between the side margins instead of running past them.
    const double titleWidth = std::min(title.width, inner);
    const double titleX = UXIsRightToLeft() ? width - side - titleWidth : side;
    titleLabel_->setFrame(GRRect(titleX, topMargin(), titleWidth, title.height));
    const double lineY = topMargin() + title.height + 11;
    const GRSize available = availableLabel_->sizeThatFits(fitted), used = usedLabel_->sizeThatFits(fitted);
    double availableWidth = available.width, usedWidth = used.width;
    // When both texts and a gap of 6 do not fit, the rest is shared by their fitted widths. With
    // inner 200 and widths 150 and 100, available gets floor(194 * 150 / 250) = 116 and used gets
    // 200 - 6 - 116 = 78. The second test avoids dividing by zero when both texts are empty.
    if (available.width + used.width + 6 > inner && available.width + used.width > 0) {
        availableWidth = std::floor((inner - 6) * available.width / (available.width + used.width));
        usedWidth = inner - 6 - availableWidth;
    }
    availableLabel_->setFrame(GRRect(side, lineY, availableWidth, available.height));
    usedLabel_->setFrame(GRRect(width - side - used.width, lineY, usedWidth, used.height));
}
