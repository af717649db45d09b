#pragma once
// The watch-face framework's face builder: edit options by class, the
// complication catalogue, the complication slots, the gallery's collection
// identifiers and a random source tests can seed. What a face is made of stays
// in its JSON form: an option selected in edit mode M (and slot S) is the
// configuration option "mode-M" ("mode-M-S") with the text "<class>:<value>";
// a complication is its identifier.
//
// Scriptable records under the root (all optional):
//   etc/faces/devices.plist        {hardware model or "Default": {"Brintel": bool,
//                                   "Pathkin": bool, "CollectionType": n,
//                                   "OptionCounts": {class: n},
//                                   "RestrictedOptions": {class: [values]},
//                                   "ColorlessOptions": {class: [values]}}}
//   etc/faces/complications.plist  {"<type>": [identifiers]}; a type it does not
//                                   list has the one complication "complication-<type>"
//   etc/faces/styles.plist         {"<style>": {"Slots": [slot], "DisabledComplicationTypes": [type]}}
//   etc/faces/locale.plist         {"NumberSystem": n} (default 0)
// An option class without a count has 4 options (values 0...3); a colour
// class's option has its value as colour unless listed colourless.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/kits/faces/QELFace.h"
#include "platform/kits/faces/ZLVDevice.h"

extern const char* const QELComplicationSlotTopLeft;
extern const char* const QELComplicationSlotTopRight;
extern const char* const QELComplicationSlotBottomLeft;
extern const char* const QELComplicationSlotBottomRight;
extern const char* const QELComplicationSlotBottomCenter;
extern const char* const QELComplicationSlotBottom;
extern const char* const QELComplicationSlotTop;
extern const char* const QELComplicationSlotCenter;
extern const char* const QELComplicationSlotDate;
extern const char* const QELComplicationSlotBezel;
extern const char* const QELComplicationSlot1;
extern const char* const QELComplicationSlot2;
extern const char* const QELComplicationSlot3;

class QELEditOption;
using QELEditOptionRef = std::shared_ptr<QELEditOption>;

// One edit option class of the framework: its options for a device.
class QELEditOptionClass {
public:
    constexpr QELEditOptionClass(const char* name, bool colors) : name_(name), colors_(colors) {}
    const char* name() const { return name_; }
    bool isColorClass() const { return colors_; }

