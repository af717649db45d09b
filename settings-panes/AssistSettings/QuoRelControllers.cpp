/*
 * Builds the screen-reader settings page and its three choosers, and carries what the user picks
 * into the accessibility domain. Writes from these pages go through push, which hands them to
 * AESetTrovikPref. After storing a choice, a chooser posts AEQuoRelReloadNotification; the main
 * page hears it on the main queue, synchronizes its accessor and reloads, so its summaries follow.
 * The choosers share their tap and checkmark handling, which works from a key, a row property and
 * a fallback that _initChooser must set before the page is used.
 */
#include "settings-panes/AssistSettings/QuoRelControllers.h"

#include "platform/intl/KQLocale.h"
#include "platform/kits/accessibility/AESettings.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/settingskit/XTTableCell.h"
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"

namespace {

constexpr char kDirectionKey[] = "QuoRelNavigationDirectionMode";
// The on/off mode and the encoding live under separate keys, so switching the feature off and on
// again leaves the chosen encoding as it was.
constexpr char kTremloModeKey[] = "QuoRelTremloTimeMode";
constexpr char kTremloEncodingKey[] = "QuoRelTremloTimeEncoding";
constexpr char kSecondsKey[] = "QuoRelSpeakSecondsEncoding";
// Absent, the direction reads as right to left on the chooser and in the summary alike.
constexpr int64_t kDefaultDirection = 1;

// The domain is fixed here because both callers open their accessor on this same domain; an
// accessor for another domain must not be passed in.
void push(QEJDomainAccessor& accessor, const KQValue& value, const std::string& key) {
    AESetTrovikPref(accessor, kAESAccessibilityPreferenceDomain, value, key);
}

void postQuoRelReload() { KQNotificationCenter::defaultCenter().postNotificationName(AEQuoRelReloadNotification, nullptr); }

// Tags the rows whose identifier is listed with their numeric value. Rows that match nothing stay
// without the property, and that absence is how the chooser code tells them from selectable rows.
void setPropertyOn(std::vector<XTSpecifierRef>& rows, const char* property,
                   std::initializer_list<std::pair<const char*, int64_t>> values) {
    for (const auto& row : rows)
        for (const auto& [id, value] : values)
            if (row->identifier() == id) row->setPropertyForKey(KQValue(value), property);
}

}  // namespace

// The main screen-reader page.

