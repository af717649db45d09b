#include "fitness/shell/KQString+UnitFormatter.h"

#include <cmath>

#include "fitness/shell/FitnessTextHelpers.h"
#include "platform/core/KQFormat.h"
#include "platform/kits/fitnessinterface/KVUIFitness.h"

using namespace qy::detail;

namespace UnitFormatter {

UXAttributedStringRef attrStringWithValue(const std::string& value) {
    return UXAttributedString::initWithString(value, UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
}

UXAttributedStringRef attrStringWithValueUnit(const std::string& value, const std::string& unit) {
    auto text = UXMutableAttributedString::initWithString(KQFormat("%s %s", value.c_str(), unit.c_str()),
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
    size_t valueLength = utf16Length(value);
    text->addAttributesRange(UXTextAttributes::withFont(UXFont::systemFontOfSize(18)), {valueLength + 1, utf16Length(unit)});
    return text->immutableCopy();
}

UXAttributedStringRef goalProgressAttrStringWithCurrentValueGoalValueUnitString(double current, double goal,
                                                                                const std::string& unit) {
    std::string value = KVUIFormattingManager::stringWithNumberDecimalPrecision(current, 1) + "/" +
                        KVUIFormattingManager::stringWithNumberDecimalPrecision(goal, 1);
    return attrStringWithValueUnit(value, unit);
}

UXAttributedStringRef timeIntervalHourMinuteFormatter(double minutes) {
    double hours = std::floor(minutes / 60);
    // The whole part's remainder keeps the sign of the argument.
    double rest = double(int64_t(minutes) % 60);
    std::string h = KVUIFormattingManager::stringWithNumberDecimalPrecision(hours, 1);
    std::string m = KVUIFormattingManager::stringWithNumberDecimalPrecision(rest, 1);
    std::string hr = localizedAppString("HR"), min = localizedAppString("MIN");
    auto text = UXMutableAttributedString::initWithString(h + " " + hr + " " + m + " " + min,
                                                          UXTextAttributes::withFont(UXFont::systemFontOfSize(22)));
    auto small = UXTextAttributes::withFont(UXFont::systemFontOfSize(18));
    size_t hl = utf16Length(h), hrl = utf16Length(hr), ml = utf16Length(m);
    text->addAttributesRange(small, {hl + 1, hrl});
    text->addAttributesRange(small, {hl + 1 + hrl + 1 + ml + 1, utf16Length(min)});
    return text->immutableCopy();
}

}  // namespace UnitFormatter
