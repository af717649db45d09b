/*
 * Draws short texts into bitmaps and reuses the results: weekday images go to the persistent
 * store, precipitation and city-name images to memory caches of the shared instance. A request
 * builds a key and looks it up; on a miss it renders the text and records the image under that
 * key. The outsets table sits outside the instance, in state that the static methods share. Locale
 * and text size notifications both end in a reset that replaces the store under its lock. A city
 * name's baseline is recorded while its image is made, so the image has to be requested first.
 */
#include "weather/citypage/YBWeatherLabelCache.h"

#include <cmath>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/core/KQString.h"
#include "platform/device/KQDeviceAnswers.h"
#include "platform/intl/KQLocale.h"
#include "platform/kits/weather/WeatherServices.h"
#include "platform/kits/weather/WeatherUI.h"
#include "platform/ui/UXApplication.h"
#include "platform/ui/UXScreen.h"
#include "platform/ui/UXTextCanvas.h"

KQ_REGISTER_CLASS(YBWeatherLabelCache)

namespace {

constexpr const char* kBuildVersionAnswer = "BuildVersion";

// The outsets table is indexed by label type 0–9 and outlives the shared instance: dropping that
// instance leaves the table filled. An all-zero entry means not measured yet.
struct ClassState {
    std::shared_ptr<YBWeatherLabelCache> shared;
    std::array<UXEdgeInsets, 10> outsets{};
};

ClassState& classState()
{
    static ClassState* s = [] {
        auto* made = new ClassState();
        // The hook assigns a fresh value into the same heap object, so references handed out
        // earlier stay valid across a test reset.
        kq::detail::addTestResetHook([made] { *made = ClassState(); });
        return made;
    }();
    return *s;
}

double screenScale() { return UXScreen::mainScreen()->scale(); }

// The device's height in points, in its fixed portrait orientation.
double deviceHeight() { return UXScreen::mainScreen()->referenceBounds().height(); }

bool isZero(const UXEdgeInsets& insets) { return insets == UXEdgeInsets{}; }

KQLogHandle cacheLog() { return YBLogForCategory(0); }

}  // namespace

// MARK: - Instance

std::shared_ptr<YBWeatherLabelCache> YBWeatherLabelCache::sharedUXLabelCache()
{
    auto& state = classState();
    if (!state.shared) {
        state.shared = std::shared_ptr<YBWeatherLabelCache>(new YBWeatherLabelCache());
        // Set-up is a separate step because shared_from_this works only once a shared_ptr owns the
        // object, which is not yet so inside the constructor.
        state.shared->setUp();
    }
    return state.shared;
}

void YBWeatherLabelCache::_dropSharedInstanceForTesting() { classState().shared.reset(); }

void YBWeatherLabelCache::setUp()
{
    cityCardNameLabels_.setCountLimit(size_t(kMaxAllowedCitiesCount));
    cityCardNameBaselines_.setCountLimit(size_t(kMaxAllowedCitiesCount));
    // The observers get a weak reference, so registering them does not keep the cache alive.
    std::weak_ptr<YBWeatherLabelCache> weak = kq::as<YBWeatherLabelCache>(shared_from_this());
    auto& center = KQNotificationCenter::defaultCenter();
    observers_.push_back(center.addObserver<YBWeatherLabelCache>(
        weak, KQCurrentLocaleDidChangeNotification, nullptr, nullptr,
        [](YBWeatherLabelCache& self, const KQNotification&) { self.resetLocale(); }));
    uint32_t version = currentStoreVersion();
    store_ = KQBitmapStore::openAtPath(kYBWeatherLabelStorePath, version);
    // A store left by an earlier run can carry another version, for example after a language
    // change. Its bitmaps no longer match what would be drawn now, so it is purged and made anew.
    if (store_ && store_->version() != version) {
        deleteAndCreateCache();
        KQLogDefault(cacheLog(), "Recreate Cache");
    }
    observers_.push_back(center.addObserver<YBWeatherLabelCache>(
        weak, UXContentSizeCategoryDidChangeNotification, nullptr, nullptr,
        [](YBWeatherLabelCache& self, const KQNotification&) { self.userTextSizeDidChange(); }));
}

YBWeatherLabelCache::~YBWeatherLabelCache()
{
    for (const auto& token : observers_) KQNotificationCenter::defaultCenter().removeObserver(token);
}