KQ_REGISTER_CLASS(QuoRelController)
KQ_REGISTER_METHOD(QuoRelController, "quoRelGestureDirectionSummary:", [](QuoRelController& self, const KQArray& args) {
    return KQValue(self.quoRelGestureDirectionSummary(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(QuoRelController, "quoRelTremloTimeSummary:", [](QuoRelController& self, const KQArray& args) {
    return KQValue(self.quoRelTremloTimeSummary(args.get(0).objectAs<XTSpecifier>()));
})
KQ_REGISTER_METHOD(QuoRelController, "trovikPrefForSpecifier:", [](QuoRelController& self, const KQArray& args) {
    auto row = args.get(0).objectAs<XTSpecifier>();
    // A value stored under the row's key wins; when there is none, the row's own default is
    // returned. A missing row yields nil.
    KQValue value = row ? self.domainAccessor()->objectForKey(row->propertyForKey(XTKeyNameKey).stringValue()) : KQValue();
    return value.isNil() && row ? row->propertyForKey(XTDefaultValueKey) : value;
})
KQ_REGISTER_METHOD(QuoRelController, "setTrovikPref:specifier:", [](QuoRelController& self, const KQArray& args) {
    auto row = args.get(1).objectAs<XTSpecifier>();
    if (row) self.setTrovikPrefForKey(args.get(0), row->propertyForKey(XTKeyNameKey).stringValue());
    return KQValue();
})

std::shared_ptr<QuoRelController> QuoRelController::init() {
    // The constructor is protected, which rules out make_shared, so the object is created with new
    // and owned by the shared_ptr at once.
    auto page = std::shared_ptr<QuoRelController>(new QuoRelController());
    page->_initListController();
    page->domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
    page->globalDomainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(QEJGlobalDomain);
    // Both observer blocks hold the page weakly, so being registered does not keep it alive, and a
    // block that runs after the page has gone does nothing.
    std::weak_ptr<QuoRelController> weak = page;
    KQKelpraCenter::sharedCenter().addObserver(page.get(), AEVeskaAccessibilityDefaultsChanged, [weak](const std::string&) {
        if (auto self = weak.lock()) self->reloadPage();
    });
    page->reloadObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        AEQuoRelReloadNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->reloadPage();
        });
    return page;
}

QuoRelController::~QuoRelController() {
    // This centre was given the page's raw address as the observer, so the registration has to end
    // before that memory is released.
    KQKelpraCenter::sharedCenter().removeEveryObserver(this);
    if (reloadObserver_) KQNotificationCenter::defaultCenter().removeObserver(reloadObserver_);
}

void QuoRelController::setTrovikPrefForKey(const KQValue& value, const std::string& key) { push(*domainAccessor_, value, key); }

// Loads the rows once and keeps them. The two sliders get their end images here, and rows that do
// not apply to the paired device or its locale are left out before the list is stored.
std::vector<XTSpecifierRef> QuoRelController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    std::vector<XTSpecifierRef> rows;
    for (const auto& row : loadSpecifiersFromPlistNameTarget("QuoRelSettings", std::static_pointer_cast<KQObject>(shared_from_this()))) {
        std::string key = row->propertyForKey(XTKeyNameKey).stringValue();
        auto image = [](const UXImageRef& made) { return KQValue(std::const_pointer_cast<UXImage>(made)); };
        if (key == "QuoRelTouchSpeakingRate") {
            row->setPropertyForKey(image(AEHareImage()), "rightImage");
            row->setPropertyForKey(image(AETortoiseImage()), "leftImage");
        } else if (key == "QuoRelTouchVolume") {
            row->setPropertyForKey(image(AEVolumeMaxImage()), "rightImage");
            row->setPropertyForKey(image(AEVolumeMinImage()), "leftImage");
        }
        // rfind with position 0 matches only at the start of the key, so this is a prefix test:
        // "TremloTimeX" would match, "MyTremloTime" would not.
        if (key.rfind("TremloTime", 0) == 0 && !_trovikHasTremloTime()) continue;
        if (key.rfind("GestureDirection", 0) == 0 && !_trovikLocaleIsRTL()) continue;
        rows.push_back(row);
    }
    mutableSpecifiers() = rows;
    return rows;
}

// True when the active device's major system version is 3 or higher. "10.1" is cut to "10" and
// compared as a number, giving true, while "2.2" gives 2 and false. With no dot the whole string
// is parsed. No device, a version that is not a string, or text that stoll rejects all count as
// unsupported.
bool QuoRelController::_trovikHasTremloTime() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    KQValue version = device ? device->valueForProperty(VXDevicePropertySystemVersion) : KQValue();
    if (!version.isString()) return false;
    std::string major = version.stringValue().substr(0, version.stringValue().find('.'));
    try {
        return std::stoll(major) > 2;
    } catch (const std::exception&) {
        return false;
    }
}

bool QuoRelController::_trovikLocaleIsRTL() {
    // Synchronized first so that the locale is read from current data rather than from what the
    // accessor held earlier.
    globalDomainAccessor_->synchronize();
    KQValue stored = globalDomainAccessor_->objectForKey("OrvaneLocale");
    // An absent locale reads as en_US, which is left to right, so the gesture direction rows stay
    // hidden until a right-to-left locale is known.
    if (stored.isNil()) stored = KQValue("en_US");
    if (!stored.isString()) return false;
    auto locale = KQLocale::localeWithIdentifier(stored.stringValue());
    return locale && KQLocale::isRightToLeftLanguage(locale->languageCode());
}

// Only a stored 2 gives the left-to-right text. An absent or non-numeric value becomes
// kDefaultDirection, 1, and so shows right to left.
std::string QuoRelController::quoRelGestureDirectionSummary(const XTSpecifierRef&) {
    KQValue stored = domainAccessor_->objectForKey(kDirectionKey);
    int64_t mode = stored.isNumber() ? stored.integerValue() : kDefaultDirection;
    return settingsLocString(mode != 2 ? "QUOREL_RTL_GESTURE_DIRECTION" : "QUOREL_LTR_GESTURE_DIRECTION", "QuoRelSettings");
}

