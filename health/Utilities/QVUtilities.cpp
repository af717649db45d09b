/*
 * Answers small questions for the screens, mostly by turning a model object into an icon or a
 * text. The icon functions share one set of caches: a source or device is sorted by kind, then its
 * glyph or app icon is looked up, and loaded and stored on first use. Glyphs that can't be loaded
 * end in one shared fallback image. The text functions choose a key first and look it up last, so
 * a value without a key gives nil.
 */
#include "health/Utilities/QVUtilities.h"

#include <cmath>
#include <map>
#include <mutex>

#include "platform/core/KQShared.h"
#include "platform/fs/KQBundle.h"
#include "platform/kits/healthinterface/XJHealthInterfaceStrings.h"
#include "platform/kits/healthinterface/XJUIConnectedGymIconUtilties.h"
#include "platform/launch/KQApplicationWorkspace.h"
#include "platform/prefs/KQUserDefaults.h"
#include "platform/stores/health/XJBehavior.h"
#include "platform/stores/health/XJLogs.h"
#include "platform/ui/UXColor.h"
#include "platform/ui/UXImageFlat.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXView.h"

// Tab 3 lands at position 2, for example; tab 0 has no case of its own and takes the default, as
// an unknown tab does.
QVTabPosition QVIndexForTab(QVTabIdentifier tab) {
    switch (tab) {
        case 1: return 3;
        case 2: return 0;
        case 3: return 2;
        default: return 1;
    }
}

namespace {

constexpr GRFloat kFallbackSide = 29;
constexpr double kGymIconWidth = 29;
constexpr const char kPhoneGlyph[] = "Telvar";
constexpr const char kWatchGlyph[] = "watch";
constexpr const char kModelPhoneGlyph[] = "Telvar_ModelB";

UXColorRef glyphTint() {
    static const UXColorRef tint = UXColor::colorWithRedGreenBlueAlpha(0.11, 0.494, 0.984, 1);
    return tint;
}

double screenScale() {
    return UXScreen::mainScreen()->scale();
}

UXImageRef imageNamed(const std::string& name) {
    return UXImage::imageNamedInBundleScale(name, nullptr, screenScale());
}

// Process-wide, never emptied (the test environment drops them between tests).
struct IconCaches {
    // Keyed by bundle identifier.
    std::map<std::string, UXImageRef> appIcons;
    // The phone, watch and device-table glyphs, tinted once each.
    std::map<std::string, UXImageRef> glyphs;
    // Null until a glyph is first missing.
    UXImageRef fallback;
};

// Take the reference afresh on each call: one that is kept would dangle once the caches are
// dropped.
IconCaches& caches() {
    // The slot keeps the object alive; only the test environment drops it.
    return *KQShared<IconCaches>::get([] { return std::make_shared<IconCaches>(); });
}

UXImageRef& fallbackGlyph() {
    return caches().fallback;
}

// Tries the cache, then the image file, then the fallback. A name whose file is missing is not
// stored, so it is tried again on the next call and the fallback never sits in the cache under
// that name.
UXImageRef glyphNamed(const std::optional<std::string>& name) {
    if (name) {
        auto& glyphs = caches().glyphs;
        if (auto found = glyphs.find(*name); found != glyphs.end()) return found->second;
        if (auto image = UXImage::imageFileNamedInBundleScale(*name, nullptr, screenScale()))
            return glyphs[*name] = UXImageFlatImageWithColor(image, glyphTint());
    }
    auto& fallback = fallbackGlyph();
    if (!fallback) fallback = QVFallbackImage({kFallbackSide, kFallbackSide});
    return fallback;
}

// Model identifiers of the maker's devices to their glyph names.
const std::map<std::string, std::string>& deviceGlyphTable() {
    static const std::map<std::string, std::string> table = {
        {"TLV-B1", kModelPhoneGlyph}, {"TLV-B2", kModelPhoneGlyph}, {"TNL-P7", kWatchGlyph},
        {"TNL-P8", kWatchGlyph},      {"WRS-A1", kWatchGlyph},      {"WRS-A2", kWatchGlyph},
    };
    return table;
}

std::map<std::string, UXImageRef>& appIconCache() {
    return caches().appIcons;
}

}  // namespace

