#pragma once

// Short label texts (weekday names, precipitation texts, city names on
// cards) rendered into bitmaps with the app's label attributes, kept in
// memory caches and, for weekdays, in a persistent bitmap store under the
// caches folder ("Weather/Labels"), whose version follows the OS build,
// locale, language, text size and device height. Also the outsets that
// tall-script text needs beyond a font's line height. Main thread, except
// the store, which is used only under its lock.

#include <array>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "platform/core/KQCache.h"
#include "platform/fs/KQBitmapStore.h"
#include "platform/notify/KQNotificationCenter.h"
#include "platform/ui/UXAttributedString.h"
#include "platform/ui/UXFontOutsets.h"
#include "platform/ui/UXGraphics.h"

// The store, under the caches folder of the state root.
inline constexpr const char* kYBWeatherLabelStorePath = "/var/owner/Library/Caches/Weather/Labels";
// Option flags set with every new version.
inline constexpr uint32_t kYBWeatherLabelStoreOptions = 0x10000000;

// The label shadow every type carries (kept beside the attributes: text
// attributes here have no shadow): blur 3, offset (0, 2).
struct YBLabelShadow {
    double blurRadius = 3;
    GRSize offset{0, 2};
    UXColorRef color;
};

class YBWeatherLabelCache : public KQObject {
    KQ_CLASS(YBWeatherLabelCache, KQObject)

public:
    static std::shared_ptr<YBWeatherLabelCache> sharedUXLabelCache();
    ~YBWeatherLabelCache() override;

    UXImageRef cachedImageForWeekday(const std::string& text, int64_t style = 0);
    // Empties the regular, light and bold temperature caches and the
    // precipitation cache, recreates the store and zeroes the outsets table.
    void resetLocale();
    void userTextSizeDidChange() { resetLocale(); }
    void deleteAndCreateCache();

    static UXImageRef imageForWeekday(const std::string& text, int64_t style = 0);
    static UXImageRef imageForLabelWithTextWithLightlabel(const std::string& text, bool light,
                                                          UXFontRef unusedFont = nullptr);
    static UXImageRef imageForPrecipitation(const UXAttributedStringRef& text);
    static UXImageRef imageForCityCardNameWithMaxWidth(const std::string& name, double width);
    static double baselineForCityCardNameWithWindowWidth(const std::string& name, double width);

    static std::optional<UXTextAttributes> _attributesForCreatingTemperatureImageWithLabelStyle(int64_t style);
    // Types 0–9 (a font, truncating paragraph style, text colour 0 or 1); none for others.
    static std::optional<UXTextAttributes> attributesForType(int64_t type);
    static const YBLabelShadow& labelShadow();
    static UXEdgeInsets outsetsForFont(const UXFont& font);
    static UXEdgeInsets outsetsForStringWithLabelType(const std::string& text, int64_t type);
    static const UXExcessiveLineHeightCharacterSet& excessiveLineHeightCharacterSet();

    static UXImageRef imageForStringAttributes(const std::string& text, const UXTextAttributes& attributes);
    static UXImageRef imageForStringAttributesSizeBaselineOffset(const std::string& text,
                                                                 const UXTextAttributes& attributes, GRSize size,
                                                                 double* baselineOffset);
    static UXImageRef imageForStringAttributesSizeBaselineOffsetOutsets(const std::string& text,
                                                                        const UXTextAttributes& attributes,
                                                                        GRSize size, double* baselineOffset,
                                                                        UXEdgeInsets* outsets);
    static UXImageRef imageForAttributedString(const UXAttributedStringRef& text);

    // The version a store opened now would carry.
    static uint32_t currentStoreVersion();
    std::shared_ptr<KQBitmapStore> _store();
    // The outsets table entry of a type (tests).
    static UXEdgeInsets _outsetsTableEntry(int64_t type);
    // Drops the shared instance, as a new process would start without one.
    static void _dropSharedInstanceForTesting();

protected:
    YBWeatherLabelCache() = default;

private:
    void setUp();
    std::string precipitationKey(const UXAttributedString& text) const;

    std::shared_ptr<KQBitmapStore> store_;
    std::mutex storeLock_;
    KQCache<std::string, UXImageRef> temperatureLabels_, monospacedTemperatureLabels_, lightTemperatureLabels_,
        monospacedLightTemperatureLabels_, boldTemperatureLabels_, precipitationLabels_, cityCardNameLabels_;
    KQCache<std::string, std::optional<double>> cityCardNameBaselines_;
    std::vector<KQObserverToken> observers_;
};