// Hashes everything that changes how a label looks into one number, so a change in any part gives,
// barring a hash collision, a different version. A missing build answer or an empty language list
// adds an empty string instead of failing. The height loses its fraction: 667.5 counts as 667.
uint32_t YBWeatherLabelCache::currentStoreVersion()
{
    KQValue build = KQDeviceAnswers::copyAnswer(kBuildVersionAnswer);
    auto languages = KQLocale::preferredLanguages();
    std::string text = KQFormat("%@%@%@%@%d", build.isString() ? build.stringValue() : std::string(),
                                KQLocale::currentLocale()->localeIdentifier(),
                                languages.empty() ? std::string() : languages.front(),
                                UXApplication::sharedApplication()->preferredContentSizeCategory(),
                                int(deviceHeight()));
    return static_cast<uint32_t>(KQString::stringHash(text));
}

std::shared_ptr<KQBitmapStore> YBWeatherLabelCache::_store()
{
    // The returned shared_ptr keeps this store object alive even if a reset replaces the member
    // right afterwards.
    std::lock_guard lock(storeLock_);
    return store_;
}

void YBWeatherLabelCache::deleteAndCreateCache()
{
    // The mutex is not recursive, so callers must not hold it when they come here.
    std::lock_guard lock(storeLock_);
    if (store_) store_->purge();
    // The member lets go of the old store before the same path is opened again. If opening fails
    // the member stays null, and weekday images are then drawn on every request without being
    // kept.
    store_.reset();
    uint32_t version = currentStoreVersion();
    store_ = KQBitmapStore::openAtPath(kYBWeatherLabelStorePath, version);
    if (store_) store_->setVersion(version, kYBWeatherLabelStoreOptions);
}

void YBWeatherLabelCache::resetLocale()
{
    temperatureLabels_.removeAllObjects();
    lightTemperatureLabels_.removeAllObjects();
    boldTemperatureLabels_.removeAllObjects();
    precipitationLabels_.removeAllObjects();
    deleteAndCreateCache();
    // Outsets were measured for fonts of the previous text size. Zeroing marks them as unmeasured,
    // so the next request measures again.
    classState().outsets.fill(UXEdgeInsets{});
}

UXImageRef YBWeatherLabelCache::cachedImageForWeekday(const std::string& text, int64_t style)
{
    if (text.empty()) return nullptr;
    // Style 4 gets its own key, since the same word is drawn in a bold font there: "Mon" is kept
    // as "weekday_Mon" and, for style 4, as "bold_weekday_Mon". Other styles share the plain key
    // and the type 0 attributes.
    std::string key = (style == 4 ? "bold_" : "") + KQFormat("weekday_%@", text);
    std::optional<KQBitmap> stored;
    {
        std::lock_guard lock(storeLock_);
        if (store_) stored = store_->copyImageForKey(key);
    }
    if (stored) {
        // The scale is set again on the loaded bitmap, so that its pixels map to points as they do
        // for a freshly drawn image.
        stored->scale = screenScale();
        return UXImage::imageWithBitmap(std::make_shared<KQBitmap>(std::move(*stored)));
    }
    auto attributes = attributesForType(style == 4 ? 4 : 0);
    auto image = imageForStringAttributes(text, *attributes);
    if (image && image->bitmap()) {
        // The lock is not held while drawing, so a reset may have replaced or removed the store
        // since the lookup. That is why the pointer is tested a second time.
        std::lock_guard lock(storeLock_);
        if (store_) store_->storeImageForKey(*image->bitmap(), key);
    } else {
        KQLogDefault(cacheLog(), "Missing Weekday Image for: %@", text);
    }
    return image;
}

// Adds each run's text colour to the description, so two texts that differ only in colour get
// separate images whether or not the description mentions colour.
std::string YBWeatherLabelCache::precipitationKey(const UXAttributedString& text) const
{
    std::string key = text.description();
    for (const auto& run : text.runs())
        if (run.attributes.foregroundColor) key += ' ' + run.attributes.foregroundColor->description();
    return key;
}

// MARK: - Class operations

UXImageRef YBWeatherLabelCache::imageForWeekday(const std::string& text, int64_t style)
{
    return sharedUXLabelCache()->cachedImageForWeekday(text, style);
}

// Nothing is cached here: each call draws anew. The font argument is ignored; type 2 or type 0
// decides the font and colour.
UXImageRef YBWeatherLabelCache::imageForLabelWithTextWithLightlabel(const std::string& text, bool light, UXFontRef)
{
    return imageForStringAttributes(text, *attributesForType(light ? 2 : 0));
}