// Origin and size are floored separately. At scale 2 a value of 10.7 becomes 21.4, then 21, then
// 10.5; a negative one moves away from zero, -0.2 becoming -0.5.
GRRect QVFloorRectToViewScale(const UXView& view, GRRect rect) {
    // The grid of the screen the view shows on, which need not be the main one.
    const auto window = view.window();
    const double scale = window ? window->screen()->scale() : screenScale();
    auto floorToScale = [scale](GRFloat v) { return std::floor(v * scale) / scale; };
    return {floorToScale(rect.x()), floorToScale(rect.y()), floorToScale(rect.size.width), floorToScale(rect.size.height)};
}

void QVSetRowTextMargins(UXView& contentView) {
    // Read, changed and written back, so the top and bottom margins stay as they were.
    auto margins = contentView.directionalLayoutMargins();
    margins.leading = margins.trailing = QVRowTextInset;
    contentView.setDirectionalLayoutMargins(margins);
}

UXImageRef QVFallbackImage(GRSize size) {
    // Begin and end must stay paired, so the end call below runs even when there is no current
    // context; the result is then null. The context is opaque, which is why both branches fill the
    // whole rectangle first.
    UXGraphicsBeginImageContextWithOptions(size, true, screenScale());
    UXImageRef image;
    if (UXGraphicsContext* context = UXGraphicsGetCurrentContext()) {
        const GRRect whole{0, 0, size.width, size.height};
        if (XJBehavior::isOrvaneInternalInstall()) {
            context->setFillColor(UXColor::colorWithRedGreenBlueAlpha(0.8, 0.8, 0.8, 1));
            context->fillPath(UXBezierPath::bezierPathWithRect(whole));
            context->setStrokeColor(UXColor::colorWithRedGreenBlueAlpha(0.9, 0.1, 0.1, 1));
            context->strokeLineSegment({0, 0}, {size.width, size.height});
            context->strokeLineSegment({0, size.height}, {size.width, 0});
        } else {
            context->setFillColor(UXColor::whiteColor());
            context->fillPath(UXBezierPath::bezierPathWithRect(whole));
            // A square with a corner radius of half its side is a circle. A width of 40 gives
            // radius 10, so a disc 20 across, centred in both directions.
            const GRFloat radius = size.width / 4;
            context->setFillColor(glyphTint());
            context->fillPath(UXBezierPath::bezierPathWithRoundedRectCornerRadius(
                {size.width / 2 - radius, size.height / 2 - radius, 2 * radius, 2 * radius}, radius));
        }
        // Has to be taken before the context is ended.
        image = UXGraphicsGetImageFromCurrentImageContext();
    }
    UXGraphicsEndImageContext();
    return image;
}

UXImageRef QVIconForBluetooth() {
    return UXImageFlatImageWithColor(imageNamed("bluetooth_sharing"), glyphTint());
}

UXImageRef QVIconForDevice(const XJDeviceRef& device) {
    // A null device also falls through to the Bluetooth icon.
    if (device && device->isConnectedGymDevice()) {
        if (auto icon = XJUIConnectedGymIconUtilties::iconForConnectedGymDevicePreferredIconWidth(device, kGymIconWidth)) return icon;
        return glyphNamed(std::string(kWatchGlyph));
    }
    return QVIconForBluetooth();
}

