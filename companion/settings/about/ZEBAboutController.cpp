/*
 * Fills the watch's About page, its name page and its identifier pages from one shared data
 * source. When the About page asks for rows, the source returns them at once with dashes for
 * values still to come, and starts a single round of queries to the watch. Each answer is stored
 * in a field and then redraws just the rows that read it, through getters called by selector name.
 * For a cellular watch three answers are awaited, and the network indicator stays on until the
 * last one. The pages keep little state of their own, so a changed name or a toggled number shows
 * through the source.
 */
#include "companion/settings/about/ZEBAboutController.h"

#include <algorithm>
#include <cctype>

#include "companion/shell/ZEBLog.h"
#include "companion/shell/ZEBPreferencesAppController.h"
#include "companion/shell/ZEBUtilities.h"
#include "platform/companionsettings/XKTSettingsListSupport.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQCellularPlan.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/fs/KQBundle.h"
#include "platform/intl/KQByteCountFormatter.h"
#include "platform/intl/KQNumberFormatter.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/settingskit/XKTAboutDetailViewController.h"
#include "platform/settingskit/XKTColors.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTSpecifierUpdates.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/stores/telephony/QTRemoteBundleInfo.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXButton.h"
#include "platform/ui/UXHelpViewController.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXTextInputTraits.h"

KQ_REGISTER_CLASS(ZEBAboutDataSource)
KQ_REGISTER_CLASS(ZEBAboutController)
KQ_REGISTER_CLASS(ZEBAboutNameEditingController)
KQ_REGISTER_CLASS(ZEBEIDDetailsController)
KQ_REGISTER_CLASS(ZEBSEIDDetailsController)

#define ZEB_ABOUT_GETTER(sel, fn)                                                                    \
    KQ_REGISTER_METHOD(ZEBAboutDataSource, sel, [](ZEBAboutDataSource& self, const KQArray& args) { \
        return KQValue(self.fn(args.get(0).objectAs<XTSpecifier>()));                               \
    })
