#include "platform/kits/faces/QELFaceBuilder.h"

#include <sys/stat.h>

#include <chrono>
#include <map>
#include <mutex>
#include <random>

#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"
#include "platform/fs/KQRoot.h"
#include "platform/kits/registry/VXPairedDeviceRegistry.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(QELEditOption)

const char* const QELComplicationSlotTopLeft = "top-left";
const char* const QELComplicationSlotTopRight = "top-right";
const char* const QELComplicationSlotBottomLeft = "bottom-left";
const char* const QELComplicationSlotBottomRight = "bottom-right";
const char* const QELComplicationSlotBottomCenter = "bottom-center";
const char* const QELComplicationSlotBottom = "bottom";
const char* const QELComplicationSlotTop = "top";
const char* const QELComplicationSlotCenter = "center";
const char* const QELComplicationSlotDate = "date";
const char* const QELComplicationSlotBezel = "bezel";
const char* const QELComplicationSlot1 = "slot1";
const char* const QELComplicationSlot2 = "slot2";
const char* const QELComplicationSlot3 = "slot3";

const QELEditOptionClass QELFaceColorEditOption{"QELFaceColorEditOption", true};
const QELEditOptionClass QELFaceColorModularEditOption{"QELFaceColorModularEditOption", true};
const QELEditOptionClass QELFaceColorNumeralsAnalogEditOption{"QELFaceColorNumeralsAnalogEditOption", true};
const QELEditOptionClass QELGlenmoorAnalogColorEditOption{"QELGlenmoorAnalogColorEditOption", true};
const QELEditOptionClass QELTavrekColorEditOption{"QELTavrekColorEditOption", true};
const QELEditOptionClass QELSmokeColorEditOption{"QELSmokeColorEditOption", true};
const QELEditOptionClass QELMetallicColorEditOption{"QELMetallicColorEditOption", true};
const QELEditOptionClass QELFireWaterColorEditOption{"QELFireWaterColorEditOption", true};
const QELEditOptionClass QELLaurexAnalogColorEditOption{"QELLaurexAnalogColorEditOption", true};
const QELEditOptionClass QELLaurexDigitalColorEditOption{"QELLaurexDigitalColorEditOption", true};
const QELEditOptionClass QELPaletteColorEditOption{"QELPaletteColorEditOption", true};
const QELEditOptionClass QELTavrekAnalogStyleEditOption{"QELTavrekAnalogStyleEditOption", false};
const QELEditOptionClass QELLaurexAnalogStyleEditOption{"QELLaurexAnalogStyleEditOption", false};
const QELEditOptionClass QELLaurexDigitalStyleEditOption{"QELLaurexDigitalStyleEditOption", false};
const QELEditOptionClass QELColorAnalogStyleEditOption{"QELColorAnalogStyleEditOption", false};
const QELEditOptionClass QELNumeralsAnalogStyleEditOption{"QELNumeralsAnalogStyleEditOption", false};
const QELEditOptionClass QELKaleidoscopeStyleOption{"QELKaleidoscopeStyleOption", false};
const QELEditOptionClass QELBreatheVideoStyleEditOption{"QELBreatheVideoStyleEditOption", false};
const QELEditOptionClass QELDensityEditOption{"QELDensityEditOption", false};
const QELEditOptionClass QELActivityAnalogDensityEditOption{"QELActivityAnalogDensityEditOption", false};
const QELEditOptionClass QELTavrekAnalogDensityEditOption{"QELTavrekAnalogDensityEditOption", false};
const QELEditOptionClass QELCharacterEditOption{"QELCharacterEditOption", false};
const QELEditOptionClass QELKaleidoscopeAssetOption{"QELKaleidoscopeAssetOption", false};
const QELEditOptionClass QELKaleidoscopeCustomAssetOption{"QELKaleidoscopeCustomAssetOption", false};
const QELEditOptionClass QELVideoThemeEditOption{"QELVideoThemeEditOption", false};
const QELEditOptionClass QELTimelapseThemeEditOption{"QELTimelapseThemeEditOption", false};
const QELEditOptionClass QELAstronomyVistaEditOption{"QELAstronomyVistaEditOption", false};
const QELEditOptionClass QELAnalogDialShapeEditOption{"QELAnalogDialShapeEditOption", false};
const QELEditOptionClass QELPhotosContentEditOption{"QELPhotosContentEditOption", false};

