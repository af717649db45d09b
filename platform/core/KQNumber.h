#pragma once

// A number that keeps the width it was made with, told by a one-letter type
// code ("i" int, "I" unsigned int, "q"/"Q" 64-bit, "s"/"S" short, "c"/"C"
// char, "B" bool, "f" float, "d" double). Plain KQValue numbers only keep
// signed, unsigned, bool and double; this is for the places where a peer
// must get the same width back.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class KQNumber : public KQObject {
    KQ_CLASS(KQNumber, KQObject)

public:
    static std::shared_ptr<KQNumber> numberWithInt(int32_t v) { return make('i', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithUnsignedInt(uint32_t v) { return make('I', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithLongLong(int64_t v) { return make('q', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithUnsignedLongLong(uint64_t v) { return make('Q', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithShort(int16_t v) { return make('s', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithUnsignedShort(uint16_t v) { return make('S', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithChar(int8_t v) { return make('c', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithUnsignedChar(uint8_t v) { return make('C', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithBool(bool v) { return make('B', KQValue(v)); }
    static std::shared_ptr<KQNumber> numberWithFloat(float v) { return make('f', KQValue(static_cast<double>(v))); }
    static std::shared_ptr<KQNumber> numberWithDouble(double v) { return make('d', KQValue(v)); }

    // The type code of a plain value's number kind ("" when it is no number).
    static std::string typeCodeOfValue(const KQValue& value) {
        switch (value.kind()) {
            case KQValueKind::Bool: return "B";
            case KQValueKind::Int: return "q";
            case KQValueKind::UInt: return "Q";
            case KQValueKind::Double: return "d";
            default: break;
        }
        if (auto number = value.objectAs<KQNumber>()) return number->objCType();
        return "";
    }
    // The number of a plain value or of a KQNumber (nil otherwise).
    static KQValue numberOfValue(const KQValue& value) {
        if (auto number = value.objectAs<KQNumber>()) return number->value();
        return value.isNumber() ? value : KQValue();
    }

    std::string objCType() const { return std::string(1, type_); }
    const KQValue& value() const { return value_; }

    std::string description() const override { return value_.description(); }
    bool isEqual(const KQObject& other) const override {
        auto* number = dynamic_cast<const KQNumber*>(&other);
        return number && number->type_ == type_ && number->value_ == value_;
    }
    uint64_t hash() const override { return value_.hash(); }

protected:
    KQNumber(char type, KQValue value) : type_(type), value_(std::move(value)) {}

private:
    static std::shared_ptr<KQNumber> make(char type, KQValue value) {
        return std::shared_ptr<KQNumber>(new KQNumber(type, std::move(value)));
    }
    char type_;
    KQValue value_;
};