ZEB_ABOUT_GETTER("getDeviceName:", getDeviceName)
ZEB_ABOUT_GETTER("getNumberOfSongs:", getNumberOfSongs)
ZEB_ABOUT_GETTER("getNumberOfPhotos:", getNumberOfPhotos)
ZEB_ABOUT_GETTER("getNumberOfApps:", getNumberOfApps)
ZEB_ABOUT_GETTER("getStorageCapacity:", getStorageCapacity)
ZEB_ABOUT_GETTER("getStorageAvailable:", getStorageAvailable)
ZEB_ABOUT_GETTER("getSystemVersion:", getSystemVersion)
ZEB_ABOUT_GETTER("getDeviceModel:", getDeviceModel)
ZEB_ABOUT_GETTER("getSerialNumber:", getSerialNumber)
ZEB_ABOUT_GETTER("getWiFiAddress:", getWiFiAddress)
ZEB_ABOUT_GETTER("getBTAddress:", getBTAddress)
ZEB_ABOUT_GETTER("getCarrierInfo:", getCarrierInfo)
ZEB_ABOUT_GETTER("getIMEI:", getIMEI)
ZEB_ABOUT_GETTER("getICCID:", getICCID)
KQ_REGISTER_METHOD(ZEBAboutDataSource, "setDeviceName:specifier:", [](ZEBAboutDataSource& self, const KQArray& args) {
    self.setDeviceNameSpecifier(args.get(0).stringValue(), args.get(1).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBAboutDataSource, "showUserManual:", [](ZEBAboutDataSource& self, const KQArray& args) {
    self.showUserManual(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBAboutDataSource, "tappedOrvaneLegalLink",
                   [](ZEBAboutDataSource& self, const KQArray&) { self.tappedOrvaneLegalLink(); })
KQ_REGISTER_METHOD(ZEBEIDDetailsController, "EIDString:", [](ZEBEIDDetailsController& self, const KQArray& args) {
    return self.EIDString(args.get(0).objectAs<XTSpecifier>());
})
KQ_REGISTER_METHOD(ZEBSEIDDetailsController, "SEIDString:", [](ZEBSEIDDetailsController& self, const KQArray& args) {
    return self.SEIDString(args.get(0).objectAs<XTSpecifier>());
})

namespace {

// Looks up a string in the app's main bundle, in the About table unless the caller names another
// one.
std::string text(const std::string& key, const char* table = ZEBAboutTable) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, table);
}

// Gives an empty string for a missing device, an absent property and a value that is not a string
// alike, so callers need only test for empty.
std::string property(const VXPairedDeviceRegistry::DeviceRef& device, std::string_view key) {
    if (!device) return {};
    const KQValue v = device->valueForProperty(key);
    return v.isString() ? v.stringValue() : std::string();
}

// The unsigned char parameter matters: std::toupper is undefined for negative values, which a
// plain char can hold for bytes above 127.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::toupper(c)); });
    return s;
}

std::string orNotAvailable(const std::string& value) { return value.empty() ? text("N/A") : value; }

// The size passes through float, which keeps 24 significant bits: 32000000001 bytes are formatted
// as 32000000000.
std::string byteSize(double bytes) { return KQByteCountFormatter::stringFromByteCount(uint64_t(float(bytes))); }

}  // namespace

// A non-empty string in the user defaults replaces the built-in address. A value of another type
// or an empty string is ignored, so the result is never empty.
std::string ZEBLegalWebAddress() {
    const KQValue v = KQUserDefaults::standardUserDefaults()->objectForKey(ZEBLegalWebAddressKey);
    return v.isString() && !v.stringValue().empty() ? v.stringValue() : std::string("https://www.orvane.com/legal/");
}

std::string ZEBLegalWebHost() {
    const KQValue v = KQUserDefaults::standardUserDefaults()->objectForKey(ZEBLegalWebHostKey);
    return v.isString() && !v.stringValue().empty() ? v.stringValue() : std::string("www.orvane.com");
}

// ---- data source

std::shared_ptr<ZEBAboutDataSource> ZEBAboutDataSource::init() {
    // The device is read once here and kept. The cellular capability derived from it decides which
    // rows are added and how many answers the network indicator waits for.
    auto source = std::shared_ptr<ZEBAboutDataSource>(new ZEBAboutDataSource());
    source->device_ = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    source->pairedWatchHasTelephonyCapability_ = XKTDeviceHasCellularDataCapability(source->device_);
    if (source->pairedWatchHasTelephonyCapability_) {
        std::weak_ptr<ZEBAboutDataSource> weak = source;
        auto token = KQNotificationCenter::defaultCenter().addObserverForName(
            QOFCellularPlanInfoDidChangeNotification, KQCellularPlanManager::sharedManager().get(), KQQueue::main(),
            [weak](const KQNotification& n) {
                if (auto self = weak.lock()) self->cellularPlanInfoDidChange(n);
            });
        // A shared_ptr made with a deleter calls it even for a null pointer. The member thus works
        // as a scope guard: when the last copy goes, the observer is removed.
        source->planObserver_ = std::shared_ptr<void>(nullptr, [token](void*) { KQNotificationCenter::defaultCenter().removeObserver(token); });
    }
    return source;
}

// Switches the network indicator off if this source still has it on, since no later answer could
// do so once the source is gone.
ZEBAboutDataSource::~ZEBAboutDataSource() {
    displayNetworkActivityIndicator(false);
    telephonyConnection_.reset();
}

const KQClass* ZEBAboutDataSource::observerType() const { return ZEBAboutController::kqClass(); }

// Only the class named by observerType() sets off the queries, so the name page and the identifier
// pages can use the source without contacting the watch. The query is queued, so the caller gets
// its rows before any answer tries to redraw them.
std::vector<XTSpecifierRef> ZEBAboutDataSource::specifiersForSpecifierObserver(const XTSpecifierRef& parent,
                                                                               const std::shared_ptr<KQObject>& observer) {
    if (observer && observer->isKindOfClass(observerType())) {
        std::weak_ptr<ZEBAboutDataSource> weak = kq::as<ZEBAboutDataSource>(shared_from_this());
        KQQueue::main()->async([weak] {
            if (auto self = weak.lock()) self->queryPairedDevice();
        });
    }
    return XTSpecifierDataSource::specifiersForSpecifierObserver(parent, observer);
}

// Takes the fixed rows from the property list "About", completes the Wi-Fi and legal rows, and
// inserts the cellular rows for a watch that has the capability. Rows are found by identifier, and
// one that is absent is skipped.
std::vector<XTSpecifierRef> ZEBAboutDataSource::loadSpecifiers() {
    auto self = shared_from_this();
    auto rows = loadSpecifiersFromPlistInBundleTargetStringsTable("About", KQBundle::mainBundle(), self, ZEBAboutTable);
    // Searches the live vector each time it is called, so it also finds rows inserted a moment
    // ago, and its answers take earlier insertions into account.
    auto find = [&](const std::string& id) -> int64_t {
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i]->identifier() == id) return int64_t(i);
        return -1;
    };
    if (auto i = find("DEVICE_WIFI_ADDRESS_CELL_ID"); i >= 0)
        rows[size_t(i)]->setName(text(LocalizableZQStringKeyForKey("DEVICE_ADDRESS_WIFI")));
    if (auto i = find("LEGAL_GROUP_CELL_ID"); i >= 0) {
        // The same address string goes into the footer and into the search for the link range, so
        // the range fits whatever address is configured. An address of 30 characters that starts
        // at offset 12 gives "{12, 30}". If the text does not contain the address, no range is
        // set.
        const std::string address = ZEBLegalWebAddress();
        const std::string footer = KQFormat(text("LEGAL_FOOTER"), address);
        auto& group = rows[size_t(i)];
        group->setPropertyForKey(std::string("XTFooterHyperlinkView"), XTFooterCellClassGroupKey);
        group->setPropertyForKey(footer, XTFooterHyperlinkViewTitleKey);
        if (const auto range = UXRangeOfString(footer, address))
            group->setPropertyForKey(KQFormat("{%@, %@}", std::to_string(range->location), std::to_string(range->length)),
                                     XTFooterHyperlinkViewLinkRangeKey);
        // A weak reference, so that the row does not keep the data source alive through this
        // property.
        group->setPropertyForKey(KQValue(XTWeakReference::make(self)), XTFooterHyperlinkViewTargetKey);
        group->setPropertyForKey(std::string("tappedOrvaneLegalLink"), XTFooterHyperlinkViewActionKey);
    }
    if (pairedWatchHasTelephonyCapability_) {
        struct Added {
            const char *id, *label, *getter, *after;
            bool copyable, link;
        };
        // The order of this table matters: ICCID is placed after IMEI and EID after ICCID, so each
        // anchor must have been inserted before the row that names it. EID has no getter because
        // it is a link to its own page.
        for (const Added& a : {Added{"CARRIER_CELL_ID", "CARRIER_INFO", "getCarrierInfo:", "OS_VERSION_CELL_ID", false, false},
                               Added{"IMEI_CELL_ID", "IMEI", "getIMEI:", "DEVICE_BLUETOOTH_ADDRESS_CELL_ID", true, false},
                               Added{"ICCID_CELL_ID", "ICCID", "getICCID:", "IMEI_CELL_ID", true, false},
                               Added{"EID_CELL_ID", "EID", nullptr, "ICCID_CELL_ID", false, true}}) {
            auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
                text(a.label, "Tidora"), self, {}, a.getter ? KQSelector(a.getter) : KQSelector(),
                a.link ? ZEBEIDDetailsController::kqClass() : nullptr, a.link ? XTCellType::Link : XTCellType::TitleValue,
                nullptr);
            row->setIdentifier(a.id);
            if (a.copyable) row->setPropertyForKey(true, XTCopyableCellKey);
            const int64_t anchor = find(a.after);
            // Inserts directly behind the anchor: with the anchor at index 4 the new row gets
            // index 5. Without the anchor the row goes to the end.
            rows.insert(anchor >= 0 ? rows.begin() + anchor + 1 : rows.end(), row);
        }
    }
    return rows;
}