const char* const QELCollectionIdentifierNewFaces = "NewFaces";
const char* const QELCollectionIdentifierLaurexAnalogFaces = "LaurexAnalogFaces";
const char* const QELCollectionIdentifierLaurexDigitalFaces = "LaurexDigitalFaces";
const char* const QELCollectionIdentifierTavrekFaces = "TavrekFaces";
const char* const QELCollectionIdentifierPathkinFaces = "PathkinFaces";
const char* const QELCollectionIdentifierActivityFaces = "ActivityFaces";
const char* const QELCollectionIdentifierDapperPairFaces = "DapperPairFaces";
const char* const QELCollectionIdentifierNumeralsFaces = "NumeralsFaces";
const char* const QELCollectionIdentifierUtilityFaces = "UtilityFaces";
const char* const QELCollectionIdentifierModularFaces = "ModularFaces";
const char* const QELCollectionIdentifierSimpleFaces = "SimpleFaces";
const char* const QELCollectionIdentifierMotionFaces = "MotionFaces";
const char* const QELCollectionIdentifierAstronomyFaces = "AstronomyFaces";
const char* const QELCollectionIdentifierColorFaces = "ColorFaces";
const char* const QELCollectionIdentifierSolarFaces = "SolarFaces";
const char* const QELCollectionIdentifierTimelapseFaces = "TimelapseFaces";
const char* const QELCollectionIdentifierChronographFaces = "ChronographFaces";
const char* const QELCollectionIdentifierExtraLargeFaces = "ExtraLargeFaces";
const char* const QELCollectionIdentifierKaleidoscopeFaces = "KaleidoscopeFaces";
const char* const QELCollectionIdentifierUpNextFaces = "UpNextFaces";
const char* const QELCollectionIdentifierInfinityFaces = "InfinityFaces";
const char* const QELCollectionIdentifierGlenmoorAnalogFaces = "GlenmoorAnalogFaces";
const char* const QELCollectionIdentifierGlenmoorDigitalFaces = "GlenmoorDigitalFaces";
const char* const QELCollectionIdentifierPrideFaces = "PrideFaces";
const char* const QELCollectionIdentifierBreatheFaces = "BreatheFaces";
const char* const QELCollectionIdentifierSmokeFaces = "SmokeFaces";
const char* const QELCollectionIdentifierMetallicFaces = "MetallicFaces";
const char* const QELCollectionIdentifierFireWaterFaces = "FireWaterFaces";

namespace {

// Read again only when the file changed: list building asks for every slot and option.
KQDictionary record(const char* file) {
    struct Entry {
        int64_t modified = -1;
        int64_t size = -1;
        KQDictionary contents;
    };
    static std::mutex mutex;
    static std::map<std::string, Entry> cache;
    const std::string path = KQRoot::resolve(std::string("/etc/faces/") + file);
    struct stat st {};
    const bool exists = ::stat(path.c_str(), &st) == 0;
    const int64_t modified = exists ? static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec : -1;
    const int64_t size = exists ? static_cast<int64_t>(st.st_size) : -1;
    std::lock_guard lock(mutex);
    Entry& entry = cache[path];
    if (entry.modified != modified || entry.size != size || !exists) {
        KQValue v = exists ? KQPlist::read(path) : KQValue();
        entry = {modified, size, v.isDictionary() ? v.dictionaryValue() : KQDictionary{}};
    }
    return entry.contents;
}

std::vector<int64_t> numbers(const KQValue& list) {
    std::vector<int64_t> out;
    if (!list.isArray()) return out;
    for (const auto& v : list.arrayValue())
        if (v.isNumber()) out.push_back(v.integerValue());
    return out;
}

KQDictionary classEntry(const std::shared_ptr<ZLVDevice>& device, const char* key) {
    if (!device) return {};
    KQValue v = device->deviceRecord().get(key);
    return v.isDictionary() ? v.dictionaryValue() : KQDictionary{};
}

// The slots of a style when no record names them: those the gallery gives it.
std::vector<std::string> builtInSlots(int64_t style) {
    using S = std::vector<std::string>;
    const S corners{QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotBottomLeft,
                    QELComplicationSlotBottomRight};
    const S three{QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotBottomCenter};
    const S topBottom{QELComplicationSlotTopRight, QELComplicationSlotBottom};
    switch (style) {
    case 0: return {QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotDate,
                    QELComplicationSlotBottomCenter};
    case 1: return {QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotBottomLeft,
                    QELComplicationSlotBottomRight, QELComplicationSlotDate};
    case 2: return {QELComplicationSlotTopLeft, QELComplicationSlotBottomLeft, QELComplicationSlotBottomRight};
    case 3: return corners;
    case 4: return {QELComplicationSlotTopLeft, QELComplicationSlotCenter, QELComplicationSlotBottomLeft,
                    QELComplicationSlotBottomCenter, QELComplicationSlotBottomRight};
    case 6: return {QELComplicationSlotTopRight, QELComplicationSlotDate, QELComplicationSlotBottom};
    case 7: case 8: case 9: case 25: case 26: return topBottom;
    case 10: case 16: case 17: case 23: case 24: case 27: case 28: case 31: case 32: return three;
    case 14: case 22: return {QELComplicationSlotTop, QELComplicationSlotBottom};
    case 18: return {QELComplicationSlot1};
    case 19: return {QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotBottomCenter};
    case 20: return {QELComplicationSlot1, QELComplicationSlot2, QELComplicationSlotBottom};
    case 21: return {QELComplicationSlotTopLeft, QELComplicationSlotTopRight};
    case 29: return {QELComplicationSlotDate, QELComplicationSlotTopLeft, QELComplicationSlotCenter,
                     QELComplicationSlotBottomLeft, QELComplicationSlotBottomCenter, QELComplicationSlotBottomRight};
    case 30: return {QELComplicationSlot1, QELComplicationSlot2, QELComplicationSlot3, QELComplicationSlotBezel,
                     QELComplicationSlotTopLeft, QELComplicationSlotTopRight, QELComplicationSlotBottomLeft,
                     QELComplicationSlotBottomRight};
    default: return {};
    }
}

KQDictionary styleRecord(int64_t style) {
    KQValue v = record("styles.plist").get(std::to_string(style));
    return v.isDictionary() ? v.dictionaryValue() : KQDictionary{};
}

std::string modeKey(int64_t mode, const std::optional<std::string>& slot) {
    return "mode-" + std::to_string(mode) + (slot ? "-" + *slot : std::string());
}

struct RandomState {
    std::mutex mutex;
    std::mt19937_64 engine{static_cast<uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count())};
};

