/*
 * Builds the heart pane, its two threshold choosers and the header view above the rows. The
 * choosers share one implementation driven by a constant record per kind, holding the getters,
 * defaults keys, range and text keys; the pane uses the same records for its summaries and
 * footers. A pick writes the notification defaults, pushes the keys, rebuilds the chooser and then
 * reloads the row that opened it. Notification grouping takes another path and is kept in the
 * base's section state. Rows reach methods and view classes by name, so those strings must agree
 * with the registrations.
 */
#include "settings-panes/CardioraSettings/ZOLTCardioraSettings.h"

#include <algorithm>
#include <mutex>

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/device/KQSensitiveURLOpener.h"
#include "platform/fs/KQBundle.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/kits/healthinterface/XJClinicalRecordsUI.h"
#include "platform/kits/healthinterface/XJDisplayTypeController.h"
#include "platform/kits/healthinterface/XJUnitPreferenceController.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJHealthStore.h"
#include "platform/stores/health/XJHeartSettings.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFont.h"
#include "platform/ui/UXNavigationController.h"
#include "platform/ui/UXScreen.h"

namespace {

// The group and row identifiers are used when the rows are built and again when viewWillAppear
// looks them up, so both places must take them from here.
constexpr char kHeaderID[] = "HEADER";
constexpr char kTachycardiaGroupID[] = "HEART_NOTIFICATION_TACHYCARDIA_GROUP_ID";
constexpr char kTachycardiaID[] = "HEART_NOTIFICATION_TACHYCARDIA_ID";
constexpr char kBradycardiaGroupID[] = "HEART_NOTIFICATION_BRADYCARDIA_GROUP_ID";
constexpr char kBradycardiaID[] = "HEART_NOTIFICATION_BRADYCARDIA_ID";
constexpr char kCoalescingGroupID[] = "NOTIFICATION_COALESCING_GROUP_ID";
constexpr char kCoalescingID[] = "NOTIFICATION_COALESCING_ID";
constexpr char kThresholdGroupID[] = "THRESHOLD_HEART_RATE_GROUP_ID";
constexpr char kOffID[] = "OFF";
// Stands in when the section has no grouping stored; it is the value paired with the "AUTO" title.
constexpr uint64_t kDefaultCoalescing = 1;

// Looked up through the pane's class, so the choosers and the header view read the same bundle as
// the pane.
std::shared_ptr<KQBundle> paneBundle() { return KQBundle::bundleForClass(ZOLTCardioraSettingsController::kqClass()); }

std::string text(const std::string& key, const std::string& table) {
    auto bundle = paneBundle();
    return bundle ? bundle->localizedStringForKey(key, {}, table) : std::string();
}

// Made once per process, as the health framework's formatting objects are costly.
std::string beatsPerMinuteText(int64_t beatsPerMinute) {
    static std::once_flag once;
    static std::shared_ptr<const XJDisplayType> type;
    static std::shared_ptr<XJUnitPreferenceController> units;
    std::call_once(once, [] {
        type = XJDisplayTypeController::sharedInstance()->displayTypeForIdentifier(6);
        units = XJUnitPreferenceController::initWithHealthStore(XJHealthStore::init());
    });
    auto quantity = XJQuantity::quantityWithUnitDoubleValue(XJUnit::countPerMinuteUnit(), double(beatsPerMinute));
    // If either object came back null, the bare number is shown, 120 as "120". The once flag is
    // spent by then, so this holds for the rest of the process.
    return type && units ? type->localizedStringForCurrentValue(*quantity, *units) : std::to_string(beatsPerMinute);
}

// The header's title: the title-1 style, bold with tight leading.
UXFontRef headerTitleFont() {
    return xj_preferredFontForTextStyleSymbolicTraits(UXFontTextStyleTitle1,
                                                       UXFontDescriptorTraitBold | UXFontDescriptorTraitTightLeading);
}

std::shared_ptr<KQUserDefaults> notificationDefaults() {
    return KQUserDefaults::initWithSuiteName(kXJHeartRateNotificationsPreferencesDomain);
}

}  // namespace

// Threshold choosers.

KQ_REGISTER_CLASS(ZOLTHeartRateTachycardiaThresholdController)
KQ_REGISTER_CLASS(ZOLTHeartRateBradycardiaThresholdController)

