/*
 * Parses unit text into dimensions, a factor and an offset, and uses these to convert, compare and
 * add quantities. Unit text reaches the parser through unitFromString: the table and the prefixes
 * resolve single words, UnitParser combines them, and the finished unit is cached by its text
 * under a mutex. A quantity converts in two steps, from its own unit to base units and from there
 * to the target unit. The dimensions have to match first, and a mismatch raises.
 */
#include "platform/stores/health/XJQuantity.h"

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <mutex>

#include "platform/core/KQException.h"
#include "platform/core/KQFormat.h"
#include "platform/core/KQShared.h"

// Derives from XJUnit so that make_shared can reach the protected constructor, and as its friend
// reads the private factor and offset that adding quantities needs.
struct XJUnitMaker : XJUnit {
    XJUnitMaker(std::string s, Dimensions d, double f, double o) : XJUnit(std::move(s), d, f, o) {}
    static XJUnitRef make(std::string s, Dimensions d, double f, double o = 0) {
        return std::make_shared<const XJUnitMaker>(std::move(s), d, f, o);
    }
    static double factorOf(const XJUnit& u) { return u.factor_; }
    static double offsetOf(const XJUnit& u) { return u.offset_; }
};

namespace {

using Dimensions = XJUnit::Dimensions;

// One unit name of the table. A value times factor plus offset gives base units, so 20 degC is 20
// * 1 + 273.15 = 293.15 K. With prefixable false a metric prefix is refused: "km" parses, "kmi"
// does not.
struct Base {
    Dimensions dimensions;
    double factor;
    double offset;
    bool prefixable;
};

// Exponents of metre, kilogram, second, kelvin and count, in that order. Count is a dimension of
// its own, so "count/min" is {0, 0, -1, 0, 1} and does not convert to "Hz", which is {0, 0, -1, 0,
// 0}.
constexpr Dimensions kLength{1, 0, 0, 0, 0}, kMass{0, 1, 0, 0, 0}, kTime{0, 0, 1, 0, 0}, kTemperature{0, 0, 0, 1, 0},
    kCount{0, 0, 0, 0, 1}, kScalar{0, 0, 0, 0, 0}, kEnergy{2, 1, -2, 0, 0}, kVolume{3, 0, 0, 0, 0},
    kPressure{-1, 1, -2, 0, 0}, kFrequency{0, 0, -1, 0, 0};

// Factors are exact by definition (international foot and pound, thermochemical calorie).
const std::map<std::string, Base>& bases() {
    // Mass is based on the kilogram, so "g" carries 0.001 and "kg" comes out as 0.001 * 1e3 = 1.
    // The degF offset is in kelvin: 32 degF is 32 * 5/9 + 255.372 = 273.15 K, which is 0 degC.
    static const std::map<std::string, Base> table{
        {"m", {kLength, 1, 0, true}},
        {"in", {kLength, 0.0254, 0, false}},
        {"ft", {kLength, 0.3048, 0, false}},
        {"yd", {kLength, 0.9144, 0, false}},
        {"mi", {kLength, 1609.344, 0, false}},
        {"g", {kMass, 0.001, 0, true}},
        {"lb", {kMass, 0.45359237, 0, false}},
        {"oz", {kMass, 0.45359237 / 16, 0, false}},
        {"st", {kMass, 0.45359237 * 14, 0, false}},
        {"s", {kTime, 1, 0, true}},
        {"min", {kTime, 60, 0, false}},
        {"hr", {kTime, 3600, 0, false}},
        {"d", {kTime, 86400, 0, false}},
        {"J", {kEnergy, 1, 0, true}},
        {"cal", {kEnergy, 4.184, 0, true}},
        {"Cal", {kEnergy, 4184, 0, false}},
        {"L", {kVolume, 0.001, 0, true}},
        {"Pa", {kPressure, 1, 0, true}},
        {"mmHg", {kPressure, 133.322387415, 0, false}},
        {"atm", {kPressure, 101325, 0, false}},
        {"Hz", {kFrequency, 1, 0, true}},
        {"count", {kCount, 1, 0, false}},
        {"%", {kScalar, 0.01, 0, false}},
        {"K", {kTemperature, 1, 0, false}},
        {"degC", {kTemperature, 1, 273.15, false}},
        {"degF", {kTemperature, 5.0 / 9.0, 459.67 * 5.0 / 9.0, false}},
    };
    return table;
}

const std::pair<const char*, double> kPrefixes[] = {{"da", 1e1}, {"mc", 1e-6}, {"p", 1e-12}, {"n", 1e-9}, {"m", 1e-3},
                                                    {"c", 1e-2},  {"d", 1e-1},  {"h", 1e2},   {"k", 1e3},  {"M", 1e6},
                                                    {"G", 1e9},   {"T", 1e12}};

struct Parsed {
    Dimensions dimensions{};
    double factor = 1;
    double offset = 0;
    bool simple = true;  // one unit, power 1: keeps its offset
};

// A sign of 1 multiplies and -1 divides. For "mg/dL", 1e-6 kg over 1e-4 cubic metres gives the
// factor 0.01 and the exponents {-3, 1, 0, 0, 0}. The offset stays 0, because a shifted zero point
// has no meaning inside a product.
Parsed combine(const Parsed& a, const Parsed& b, int sign) {
    Parsed out;
    for (size_t i = 0; i < a.dimensions.size(); ++i)
        out.dimensions[i] = static_cast<int8_t>(a.dimensions[i] + sign * b.dimensions[i]);
    out.factor = sign > 0 ? a.factor * b.factor : a.factor / b.factor;
    out.simple = false;
    return out;
}

Parsed power(const Parsed& a, int n) {
    // Power 1 returns the operand untouched, so "degC^1" keeps its offset; other powers drop it.
    if (n == 1) return a;
    Parsed out;
    for (size_t i = 0; i < a.dimensions.size(); ++i) out.dimensions[i] = static_cast<int8_t>(a.dimensions[i] * n);
    out.factor = std::pow(a.factor, n);
    out.simple = false;
    return out;
}

// Thrown for text that is no unit; unitFromString catches it and answers null.
struct Bad {};

// Recursive descent over one shared position: expression reads products and quotients, factor a
// word or a group with its power, atom a single word. The text is held by reference and must
// outlive the parser.
class UnitParser {
public:
    explicit UnitParser(const std::string& s) : s_(s) {}
    Parsed parse() {
        Parsed p = expression();
        // Leftover text is an error: "count /min" stops at the space, which no rule accepts.
        if (pos_ != s_.size()) throw Bad{};
        return p;
    }

private:
    Parsed expression() {
        Parsed p = factor();
        // Operators fold from the left with equal rank, so "m/s/s" is (m/s)/s, and "kcal/kg*hr"
        // puts the hour in the numerator unless parentheses are used.
        while (pos_ < s_.size()) {
            if (s_[pos_] == '*') {
                ++pos_;
                p = combine(p, factor(), 1);
            } else if (s_.compare(pos_, 2, "\xC2\xB7") == 0) {
                pos_ += 2;
                p = combine(p, factor(), 1);
            } else if (s_[pos_] == '/') {
                ++pos_;
                p = combine(p, factor(), -1);
            } else {
                break;
            }
        }
        return p;
    }
    Parsed factor() {
        Parsed p;
        if (pos_ < s_.size() && s_[pos_] == '(') {
            ++pos_;
            p = expression();
            if (pos_ >= s_.size() || s_[pos_] != ')') throw Bad{};
            ++pos_;
            // A group counts as compound even around one unit, so "(degC)" loses its offset and
            // measures a difference in degrees.
            p.simple = false;
        } else {
            p = atom();
        }
        if (pos_ < s_.size() && s_[pos_] == '^') {
            ++pos_;
            size_t start = pos_;
            if (pos_ < s_.size() && s_[pos_] == '-') ++pos_;
            while (pos_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[pos_]))) ++pos_;
            std::string digits = s_.substr(start, pos_ - start);
            if (digits.empty() || digits == "-") throw Bad{};
            // Too many digits for an int make stoi throw a standard exception, which
            // unitFromString also turns into null.
            int n = std::stoi(digits);
            if (n == 0) throw Bad{};
            p = power(p, n);
        }
        return p;
    }
    Parsed atom() {
        size_t start = pos_;
        while (pos_ < s_.size() && (std::isalpha(static_cast<unsigned char>(s_[pos_])) || s_[pos_] == '%')) ++pos_;
        std::string word = s_.substr(start, pos_ - start);
        if (word.empty()) throw Bad{};
        const auto& table = bases();
        if (auto found = table.find(word); found != table.end())
            return {found->second.dimensions, found->second.factor, found->second.offset, true};
        // A matching prefix is not enough; the rest must be a prefixable unit, or the search goes
        // on. "mcal" first matches "mc", but "al" is no unit, so it ends at "m" and "cal": 4.184 *
        // 1e-3 J.
        for (const auto& [prefix, scale] : kPrefixes) {
            std::string p = prefix;
            if (word.compare(0, p.size(), p) != 0) continue;
            auto found = table.find(word.substr(p.size()));
            if (found != table.end() && found->second.prefixable)
                return {found->second.dimensions, found->second.factor * scale, 0, true};
        }
        throw Bad{};
    }

    const std::string& s_;
    size_t pos_ = 0;
};