// Returns the first row with this identifier, or null.
XTSpecifierRef ZEBAboutDataSource::row(const std::string& identifier) {
    for (const auto& r : specifiers())
        if (r->identifier() == identifier) return r;
    return nullptr;
}

// Replaces each row named in the list by itself, which makes the pages draw it again and call its
// getter. Identifiers without a row are ignored, and when nothing matches no update is sent.
void ZEBAboutDataSource::reloadRows(std::initializer_list<const char*> identifiers) {
    // One batch of redrawn rows, so a page shows the values of one answer together.
    const auto rows = specifiers();
    auto updates = XTSpecifierUpdates::updatesWithSpecifiers(rows);
    updates->replaceAllSpecifiersWithSpecifiers(rows, [&](const XTSpecifierRef& r, const XTSpecifierRef&) {
        return std::find(identifiers.begin(), identifiers.end(), r->identifier()) != identifiers.end();
    });
    if (!updates->updates().empty()) performUpdates(*updates);
}

// Sends the queries once: the flag is set before anything is asked, and nothing here clears it,
// not even a failure. The about info and the cellular plans arrive later, while the carrier bundle
// is fetched within this call.
void ZEBAboutDataSource::queryPairedDevice() {
    if (hasStartedFetchingAboutInfo_) return;
    hasStartedFetchingAboutInfo_ = true;
    KQLogDefault(zeb_log(), "Asking the watch for its about info");
    displayNetworkActivityIndicator(true);
    if (!jusManager_) jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    std::weak_ptr<ZEBAboutDataSource> weak = kq::as<ZEBAboutDataSource>(shared_from_this());
    // The manager was created for the main queue, and the weak reference lets an answer that
    // arrives after the source has gone fall away.
    jusManager_->getAboutInfo([weak](std::optional<KQDictionary> info, KQErrorRef error) {
        if (auto self = weak.lock()) self->handleAboutInfoError(info, error);
    });
    // A watch without cellular capability waits for the about info alone, so the carrier and plan
    // queries are left out.
    if (!pairedWatchHasTelephonyCapability_) return;
    KQDictionary bundleInfo;
    bool asked = false;
    if (device_ && !device_->valueForProperty(VXDevicePropertyPairingID).isNull()) {
        telephonyConnection_ = QTServerConnection::create();
        if (telephonyConnection_) {
            // Set as soon as there is a connection, before the outcome is known. A failed copy is
            // then reported once, with its error, and the fallback below does not report it again.
            asked = true;
            const QTServerError error = telephonyConnection_->copyRemoteBundleInfo(bundleInfo);
            if (error)
                KQLogError(zeb_log(), "Error requesting Remote Bundle Info; Domain: (%d); Code: (%d)", error.domain, error.code);
            handleRemoteBundleInfoSuccess(bundleInfo, !error);
        }
    }
    // Without a pairing ID or a connection no answer would ever come: count the query as failed.
    if (!asked) handleRemoteBundleInfoSuccess({}, false);
    // Cleared before the request, so that the indicator waits for the notification that this
    // update brings and not for one seen earlier.
    hasReceivedCellularPlanUpdate_ = false;
    KQCellularPlanManager::sharedManager()->updateCellularPlansWithFetch(true);
}

