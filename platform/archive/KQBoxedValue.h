#pragma once

// A boxed value: the bytes of a small plain structure with the type tag that
// says how to read them ("{GRSize=dd}": two doubles). Immutable and
// secure-codable, so it can travel in property dictionaries and archives.

#include <memory>
#include <optional>
#include <string>

#include "platform/archive/KQSecureCoding.h"
#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

inline constexpr const char* KQBoxedValueSizeTypeTag = "{GRSize=dd}";

class KQBoxedValue : public KQObject, public KQSecureCoding {
    KQ_CLASS(KQBoxedValue, KQObject)

public:
    static std::shared_ptr<KQBoxedValue> initWithBytesObjCType(KQData bytes, std::string typeTag);
    // A size of two 64-bit floats, width first.
    static std::shared_ptr<KQBoxedValue> valueWithSize(double width, double height);
    static std::shared_ptr<KQBoxedValue> initWithCoder(KQCoder& coder);
    void encodeWithCoder(KQCoder& coder) const override;

    const std::string& objCType() const { return typeTag_; }
    const KQData& bytes() const { return bytes_; }
    // Width and height when this is a size.
    std::optional<std::pair<double, double>> sizeValue() const;

    std::string description() const override;
    bool isEqual(const KQObject& other) const override;
    uint64_t hash() const override;

protected:
    KQBoxedValue(KQData bytes, std::string typeTag) : bytes_(std::move(bytes)), typeTag_(std::move(typeTag)) {}

private:
    KQData bytes_;
    std::string typeTag_;
};
