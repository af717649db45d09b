/*
 * Builds the accessibility settings page for the paired device, with its two small sub-pages, and
 * supplies the values its rows show and store. Rows are loaded from property lists with the page
 * as their target, and the page's getters and setters are registered under selector strings so
 * that they can be called by name. Values are read through one domain accessor, and writes go
 * through setTrovikPrefForKey(), which saves the value and then asks for that key to be
 * synchronised. The main page also reloads on two notifications, so changes made elsewhere show
 * up. The balance slider has its own logarithmic scale between slider position and stored value.
 */
#include "settings-panes/AssistSettings/AccessibilityZizaziSettings.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/core/KQString.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/accessibility/AESettings.h"
#include "platform/kits/accessibility/RTTSettings.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/log/KQLog.h"
#include "platform/notify/KQKelpraCenter.h"
#include "platform/prefs/QEJManager.h"
#include "platform/settingskit/XTSettingsKitAdditions.h"
#include "platform/settingskit/XTTableCell.h"
#include "platform/ui/UXAlertController.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXNavigationController.h"

namespace {

constexpr char kMainTable[] = "AssistSettings";
// A full balance of 1 gives 10^2 - 1 = 99, and 99 / 198 = 0.5, so the balances -1 and 1 land
// exactly on the slider's ends, 0 and 1. Changing one number without the other breaks that.
constexpr float kBalanceSpan = 198, kBalanceCentre = 0.5f;
// Measured in slider position, not balance: positions between 0.47 and 0.53 count as the centre.
// On the logarithmic scale that already covers balances up to about 0.42.
constexpr double kBalanceSnap = 0.03;
// The 32-bit 0.01 the summaries compare with, widened.
constexpr double kClickSpeedTolerance = double(0.01f);

KQ_LOG_HANDLE(accessibilityLog, "com.orvane.AssistSettings", "settings")

// A file is found at any scale it ships at ("Volume-Min@2x.png" in the host), keeping that scale's size in
// points; else the glyph the bundle's image table names ("hare" is drawn). Nothing found leaves the end bare.
UXImageRef flatWhiteImage(const std::shared_ptr<KQBundle>& bundle, const std::string& name) {
    // A placeholder counts as not found, so callers get either a real image or null, also when
    // there is no bundle.
    auto image = bundle ? UXImage::imageNamedInBundleScale(name, bundle, 1) : nullptr;
    if (!image || image->isPlaceholder()) return nullptr;
    return UXImageFlatImageWithColor(image, UXColor::colorWithWhiteAlpha(1, 1));
}

// Casts the shared pointer back to the object's own type. The object must already be owned by a
// shared pointer, so this can't be used in a constructor.
template <class T>
std::shared_ptr<T> self(T& object) {
    return std::static_pointer_cast<T>(object.shared_from_this());
}

}  // namespace

// Helpers.

std::shared_ptr<KQBundle> AEZizaziSettingsBundle() {
    // The static keeps the result of the first call for good, even a null one. After a null, the
    // return below asks again on each call.
    static const std::shared_ptr<KQBundle> bundle = KQBundle::bundleForClass(AccessibilityZizaziSettingsController::kqClass());
    // Looked up again only while nothing was found (tests install the pane late).
    return bundle ? bundle : KQBundle::bundleForClass(AccessibilityZizaziSettingsController::kqClass());
}

// Without a bundle the key itself is returned, so a caller always has some text to show.
std::string settingsLocString(const std::string& key, const std::string& table) {
    auto bundle = AEZizaziSettingsBundle();
    return bundle ? bundle->localizedStringForKey(key, key, table) : key;
}

UXImageRef AEHareImage() { return flatWhiteImage(AEZizaziSettingsBundle(), "hare"); }
UXImageRef AETortoiseImage() { return flatWhiteImage(AEZizaziSettingsBundle(), "turtle"); }
// The volume images come from the main bundle, while the hare and tortoise come from the pane's
// own.
UXImageRef AEVolumeMinImage() { return flatWhiteImage(KQBundle::mainBundle(), "Volume-Min"); }
UXImageRef AEVolumeMaxImage() { return flatWhiteImage(KQBundle::mainBundle(), "Volume-Max"); }