// Marks the query as finished before looking at the outcome, so a failure also lets the network
// indicator go off. On failure the getters keep answering with a dash.
void ZEBAboutDataSource::handleAboutInfoError(const std::optional<KQDictionary>& info, const KQErrorRef& error) {
    hasFetchedAboutInfo_ = true;
    hideNetworkActivityIndicatorOnceRemoteQueriesHaveCompleted();
    if (!info || error) {
        errorOccurredFetchingAboutInfo_ = true;
        KQLogError(zeb_log(), "Error occurred retrieving the About info: %{public}@", error ? error->description() : std::string("(none)"));
        // The alert needs a page to appear on, so the first observer that is a view controller
        // presents it. The break keeps several open pages from each showing one.
        for (const auto& observer : observerObjects())
            if (auto page = std::dynamic_pointer_cast<UXViewController>(observer)) {
                XKTPresentTrovikUnreachableServiceAlertWithDismissalHandler(page, "About Controller Loading", nullptr);
                break;
            }
        return;
    }
    const KQDictionary& i = *info;
    // Counts only: the answer may carry identifiers of the watch.
    KQLogDefault(zeb_log(), "About info: (%{public}@ keys)", std::to_string(i.size()));
    // Keeps "not reported" apart from zero: an absent key leaves the field empty and its row shows
    // a dash, while a reported 0 is shown as a number.
    auto number = [&](const char* key) { return i.contains(key) ? std::optional<KQValue>(i.get(key)) : std::nullopt; };
    numberOfApps_ = number(kJUSAboutAppsKey);
    numberOfSongs_ = number(kJUSAboutSongsKey);
    numberOfPhotos_ = number(kJUSAboutPhotosKey);
    // Negative values are raised to 0 first, because converting a negative double to an unsigned
    // integer is undefined.
    storageAvailable_ = uint64_t(std::max(0.0, i.get(kJUSAboutAvailableStorageKey).doubleValue()));
    reloadRows({"SONGS_CELL_ID", "PHOTOS_CELL_ID", "APPLICATIONS_CELL_ID", "STORAGE_AVAILABLE_CELL_ID"});
}

// Runs for a received carrier bundle, a failed request and a request that could not be made, so
// the network indicator can finish in each case.
void ZEBAboutDataSource::handleRemoteBundleInfoSuccess(const KQDictionary& info, bool success) {
    hasFetchedRemoteBundleInfo_ = true;
    hideNetworkActivityIndicatorOnceRemoteQueriesHaveCompleted();
    if (!success) {
        errorOccurredFetchingRemoteBundleInfo_ = true;
        KQLogError(zeb_log(), "Error occured fetching Remote Bundle Info");
        return;
    }
    const KQDictionary carrier = info.get("kCarrier").dictionaryValue();
    KQLogInfo(zeb_log(), "Remote Bundle Info: (carrier %{public}@)", std::string(carrier.contains("CarrierName") ? "present" : "absent"));
    const KQValue name = carrier.get("CarrierName"), version = carrier.get("BundleVersion");
    // Name and version are taken separately, and either may be missing. The carrier row then stays
    // a dash, because its format needs both.
    carrierName_ = name.isString() ? std::optional<std::string>(name.stringValue()) : std::nullopt;
    carrierVersion_ = version.isString() ? std::optional<std::string>(version.stringValue()) : std::nullopt;
    reloadRows({"CARRIER_CELL_ID"});
}

// Runs for each plan change while the source lives, not only for the update requested by
// queryPairedDevice(). An error in the notification is logged, and the plans the manager holds are
// read all the same.
void ZEBAboutDataSource::cellularPlanInfoDidChange(const KQNotification& notification) {
    hasReceivedCellularPlanUpdate_ = true;
    hideNetworkActivityIndicatorOnceRemoteQueriesHaveCompleted();
    if (auto error = notification.userInfo.get(QOFCellularPlanInfoError); !error.isNull())
        KQLogError(zeb_log(), "%{public}@ has error: %{public}@", notification.name, error.description());
    const KQArray plans = KQCellularPlanManager::sharedManager()->cellularPlans().value_or(KQArray{});
    KQLogInfo(zeb_log(), "Retrieved %lu plan item(s)", static_cast<unsigned long>(plans.size()));
    std::vector<std::string> iccids;
    for (const auto& value : plans) {
        auto item = value.objectAs<KQCellularPlanItem>();
        if (!item) continue;
        // The ICCID is a subscriber identifier: its presence only.
        KQLogInfo(zeb_log(), "Inspecting plan item: %{public}@ (ICCID %{public}@, selected %d)", item->description(),
                  std::string(item->iccid() ? "present" : "absent"), int(item->isSelected()));
        if (!item->iccid()) continue;
        // Selected plans go to the front and the others keep their order: A, selected B, C becomes
        // B, A, C. The row therefore starts with the plan in use.
        if (item->isSelected()) iccids.insert(iccids.begin(), *item->iccid());
        else iccids.push_back(*item->iccid());
    }
    // If no plan carries an ICCID, the earlier list is kept and the row is not redrawn.
    if (!iccids.empty()) handleRetrievedICCIDs(std::move(iccids));
}