const ZOLTHeartRateThresholdKind& ZOLTHeartRateTachycardiaThresholdController::kind() {
    // The values are matched by position, so two neighbours of one type, such as the minimum and
    // maximum, can be swapped without a compile error. Being static, the record outlives every
    // page, which lets callers keep references to it. The high-rate threshold is stored under the
    // stationary discordance keys.
    static const ZOLTHeartRateThresholdKind kind{
        &XJHeartSettingsUtilities::isTachycardiaDetectionEnabled,
        &XJHeartSettingsUtilities::tachycardiaThresholdHeartRate,
        kXJHeartRateKeyEnableStationaryDiscordanceDetection,
        kXJHeartRateKeyStationaryDiscordanceMinimumBPM,
        XJHeartSettingsTachycardiaThresholdHeartRateMin,
        XJHeartSettingsTachycardiaThresholdHeartRateMax,
        XJHeartSettingsTachycardiaThresholdHeartRateIncrement,
        XJHeartSettingsTachycardiaThresholdHeartRateDefault,
        "HEART_NOTIFICATION_TACHYCARDIA_FOOTER",
        "HEART_NOTIFICATION_TACHYCARDIA_FOOTER_OFF",
        "HEART_NOTIFICATION_TACHYCARDIA_LABEL",
        "HEART_NOTIFICATION_TACHYCARDIA_OFF",
        "HEART_NOTIFICATION_TACHYCARDIA_DISABLED",
        ZOLTCardioraTable,
    };
    return kind;
}

const ZOLTHeartRateThresholdKind& ZOLTHeartRateBradycardiaThresholdController::kind() {
    // Same layout as the tachycardia record, but its texts come from the Shellvane table, so a
    // text key added for this kind belongs there.
    static const ZOLTHeartRateThresholdKind kind{
        &XJHeartSettingsUtilities::isBradycardiaDetectionEnabled,
        &XJHeartSettingsUtilities::bradycardiaThresholdHeartRate,
        kXJHeartRateKeyEnableBradycardiaDetection,
        kXJHeartRateKeyBradycardiaThresholdBPM,
        XJHeartSettingsBradycardiaThresholdHeartRateMin,
        XJHeartSettingsBradycardiaThresholdHeartRateMax,
        XJHeartSettingsBradycardiaThresholdHeartRateIncrement,
        XJHeartSettingsBradycardiaThresholdHeartRateDefault,
        "HEART_NOTIFICATION_BRADYCARDIA_FOOTER",
        "HEART_NOTIFICATION_BRADYCARDIA_FOOTER_OFF",
        "HEART_NOTIFICATION_BRADYCARDIA_LABEL",
        "HEART_NOTIFICATION_BRADYCARDIA_OFF",
        "HEART_NOTIFICATION_BRADYCARDIA_DISABLED",
        ZOLTCardioraShellvaneTable,
    };
    return kind;
}

std::shared_ptr<ZOLTHeartRateTachycardiaThresholdController> ZOLTHeartRateTachycardiaThresholdController::init() {
    auto page = std::shared_ptr<ZOLTHeartRateTachycardiaThresholdController>(new ZOLTHeartRateTachycardiaThresholdController());
    page->_initThresholdController();
    return page;
}

std::shared_ptr<ZOLTHeartRateBradycardiaThresholdController> ZOLTHeartRateBradycardiaThresholdController::init() {
    auto page = std::shared_ptr<ZOLTHeartRateBradycardiaThresholdController>(new ZOLTHeartRateBradycardiaThresholdController());
    page->_initThresholdController();
    return page;
}

// A pick uses the sync manager without a null check, so a chooser has to be made through its
// init(), which runs this step.
void ZOLTHeartRateThresholdController::_initThresholdController() {
    _initListController();
    syncManager_ = QEJManager::init();
}

std::string ZOLTHeartRateThresholdController::localizedPaneTitle() {
    return text(thresholdKind().paneTitleLocalizationKey, thresholdKind().localizationTable);
}

std::string ZOLTHeartRateThresholdController::applicationBundleIdentifier() const {
    auto bundle = paneBundle();
    return bundle ? bundle->bundleIdentifier() : std::string();
}

// Gives "ID_BPM_120" for 120. The rows are named with it and a pick is matched with it, so a
// change of format stays consistent as long as both go through here.
std::string ZOLTHeartRateThresholdController::optionIdentifier(int64_t beatsPerMinute) {
    return KQFormat("%@%ld", "ID_BPM_", beatsPerMinute);
}