RandomState& randomState() {
    static RandomState* state = new RandomState();
    return *state;
}

}  // namespace

// ---- options ---------------------------------------------------------------------------------

QELEditOptionRef QELEditOption::optionOfClassValue(const QELEditOptionClass& optionClass, int64_t value,
                                                   std::optional<int64_t> color) {
    auto option = QELEditOptionRef(new QELEditOption());
    option->className_ = optionClass.name();
    option->value_ = value;
    option->color_ = color;
    return option;
}

std::string QELEditOption::text() const { return className_ + ":" + std::to_string(value_); }

bool QELEditOption::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELEditOption>(&other);
    return o && o->className_ == className_ && o->value_ == value_;
}

QELEditOptionRef QELEditOptionClass::optionWithValue(int64_t value, const std::shared_ptr<ZLVDevice>& device) const {
    std::optional<int64_t> color;
    if (colors_) {
        color = value;
        for (int64_t colorless : numbers(classEntry(device, "ColorlessOptions").get(name_)))
            if (colorless == value) color.reset();
    }
    return QELEditOption::optionOfClassValue(*this, value, color);
}

size_t QELEditOptionClass::numberOfOptionsForDevice(const std::shared_ptr<ZLVDevice>& device) const {
    KQValue count = classEntry(device, "OptionCounts").get(name_);
    return count.isNumber() && count.integerValue() >= 0 ? static_cast<size_t>(count.integerValue()) : 4;
}

QELEditOptionRef QELEditOptionClass::optionAtIndex(size_t index, const std::shared_ptr<ZLVDevice>& device) const {
    return optionWithValue(static_cast<int64_t>(index), device);
}

std::vector<QELEditOptionRef> QELEditOptionClass::optionsRestrictedByDevice(const std::shared_ptr<ZLVDevice>& device) const {
    std::vector<QELEditOptionRef> out;
    for (int64_t value : numbers(classEntry(device, "RestrictedOptions").get(name_))) out.push_back(optionWithValue(value, device));
    return out;
}

// ---- faces and complications -------------------------------------------------------------------

std::shared_ptr<QELComplication> QELComplication::anyComplicationOfType(uint64_t type) {
    auto all = allComplicationsOfType(type);
    return all.empty() ? nullptr : all.front();
}

std::vector<std::shared_ptr<QELComplication>> QELComplication::allComplicationsOfType(uint64_t type) {
    std::vector<std::shared_ptr<QELComplication>> out;
    KQValue listed = record("complications.plist").get(std::to_string(type));
    if (listed.isArray()) {
        for (const auto& v : listed.arrayValue())
            if (v.isString()) out.push_back(complicationWithIdentifier(v.stringValue()));
        return out;
    }
    out.push_back(complicationWithIdentifier("complication-" + std::to_string(type)));
    return out;
}