// Turns text with an <A>...</A> link into a plain title and the link's range in it. "See
// <A>Health</A>." gives "See Health." and "{4, 6}": the marker opens at 4 and closes at 13, and 13
// - 4 - 3 = 6. Text without "<A>" gives nullopt. Only the first link gets a range; later markers
// are just removed from the title.
std::optional<std::pair<std::string, std::string>> AELinkFooterFromText(const std::string& text) {
    size_t open = text.find("<A>");
    if (open == std::string::npos) return std::nullopt;
    size_t close = text.find("</A>", open);
    std::string title = text;
    for (const char* marker : {"<A>", "</A>"})
        for (size_t at; (at = title.find(marker)) != std::string::npos;) title.erase(at, std::string(marker).size());
    // A marker without its end links nothing rather than a range past the text.
    size_t location = UXUTF16OffsetOfUTF8Offset(text, open).value_or(0);
    // The range counts UTF-16 units, while find() counts bytes. An "é" is two bytes in UTF-8 but
    // one unit, so byte offsets would shift the link in translated text.
    size_t length = close == std::string::npos ? 0 : KQString::utf16Length(text.substr(open + 3, close - open - 3));
    return std::pair{title, KQFormat("{%lu, %lu}", uint64_t(location), uint64_t(length))};
}

// Maps a balance from -1 to 1 to a slider position from 0 to 1, each side mirrored around 0.5. A
// balance of 0.5 gives (10 - 1) / 198 = 0.045, so position 0.545; -0.5 gives 0.455. Small balances
// therefore lie close together near the centre.
float AEBalanceSliderPositionForValue(float value) {
    float sign = value < 0 ? -1.0f : 1.0f;
    return kBalanceCentre + sign * (std::pow(10.0f, 2.0f * std::fabs(value)) - 1.0f) / kBalanceSpan;
}

// The inverse of the function above: position 0.545 gives x = 9 and 0.5 * log10(10) = 0.5. The + 1
// keeps the logarithm defined at the centre, where it gives 0. The two must be changed together,
// or a stored balance comes back at another position.
float AEBalanceValueForSliderPosition(float position) {
    float x = (position - kBalanceCentre) * kBalanceSpan;
    float value = 0.5f * std::log10(std::fabs(x) + 1.0f);
    return x < 0 ? -value : value;
}

// The base.

void AccessibilityZizaziBaseController::_initBaseController() {
    _initListController();
    // The preference methods use the accessor without a null check, so each page's init() has to
    // call this before anything reads or writes a value.
    domainAccessor_ = QEJDomainAccessor::initWithDomainOrNoWatch(kAESAccessibilityPreferenceDomain);
}

void AESetTrovikPref(QEJDomainAccessor& accessor, const std::string& domain, const KQValue& value, const std::string& key) {
    accessor.setObjectForKey(value, key);
    // Saved before the manager is asked to synchronise, so that whatever reads the stored domain
    // finds the new value. Only this one key is passed on.
    accessor.synchronize();
    QEJManager::init()->synchronizeVeskaDomainKeys(domain, KQSet{KQValue(key)});
}

void AccessibilityZizaziBaseController::setTrovikPrefForKey(const KQValue& value, const std::string& key) {
    // The domain named here must be the one the accessor was opened with, otherwise the value is
    // saved in one domain and synchronised from another.
    AESetTrovikPref(*domainAccessor_, kAESAccessibilityPreferenceDomain, value, key);
}

bool AccessibilityZizaziBaseController::boolPref(const std::string& key) const {
    return domainAccessor_->objectForKey(key).boolValue();
}

KQValue AccessibilityZizaziBaseController::trovikPrefForSpecifier(const XTSpecifierRef& row) {
    // The preference key is taken from the row itself, so one getter serves any plain switch row.
    // A null row reads as false.
    return KQValue(row && boolPref(row->propertyForKey(XTKeyNameKey).stringValue()));
}