void raiseIncompatible(const XJUnit& from, const XJUnit& to) {
    KQ_RAISE(KQInvalidArgumentException, "Attempt to convert incompatible units: %@, %@", from.unitString(), to.unitString());
}

}  // namespace

XJUnitRef XJUnit::unitFromString(const std::string& unitString) {
    static std::mutex mutex;
    static std::map<std::string, XJUnitRef> made;
    // Held while parsing too, so two threads asking for the same text get the same object. The
    // mutex is not recursive: nothing below may call unitFromString.
    std::lock_guard lock(mutex);
    if (auto found = made.find(unitString); found != made.end()) return found->second;
    Parsed parsed;
    try {
        parsed = UnitParser(unitString).parse();
    } catch (const Bad&) {
        // Failures are not cached, so bad text is parsed again on the next call.
        return nullptr;
    } catch (const std::exception&) {
        return nullptr;
    }
    auto unit = XJUnitMaker::make(unitString, parsed.dimensions, parsed.factor, parsed.simple ? parsed.offset : 0);
    made[unitString] = unit;
    return unit;
}

// No parentheses are needed: with left-to-right folding, a*(x/y) and a*x/y are the same.
XJUnitRef XJUnit::unitMultipliedByUnit(const XJUnit& other) const { return unitFromString(unitString_ + "*" + other.unitString_); }