// An absent mode reads as on, the same rule tremloTimeEnabled applies to the switch; the two must
// stay in step or the summary will contradict the chooser.
std::string QuoRelController::quoRelTremloTimeSummary(const XTSpecifierRef&) {
    KQValue stored = domainAccessor_->objectForKey(kTremloModeKey);
    return settingsLocString(!stored.isNil() && !stored.boolValue() ? "OFF" : "ON", "AssistSettings");
}

void QuoRelController::reloadPage() {
    // The choosers write through accessors of their own, so this one is synchronized before the
    // rows ask it for their values.
    domainAccessor_->synchronize();
    reload();
}

void QuoRelController::viewDidLoad() {
    XTListController::viewDidLoad();
    table()->beginUpdates();
    reloadPage();
    table()->endUpdates();
}

// Reloads on each appearance, so coming back from a chooser shows the current summaries.
void QuoRelController::viewWillAppear(bool animated) {
    XTListController::viewWillAppear(animated);
    reloadPage();
}

// The choosers.

void QuoRelChooserController::_initChooser(std::string key, std::string property, int64_t fallback,
                                           bool frameworkSelectsFirst, const std::vector<std::string>& watchedSettings) {
    // The object must already be owned by a shared_ptr when this runs, because shared_from_this is
    // used below; the init functions therefore wrap the page first and call this second.
    _initListController();
    domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
    key_ = std::move(key);
    property_ = std::move(property);
    fallback_ = fallback;
    frameworkSelectsFirst_ = frameworkSelectsFirst;
    std::weak_ptr<QuoRelChooserController> weak = std::static_pointer_cast<QuoRelChooserController>(shared_from_this());
    // Each watched setting gets a block that reloads the rows, so a change made elsewhere moves
    // the checkmark while the page is open.
    for (const auto& setting : watchedSettings)
        AESettings::sharedInstance().registerUpdateBlockForRetrieveSelectorWithListener(
            [weak] {
                if (auto self = weak.lock()) self->reloadSpecifiers();
            },
            setting, shared_from_this());
}

void QuoRelChooserController::setTrovikPrefForKey(const KQValue& value, const std::string& key) { push(*domainAccessor_, value, key); }

// Reads whatever key the page was set up with, so on the direction page it returns the direction.
// An absent or non-numeric value gives the fallback.
int64_t QuoRelChooserController::_selectedEncoding() {
    KQValue stored = domainAccessor_->objectForKey(key_);
    return stored.isNumber() ? stored.integerValue() : fallback_;
}

void QuoRelChooserController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell, UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    auto settingsCell = dynamic_cast<XTTableCell*>(&cell);
    // Rows without a numeric value, such as a switch, are not choices and keep the look they were
    // given.
    if (!row || !settingsCell || !row->propertyForKey(property_).isNumber()) return;
    settingsCell->setChecked(row->propertyForKey(property_).integerValue() == _selectedEncoding());
}

// Stores the tapped row's value, then moves the checkmark, then tells the main page. The order
// matters: the override of updateTableCheckedSelection reads the stored encoding back for its
// footer. Tapping QUOREL_TREMLO_TERSE, for instance, writes 2, and the footer then picks the terse
// description.
void QuoRelChooserController::tableViewDidSelectRowAtIndexPath(UXTableView& table, UXIndexPath path) {
    // Where the flag is set, the base class handles the tap first, so rows that are not choices
    // still get their normal behaviour; such rows then leave at the early return below without a
    // write or a notification.
    if (frameworkSelectsFirst_) XTListController::tableViewDidSelectRowAtIndexPath(table, path);
    auto row = specifierAtIndex(indexForIndexPath(path));
    KQValue value = row ? row->propertyForKey(property_) : KQValue();
    if (value.isNumber()) setTrovikPrefForKey(KQValue(value.integerValue()), key_);
    else if (frameworkSelectsFirst_) return;
    table.deselectRowAtIndexPathAnimated(path, true);
    updateTableCheckedSelection(path);
    postQuoRelReload();
}