// Both ends are included when the maximum lies on the grid. A range of 100 to 110 in steps of 5
// gives 100, 105 and 110; with a maximum of 108 it stops at 105.
std::vector<int64_t> ZOLTHeartRateThresholdController::_allHeartRateOptions(const ZOLTHeartRateThresholdKind& kind) {
    std::vector<int64_t> options;
    if (kind.thresholdHeartRateIncrement <= 0) return options;  // a grid that never ends offers nothing
    for (int64_t n = kind.thresholdHeartRateMin; n <= kind.thresholdHeartRateMax; n += kind.thresholdHeartRateIncrement)
        options.push_back(n);
    return options;
}

std::string ZOLTHeartRateThresholdController::thresholdHeartRateString(const ZOLTHeartRateThresholdKind& kind) {
    // Comes before the detection check, so a row reads as disabled even while detection is on and
    // a threshold is stored.
    if (!XJHeartSettingsUtilities::isHeartRateEnabled() || !XJHeartSettingsUtilities::isWristDetectionEnabled())
        return text(kind.disabledLocalizationKey, kind.localizationTable);
    if (kind.isDetectionEnabled()) return beatsPerMinuteText(kind.thresholdHeartRate());
    return text(kind.offLocalizationKey, kind.localizationTable);
}

std::string ZOLTHeartRateThresholdController::footerText(const ZOLTHeartRateThresholdKind& kind) {
    // These are the same conditions under which thresholdHeartRateString returns a heart rate, so
    // the footer's placeholder is filled with a number and not with the "off" or "disabled" text.
    // The other footer is returned as it stands and is not treated as a format.
    if (XJHeartSettingsUtilities::isHeartRateEnabled() && XJHeartSettingsUtilities::isWristDetectionEnabled() &&
        kind.isDetectionEnabled())
        return KQFormat(text(kind.footerLocalizationKey, kind.localizationTable), thresholdHeartRateString(kind));
    return text(kind.footerOffLocalizationKey, kind.localizationTable);
}

std::vector<XTSpecifierRef> ZOLTHeartRateThresholdController::specifiers() {
    // The rows are built once and then reused; a changed threshold shows up here after
    // reloadSpecifiers has asked for a new list.
    if (hasSpecifiers()) return mutableSpecifiers();
    const auto& kind = thresholdKind();
    navigationItem()->setTitle(localizedPaneTitle());
    auto group = XTSpecifier::groupSpecifierWithID(kThresholdGroupID);
    group->setPropertyForKey(KQValue(true), XTIsRadioGroupKey);
    auto item = [](const std::string& name, const std::string& identifier) {
        // An option row has no target, getter or setter. Its tap is handled in
        // tableViewDidSelectRowAtIndexPath, which goes by the identifier.
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(name, nullptr, {}, {}, nullptr,
                                                                                  XTCellType::ListItem, nullptr);
        row->setIdentifier(identifier);
        return row;
    };
    std::vector<XTSpecifierRef> rows{group, item(text(kind.offLocalizationKey, kind.localizationTable), kOffID)};
    // With detection off the "off" row is checked from the start; with it on, nothing is checked
    // until an option below matches.
    XTSpecifierRef checked = kind.isDetectionEnabled() ? nullptr : rows.back();
    std::string current = optionIdentifier(kind.thresholdHeartRate());
    for (int64_t n : _allHeartRateOptions(kind)) {
        rows.push_back(item(beatsPerMinuteText(n), optionIdentifier(n)));
        // A stored threshold that is off the grid matches no row. With options of 100, 105 and
        // 110, a stored 103 becomes "ID_BPM_103", and the group's checked row is set to nil.
        if (kind.isDetectionEnabled() && rows.back()->identifier() == current) checked = rows.back();
    }
    group->setPropertyForKey(checked ? KQValue(checked) : KQValue(), XTRadioGroupCheckedSpecifierKey);
    group->setPropertyForKey(KQValue(footerText(kind)), XTFooterTextGroupKey);
    mutableSpecifiers() = rows;
    return rows;
}