void ZEBAboutDataSource::handleRetrievedICCIDs(std::vector<std::string> iccids) {
    simICCIDs_ = std::move(iccids);
    // The new list may be shorter than the one the user was stepping through. Index 2 in a list of
    // one would read past its end in getICCID(), so it goes back to 0.
    if (iccidDisplayIndex_ >= simICCIDs_.size()) iccidDisplayIndex_ = 0;
    reloadRows({"ICCID_CELL_ID"});
}

// Each answer handler calls this after setting its own flag, so the answers may come in any order.
// If the carrier bundle arrives first, the about flag is still false and the indicator stays on.
// Failed queries count as completed.
void ZEBAboutDataSource::hideNetworkActivityIndicatorOnceRemoteQueriesHaveCompleted() {
    const bool complete = hasFetchedAboutInfo_ && (!pairedWatchHasTelephonyCapability_ ||
                                                  (hasFetchedRemoteBundleInfo_ && hasReceivedCellularPlanUpdate_));
    displayNetworkActivityIndicator(!complete);
}

void ZEBAboutDataSource::displayNetworkActivityIndicator(bool show) {
    if (show) {
        displayNetworkProgressIndicator_ = true;
        UXApplication::sharedApplication()->setNetworkActivityIndicatorVisible(true);
    } else if (displayNetworkProgressIndicator_) {
        displayNetworkProgressIndicator_ = false;
        UXApplication::sharedApplication()->setNetworkActivityIndicatorVisible(false);
    }
}

std::string ZEBAboutDataSource::dash() { return "\u2014"; }

// Gives a dash until the about info has arrived without error, then the number with the locale's
// grouping, such as 1,234 in English. If the formatter returns nothing, the plain digits are used.
std::string ZEBAboutDataSource::guardedUint64StringValue(uint64_t value) const {
    if (!hasFetchedAboutInfo_ || errorOccurredFetchingAboutInfo_) return dash();
    auto formatter = KQNumberFormatter::init();
    formatter->setNumberStyle(KQNumberFormatterStyle::Decimal);
    return formatter->stringFromNumber(KQDecimalNumber::fromInteger(int64_t(value))).value_or(std::to_string(value));
}

// Puts a space before each character whose index is a multiple of n, except the first:
// "1234567890" by 4 becomes "1234 5678 90". There is never a trailing space, and n of 0 returns
// the text as it is, which also avoids a division by zero.
std::string ZEBAboutDataSource::groupedBy(const std::string& text, size_t n) {
    if (n == 0 || text.size() <= n) return text;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i && i % n == 0) out += ' ';
        out += text[i];
    }
    return out;
}

std::string ZEBAboutDataSource::formattedIMEI(const std::string& imei) {
    std::string out = imei;
    // The positions count the spaces inserted before them, so they must run in ascending order.
    // The 15 digits 123456789012345 become "12 3456789012345", then "12 345678 9012345", then "12
    // 345678 901234 5". A shorter text gets only the spaces that have a character after them.
    for (size_t at : {size_t(2), size_t(9), size_t(16)})
        if (out.size() > at) out.insert(at, 1, ' ');
    return out;
}

// A name set in this session takes precedence, so the rows show it without waiting for the
// device's own property to change.
std::string ZEBAboutDataSource::getDeviceName(const XTSpecifierRef&) const {
    return changedName_ ? *changedName_ : property(device_, VXDevicePropertyName);
}

// Generates a count getter. An empty field gives a dash, and a negative count is raised to 0
// before the conversion to unsigned.
#define ZEB_COUNT_GETTER(fn, field)                                                        \
    std::string ZEBAboutDataSource::fn(const XTSpecifierRef&) const {                     \
        if (!field) return dash();                                                         \
        return guardedUint64StringValue(uint64_t(std::max(0.0, field->doubleValue())));   \
    }
ZEB_COUNT_GETTER(getNumberOfSongs, numberOfSongs_)
ZEB_COUNT_GETTER(getNumberOfPhotos, numberOfPhotos_)
ZEB_COUNT_GETTER(getNumberOfApps, numberOfApps_)

std::string ZEBAboutDataSource::getStorageCapacity(const XTSpecifierRef&) const {
    // The capacity comes from the paired device's properties, not from the about query, so it can
    // be shown before the watch has answered.
    return byteSize(device_ ? device_->valueForProperty(VXDevicePropertyTotalStorage).doubleValue() : 0);
}