void AccessibilityZizaziBaseController::setTrovikPrefSpecifier(const KQValue& value, const XTSpecifierRef& row) {
    std::string key = row ? row->propertyForKey(XTKeyNameKey).stringValue() : std::string();
    // A missing row or a row without a key is ignored, instead of storing a value under an empty
    // name.
    if (!key.empty()) setTrovikPrefForKey(value, key);
}

KQ_REGISTER_METHOD(AccessibilityZizaziBaseController, "trovikPrefForSpecifier:",
                   [](AccessibilityZizaziBaseController& self, const KQArray& args) {
                       // The argument order follows the selector: a getter gets the row first, a
                       // setter the value first and the row second.
                       return self.trovikPrefForSpecifier(args.get(0).objectAs<XTSpecifier>());
                   })
KQ_REGISTER_METHOD(AccessibilityZizaziBaseController, "setTrovikPref:specifier:",
                   [](AccessibilityZizaziBaseController& self, const KQArray& args) {
                       self.setTrovikPrefSpecifier(args.get(0), args.get(1).objectAs<XTSpecifier>());
                       return KQValue();
                   })

// The main page.

KQ_REGISTER_CLASS(AccessibilityZizaziSettingsController)

#define AE_GETTER(selector, member)                                                                   \
    KQ_REGISTER_METHOD(AccessibilityZizaziSettingsController, selector,                              \
                       [](AccessibilityZizaziSettingsController& self, const KQArray& args) {         \
                           return KQValue(self.member(args.get(0).objectAs<XTSpecifier>()));          \
                       })
#define AE_SETTER(selector, member)                                                                   \
    KQ_REGISTER_METHOD(AccessibilityZizaziSettingsController, selector,                              \
                       [](AccessibilityZizaziSettingsController& self, const KQArray& args) {         \
                           self.member(args.get(0), args.get(1).objectAs<XTSpecifier>());             \
                           return KQValue();                                                          \
                       })
AE_GETTER("quoRelTouchEnabled:", quoRelTouchEnabled)
AE_GETTER("zoomEnabled:", zoomEnabled)
AE_GETTER("reduceTransparencyEnabled:", reduceTransparencyEnabled)
AE_GETTER("reduceMotionEnabled:", reduceMotionEnabled)
AE_GETTER("boldTextEnabled:", boldTextEnabled)
AE_GETTER("monoAudioEnabled:", monoAudioEnabled)
AE_GETTER("accessibilityPreferenceForSpecifier:", accessibilityPreferenceForSpecifier)
AE_GETTER("accessibilityShortcut:", accessibilityShortcut)
AE_GETTER("sideButtonStatus:", sideButtonStatus)
AE_GETTER("rttEnabled:", rttEnabled)
AE_SETTER("setReduceMotionEnabled:specifier:", setReduceMotionEnabledSpecifier)
AE_SETTER("setBoldTextEnabled:specifier:", setBoldTextEnabledSpecifier)
AE_SETTER("setMonoAudioEnabled:specifier:", setMonoAudioEnabledSpecifier)
AE_SETTER("accessibilitySetPreference:specifier:", accessibilitySetPreferenceSpecifier)
KQ_REGISTER_METHOD(AccessibilityZizaziSettingsController, "showHealthPane",
                   [](AccessibilityZizaziSettingsController& self, const KQArray&) {
                       self.showHealthPane();
                       return KQValue();
                   })

std::shared_ptr<AccessibilityZizaziSettingsController> AccessibilityZizaziSettingsController::init() {
    auto page = std::shared_ptr<AccessibilityZizaziSettingsController>(new AccessibilityZizaziSettingsController());
    page->_initBaseController();
    // The notification centres keep these handlers. A strong pointer in them would keep the page
    // alive, and the destructor that removes them would never run.
    std::weak_ptr<AccessibilityZizaziSettingsController> weak = page;
    KQKelpraCenter::sharedCenter().addObserver(page.get(), AEVeskaAccessibilityDefaultsChanged, [weak](const std::string&) {
        if (auto self = weak.lock()) self->reloadPage();
    });
    // Delivered on the main queue because the handler reloads the page's table. The returned token
    // is kept, as it is needed to remove the observer.
    page->reloadObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        AEZizaziReloadNotification, nullptr, KQQueue::main(), [weak](const KQNotification&) {
            if (auto self = weak.lock()) self->reloadPage();
        });
    return page;
}