// Here the parentheses matter: "m/s" divided by "m/s" written without them would read "m/s/m/s",
// which is s^-2 and not a plain 1.
XJUnitRef XJUnit::unitDividedByUnit(const XJUnit& other) const {
    return unitFromString("(" + unitString_ + ")/(" + other.unitString_ + ")");
}

XJUnitRef XJUnit::unitRaisedToPower(int n) const {
    // Wrapping a unit in parentheses would drop its offset, so power 1 parses the text as it is.
    // The parser refuses a zero exponent, so power 0 uses a quotient with no dimensions and factor
    // 1.
    if (n == 1) return unitFromString(unitString_);
    if (n == 0) return unitFromString("count/count");
    return unitFromString(KQFormat("(%@)^%d", unitString_, n));
}

// Equality goes by meaning and not by text: "m*s" equals "s*m" although they are separate cached
// objects. Factors are compared exactly, with no rounding tolerance.
bool XJUnit::isEqual(const KQObject& other) const {
    auto* unit = dynamic_cast<const XJUnit*>(&other);
    return unit && unit->dimensions_ == dimensions_ && unit->factor_ == factor_ && unit->offset_ == offset_;
}

// Dimensions are left out, so "m" and "s" share a hash. That is allowed, since equal units still
// hash alike.
uint64_t XJUnit::hash() const { return std::hash<double>()(factor_) ^ std::hash<double>()(offset_); }

XJUnitRef XJUnit::unitFromMassFormatterUnit(KQMassFormatterUnit unit) {
    switch (unit) {
        case KQMassFormatterUnit::Gram: return unitFromString("g");
        case KQMassFormatterUnit::Kilogram: return unitFromString("kg");
        case KQMassFormatterUnit::Ounce: return unitFromString("oz");
        case KQMassFormatterUnit::Pound: return unitFromString("lb");
    }
    return unitFromString("kg");
}