// The order matters: the defaults are written first, because the rebuilt rows, the footer and the
// parent's summary all read the setting again.
void ZOLTHeartRateThresholdController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    const auto& kind = thresholdKind();
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto defaults = notificationDefaults();
    // With no row at the path the identifier stays empty, matches neither branch's values, and
    // both keys keep what they had.
    std::string id = row ? row->identifier() : std::string();
    if (id == kOffID) {
        defaults->setObjectForKey(KQValue(false), kind.detectionEnabledDefaultsKey);
        // Turning detection off drops the threshold as well, so an earlier pick is not kept for
        // the next time it is turned on.
        defaults->removeObjectForKey(kind.thresholdHeartRateDefaultsKey);
    } else {
        for (int64_t n : _allHeartRateOptions(kind)) {
            // The number is found by rebuilding each option's identifier, not by parsing the
            // picked one, so a value outside the grid can't be stored.
            if (id != optionIdentifier(n)) continue;
            // Picking a heart rate also turns detection on; there is no separate switch on this
            // page.
            defaults->setObjectForKey(KQValue(true), kind.detectionEnabledDefaultsKey);
            defaults->setObjectForKey(KQValue(n), kind.thresholdHeartRateDefaultsKey);
            break;
        }
    }
    defaults->synchronize();
    // Both keys are named for either kind of pick, so after "off" the push covers the removed
    // threshold as well as the flag.
    syncManager_->synchronizeUserDefaultsDomainKeys(
        kXJHeartRateNotificationsPreferencesDomain,
        KQSet{std::string(kind.detectionEnabledDefaultsKey), std::string(kind.thresholdHeartRateDefaultsKey)});
    reloadSpecifiers();
    // The specifier is the parent's row that opened this page. Reloading it makes the parent fetch
    // the summary again; without a list controller as parent the step is skipped.
    if (auto parent = std::dynamic_pointer_cast<XTListController>(parentController())) parent->reloadSpecifier(specifier());
    // The path still points at the picked row after the reload, because the rebuilt list has the
    // same group, "off" row and options in the same order.
    XTListController::tableViewDidSelectRowAtIndexPath(table, path);
}

// The pane.