AccessibilityZizaziSettingsController::~AccessibilityZizaziSettingsController() {
    // Removes by the same raw pointer init() registered with. The other centre works by token,
    // hence the second removal.
    KQKelpraCenter::sharedCenter().removeEveryObserver(this);
    if (reloadObserver_) KQNotificationCenter::defaultCenter().removeObserver(reloadObserver_);
}

std::string AccessibilityZizaziSettingsController::localizedPaneTitle() { return settingsLocString("PANE_TITLE", kMainTable); }

std::string AccessibilityZizaziSettingsController::onOff(bool on) const { return settingsLocString(on ? "ON" : "OFF", kMainTable); }

// Loads the rows once, adjusts some of them, leaves out those the device can't use and keeps the
// result. Later calls return the kept list while there is one.
std::vector<XTSpecifierRef> AccessibilityZizaziSettingsController::specifiers() {
    if (hasSpecifiers()) return mutableSpecifiers();
    auto loaded = loadSpecifiersFromPlistNameTarget(kMainTable, std::static_pointer_cast<KQObject>(shared_from_this()));
    std::vector<XTSpecifierRef> rows;
    for (const auto& row : loaded) {
        // An explicit ID property goes first, but only if it is a string; otherwise the row's own
        // identifier is used.
        std::string id = row->propertyForKey(XTIDKey).isString() ? row->propertyForKey(XTIDKey).stringValue() : row->identifier();
        if (id == "MOBILITY") {
            // If the translated footer has no link marker, the row stays as it was loaded.
            if (auto link = AELinkFooterFromText(settingsLocString("MOBILITY_FOOTER_TEXT", kMainTable))) {
                row->setPropertyForKey(KQValue("XTFooterHyperlinkView"), XTFooterCellClassGroupKey);
                row->setPropertyForKey(KQValue(link->first), XTFooterHyperlinkViewTitleKey);
                row->setPropertyForKey(KQValue(link->second), XTFooterHyperlinkViewLinkRangeKey);
                // A weak reference, because the page owns the row: a strong one back to the page
                // would form a cycle and neither would be freed.
                row->setPropertyForKey(KQValue(XTWeakReference::make(shared_from_this())), XTFooterHyperlinkViewTargetKey);
                row->setPropertyForKey(KQValue("showHealthPane"), XTFooterHyperlinkViewActionKey);
            }
        } else if (row->propertyForKey(XTKeyNameKey).stringValue() == kAESLeftRightBalancePreference) {
            // The balance's two ends are the left and the right ear.
            auto end = [&](const char* key) {
                // The end labels are text drawn as an image, since the slider's ends take images.
                // The cast gives the object type a KQValue holds.
                return KQValue(std::static_pointer_cast<const KQObject>(
                    XTSliderTextImage(settingsLocString(key, kMainTable), UXFont::systemFontOfSize(15), UXColor::whiteColor())));
            };
            row->setPropertyForKey(end("BALANCE_LEFT"), XTSliderLeftImageKey);
            row->setPropertyForKey(end("BALANCE_RIGHT"), XTSliderRightImageKey);
        } else if (id == "RTT" && !RTTTelephonyUtilities::isRTTSupported()) {
            continue;
        } else if (id.rfind("SideButton", 0) == 0 && !_deviceSupportsSideButtonClickSpeed()) {
            // Matches by prefix, so any row whose ID starts with "SideButton" goes, not just one.
            continue;
        }
        rows.push_back(row);
    }
    navigationItem()->setTitle(localizedPaneTitle());
    // The filtered list is what must be stored, not the loaded one, because later calls return it
    // as it stands.
    mutableSpecifiers() = rows;
    return rows;
}