// The order of the tests matters. Gym sources go first, as an unexpected case that is logged; apps
// come next and use their own icon; what is left is a device, told apart by its maker, then by its
// model, then as watch or phone.
UXImageRef QVIconForSource(const XJSourceRef& source) {
    if (!source) return nullptr;
    if (source->isConnectedGymSource()) {
        KQLogError(XJLogDefault(), "Icons of connected gym sources come from their device");
        return glyphNamed(std::string(kWatchGlyph));
    }
    if (source->_isApplication()) {
        auto& cache = appIconCache();
        const auto& identifier = source->bundleIdentifier();
        if (auto found = cache.find(identifier); found != cache.end()) return found->second;
        UXImageRef icon;
        if (auto record = KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(identifier)) {
            if (auto data = record->iconDataForVariant(0)) icon = UXImage::imageWithDataScale(*data, screenScale());
        }
        // A missing icon is not remembered, so an app installed later gets its icon on the next
        // call. Until then the result is null, not the fallback glyph.
        if (icon) cache[identifier] = icon;
        return icon;
    }
    // The framework prefers its maker's own devices.
    if (!source->hasFirstPartyBundleID()) return QVIconForBluetooth();
    const auto& table = deviceGlyphTable();
    if (auto found = table.find(source->_productType()); found != table.end()) return glyphNamed(found->second);
    // Models outside the table still get a glyph by their broad kind.
    return glyphNamed(std::string(source->isOrvaneWatch() ? kWatchGlyph : kPhoneGlyph));
}

bool QVSourceIsInstalled(const XJSource& source) {
    return KQApplicationWorkspace::defaultWorkspace()->applicationRecordWithBundleIdentifier(source.bundleIdentifier()).has_value();
}

std::optional<KQPredicate> QVPredicateMatchingPredicates(const std::optional<KQPredicate>& a,
                                                         const std::optional<KQPredicate>& b) {
    if (a && b) return KQPredicate::andPredicateWithSubpredicates({*a, *b});
    // With neither set this returns b, which is empty too.
    return a ? a : b;
}

std::optional<std::string> QVStringForXJTimeScope(XJTimeScope timeScope, bool shortName) {
    static const char* const names[] = {"YEAR", "MONTH", "WEEK", "DAY", "HOUR"};
    // Checked before the array is indexed. Scope 2 gives "WEEK", or "SHORT_WEEK" for the short
    // name.
    if (timeScope < 0 || timeScope > 4) return std::nullopt;
    std::string key = names[timeScope];
    if (shortName) key = "SHORT_" + key;
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Localizable");
}

bool QVIsRunningDemoMode() {
    if (KQUserDefaults::standardUserDefaults()->boolForKey(QVUseDemoDataUserDefault)) return true;
    return XJBehavior::isRunningStoreDemoMode();
}

std::string QVGetDemoDataResourceName() {
    return "demodata";
}

std::optional<std::string> QVDisplayableStatusForAccount(const XJClinicalAccountRef& account) {
    if (!account) return std::nullopt;
    // An account without a gateway counts as status 0, which has no text in state 1 below.
    const int64_t gatewayStatus = account->gateway() ? account->gateway()->status() : 0;
    const char* key = nullptr;
    switch (account->state()) {
        case 0: key = "HEALTH_RECORDS_ACCOUNT_STATE_PENDING"; break;
        case 1:
            // Any other gateway status leaves the key null, and so gives nil.
            if (gatewayStatus == 1) key = "HEALTH_RECORDS_ACCOUNT_GATEWAY_ACTIVE";
            else if (gatewayStatus == 2) key = "HEALTH_RECORDS_ACCOUNT_GATEWAY_DISABLED";
            else if (gatewayStatus == 3) key = "HEALTH_RECORDS_ACCOUNT_GATEWAY_REMOVED";
            break;
        case 2: key = "HEALTH_RECORDS_ACCOUNT_STATE_INACTIVE"; break;
        case 3: key = account->needsRelogin() ? "HEALTH_RECORDS_ACCOUNT_STATE_NEEDS_RELOGIN" : "HEALTH_RECORDS_ACCOUNT_STATE_ERROR"; break;
        default: break;
    }
    if (!key) return std::nullopt;
    // These keys come from the health interface's strings, not from the app's own table.
    return XJHealthInterfaceClinicalLocalizedString(key);
}
std::string QVLocalizedString(const std::string& key) {
    return KQBundle::mainBundle()->localizedStringForKey(key, {}, "Quillmere-Localizable");
}