KQ_REGISTER_CLASS(ZOLTCardioraSettingsController)
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "tachycardiaThresholdHeartRateString",
                   [](ZOLTCardioraSettingsController&, const KQArray&) {
                       // The threshold rows name this method as their getter, so the registered
                       // string has to match the one given in specifiers(). The arguments are
                       // ignored, as the method itself fixes the kind.
                       return KQValue(ZOLTHeartRateThresholdController::thresholdHeartRateString(
                           ZOLTHeartRateTachycardiaThresholdController::kind()));
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "bradycardiaThresholdHeartRateString",
                   [](ZOLTCardioraSettingsController&, const KQArray&) {
                       return KQValue(ZOLTHeartRateThresholdController::thresholdHeartRateString(
                           ZOLTHeartRateBradycardiaThresholdController::kind()));
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "notificationCoalescingTitles",
                   [](ZOLTCardioraSettingsController& self, const KQArray&) {
                       // The list controller asks for titles and values by name, so the vectors
                       // are repacked as arrays in unchanged order, which keeps the two lists
                       // paired.
                       KQArray out;
                       for (const auto& title : self.notificationCoalescingTitles()) out.add(KQValue(title));
                       return KQValue(out);
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "notificationCoalescingValues",
                   [](ZOLTCardioraSettingsController& self, const KQArray&) {
                       KQArray out;
                       for (int64_t value : self.notificationCoalescingValues()) out.add(KQValue(value));
                       return KQValue(out);
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "notificationCoalescingValue:",
                   [](ZOLTCardioraSettingsController& self, const KQArray& args) {
                       return self.notificationCoalescingValue(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "setNotificationCoalescingValue:specifier:",
                   [](ZOLTCardioraSettingsController& self, const KQArray& args) {
                       // The arguments follow the method's name: the new value first, then the
                       // row.
                       self.setNotificationCoalescingValueSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(ZOLTCardioraSettingsController, "_privacySettingsLinkTapped",
                   [](ZOLTCardioraSettingsController& self, const KQArray&) {
                       // Reached by name from the link in the header's footer, which
                       // _updateHeaderFooter sets up.
                       self._privacySettingsLinkTapped();
                       return KQValue();
                   })

std::shared_ptr<ZOLTCardioraSettingsController> ZOLTCardioraSettingsController::init() {
    // The pane must be owned by a shared_ptr before anything else happens, since the weak
    // reference below and the shared_from_this() calls made while building rows depend on it.
    auto pane = std::shared_ptr<ZOLTCardioraSettingsController>(new ZOLTCardioraSettingsController());
    pane->_initNotificationAppController();
    // Recorded before the observer is added, so the first notification already has a size to be
    // compared with.
    pane->contentSizeCategory_ = UXApplication::sharedApplication()->preferredContentSizeCategory();
    // The observer block stays with the notification center. A strong reference in it would keep
    // the pane alive, and the destructor that removes the observer would never run.
    std::weak_ptr<ZOLTCardioraSettingsController> weak = pane;
    // Delivered on the main queue, because the handler may reload the pane.
    pane->textSizeObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        UXContentSizeCategoryDidChangeNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->contentSizeCategoryDidChange();
        });
    return pane;
}

ZOLTCardioraSettingsController::~ZOLTCardioraSettingsController() {
    if (textSizeObserver_) KQNotificationCenter::defaultCenter().removeObserver(textSizeObserver_);
}

std::string ZOLTCardioraSettingsController::localizedPaneTitle() {
    return text("PANE_TITLE_BRADYCARDIA", ZOLTCardioraShellvaneTable);
}

void ZOLTCardioraSettingsController::contentSizeCategoryDidChange() {
    std::string category = UXApplication::sharedApplication()->preferredContentSizeCategory();
    // A notification that leaves the size unchanged stops here, which spares a reload of the whole
    // pane.
    if (category == contentSizeCategory_) return;
    contentSizeCategory_ = category;
    reload();
}

// A feature counts when the active watch has it and some other paired watch lacks it. If the
// active watch lacks it too, that feature gives no reason for the message, whatever the other
// watches support.
bool ZOLTCardioraSettingsController::_someFeaturesShownAreUnavailableOnOtherPairedWatches() {
    if (XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnActiveWatch() &&
        !XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnAllWatches())
        return true;
    return XJBehavior::activePairedWatchSupportsHeartRateMotionContexts() &&
           !XJBehavior::allPairedWatchesSupportHeartRateMotionContexts();
}

void ZOLTCardioraSettingsController::_updateHeaderFooter(const XTSpecifierRef& header) {
    // The footer is put together from up to two paragraphs, each led by a blank line, and may stay
    // empty.
    std::string footer;
    if (_someFeaturesShownAreUnavailableOnOtherPairedWatches())
        footer += KQFormat("\n\n%@", text("FEATURES_UNAVAILABLE_MESSAGE", ZOLTCardioraShellvaneTable));
    // With heart rate on, the footer is plain text and the method ends. Otherwise a hyperlink view
    // takes over, which gets its text under a different key, so the plain footer key is left unset
    // on that path.
    if (XJHeartSettingsUtilities::isHeartRateEnabled()) {
        header->setPropertyForKey(KQValue(footer), XTFooterTextGroupKey);
        return;
    }
    footer += KQFormat("\n\n%@", text("FEATURES_DISABLED_IN_PRIVACY_MESSAGE", ZOLTCardioraShellvaneTable));
    header->setPropertyForKey(KQValue("XTFooterHyperlinkView"), XTFooterCellClassGroupKey);
    header->setPropertyForKey(KQValue(footer), XTFooterHyperlinkViewTitleKey);
    std::string link = text("FEATURES_DISABLED_IN_PRIVACY_LINK", ZOLTCardioraShellvaneTable);
    // Ranges count UTF-16 units, as the footer view reads them.
    const auto linked = UXRangeOfString(footer, link);
    // The range travels as a string. For the footer "\n\nOpen Privacy" and the link "Privacy" it
    // is "{7, 7}": two line breaks and "Open " come before it. A link text that doesn't occur in
    // the footer gives an empty range.
    std::string range = !linked ? std::string("{0, 0}")
                                : KQFormat("{%lu, %lu}", uint64_t(linked->location), uint64_t(linked->length));
    header->setPropertyForKey(KQValue(range), XTFooterHyperlinkViewLinkRangeKey);
    // The pane owns its rows, and so this header; a strong target here would close a cycle and
    // keep both alive.
    header->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())),
                              XTFooterHyperlinkViewTargetKey);
    header->setPropertyForKey(KQValue("_privacySettingsLinkTapped"), XTFooterHyperlinkViewActionKey);
}

XTSpecifierRef ZOLTCardioraSettingsController::_thresholdSpecifier(const std::string& identifier, const std::string& label,
                                                                   const KQClass* chooser, const char* getter) {
    // Without background heart rate the row is a plain, disabled cell instead of a link, though
    // its summary getter stays attached. The row has no setter, because the chooser writes the
    // defaults itself.
    bool background = XJHeartSettingsUtilities::isBackgroundHeartRateEnabled();
    auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
        label, std::static_pointer_cast<KQObject>(shared_from_this()), {}, getter, chooser,
        background ? XTCellType::LinkList : XTCellType::Default, nullptr);
    row->setIdentifier(identifier);
    row->setPropertyForKey(KQValue(background), XTEnabledKey);
    return row;
}

std::vector<XTSpecifierRef> ZOLTCardioraSettingsController::specifiers() {
    // The result depends on the watch and on privacy settings at the time of building; later calls
    // return the stored rows, and viewWillAppear refreshes the parts that may have changed.
    if (hasSpecifiers()) return mutableSpecifiers();
    navigationItem()->setTitle(localizedPaneTitle());
    std::vector<XTSpecifierRef> rows;
    auto header = XTSpecifier::groupSpecifierWithID(kHeaderID);
    // The header view is given by class name, which has to match the class registered at the end
    // of this code.
    header->setPropertyForKey(KQValue("ZOLTSectionHeaderView"), XTHeaderCellClassGroupKey);
    _updateHeaderFooter(header);
    rows.push_back(header);

    auto tachycardiaGroup = XTSpecifier::groupSpecifierWithID(kTachycardiaGroupID);
    tachycardiaGroup->setName(text("HEART_NOTIFICATION_SECTION_TITLE", ZOLTCardioraTable));
    // With wrist detection off, the explanation goes under the section's title, while the row's
    // summary turns to the "disabled" text.
    if (!XJHeartSettingsUtilities::isWristDetectionEnabled())
        tachycardiaGroup->setPropertyForKey(KQValue(text("FEATURES_DISABLED_WRIST_DETECTION_MESSAGE", ZOLTCardioraShellvaneTable)),
                                            XTHeaderDetailTextGroupKey);
    const auto& high = ZOLTHeartRateTachycardiaThresholdController::kind();
    tachycardiaGroup->setPropertyForKey(KQValue(ZOLTHeartRateThresholdController::footerText(high)), XTFooterTextGroupKey);
    rows.push_back(tachycardiaGroup);
    rows.push_back(_thresholdSpecifier(kTachycardiaID, text("HEART_NOTIFICATION_TACHYCARDIA_LABEL", ZOLTCardioraTable),
                                       ZOLTHeartRateTachycardiaThresholdController::kqClass(),
                                       "tachycardiaThresholdHeartRateString"));

    // On a watch without this feature neither the group nor the row exists, so code that looks
    // them up must expect null.
    if (XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnActiveWatch()) {
        auto group = XTSpecifier::groupSpecifierWithID(kBradycardiaGroupID);
        group->setPropertyForKey(
            KQValue(ZOLTHeartRateThresholdController::footerText(ZOLTHeartRateBradycardiaThresholdController::kind())),
            XTFooterTextGroupKey);
        rows.push_back(group);
        rows.push_back(_thresholdSpecifier(kBradycardiaID,
                                           text("HEART_NOTIFICATION_BRADYCARDIA_LABEL", ZOLTCardioraShellvaneTable),
                                           ZOLTHeartRateBradycardiaThresholdController::kqClass(),
                                           "bradycardiaThresholdHeartRateString"));
    }

    if (XJHeartSettingsUtilities::isBackgroundHeartRateEnabled()) {
        baseSpecifiers();  // loads the section state; its rows are not shown here
        rows.push_back(XTSpecifier::groupSpecifierWithID(kCoalescingGroupID));
        // Uses the stock list controller instead of a chooser of its own: the current value, the
        // setter and both option lists are supplied by the pane's registered methods.
        auto grouping = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            text("HEART_NOTIFICATION_COALESCING_TITLE", ZOLTCardioraTable),
            std::static_pointer_cast<KQObject>(shared_from_this()), "setNotificationCoalescingValue:specifier:",
            "notificationCoalescingValue:", XTListItemsController::kqClass(), XTCellType::LinkList, nullptr);
        grouping->setIdentifier(kCoalescingID);
        grouping->setPropertyForKey(KQValue("notificationCoalescingTitles"), XTTitlesDataSourceKey);
        grouping->setPropertyForKey(KQValue("notificationCoalescingValues"), XTValuesDataSourceKey);
        rows.push_back(grouping);
    }
    mutableSpecifiers() = rows;
    return rows;
}