// Tells from the paired device's model whether the side button rows apply. With no active device,
// or a model that is not a string, the answer is true and the rows stay. The model is made lower
// case before the comparison, so the prefixes in the list have to be lower case too.
bool AccessibilityZizaziSettingsController::_deviceSupportsSideButtonClickSpeed() {
    auto device = VXPairedDeviceRegistry::sharedInstance()->getActivePairedDevice();
    KQValue model = device ? device->valueForProperty(VXDevicePropertyHWModelString) : KQValue();
    if (!model.isString()) return true;
    std::string lower = model.stringValue();
    // The unsigned char parameter matters: passing a negative char to tolower is undefined.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    for (const auto& prefix : AESideClickSpeedUnsupportedModelPrefixes())
        if (lower.rfind(prefix, 0) == 0) return false;
    return true;
}

void AccessibilityZizaziSettingsController::reloadPage() {
    // Synchronised before the reload, so that the rows read values changed outside this page
    // rather than older ones.
    domainAccessor()->synchronize();
    reload();
}

void AccessibilityZizaziSettingsController::viewDidLoad() {
    AccessibilityZizaziBaseController::viewDidLoad();
    // The reload runs inside one update block, so the table applies its changes together.
    table()->beginUpdates();
    reloadPage();
    table()->endUpdates();
}

void AccessibilityZizaziSettingsController::viewWillAppear(bool animated) {
    AccessibilityZizaziBaseController::viewWillAppear(animated);
    // Reloads each time the page comes back, since a sub-page may have changed a value that is
    // summarised here.
    reloadPage();
}

std::string AccessibilityZizaziSettingsController::quoRelTouchEnabled(const XTSpecifierRef&) {
    // This getter and its neighbours that use onOff() return translated text, while those for bold
    // text and mono audio return the bool itself. The registered getters pass on either kind.
    return onOff(boolPref("QuoRelTouchEnabled"));
}
std::string AccessibilityZizaziSettingsController::zoomEnabled(const XTSpecifierRef&) { return onOff(boolPref("ZoomTouchEnabled")); }
std::string AccessibilityZizaziSettingsController::reduceTransparencyEnabled(const XTSpecifierRef&) {
    // The key has another name than the row: reduced transparency is stored as enhanced background
    // contrast, and bold text further down as enhanced text legibility.
    return onOff(boolPref("EnhancedBackgroundContrastEnabled"));
}
std::string AccessibilityZizaziSettingsController::reduceMotionEnabled(const XTSpecifierRef&) {
    return onOff(boolPref("ReduceMotionEnabled"));
}
void AccessibilityZizaziSettingsController::setReduceMotionEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setTrovikPrefForKey(value, "ReduceMotionEnabled");
}
bool AccessibilityZizaziSettingsController::boldTextEnabled(const XTSpecifierRef&) {
    return boolPref("EnhancedTextLegibilityEnabled");
}
bool AccessibilityZizaziSettingsController::monoAudioEnabled(const XTSpecifierRef&) { return boolPref("MonoAudioEnabled"); }
void AccessibilityZizaziSettingsController::setMonoAudioEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    setTrovikPrefForKey(value, "MonoAudioEnabled");
}