std::string ZEBAboutDataSource::getStorageAvailable(const XTSpecifierRef&) const {
    if (!hasFetchedAboutInfo_ || errorOccurredFetchingAboutInfo_) return dash();
    return byteSize(double(storageAvailable_));
}

std::string ZEBAboutDataSource::getSystemVersion(const XTSpecifierRef&) const {
    // The marketing version is preferred and the system version stands in when it is empty; the
    // build follows in brackets, as in "5.0 (ABC)".
    std::string version = property(device_, VXDevicePropertyMarketingVersion);
    if (version.empty()) version = property(device_, VXDevicePropertySystemVersion);
    return KQFormat("%@ (%@)", version, property(device_, VXDevicePropertySystemBuildVersion));
}

// Shows the regulatory number once the user has switched to it by a tap, but only if the watch has
// a usable one. Otherwise it shows model and region joined without a space: "M1234" and "XX/A"
// give "M1234XX/A".
std::string ZEBAboutDataSource::getDeviceModel(const XTSpecifierRef&) const {
    const std::string regulatory = property(device_, VXDevicePropertyRegulatoryModelNumber);
    if (showRegulatoryModelNumber_ && !regulatory.empty() && regulatory != "Unknown") return regulatory;
    const std::string model = property(device_, VXDevicePropertyModelNumber);
    if (!device_ || device_->valueForProperty(VXDevicePropertyRegionInfo).isNull()) return model;
    return model.empty() ? text("N/A") : KQFormat("%@%@", model, property(device_, VXDevicePropertyRegionInfo));
}

std::string ZEBAboutDataSource::getSerialNumber(const XTSpecifierRef&) const {
    return orNotAvailable(property(device_, VXDevicePropertySerialNumber));
}
std::string ZEBAboutDataSource::getWiFiAddress(const XTSpecifierRef&) const {
    return orNotAvailable(upper(property(device_, VXDevicePropertyWIFIMACAddress)));
}
std::string ZEBAboutDataSource::getBTAddress(const XTSpecifierRef&) const {
    return orNotAvailable(upper(property(device_, VXDevicePropertyBluetoothMACAddress)));
}

std::string ZEBAboutDataSource::getCarrierInfo(const XTSpecifierRef&) const {
    if (!carrierName_ || !carrierVersion_) return dash();
    return KQFormat(text("CARRIER_INFO_FORMAT", "Tidora"), *carrierName_, *carrierVersion_);
}

std::string ZEBAboutDataSource::getIMEI(const XTSpecifierRef&) const {
    const std::string imei = property(device_, VXDevicePropertyIMEI);
    return imei.empty() ? text("N/A") : formattedIMEI(imei);
}

std::string ZEBAboutDataSource::getICCID(const XTSpecifierRef&) const {
    if (simICCIDs_.empty()) return dash();
    // The index is in range because it is reset whenever a shorter list arrives and wraps around
    // when the user steps on.
    return groupedBy(simICCIDs_[size_t(iccidDisplayIndex_)], 4);
}

// An empty name is ignored, so clearing the field leaves the watch's name alone. The remembered
// name is set before the notification and the redraw, so getDeviceName() already gives the new one
// to whoever reads it in response.
void ZEBAboutDataSource::setDeviceNameSpecifier(const std::string& name, const XTSpecifierRef&) {
    if (name.empty()) return;
    // The name can be changed before any query has run, so the manager is created here too if it
    // does not exist yet.
    if (!jusManager_) jusManager_ = JUSManager::initWithQueue(KQQueue::main());
    jusManager_->setDeviceName(name);
    changedName_ = name;
    KQNotificationCenter::defaultCenter().postNotificationName(ZEBAboutControllerUserDidChangeDeviceNameNotification);
    reloadRows({"NAME_CELL_ID"});
}

// Switches between model number and regulatory number; a second tap switches back. The identifier
// pointer is good until the end of the statement, which is enough because reloadRows() uses it
// only during the call.
void ZEBAboutDataSource::updateModelSpecifier(const XTSpecifierRef& r) {
    if (!r) return;
    showRegulatoryModelNumber_ = !showRegulatoryModelNumber_;
    reloadRows({r->identifier().c_str()});
}

void ZEBAboutDataSource::updateICCIDSpecifier(const XTSpecifierRef& r) {
    if (!r) return;
    // Steps to the next ICCID and wraps around: with two entries the index goes 0, 1, 0. The empty
    // case is handled apart because a remainder by zero is undefined.
    iccidDisplayIndex_ = simICCIDs_.empty() ? 0 : (iccidDisplayIndex_ + 1) % simICCIDs_.size();
    reloadSpecifier(r);
}

void ZEBAboutDataSource::tappedOrvaneLegalLink() {
    KQSensitiveURLOpener::openSensitiveURLWithOptions(ZEBLegalWebAddress(), {});
}