// Brings the threshold sections up to date whenever the pane comes back, for example from a
// chooser, without building the list again.
void ZOLTCardioraSettingsController::viewWillAppear(bool animated) {
    XKTNotificationAppController::viewWillAppear(animated);
    struct Kind {
        const char* group;
        const char* row;
        // A reference is enough here, since both records are static.
        const ZOLTHeartRateThresholdKind& kind;
    };
    const Kind kinds[] = {{kTachycardiaGroupID, kTachycardiaID, ZOLTHeartRateTachycardiaThresholdController::kind()},
                          {kBradycardiaGroupID, kBradycardiaID, ZOLTHeartRateBradycardiaThresholdController::kind()}};
    bool background = XJHeartSettingsUtilities::isBackgroundHeartRateEnabled();
    for (const auto& k : kinds) {
        auto group = specifierForID(k.group);
        auto row = specifierForID(k.row);
        // The bradycardia pair is absent when the active watch doesn't support it.
        if (!group || !row) continue;
        group->setPropertyForKey(KQValue(ZOLTHeartRateThresholdController::footerText(k.kind)), XTFooterTextGroupKey);
        reloadSpecifier(group);
        row->setPropertyForKey(KQValue(background), XTEnabledKey);
        // Reloading the row also fetches its summary again, so it agrees with the footer just set
        // on the group.
        reloadSpecifier(row);
    }
}