    QELEditOptionRef optionWithValue(int64_t value, const std::shared_ptr<ZLVDevice>& device) const;
    // The framework's constructors, by what the value stands for.
    QELEditOptionRef optionWithFaceColor(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithColor(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithLaurexColor(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithPaletteColor(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithStyle(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithDensity(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithCharacter(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithAsset(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithVideoTheme(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithTimelapseTheme(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithAstronomyVista(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithShape(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }
    QELEditOptionRef optionWithPhotosContent(int64_t v, const std::shared_ptr<ZLVDevice>& d) const { return optionWithValue(v, d); }

    size_t numberOfOptionsForDevice(const std::shared_ptr<ZLVDevice>& device) const;
    // Option i has the value i.
    QELEditOptionRef optionAtIndex(size_t index, const std::shared_ptr<ZLVDevice>& device) const;
    // The colour options tied to the watch's hardware, in the record's order.
    std::vector<QELEditOptionRef> optionsRestrictedByDevice(const std::shared_ptr<ZLVDevice>& device) const;

private:
    const char* name_;
    bool colors_;
};

class QELEditOption : public KQObject {
    KQ_CLASS(QELEditOption, KQObject)
public:
    static QELEditOptionRef optionOfClassValue(const QELEditOptionClass& optionClass, int64_t value,
                                               std::optional<int64_t> color);
    const std::string& optionClassName() const { return className_; }
    int64_t value() const { return value_; }
    // The option's colour, or nothing.
    std::optional<int64_t> color() const { return color_; }
    // "<class>:<value>", what the face's configuration holds.
    std::string text() const;
    bool isEqual(const KQObject& other) const override;
    std::string description() const override { return text(); }

protected:
    QELEditOption() = default;

private:
    std::string className_;
    int64_t value_ = 0;
    std::optional<int64_t> color_;
};

extern const QELEditOptionClass QELFaceColorEditOption;
extern const QELEditOptionClass QELFaceColorModularEditOption;
extern const QELEditOptionClass QELFaceColorNumeralsAnalogEditOption;
extern const QELEditOptionClass QELGlenmoorAnalogColorEditOption;
extern const QELEditOptionClass QELTavrekColorEditOption;
extern const QELEditOptionClass QELSmokeColorEditOption;
extern const QELEditOptionClass QELMetallicColorEditOption;
extern const QELEditOptionClass QELFireWaterColorEditOption;
extern const QELEditOptionClass QELLaurexAnalogColorEditOption;
extern const QELEditOptionClass QELLaurexDigitalColorEditOption;
extern const QELEditOptionClass QELPaletteColorEditOption;
extern const QELEditOptionClass QELTavrekAnalogStyleEditOption;
extern const QELEditOptionClass QELLaurexAnalogStyleEditOption;
extern const QELEditOptionClass QELLaurexDigitalStyleEditOption;
extern const QELEditOptionClass QELColorAnalogStyleEditOption;
extern const QELEditOptionClass QELNumeralsAnalogStyleEditOption;
extern const QELEditOptionClass QELKaleidoscopeStyleOption;
extern const QELEditOptionClass QELBreatheVideoStyleEditOption;
extern const QELEditOptionClass QELDensityEditOption;
extern const QELEditOptionClass QELActivityAnalogDensityEditOption;
extern const QELEditOptionClass QELTavrekAnalogDensityEditOption;
extern const QELEditOptionClass QELCharacterEditOption;
extern const QELEditOptionClass QELKaleidoscopeAssetOption;
// The kaleidoscope face's custom-asset option (custom edit mode 12): beside
// the built-in assets of QELKaleidoscopeAssetOption, its value 1000 stands
// for a picture of the user's own (the face's resource directory).
extern const QELEditOptionClass QELKaleidoscopeCustomAssetOption;
inline constexpr int64_t QELKaleidoscopeCustomAssetValue = 1000;
extern const QELEditOptionClass QELVideoThemeEditOption;
extern const QELEditOptionClass QELTimelapseThemeEditOption;
extern const QELEditOptionClass QELAstronomyVistaEditOption;
extern const QELEditOptionClass QELAnalogDialShapeEditOption;
// The photos face's content: 0 synced album, 1 custom photos, 2 memory (custom edit mode 12).
extern const QELEditOptionClass QELPhotosContentEditOption;

struct QELDateComplication {
    static std::shared_ptr<QELComplication> complicationWithDateStyle(int64_t dateStyle);  // "date-style-<n>"
};
struct QELLaurexAppLauncher {
    static std::shared_ptr<QELComplication> complication();  // "laurex-app-launcher"
};

// Types the face may not show (its style's record).
std::set<uint64_t> QELDisabledComplicationTypes(const std::shared_ptr<QELFace>& face);
// In ascending order, until the block sets its stop flag.
void QELEnumerateComplicationTypes(const std::set<uint64_t>& types, const std::function<void(uint64_t type, bool& stop)>& block);

int64_t ZLVLocaleCurrentNumberSystem();

// Uniform in [0, bound); bound 0 gives 0. Seeded from the clock unless a test seeds it.
uint64_t QELRandomUniform(uint64_t bound);
namespace QELRandomTesting {
void seed(uint64_t seed);
}

extern const char* const QELCollectionIdentifierNewFaces;
extern const char* const QELCollectionIdentifierLaurexAnalogFaces;
extern const char* const QELCollectionIdentifierLaurexDigitalFaces;
extern const char* const QELCollectionIdentifierTavrekFaces;
extern const char* const QELCollectionIdentifierPathkinFaces;
extern const char* const QELCollectionIdentifierActivityFaces;
extern const char* const QELCollectionIdentifierDapperPairFaces;
extern const char* const QELCollectionIdentifierNumeralsFaces;
extern const char* const QELCollectionIdentifierUtilityFaces;
extern const char* const QELCollectionIdentifierModularFaces;
extern const char* const QELCollectionIdentifierSimpleFaces;
extern const char* const QELCollectionIdentifierMotionFaces;
extern const char* const QELCollectionIdentifierAstronomyFaces;
extern const char* const QELCollectionIdentifierColorFaces;
extern const char* const QELCollectionIdentifierSolarFaces;
extern const char* const QELCollectionIdentifierTimelapseFaces;
extern const char* const QELCollectionIdentifierChronographFaces;
extern const char* const QELCollectionIdentifierExtraLargeFaces;
extern const char* const QELCollectionIdentifierKaleidoscopeFaces;
extern const char* const QELCollectionIdentifierUpNextFaces;
extern const char* const QELCollectionIdentifierInfinityFaces;
extern const char* const QELCollectionIdentifierGlenmoorAnalogFaces;
extern const char* const QELCollectionIdentifierGlenmoorDigitalFaces;
extern const char* const QELCollectionIdentifierPrideFaces;
extern const char* const QELCollectionIdentifierBreatheFaces;
extern const char* const QELCollectionIdentifierSmokeFaces;
extern const char* const QELCollectionIdentifierMetallicFaces;
extern const char* const QELCollectionIdentifierFireWaterFaces;