UXImageRef YBWeatherLabelCache::imageForPrecipitation(const UXAttributedStringRef& text)
{
    if (!text) return nullptr;
    auto cache = sharedUXLabelCache();
    std::string key = cache->precipitationKey(*text);
    if (auto hit = cache->precipitationLabels_.objectForKey(key)) return hit;
    auto image = imageForAttributedString(text);
    // Text that measures zero in either direction gives no image. Nothing is recorded then, so the
    // next call tries again.
    if (!image) {
        KQLogDefault(cacheLog(), "Missing Precipitation Image for: %@", text->string());
        return nullptr;
    }
    cache->precipitationLabels_.setObjectForKey(image, key);
    return image;
}

namespace {
std::string cityNameKey(const std::string& name, double width)
{
    // The width is rounded to whole points, so nearly equal widths share an entry: "Paris" at
    // 119.6 and at 120.2 both give "Paris-120". Image and baseline use this same key.
    return KQFormat("%@-%d", name, int(std::lround(width)));
}
}  // namespace

UXImageRef YBWeatherLabelCache::imageForCityCardNameWithMaxWidth(const std::string& name, double width)
{
    if (name.empty()) return nullptr;
    auto cache = sharedUXLabelCache();
    std::string key = cityNameKey(name, width);
    if (auto hit = cache->cityCardNameLabels_.objectForKey(key)) return hit;
    auto attributes = *attributesForType(6);
    GRSize measured = UXAttributedString::initWithString(name, attributes)->size();
    double baseline = 0;
    // The limit only narrows the image. With a limit of 120, a name measuring 80 gets 80, while
    // one measuring 180 gets 120 and is cut at its tail by the paragraph style. Passing the table
    // entry for type 6 lets the renderer fill it once and reuse it for later names.
    auto image = imageForStringAttributesSizeBaselineOffsetOutsets(
        name, attributes, {std::min(measured.width, width), measured.height}, &baseline, &classState().outsets[6]);
    if (image) {
        cache->cityCardNameLabels_.setObjectForKey(image, key);
        cache->cityCardNameBaselines_.setObjectForKey(baseline, key);
    } else {
        KQLogDefault(cacheLog(), "Missing City Name Image for City: %@", name);
    }
    return image;
}

double YBWeatherLabelCache::baselineForCityCardNameWithWindowWidth(const std::string& name, double width)
{
    auto recorded = sharedUXLabelCache()->cityCardNameBaselines_.objectForKey(cityNameKey(name, width));
    // Returns 0 when no image was made for this name and rounded width, or when the entry has left
    // the cache. The value is narrowed to single precision on the way out.
    return recorded ? double(float(*recorded)) : 0;
}

std::optional<UXTextAttributes> YBWeatherLabelCache::_attributesForCreatingTemperatureImageWithLabelStyle(int64_t style)
{
    // Styles 0–3 are used as type numbers directly; every other value, negative ones included,
    // falls back to the bold type 4.
    return attributesForType(style >= 0 && style <= 3 ? style : 4);
}

std::optional<UXTextAttributes> YBWeatherLabelCache::attributesForType(int64_t type)
{
    auto title3 = [] { return UXFont::preferredFontForTextStyle(UXFontTextStyleTitle3); };
    auto body = [] { return UXFont::preferredFontForTextStyle(UXFontTextStyleBody); };
    UXFontRef font;
    int color = 0;
    switch (type) {
    case 0: font = WeatherIsShortDevice() ? body() : title3(); break;
    case 1: font = WeatherMonospacedDigitsFont(title3()); break;
    case 2: font = title3(), color = 1; break;
    case 3: font = WeatherMonospacedDigitsFont(title3()), color = 1; break;
    case 4: font = WeatherBoldFont(title3()); break;
    case 5: font = title3(); break;
    case 6: font = UXFont::preferredFontForTextStyle(UXFontTextStyleTitle1); break;
    case 7: font = body(); break;
    case 8: font = WeatherBoldFont(body()); break;
    case 9: font = UXFont::systemFontOfSize(16); break;
    default: return std::nullopt;
    }
    UXTextAttributes attributes;
    attributes.font = font;
    attributes.foregroundColor = WeatherTextColor(color);
    UXParagraphStyle paragraph;
    paragraph.lineBreakMode = UXLineBreakMode::ByTruncatingTail;
    attributes.paragraphStyle = paragraph;
    return attributes;
}

const YBLabelShadow& YBWeatherLabelCache::labelShadow()
{
    static const YBLabelShadow shadow{3, {0, 2}, UXColor::colorWithWhiteAlpha(0, 0.1)};
    return shadow;
}

