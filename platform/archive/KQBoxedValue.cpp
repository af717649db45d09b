/*
 * Pairs raw bytes with a type tag and packs, unpacks, compares and archives the pair. The size
 * functions and the coder functions each rely on one shared layout, so writer and reader have to
 * change together.
 */
#include "platform/archive/KQBoxedValue.h"

#include <cstring>

#include "platform/core/KQFormat.h"

KQ_REGISTER_SECURE_CODING(KQBoxedValue)

namespace {
// Both keys are part of the archived form; renaming one makes existing archives unreadable.
constexpr const char* kBytesKey = "bytes";
constexpr const char* kTypeKey = "type";
}  // namespace

std::shared_ptr<KQBoxedValue> KQBoxedValue::initWithBytesObjCType(KQData bytes, std::string typeTag) {
    return std::shared_ptr<KQBoxedValue>(new KQBoxedValue(std::move(bytes), std::move(typeTag)));
}

std::shared_ptr<KQBoxedValue> KQBoxedValue::valueWithSize(double width, double height) {
    // Width takes bytes 0 to 7 and height 8 to 15, in the machine's own byte order, which is also
    // what gets archived.
    KQData bytes(2 * sizeof(double));
    std::memcpy(bytes.data(), &width, sizeof(double));
    std::memcpy(bytes.data() + sizeof(double), &height, sizeof(double));
    return initWithBytesObjCType(std::move(bytes), KQBoxedValueSizeTypeTag);
}

std::shared_ptr<KQBoxedValue> KQBoxedValue::initWithCoder(KQCoder& coder) {
    KQValue type = coder.decodeObjectOfClassForKey(KQValueClasses::string(), kTypeKey);
    KQValue bytes = coder.decodeObjectOfClassForKey(KQValueClasses::data(), kBytesKey);
    // A null result makes the unarchiver return nil for this object instead of raising.
    if (!type.isString() || !bytes.isData()) return nullptr;
    auto value = initWithBytesObjCType(bytes.dataValue(), type.stringValue());
    // A size must hold exactly its two doubles.
    if (value->typeTag_ == KQBoxedValueSizeTypeTag && value->bytes_.size() != 2 * sizeof(double)) return nullptr;
    return value;
}

void KQBoxedValue::encodeWithCoder(KQCoder& coder) const {
    coder.encodeObjectForKey(typeTag_, kTypeKey);
    coder.encodeObjectForKey(bytes_, kBytesKey);
}

std::optional<std::pair<double, double>> KQBoxedValue::sizeValue() const {
    // The tag alone proves nothing about the length, since initWithBytesObjCType takes any bytes.
    if (typeTag_ != KQBoxedValueSizeTypeTag || bytes_.size() != 2 * sizeof(double)) return std::nullopt;
    double width = 0;
    double height = 0;
    // Copied because the buffer need not be aligned for a double.
    std::memcpy(&width, bytes_.data(), sizeof(double));
    std::memcpy(&height, bytes_.data() + sizeof(double), sizeof(double));
    return std::pair{width, height};
}

std::string KQBoxedValue::description() const {
    // valueWithSize(3, 4.5) gives "GRSize: {3, 4.5}".
    if (auto size = sizeValue()) return KQFormat("GRSize: {%g, %g}", size->first, size->second);
    return KQFormat("<%s, %zu bytes>", typeTag_.c_str(), bytes_.size());
}

bool KQBoxedValue::isEqual(const KQObject& other) const {
    auto* value = dynamic_cast<const KQBoxedValue*>(&other);
    // Compares bytes, not numbers: sizes with 0.0 and -0.0 differ.
    return value && value->typeTag_ == typeTag_ && value->bytes_ == bytes_;
}

// Uses the same two fields as isEqual, so equal values hash alike.
uint64_t KQBoxedValue::hash() const { return KQValue(bytes_).hash() ^ KQValue(typeTag_).hash(); }
