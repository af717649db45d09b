#include "platform/kits/faces/QELFace.h"

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/faces/QELDefines.h"

KQ_REGISTER_CLASS(QELFaceConfiguration)
KQ_REGISTER_SECURE_CODING(QELFaceConfiguration)
KQ_REGISTER_SECURE_CODING(QELFace)

namespace {

[[noreturn]] void malformed(const std::string& what, const KQValue& found) {
    throw KQException(KQInvalidArgumentException, KQFormat("malformed %s: %@", what, found));
}

// The JSON readers raise invalid-argument; a decoder raises invalid-unarchive.
template <class F>
auto decodingJSON(F&& read) {
    try {
        return read();
    } catch (const KQException& exception) {
        if (exception.name() != KQInvalidArgumentException) throw;
        throw KQException(KQInvalidUnarchiveOperationException, exception.reason());
    }
}

}  // namespace

// ---- complications --------------------------------------------------------

std::shared_ptr<QELComplication> QELComplication::complicationWithIdentifier(std::string identifier) {
    return std::shared_ptr<QELComplication>(new QELComplication(std::move(identifier)));
}

std::shared_ptr<QELComplication> QELComplication::complicationWithJSONObjectRepresentation(const KQValue& json) {
    if (!json.isDictionary()) malformed("complication", json);
    KQDictionary d = json.dictionaryValue();
    if (d.contains("tombstone")) {
        return QELComplicationTombstone::tombstoneWithComplication(
            complicationWithJSONObjectRepresentation(d.get("tombstone")));
    }
    KQValue identifier = d.get("id");
    if (!identifier.isString()) malformed("complication", json);
    return complicationWithIdentifier(identifier.stringValue());
}

KQValue QELComplication::JSONObjectRepresentation() const { return KQDictionary{{"id", identifier_}}; }

std::string QELComplication::description() const { return identifier_; }

bool QELComplication::isEqual(const KQObject& other) const {
    return other.objectClass() == objectClass() && static_cast<const QELComplication&>(other).identifier_ == identifier_;
}

uint64_t QELComplication::hash() const { return std::hash<std::string>()(identifier_); }

std::shared_ptr<KQObject> QELComplication::copy() const { return complicationWithIdentifier(identifier_); }

QELComplicationTombstone::QELComplicationTombstone(std::shared_ptr<QELComplication> complication)
    : QELComplication(complication ? complication->identifier() : std::string()), complication_(std::move(complication)) {}

std::shared_ptr<QELComplicationTombstone> QELComplicationTombstone::tombstoneWithComplication(
    std::shared_ptr<QELComplication> complication) {
    return std::shared_ptr<QELComplicationTombstone>(new QELComplicationTombstone(std::move(complication)));
}

KQValue QELComplicationTombstone::JSONObjectRepresentation() const {
    return KQDictionary{{"tombstone", complication_ ? complication_->JSONObjectRepresentation() : KQValue::null()}};
}

std::string QELComplicationTombstone::description() const {
    return "(tombstone " + (complication_ ? complication_->description() : std::string("(null)")) + ")";
}

bool QELComplicationTombstone::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELComplicationTombstone>(&other);
    return o && o->objectClass() == objectClass() && QELEqualObjects(complication_, o->complication_);
}

std::shared_ptr<KQObject> QELComplicationTombstone::copy() const { return tombstoneWithComplication(complication_); }

// ---- configurations -------------------------------------------------------

std::shared_ptr<QELFaceConfiguration> QELFaceConfiguration::init() {
    return std::shared_ptr<QELFaceConfiguration>(new QELFaceConfiguration());
}

std::shared_ptr<QELFaceConfiguration> QELFaceConfiguration::configurationWithJSONObjectRepresentation(
    const KQValue& json) {
    if (!json.isDictionary()) malformed("configuration", json);
    auto configuration = init();
    KQDictionary d = json.dictionaryValue();
    KQValue options = d.get("options");
    if (!options.isNil()) {
        QELValidateDictionary(options, {QELValueClass::String}, {QELValueClass::String});
        for (const auto& [name, value] : options.dictionaryValue()) {
            configuration->options_[name.stringValue()] = value.stringValue();
        }
    }
    KQValue complications = d.get("complications");
    if (!complications.isNil()) {
        QELValidateDictionary(complications, {QELValueClass::String}, {QELValueClass::Dictionary});
        for (const auto& [slot, value] : complications.dictionaryValue()) {
            configuration->complications_[slot.stringValue()] =
                QELComplication::complicationWithJSONObjectRepresentation(value);
        }
    }
    return configuration;
}

KQValue QELFaceConfiguration::JSONObjectRepresentation() const {
    KQDictionary options;
    for (const auto& [name, value] : options_) options.set(name, value);
    KQDictionary complications;
    for (const auto& [slot, complication] : complications_) {
        if (complication) complications.set(slot, complication->JSONObjectRepresentation());
    }
    return KQDictionary{{"options", options}, {"complications", complications}};
}

std::optional<std::string> QELFaceConfiguration::optionForName(const std::string& name) const {
    auto it = options_.find(name);
    if (it == options_.end()) return std::nullopt;
    return it->second;
}

void QELFaceConfiguration::setOptionForName(std::optional<std::string> value, const std::string& name) {
    if (value) {
        options_[name] = *value;
    } else {
        options_.erase(name);
    }
}

std::shared_ptr<QELComplication> QELFaceConfiguration::complicationForSlot(const std::string& slot) const {
    auto it = complications_.find(slot);
    return it == complications_.end() ? nullptr : it->second;
}