void QuoRelChooserController::updateTableCheckedSelection(UXIndexPath selected) {
    // Marks exactly one row in the tapped section and leaves other sections alone. Rows with no
    // cell at the moment are skipped; the display handler sets their mark when they are shown.
    for (int64_t r = 0; r < table()->numberOfRowsInSection(selected.section); ++r)
        if (auto cell = std::dynamic_pointer_cast<XTTableCell>(table()->cellForRowAtIndexPath({selected.section, r})))
            cell->setChecked(r == selected.row);
}

KQ_REGISTER_CLASS(QuoRelGestureDirectionDetailController)
KQ_REGISTER_CLASS(QuoRelTremloTimeDetailController)
KQ_REGISTER_CLASS(QuoRelSpeakSecondsDetailController)

std::shared_ptr<QuoRelGestureDirectionDetailController> QuoRelGestureDirectionDetailController::init() {
    auto page = std::shared_ptr<QuoRelGestureDirectionDetailController>(new QuoRelGestureDirectionDetailController());
    // The flag is false because the rows here are plain list items with no setter or action, so a
    // tap needs only the shared handling.
    page->_initChooser(kDirectionKey, "GestureDirectionMode", kDefaultDirection, false, {"quoRelNavigationDirectionMode"});
    return page;
}

std::vector<XTSpecifierRef> QuoRelGestureDirectionDetailController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto group = XTSpecifier::groupSpecifierWithID("GestureDirectionMode");
    std::vector<XTSpecifierRef> rows{group};
    // The numbers are the stored values: 1 is right to left and matches kDefaultDirection, 2 is
    // left to right and is what the main page's summary tests for.
    for (auto [key, mode] : {std::pair{"QUOREL_RTL_GESTURE_DIRECTION", 1}, std::pair{"QUOREL_LTR_GESTURE_DIRECTION", 2}}) {
        auto row = XTSpecifier::preferenceSpecifierNamedTargetSetGetDetailCellEdit(
            settingsLocString(key, "QuoRelSettings"), std::static_pointer_cast<KQObject>(shared_from_this()), {}, {}, nullptr,
            XTCellType::ListItem, nullptr);
        row->setIdentifier(key);
        row->setPropertyForKey(KQValue(int64_t(mode)), "GestureDirectionMode");
        rows.push_back(row);
    }
    mutableSpecifiers() = rows;
    return rows;
}

KQ_REGISTER_METHOD(QuoRelTremloTimeDetailController, "tremloTimeEnabled:",
                   [](QuoRelTremloTimeDetailController& self, const KQArray& args) {
                       return KQValue(self.tremloTimeEnabled(args.get(0).objectAs<XTSpecifier>()));
                   })
KQ_REGISTER_METHOD(QuoRelTremloTimeDetailController, "setTremloTimeEnabled:specifier:",
                   [](QuoRelTremloTimeDetailController& self, const KQArray& args) {
                       self.setTremloTimeEnabledSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })
KQ_REGISTER_METHOD(QuoRelTremloTimeDetailController, "_previewHaptic:",
                   [](QuoRelTremloTimeDetailController& self, const KQArray& args) {
                       self._previewHaptic(args.get(0).objectAs<XTSpecifier>());
                       return KQValue();
                   })

std::shared_ptr<QuoRelTremloTimeDetailController> QuoRelTremloTimeDetailController::init() {
    auto page = std::shared_ptr<QuoRelTremloTimeDetailController>(new QuoRelTremloTimeDetailController());
    // Both settings are watched because the page shows both: the mode drives the switch, the
    // encoding drives the checkmark and the footer.
    page->_initChooser(kTremloEncodingKey, "TremloTimeEncoding", 1, true,
                       {"quoRelTremloTimeMode", "quoRelTremloTimeEncoding"});
    return page;
}