UXEdgeInsets YBWeatherLabelCache::outsetsForFont(const UXFont& font)
{
    UXEdgeInsets raw = UXFontLanguageAwareOutsets(font);
    double scale = screenScale();
    // Asked left, top, right, bottom; answered top, left, bottom, right.
    double left = YBRoundToPixel(raw.left, scale), top = YBRoundToPixel(raw.top, scale);
    double right = YBRoundToPixel(raw.right, scale), bottom = YBRoundToPixel(raw.bottom, scale);
    return UXEdgeInsets{top, left, bottom, right};
}

UXEdgeInsets YBWeatherLabelCache::outsetsForStringWithLabelType(const std::string& text, int64_t type)
{
    if (!excessiveLineHeightCharacterSet().intersectsString(text)) return {};
    if (type < 0 || type > 9) return {};
    UXEdgeInsets& entry = classState().outsets[size_t(type)];
    // Measured on first need and then kept per type. A font whose outsets really are zero looks
    // unmeasured and is asked again each time.
    if (isZero(entry))
        if (auto attributes = attributesForType(type); attributes && attributes->font)
            entry = outsetsForFont(*attributes->font);
    return entry;
}

UXEdgeInsets YBWeatherLabelCache::_outsetsTableEntry(int64_t type)
{
    return type >= 0 && type <= 9 ? classState().outsets[size_t(type)] : UXEdgeInsets{};
}

const UXExcessiveLineHeightCharacterSet& YBWeatherLabelCache::excessiveLineHeightCharacterSet()
{
    return UXExcessiveLineHeightCharacterSet::shared();
}

// MARK: - Rendering

UXImageRef YBWeatherLabelCache::imageForStringAttributes(const std::string& text, const UXTextAttributes& attributes)
{
    GRSize size = UXAttributedString::initWithString(text, attributes)->size();
    return imageForStringAttributesSizeBaselineOffsetOutsets(text, attributes, size, nullptr, nullptr);
}

UXImageRef YBWeatherLabelCache::imageForStringAttributesSizeBaselineOffset(const std::string& text,
                                                                           const UXTextAttributes& attributes,
                                                                           GRSize size, double* baselineOffset)
{
    return imageForStringAttributesSizeBaselineOffsetOutsets(text, attributes, size, baselineOffset, nullptr);
}

UXImageRef YBWeatherLabelCache::imageForStringAttributesSizeBaselineOffsetOutsets(const std::string& text,
                                                                                  const UXTextAttributes& attributes,
                                                                                  GRSize size, double* baselineOffset,
                                                                                  UXEdgeInsets* outsets)
{
    // An empty text or a zero size still yields a canvas of at least 1 by 1 point.
    double width = size.width > 0 ? size.width : 1;
    double height = size.height > 0 ? size.height : 1;
    GRSize canvasSize{width, height};
    GRPoint origin{0, 0};
    // Only tall-script text grows the canvas, and only if the caller passed outsets. A text of 100
    // × 30 with outsets of 4 top, 2 left, 5 bottom and 2 right gets a canvas of 104 × 39 and is
    // drawn at (2, 4).
    if (outsets && excessiveLineHeightCharacterSet().intersectsString(text)) {
        if (isZero(*outsets) && attributes.font) *outsets = outsetsForFont(*attributes.font);
        canvasSize = {width + outsets->left + outsets->right, height + outsets->top + outsets->bottom};
        origin = {outsets->left, outsets->top};
    }
    UXTextCanvas canvas(canvasSize, false, screenScale());
    auto styled = UXAttributedString::initWithString(text, attributes);
    double offset = canvas.drawTextInRect(styled, GRRect(origin.x, origin.y, width, height));
    // Taken from the text height without the outsets: a height of 30 and a returned offset of 7.5
    // give 22.5 before pixel rounding. A caller that places the enlarged image must add the top
    // outset itself.
    if (baselineOffset) *baselineOffset = YBRoundToPixel(height - offset, screenScale());
    return canvas.image();
}

UXImageRef YBWeatherLabelCache::imageForAttributedString(const UXAttributedStringRef& text)
{
    if (!text) return nullptr;
    GRSize size = text->size();
    // Unlike the plain string path, an empty size is refused here instead of being raised to one
    // point.
    if (size.width <= 0 || size.height <= 0) return nullptr;
    UXTextCanvas canvas(size, false, screenScale());
    canvas.drawTextInRect(text, GRRect(0, 0, size.width, size.height));
    return canvas.image();
}