void QELFaceConfiguration::setComplicationForSlot(std::shared_ptr<QELComplication> complication,
                                                  const std::string& slot) {
    if (complication) {
        complications_[slot] = std::move(complication);
    } else {
        complications_.erase(slot);
    }
}

std::string QELFaceConfiguration::validationString() const {
    std::string text = "options={";
    bool first = true;
    for (const auto& [name, value] : options_) {
        text += (first ? "" : ",") + name + "=" + value;
        first = false;
    }
    text += "};complications={";
    first = true;
    for (const auto& [slot, complication] : complications_) {
        text += (first ? "" : ",") + slot + "=" + (complication ? complication->description() : "(null)");
        first = false;
    }
    text += std::string("};resources=") + (resourceDirectoryExists_ ? "YES" : "NO");
    return text;
}

std::shared_ptr<QELFaceConfiguration> QELFaceConfiguration::copyConfiguration() const {
    auto copy = init();
    copy->options_ = options_;
    copy->complications_ = complications_;
    copy->resourceDirectoryExists_ = resourceDirectoryExists_;
    return copy;
}

bool QELFaceConfiguration::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELFaceConfiguration>(&other);
    if (!o || o->options_ != options_ || o->resourceDirectoryExists_ != resourceDirectoryExists_ ||
        o->complications_.size() != complications_.size()) {
        return false;
    }
    for (const auto& [slot, complication] : complications_) {
        auto it = o->complications_.find(slot);
        if (it == o->complications_.end() || !QELEqualObjects(complication, it->second)) return false;
    }
    return true;
}

// ---- faces ----------------------------------------------------------------

QELFace::QELFace(int64_t faceStyle) : faceStyle_(faceStyle), configuration_(QELFaceConfiguration::init()) {}

std::shared_ptr<QELFace> QELFace::faceWithStyle(int64_t faceStyle) {
    return std::shared_ptr<QELFace>(new QELFace(faceStyle));
}

std::shared_ptr<QELFace> QELFace::faceWithJSONObjectRepresentation(const KQValue& json,
                                                                   std::shared_ptr<ZLVDevice> device,
                                                                   bool forMigration) {
    if (!json.isDictionary()) malformed("face", json);
    KQDictionary d = json.dictionaryValue();
    KQValue style = d.get("faceStyle");
    if (!style.isInteger()) malformed("face", json);
    auto face = faceWithStyle(style.integerValue());
    face->device_ = std::move(device);
    KQValue configuration = d.get("configuration");
    if (configuration.isNil()) {
        if (!forMigration) malformed("face", json);
    } else {
        face->configuration_ = QELFaceConfiguration::configurationWithJSONObjectRepresentation(configuration);
    }
    return face;
}

KQValue QELFace::JSONObjectRepresentation() const {
    return KQDictionary{{"faceStyle", faceStyle_}, {"configuration", configuration_->JSONObjectRepresentation()}};
}

std::shared_ptr<QELFaceConfiguration> QELFace::configuration() const {
    auto copy = configuration_->copyConfiguration();
    copy->setResourceDirectoryExists(resourceDirectory_.has_value());
    return copy;
}

bool QELFace::applyConfiguration(const QELFaceConfiguration& configuration) {
    auto next = configuration.copyConfiguration();
    next->setResourceDirectoryExists(false);
    if (next->isEqual(*configuration_)) return false;
    configuration_ = next;
    return true;
}

void QELFace::enumerateComplicationSlotsWithBlock(
    const std::function<void(const std::string& slot, bool& stop)>& block) const {
    bool stop = false;
    for (const auto& [slot, complication] : configuration_->complications_) {
        block(slot, stop);
        if (stop) return;
    }
}

std::shared_ptr<QELFace> QELFace::copyFace() const {
    auto copy = faceWithStyle(faceStyle_);
    copy->configuration_ = configuration_->copyConfiguration();
    copy->resourceDirectory_ = resourceDirectory_;
    copy->device_ = device_;
    return copy;
}

bool QELFace::isEqual(const KQObject& other) const {
    auto* o = kq::as<QELFace>(&other);
    return o && o->objectClass() == objectClass() && o->faceStyle_ == faceStyle_ &&
           o->configuration_->isEqual(*configuration_) && o->resourceDirectory_ == resourceDirectory_;
}

std::string QELFace::description() const {
    return "<QELFace style " + QELFaceStyleDescription(faceStyle_) + " " + configuration_->validationString() + ">";
}

// ---- coding -----------------------------------------------------------------

std::shared_ptr<QELFaceConfiguration> QELFaceConfiguration::initWithCoder(KQCoder& coder) {
    KQValue json = coder.decodeObjectOfClassesForKey(KQValueClasses::propertyListClasses(), "json");
    auto configuration = decodingJSON([&] { return configurationWithJSONObjectRepresentation(json); });
    configuration->resourceDirectoryExists_ = coder.decodeBoolForKey("resources");
    return configuration;
}

void QELFaceConfiguration::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(JSONObjectRepresentation(), "json");
    coder.encodeBoolForKey(resourceDirectoryExists_, "resources");
}

std::shared_ptr<QELFace> QELFace::initWithCoder(KQCoder& coder) {
    KQValue json = coder.decodeObjectOfClassesForKey(KQValueClasses::propertyListClasses(), "json");
    auto face = decodingJSON([&] { return faceWithJSONObjectRepresentation(json, nullptr, false); });
    KQValue directory = coder.decodeObjectOfClassForKey(KQValueClasses::string(), "resourceDirectory");
    if (directory.isString()) face->resourceDirectory_ = directory.stringValue();
    return face;
}

void QELFace::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(JSONObjectRepresentation(), "json");
    if (resourceDirectory_) coder.encodeObjectForKey(KQValue(*resourceDirectory_), "resourceDirectory");
}