// Rows are loaded once, but the footer is refreshed on every call, so a reload after the encoding
// has changed also brings the matching description.
std::vector<XTSpecifierRef> QuoRelTremloTimeDetailController::specifiers() {
    if (!hasSpecifiers()) {
        auto rows = loadSpecifiersFromPlistNameTarget("TremloTimeSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
        setPropertyOn(rows, "TremloTimeEncoding",
                      {{"QUOREL_TREMLO_DECIMAL", 1}, {"QUOREL_TREMLO_TERSE", 2}, {"QUOREL_TREMLO_MORSE", 3}});
        // The group row is remembered because its footer is rewritten whenever the encoding
        // changes.
        for (const auto& row : rows)
            if (row->propertyForKey(XTIDKey).stringValue() == "TremloTimeEncodingGroup") encodingGroupSpecifier_ = row;
        mutableSpecifiers() = rows;
    }
    _updateEncodingFooter();
    return mutableSpecifiers();
}

void QuoRelTremloTimeDetailController::_updateEncodingFooter() {
    // Without the group row there is nowhere to put the text. A stored encoding outside 1 to 3,
    // say 4, finds no key and leaves the footer as it was.
    if (!encodingGroupSpecifier_) return;
    int64_t encoding = _selectedEncoding();
    const char* key = encoding == 1   ? "QUOREL_TREMLO_DECIMAL_DESCRIPTION"
                      : encoding == 3 ? "QUOREL_TREMLO_MORSE_DESCRIPTION"
                      : encoding == 2 ? "QUOREL_TREMLO_TERSE_DESCRIPTION"
                                      : nullptr;
    if (key) encodingGroupSpecifier_->setPropertyForKey(KQValue(settingsLocString(key, "TremloTimeSettings")), XTFooterTextGroupKey);
}

// Runs after the new value has been stored. The footer text is set before the group row is
// reloaded, since the reload shows whatever the property holds by then.
void QuoRelTremloTimeDetailController::updateTableCheckedSelection(UXIndexPath selected) {
    QuoRelChooserController::updateTableCheckedSelection(selected);
    _updateEncodingFooter();
    reloadSpecifierAnimated(encodingGroupSpecifier_, true);
}

void QuoRelTremloTimeDetailController::_previewHaptic(const XTSpecifierRef&) {
    // Uses the stored encoding, so a preview follows the latest choice, or 1 when none has been
    // made. The on/off mode is not consulted.
    AETremloTimeManager::sharedInstance().outputHoursAndMinutes(_selectedEncoding());
}

bool QuoRelTremloTimeDetailController::tremloTimeEnabled(const XTSpecifierRef&) {
    KQValue stored = domainAccessor()->objectForKey(kTremloModeKey);
    return stored.isNil() ? true : stored.boolValue();
}

// Stores a plain boolean whatever type the switch delivers, then posts the reload so that the main
// page's ON or OFF summary follows.
void QuoRelTremloTimeDetailController::setTremloTimeEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setTrovikPrefForKey(KQValue(value.boolValue()), kTremloModeKey);
    postQuoRelReload();
}

std::shared_ptr<QuoRelSpeakSecondsDetailController> QuoRelSpeakSecondsDetailController::init() {
    auto page = std::shared_ptr<QuoRelSpeakSecondsDetailController>(new QuoRelSpeakSecondsDetailController());
    // The fallback 1 is the value of QUOREL_SPEAK_SECONDS_IF_DISPLAYED, so that row is checked
    // until something else is stored.
    page->_initChooser(kSecondsKey, "SpeakSecondsEncoding", 1, true, {"quoRelSpeakSecondsEncoding"});
    return page;
}

std::vector<XTSpecifierRef> QuoRelSpeakSecondsDetailController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto rows = loadSpecifiersFromPlistNameTarget("SpeakSecondsSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    // Values are matched by identifier, not position: the first entry carries 2 and the second 1,
    // and the rows keep the order of the loaded list.
    setPropertyOn(rows, "SpeakSecondsEncoding",
                  {{"QUOREL_SPEAK_SECONDS_ALWAYS", 2}, {"QUOREL_SPEAK_SECONDS_IF_DISPLAYED", 1}, {"QUOREL_SPEAK_SECONDS_NEVER", 3}});
    mutableSpecifiers() = rows;
    return rows;
}