// Matches on the text, not on the factor, and everything else, "st" included, comes back as
// Kilogram.
KQMassFormatterUnit XJUnit::massFormatterUnitFromUnit(const XJUnit& unit) {
    if (unit.unitString() == "g") return KQMassFormatterUnit::Gram;
    if (unit.unitString() == "oz") return KQMassFormatterUnit::Ounce;
    if (unit.unitString() == "lb") return KQMassFormatterUnit::Pound;
    return KQMassFormatterUnit::Kilogram;
}

KQLengthFormatterUnit XJUnit::lengthFormatterUnitFromUnit(const XJUnit& unit) {
    const std::string& u = unit.unitString();
    if (u == "mm") return KQLengthFormatterUnit::Millimeter;
    if (u == "cm") return KQLengthFormatterUnit::Centimeter;
    if (u == "km") return KQLengthFormatterUnit::Kilometer;
    if (u == "in") return KQLengthFormatterUnit::Inch;
    if (u == "ft") return KQLengthFormatterUnit::Foot;
    if (u == "yd") return KQLengthFormatterUnit::Yard;
    if (u == "mi") return KQLengthFormatterUnit::Mile;
    return KQLengthFormatterUnit::Meter;
}

namespace {
struct QuantityMaker : XJQuantity {
    QuantityMaker(XJUnitRef u, double v) : XJQuantity(std::move(u), v) {}
};
}  // namespace

XJQuantityRef XJQuantity::quantityWithUnitDoubleValue(const XJUnitRef& unit, double value) {
    // Refusing a null unit here lets the other methods dereference unit_ unchecked.
    if (!unit) return nullptr;
    return std::make_shared<const QuantityMaker>(unit, value);
}

double XJQuantity::doubleValueForUnit(const XJUnit& unit) const {
    if (!isCompatibleWithUnit(unit)) raiseIncompatible(*unit_, unit);
    // An equal unit returns the stored number itself, free of the rounding that a trip through
    // base units could add.
    if (unit.isEqual(*unit_)) return value_;
    return unit.fromBase(unit_->toBase(value_));
}

int XJQuantity::compare(const XJQuantity& other) const {
    // The other value is brought into this quantity's unit first, which raises if the dimensions
    // differ.
    double theirs = other.doubleValueForUnit(*unit_);
    return value_ < theirs ? -1 : value_ > theirs ? 1 : 0;
}

XJQuantityRef XJQuantity::_quantityByAddingQuantity(const XJQuantity& other) const {
    double sum;
    // With this unit in degC, 20 degC plus 9 degF is 20 + 9 * (5/9) / 1 = 25 degC. Incompatible
    // units take the other branch, where the conversion raises.
    if (unit_->isCompatibleWithUnit(*other.unit()) && XJUnitMaker::offsetOf(*unit_) != 0) {
        // A temperature plus a temperature difference: add the difference scaled, not shifted.
        sum = value_ + other.value_ * XJUnitMaker::factorOf(*other.unit()) / XJUnitMaker::factorOf(*unit_);
    } else {
        sum = value_ + other.doubleValueForUnit(*unit_);
    }
    return quantityWithUnitDoubleValue(unit_, sum);
}

bool XJQuantity::isEqual(const KQObject& other) const {
    auto* quantity = dynamic_cast<const XJQuantity*>(&other);
    // Compatibility is tested first because compare would raise, and equality has to answer false
    // instead.
    return quantity && quantity->isCompatibleWithUnit(*unit_) && compare(*quantity) == 0;
}

std::string XJQuantity::description() const { return KQFormat("%g %@", value_, unit_->unitString()); }

std::shared_ptr<XJPersonHeightFormatter> XJPersonHeightFormatter::sharedFormatter() {
    return KQShared<XJPersonHeightFormatter>::get(
        [] { return std::shared_ptr<XJPersonHeightFormatter>(new XJPersonHeightFormatter()); });
}

std::string XJPersonHeightFormatter::localizedStringFromHeightInCentimeters(double centimeters) const {
    auto formatter = KQLengthFormatter::init();
    formatter->setForPersonHeightUse(true);
    return formatter->stringFromCentimeters(centimeters);
}