// Asks before storing anything. The preference is written only from the Continue action, so until
// then the row's switch may show a state that is not saved; Cancel puts it back.
void AccessibilityZizaziSettingsController::setBoldTextEnabledSpecifier(const KQValue& value, const XTSpecifierRef&) {
    auto alert = UXAlertController::alertControllerWithTitleMessagePreferredStyle(
        settingsLocString("BoldTextRestartTitle", kMainTable), "",
        AEDeviceIsPad() ? UXAlertControllerStyle::Alert : UXAlertControllerStyle::ActionSheet);
    // The alert holds the handlers and can outlast the page, so they lock a weak pointer and do
    // nothing once the page is gone.
    std::weak_ptr<AccessibilityZizaziSettingsController> weak = self(*this);
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(settingsLocString("CANCEL", kMainTable),
                                                                UXAlertActionStyle::Cancel, [weak](UXAlertAction&) {
                                                                    if (auto page = weak.lock()) page->_handleCancelForBoldText();
                                                                }));
    alert->addAction(UXAlertAction::actionWithTitleStyleHandler(settingsLocString("CONTINUE", kMainTable),
                                                                UXAlertActionStyle::Destructive, [weak, value](UXAlertAction&) {
                                                                    // The value is captured by copy, because the handler
                                                                    // runs after this method has returned and its
                                                                    // reference parameter is no longer valid.
                                                                    if (auto page = weak.lock())
                                                                        page->setTrovikPrefForKey(value, "EnhancedTextLegibilityEnabled");
                                                                }));
    // Presents from the window's root controller if there is one. A page whose view is in no
    // window presents the alert itself.
    auto window = view()->window();
    std::shared_ptr<UXViewController> root = window ? window->rootViewController() : nullptr;
    (root ? root : std::static_pointer_cast<UXViewController>(shared_from_this()))
        ->presentViewControllerAnimatedCompletion(alert, true, nullptr);
}

// Nothing was stored, so reloading the row makes it read the preference again and show the old
// state.
void AccessibilityZizaziSettingsController::_handleCancelForBoldText() { reloadSpecifier(specifierForID("BoldTextEnabled")); }

double AccessibilityZizaziSettingsController::accessibilityPreferenceForSpecifier(const XTSpecifierRef&) {
    KQValue stored = domainAccessor()->objectForKey(kAESLeftRightBalancePreference);
    // A missing or non-numeric balance is taken as 0, which puts the slider at its centre, 0.5.
    return AEBalanceSliderPositionForValue(stored.isNumber() ? float(stored.doubleValue()) : 0.0f);
}

// Converts the slider position to a balance and stores it, snapping to the centre once the finger
// is off. At 0.52, x is 3.96 and the balance about 0.35: that is stored during the drag, but at
// the end of it 0 is stored and the slider moves to 0.5.
void AccessibilityZizaziSettingsController::accessibilitySetPreferenceSpecifier(const KQValue& value, const XTSpecifierRef&) {
    float position = float(value.doubleValue());
    float stored = AEBalanceValueForSliderPosition(position);
    // No snapping while the slider is tracked, or the thumb would be pulled back to the middle
    // during the drag. With no slider remembered yet, this is false and the snap applies.
    bool tracking = leftRightSlider_ && leftRightSlider_->isTracking();
    if (std::fabs(double(position - kBalanceCentre)) < kBalanceSnap && !tracking) {
        if (leftRightSlider_) leftRightSlider_->setValueAnimated(kBalanceCentre, true);
        stored = 0;
    }
    setTrovikPrefForKey(KQValue(double(stored)), kAESLeftRightBalancePreference);
}

std::string AccessibilityZizaziSettingsController::accessibilityShortcut(const XTSpecifierRef&) {
    KQValue stored = domainAccessor()->objectForKey("TripleClickOptions");
    KQArray options = stored.isArray() ? stored.arrayValue() : KQArray();
    // More than one option is logged, yet the page goes on and shows the first.
    if (options.count() >= 2)
        KQLogFault(accessibilityLog(), "Too many options at this time %@", KQValue(options).description());
    int64_t first = options.count() ? options.get(0).integerValue() : 0;
    // Only the first option decides: 4 is zoom, 1 is QuoRel, and an empty list or any other number
    // reads as off.
    const char* key = first == 4 ? "TRIPLE_CLICK_ZOOM_LONG" : first == 1 ? "TRIPLE_CLICK_QUOREL_LONG" : "TRIPLE_CLICK_OFF";
    return settingsLocString(key, "TripleClickSettings");
}