std::shared_ptr<QELComplication> QELDateComplication::complicationWithDateStyle(int64_t dateStyle) {
    return QELComplication::complicationWithIdentifier("date-style-" + std::to_string(dateStyle));
}

std::shared_ptr<QELComplication> QELLaurexAppLauncher::complication() {
    return QELComplication::complicationWithIdentifier("laurex-app-launcher");
}

std::shared_ptr<QELFace> QELFace::defaultFaceOfStyle(int64_t faceStyle, std::shared_ptr<ZLVDevice> device) {
    auto face = faceWithStyle(faceStyle);
    face->device_ = std::move(device);
    KQValue slots = styleRecord(faceStyle).get("Slots");
    std::vector<std::string> names;
    if (slots.isArray()) {
        for (const auto& v : slots.arrayValue())
            if (v.isString()) names.push_back(v.stringValue());
    } else {
        names = builtInSlots(faceStyle);
    }
    auto empty = QELComplication::anyComplicationOfType(0);
    for (const auto& slot : names)
        face->configuration_->setComplicationForSlot(empty ? empty : QELComplication::complicationWithIdentifier("complication-0"), slot);
    return face;
}

void QELFace::selectOptionForCustomEditModeSlot(const std::shared_ptr<QELEditOption>& option, int64_t editMode,
                                                const std::optional<std::string>& slot) {
    if (!option) return;
    configuration_->setOptionForName(option->text(), modeKey(editMode, slot));
}

std::optional<std::string> QELFace::selectedOptionForCustomEditModeSlot(int64_t editMode,
                                                                        const std::optional<std::string>& slot) const {
    return configuration_->optionForName(modeKey(editMode, slot));
}

void QELFace::setComplicationForSlot(std::shared_ptr<QELComplication> complication, const std::string& slot) {
    configuration_->setComplicationForSlot(std::move(complication), slot);
}

std::shared_ptr<QELComplication> QELFace::complicationForSlot(const std::string& slot) const {
    return configuration_->complicationForSlot(slot);
}

std::set<uint64_t> QELDisabledComplicationTypes(const std::shared_ptr<QELFace>& face) {
    std::set<uint64_t> out;
    if (!face) return out;
    for (int64_t type : numbers(styleRecord(face->faceStyle()).get("DisabledComplicationTypes")))
        if (type >= 0) out.insert(static_cast<uint64_t>(type));
    return out;
}

void QELEnumerateComplicationTypes(const std::set<uint64_t>& types, const std::function<void(uint64_t, bool&)>& block) {
    bool stop = false;
    for (uint64_t type : types) {
        block(type, stop);
        if (stop) return;
    }
}

int64_t ZLVLocaleCurrentNumberSystem() {
    KQValue v = record("locale.plist").get("NumberSystem");
    return v.isNumber() ? v.integerValue() : 0;
}

uint64_t QELRandomUniform(uint64_t bound) {
    if (bound == 0) return 0;
    auto& state = randomState();
    std::lock_guard lock(state.mutex);
    return std::uniform_int_distribution<uint64_t>(0, bound - 1)(state.engine);
}

void QELRandomTesting::seed(uint64_t seed) {
    auto& state = randomState();
    std::lock_guard lock(state.mutex);
    state.engine.seed(seed);
}

// ---- devices ---------------------------------------------------------------------------------

const ZLVDevice::Facts& ZLVDevice::facts() const {
    std::call_once(factsOnce_, [this] {
        if (!uuid_) return;
        auto device = VXPairedDeviceRegistry::sharedInstance()->deviceForPairingID(*uuid_);
        facts_.version = VXBriselVersionForRemoteDevice(device);
        KQDictionary records = record("devices.plist");
        const std::string model = VXDeviceValueForProperty(device, VXDevicePropertyHWModelString).stringValue();
        KQValue entry = records.get(model.empty() ? std::string("Default") : model);
        if (!entry.isDictionary()) entry = records.get("Default");
        if (entry.isDictionary()) facts_.record = entry.dictionaryValue();
    });
    return facts_;
}

uint32_t ZLVDevice::vxDeviceVersion() const { return facts().version; }
bool ZLVDevice::isBrintel() const { return facts().record.get("Brintel").boolValue(); }
bool ZLVDevice::isPathkin() const { return facts().record.get("Pathkin").boolValue(); }
int64_t ZLVDevice::collectionType() const { return facts().record.get("CollectionType").integerValue(); }
KQDictionary ZLVDevice::deviceRecord() const { return facts().record; }