void ZEBAboutDataSource::showUserManual(const XTSpecifierRef&) {
    // The guide of the watch the app shows now: the data source keeps the watch it was made for.
    auto app = ZEBPreferencesAppController::shared();
    // Without the app controller the active device is used instead.
    const auto watch = app ? app->activeWatch() : ZEBActiveDevice();
    const bool five = VXVersionIsGreaterThanOrEqual(VXBriselVersionForRemoteDevice(watch), 0x50000);
    auto help = UXHelpViewController::helpViewControllerWithTitleIdentifierVersion(text("USER_GUIDE_TITLE"), "watch",
                                                                                  five ? "5.0" : "4.0");
    help->setShowTopicViewOnLoad(true);
    auto nav = UXNavigationController::initWithRootViewController(help);
    // The guide opens over the first About page among the observers; with no such page it is not
    // shown.
    for (const auto& observer : observerObjects())
        if (auto page = std::dynamic_pointer_cast<ZEBAboutController>(observer)) {
            page->presentViewControllerAnimatedCompletion(nav, true, nullptr);
            return;
        }
}

// ---- pane

std::shared_ptr<ZEBAboutController> ZEBAboutController::init() {
    auto pane = std::shared_ptr<ZEBAboutController>(new ZEBAboutController());
    pane->_initListController();
    return pane;
}

// Asks the shared source for rows only while the base has none. This request also passes the page
// as observer, and its class is what starts the queries to the watch.
std::vector<XTSpecifierRef> ZEBAboutController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    setSpecifiers(ZEBAboutDataSource::sharedInstance()->specifiersForSpecifierObserver(specifier(), shared_from_this()));
    return XTListController::specifiers();
}

void ZEBAboutController::dataSourcePerformUpdates(XTSpecifierDataSource&, const XTSpecifierUpdates& updates) {
    // The data source's batches redraw rows in place, without animation; a page not yet on screen has nothing to redraw.
    if (!isViewLoaded()) return;
    // The changes are applied inside the table's batch, so the rows of one answer are redrawn
    // together. The capture by reference relies on the block running before the call returns.
    table()->performBatchUpdatesCompletion([&] { updates.applyToListControllerAnimated(*this, false); }, nullptr);
}

void ZEBAboutController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    // Called for its effect: it fetches the rows if the page has none yet.
    specifiers();
}

// Taps on the model and ICCID rows change which number they show; the base call still handles the
// ordinary selection of each row. The source changes its own state and redraws the row, so nothing
// is set here.
void ZEBAboutController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (!row) return;
    auto source = ZEBAboutDataSource::sharedInstance();
    if (row->identifier() == "DEVICE_MODEL_CELL_ID") source->updateModelSpecifier(row);
    else if (row->identifier() == "ICCID_CELL_ID") source->updateICCIDSpecifier(row);
}

// ---- name page

std::shared_ptr<ZEBAboutNameEditingController> ZEBAboutNameEditingController::init() {
    auto page = std::shared_ptr<ZEBAboutNameEditingController>(new ZEBAboutNameEditingController());
    page->_initListController();
    return page;
}

// Builds an empty group and the text field once. The field reads and writes through the shared
// source by the selector names registered at the top of the file, so the strings must match those
// exactly.
std::vector<XTSpecifierRef> ZEBAboutNameEditingController::specifiers() {
    if (!XTListController::specifiers().empty()) return XTListController::specifiers();
    auto source = ZEBAboutDataSource::sharedInstance();
    textSpecifier_ = XTTextFieldSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        "", source, KQSelector("setDeviceName:specifier:"), KQSelector("getDeviceName:"), nullptr, XTCellType::EditText,
        nullptr);
    textSpecifier_->setIdentifier("DEVICE_NAME_FIELD");
    // The current name also serves as placeholder, so it remains readable when the field has been
    // cleared.
    kq::as<XTTextFieldSpecifier>(textSpecifier_)->setPlaceholder(source->getDeviceName(nullptr));
    textSpecifier_->setPropertyForKey(true, XTEditableTableCellTextFieldShouldPopOnReturn);
    setSpecifiers({XTSpecifier::emptyGroupSpecifier(), textSpecifier_});
    return XTListController::specifiers();
}

std::shared_ptr<XTTableCell> ZEBAboutNameEditingController::cellForSpecifier(const XTSpecifierRef& specifier) {
    auto cell = XTListController::cellForSpecifier(specifier);
    auto editable = specifier == textSpecifier_ ? kq::as<XTEditableTextCell>(cell) : nullptr;
    // Only the cell of the name row is adjusted, and only if it really is an editable one; other
    // cells pass through as the base made them.
    if (auto field = editable ? editable->textField() : nullptr) {
        // The present traits are read, three of them changed and the set written back, so the
        // remaining ones keep their values.
        UXTextInputTraits traits = UXTextFieldInputTraits(*field);
        traits.autocapitalizationType = UXTextAutocapitalizationTypeSentences;
        traits.autocorrectionType = UXTextAutocorrectionTypeNo;
        traits.returnKeyType = UXReturnKeyTypeDone;
        UXTextFieldSetInputTraits(*field, traits);
        field->setAdjustsFontSizeToFitWidth(true);
        field->setTextAlignment(UXTextAlignment::Left);
        field->setDelegate(std::dynamic_pointer_cast<UXTextFieldDelegate>(shared_from_this()));
        field->setClearButtonMode(UXTextField::ViewMode::Always);
        const auto cancel = UXImage::imageNamedInBundleScale("name-cancel", nullptr, 2);
        field->_clearButton()->setImageForState(UXImageFlatImageWithColor(cancel, XKTAccessoryHighlightColor()),
                                                UXControlState::Normal);
        field->_clearButton()->setImageForState(UXImageFlatImageWithColor(cancel, XKTAccessoryColor()),
                                                UXControlState::Highlighted);
    }
    return cell;
}