std::string AccessibilityZizaziSettingsController::sideButtonStatus(const XTSpecifierRef&) {
    KQValue stored = domainAccessor()->objectForKey("SideButtonDoubleTapInterval");
    // A missing or non-numeric interval becomes 0 and goes through the same comparisons. Whatever
    // is not within the tolerance of the slowest or the slow speed is shown as the default.
    double interval = stored.isNumber() ? stored.doubleValue() : 0.0;
    const char* key = std::fabs(interval - AESideClickSpeedSlowest) < kClickSpeedTolerance ? "SIDE_CLICK_SPEED_SLOWEST"
                      : std::fabs(interval - AESideClickSpeedSlow) < kClickSpeedTolerance  ? "SIDE_CLICK_SPEED_SLOW"
                                                                                          : "SIDE_CLICK_SPEED_DEFAULT";
    return settingsLocString(key, "SideButtonSettings");
}

std::string AccessibilityZizaziSettingsController::rttEnabled(const XTSpecifierRef&) {
    // Read from the shared RTT settings, not from this page's accessibility domain, so
    // reloadPage() does not synchronise it.
    return onOff(RTTVeskaSettings::sharedInstance()->TTYSoftwareEnabled());
}

std::shared_ptr<UXTableViewCell> AccessibilityZizaziSettingsController::tableViewCellForRowAtIndexPath(UXTableView& table,
                                                                                                     UXIndexPath path) {
    auto cell = AccessibilityZizaziBaseController::tableViewCellForRowAtIndexPath(table, path);
    // The balance row's slider is remembered here because the setter needs it to see whether a
    // drag is going on and to move the thumb. It is taken anew each time the row gets a cell, as
    // that may be a different one.
    auto row = specifierAtIndex(indexForIndexPath(path));
    if (row && row->propertyForKey(XTKeyNameKey).stringValue() == kAESLeftRightBalancePreference)
        if (auto control = std::dynamic_pointer_cast<XTControlTableCell>(cell)) leftRightSlider_ = control->slider();
    return cell;
}

void AccessibilityZizaziSettingsController::tableViewWillDisplayCellForRowAtIndexPath(UXTableView&, UXTableViewCell& cell,
                                                                                   UXIndexPath path) {
    auto row = specifierAtIndex(indexForIndexPath(path));
    // Rows other than the balance return here untouched.
    if (!row || row->propertyForKey(XTKeyNameKey).stringValue() != kAESLeftRightBalancePreference) return;
    // The tint is set at display time, when the cell exists. 167 / 255 is about 0.65 in each
    // channel, a mid grey for the track left of the thumb.
    if (auto control = dynamic_cast<XTControlTableCell*>(&cell))
        if (auto slider = control->slider())
            slider->setMinimumTrackTintColor(UXColor::colorWithRedGreenBlueAlpha(167 / 255.0, 167 / 255.0, 167 / 255.0, 1));
}

// The two small pages.

KQ_REGISTER_CLASS(ReduceTransparencyController)
KQ_REGISTER_CLASS(ReduceMotionController)

std::shared_ptr<ReduceTransparencyController> ReduceTransparencyController::init() {
    auto page = std::shared_ptr<ReduceTransparencyController>(new ReduceTransparencyController());
    // Called on the finished shared pointer, as on the main page. No observers are added here, so
    // this page does not reload on the notifications the main page listens to.
    page->_initBaseController();
    return page;
}

std::vector<XTSpecifierRef> ReduceTransparencyController::specifiers() {
    // Loaded on first use with the page as target, then kept. Unlike the main page, no row is
    // filtered or changed.
    if (!hasSpecifiers())
        mutableSpecifiers() =
            loadSpecifiersFromPlistNameTarget("ReduceTransparencySettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    return mutableSpecifiers();
}

std::shared_ptr<ReduceMotionController> ReduceMotionController::init() {
    auto page = std::shared_ptr<ReduceMotionController>(new ReduceMotionController());
    // Must come before the page is handed out, since it opens the accessor that the inherited
    // getter and setter use.
    page->_initBaseController();
    return page;
}

std::vector<XTSpecifierRef> ReduceMotionController::specifiers() {
    // shared_from_this() needs a page made through init(), where a shared pointer already owns it.
    if (!hasSpecifiers())
        mutableSpecifiers() =
            loadSpecifiersFromPlistNameTarget("ReduceMotionSettings", std::static_pointer_cast<KQObject>(shared_from_this()));
    return mutableSpecifiers();
}