std::vector<std::string> ZOLTCardioraSettingsController::notificationCoalescingTitles() {
    // Paired by position with notificationCoalescingValues: "off" is 0, "auto" is 1 and "by app"
    // is 2. A change to one list needs the same change in the other.
    return {text("HEART_NOTIFICATION_COALESCING_OFF", ZOLTCardioraTable),
            text("HEART_NOTIFICATION_COALESCING_AUTO", ZOLTCardioraTable),
            text("HEART_NOTIFICATION_COALESCING_BY_APP", ZOLTCardioraTable)};
}

std::vector<int64_t> ZOLTCardioraSettingsController::notificationCoalescingValues() { return {0, 1, 2}; }

KQValue ZOLTCardioraSettingsController::notificationCoalescingValue(const XTSpecifierRef&) {
    auto section = sectionInfo();
    // A missing section and a section without a stored behaviour both read as 1, so the row shows
    // "auto" and nothing is written. The cast gives the same integer type as the option values it
    // is matched with.
    return KQValue(int64_t(section && section->coalescingBehavior ? *section->coalescingBehavior : kDefaultCoalescing));
}

void ZOLTCardioraSettingsController::setNotificationCoalescingValueSpecifier(const KQValue& value, const XTSpecifierRef&) {
    auto section = sectionInfo();
    // Without a section there is nowhere to keep the choice, and a value that is not a number
    // can't be converted, so either case leaves the state untouched.
    if (!section || !value.isNumber()) return;
    // The section is changed in place first, then writeSectionState saves it; the other way round,
    // the old choice would be written.
    section->coalescingBehavior = uint64_t(value.integerValue());
    writeSectionState();
}

void ZOLTCardioraSettingsController::_privacySettingsLinkTapped() {
    KQSensitiveURLOpener::openSensitiveURLWithOptions(ZOLTPrivacySettingsURL, {});
}

// The header.

KQ_REGISTER_CLASS(ZOLTSectionHeaderView)

std::shared_ptr<ZOLTSectionHeaderView> ZOLTSectionHeaderView::init() {
    auto view = std::shared_ptr<ZOLTSectionHeaderView>(new ZOLTSectionHeaderView());
    // The 320 is a starting width; layoutSubviews places everything by the width the view has at
    // that moment.
    view->_initWithFrame(GRRect(0, 0, 320, 0));
    view->icon_ = UXImageView::initWithImage(view->iconImage());
    view->icon_->setContentMode(UXViewContentMode::ScaleAspectFit);
    // Title and description differ in text and font alone. Zero lines means no limit, so long
    // translations wrap, and the labels follow changes of the text size.
    auto label = [](const std::string& text, UXFontRef font) {
        auto made = UXLabel::initWithFrame(GRRect());
        made->setText(text);
        made->setFont(std::move(font));
        made->setTextColor(UXColor::whiteColor());
        made->setTextAlignment(UXTextAlignment::Center);
        made->setNumberOfLines(0);
        made->setAdjustsFontForContentSizeCategory(true);
        return made;
    };
    view->title_ = label(view->titleText(), headerTitleFont());
    view->description_ = label(view->descriptionText(), UXFont::preferredFontForTextStyle(UXFontTextStyleBody));
    view->addSubview(view->icon_);
    view->addSubview(view->title_);
    view->addSubview(view->description_);
    return view;
}