// Leaves the page on Return if the row's property asks for it. Leaving runs viewWillDisappear(),
// which ends the editing.
bool ZEBAboutNameEditingController::textFieldShouldReturn(UXTextField&) {
    if (textSpecifier_ && textSpecifier_->propertyForKey(XTEditableTableCellTextFieldShouldPopOnReturn).boolValue())
        if (auto navigation = navigationController()) navigation->popViewControllerAnimated(true);
    return true;
}

// Builds the rows first, because the text row does not exist before that. The result is null while
// the row, the table or its editable cell is missing, so each caller tests it.
std::shared_ptr<UXTextField> ZEBAboutNameEditingController::nameField() {
    specifiers();
    auto path = textSpecifier_ ? indexPathForSpecifier(textSpecifier_) : std::nullopt;
    auto cell = path && table() ? kq::as<XTEditableTextCell>(table()->cellForRowAtIndexPath(*path)) : nullptr;
    return cell ? cell->textField() : nullptr;
}

void ZEBAboutNameEditingController::viewDidAppear(bool animated) {
    XTListController::viewDidAppear(animated);
    if (auto field = nameField()) field->becomeFirstResponder();
}

void ZEBAboutNameEditingController::suspend() {
    XTListController::suspend();
    if (auto field = nameField(); field && field->isEditing()) field->resignFirstResponder();
}

void ZEBAboutNameEditingController::viewWillDisappear(bool animated) {
    // Editing ends before the name row is redrawn below, so a name handed over at the end of
    // editing is already in the source when its getter is called.
    if (auto field = nameField(); field && field->isEditing()) field->resignFirstResponder();
    XTListController::viewWillDisappear(animated);
    ZEBAboutDataSource::sharedInstance()->reloadRows({"NAME_CELL_ID"});
}

// ---- identifier pages

namespace {

// Makes a copyable row without a title whose value comes from the page itself. The setter is
// empty, so the row is read-only, and the getter name must be one registered for the page's class.
XTSpecifierRef identifierRow(const std::shared_ptr<KQObject>& page, const char* getter) {
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit("", page, {}, KQSelector(getter), nullptr,
                                                                               XTCellType::TitleValue, nullptr);
    row->setPropertyForKey(std::string("ZEBShrinkingTextCell"), XTCellClassKey);
    row->setPropertyForKey(true, XTCopyableCellKey);
    return row;
}

}  // namespace

std::shared_ptr<ZEBEIDDetailsController> ZEBEIDDetailsController::init() {
    auto page = std::shared_ptr<ZEBEIDDetailsController>(new ZEBEIDDetailsController());
    page->_initListController();
    return page;
}

std::vector<XTSpecifierRef> ZEBEIDDetailsController::specifiers() {
    if (XTListController::specifiers().empty()) setSpecifiers({identifierRow(shared_from_this(), "EIDString:")});
    return XTListController::specifiers();
}

// Groups the identifier by five and puts it in capitals: "abcde12345" becomes "ABCDE 12345". A
// missing value shows the localised N/A text.
KQValue ZEBEIDDetailsController::EIDString(const XTSpecifierRef&) const {
    const std::string eid = property(ZEBAboutDataSource::sharedInstance()->device(), VXDevicePropertyCSN);
    return eid.empty() ? text("N/A") : upper(ZEBAboutDataSource::groupedBy(eid, 5));
}

std::shared_ptr<ZEBSEIDDetailsController> ZEBSEIDDetailsController::init() {
    auto page = std::shared_ptr<ZEBSEIDDetailsController>(new ZEBSEIDDetailsController());
    page->_initListController();
    return page;
}

// Without a value the page stays empty instead of showing N/A. Since the list is then still empty,
// the next call checks the device again.
std::vector<XTSpecifierRef> ZEBSEIDDetailsController::specifiers() {
    if (XTListController::specifiers().empty() && !property(ZEBAboutDataSource::sharedInstance()->device(), VXDevicePropertySEID).empty())
        setSpecifiers({identifierRow(shared_from_this(), "SEIDString:")});
    return XTListController::specifiers();
}

KQValue ZEBSEIDDetailsController::SEIDString(const XTSpecifierRef&) const {
    return property(ZEBAboutDataSource::sharedInstance()->device(), VXDevicePropertySEID);
}