std::shared_ptr<ZOLTSectionHeaderView> ZOLTSectionHeaderView::initWithSpecifier(const XTSpecifierRef& group) {
    auto view = init();
    view->configureWithSpecifier(group);
    return view;
}

// The group is not consulted. The description depends on whether the active watch supports
// bradycardia detection, so a reused view needs its texts set again.
void ZOLTSectionHeaderView::configureWithSpecifier(const XTSpecifierRef&) {
    // Texts follow the watch as it is now.
    if (title_) title_->setText(titleText());
    if (description_) description_->setText(descriptionText());
}

UXImageRef ZOLTSectionHeaderView::iconImage() const {
    auto bundle = paneBundle();
    // A null image is allowed: stack then gives the icon no size and carries on.
    return bundle ? UXImage::imageFileNamedInBundleScale("heart_only", bundle, UXScreen::mainScreen()->scale()) : nullptr;
}

std::string ZOLTSectionHeaderView::titleText() const { return text("HEART_AREA_TITLE", ZOLTCardioraShellvaneTable); }

std::string ZOLTSectionHeaderView::descriptionText() const {
    return text(XJHeartSettingsUtilities::isBradycardiaDetectionSupportedOnActiveWatch() ? "HEART_AREA_DESCRIPTION_BRADYCARDIA"
                                                                                        : "HEART_AREA_DESCRIPTION",
                ZOLTCardioraShellvaneTable);
}

double ZOLTSectionHeaderView::topToIconTop() const {
    // The 34 points are scaled with the title's font, so the space around the icon grows along
    // with larger text.
    return headerTitleFont()->_scaledValueForValue(34);
}
double ZOLTSectionHeaderView::iconBottomToTitleFirstBaseline() const { return topToIconTop(); }
double ZOLTSectionHeaderView::titleLastBaselineToDescriptionFirstBaseline() const {
    // Scaled with the body font, because this distance leads to the description's baseline.
    return UXFont::preferredFontForTextStyle(UXFontTextStyleBody)->_scaledValueForValue(26);
}

void ZOLTSectionHeaderView::layoutSubviews() {
    UXView::layoutSubviews();
    // Layout and height measuring share one routine, so the height reported to the list can't
    // drift from where the labels end up.
    stack(bounds().width(), true);
}

double ZOLTSectionHeaderView::preferredHeightForWidth(double width) { return stack(width, false); }

// Walks down the view once and returns its height; frames are set when place is true, so measuring
// leaves the subviews where they are.
double ZOLTSectionHeaderView::stack(double width, bool place) {
    // Within the list's row margins: the icon centred under the top space, the title's first baseline below the
    // icon, the description's first baseline below the title's last one, the view ending with the description.
    constexpr double kMargin = 16;
    // A width of 320 leaves 288 for the labels. Below 32 the result would be negative, so it is
    // held at zero.
    const double inner = std::max(0.0, width - 2 * kMargin);
    double y = topToIconTop();
    if (icon_) {
        const GRSize icon = icon_->image() ? icon_->image()->size() : GRSize{};
        if (place) icon_->setFrame({(width - icon.width) / 2, y, icon.width, icon.height});
        y += icon.height;
    }
    // From here positions are counted in baselines. With unscaled spaces and an icon 60 high, y is
    // 34 + 60 = 94 and the title's first baseline is at 94 + 34 = 128.
    double baseline = y + iconBottomToTitleFirstBaseline();
    // The order is the order on screen. A missing label is skipped without moving the baseline, so
    // the next one takes its place.
    for (const auto* label : {&title_, &description_}) {
        if (!*label) continue;
        const double height = (*label)->sizeThatFits({inner, 0}).height;
        const auto baselines = (*label)->_baselinesBelowTopAtHeight(height);
        // Turns the wanted baseline into a frame. If the first baseline lies 30 below the label's
        // top, a baseline of 128 puts the top at 98.
        const double top = baseline - baselines.first;
        if (place) (*label)->setFrame({kMargin, top, inner, height});
        y = top + height;
        // Measured from the last line, so a wrapped title pushes the description down. With the
        // top at 98, a last baseline 64 below it and a space of 26, the next baseline is 188.
        baseline = top + baselines.last + titleLastBaselineToDescriptionFirstBaseline();
    }
    // This is the bottom edge of the last label placed, not its baseline, or the icon's bottom
    // edge when there are no labels.
    return y;
}
