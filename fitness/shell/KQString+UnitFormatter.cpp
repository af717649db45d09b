/*
 * Builds attributed texts in which values are set at 22 points and units at 18. The functions
 * first lay the large font over the whole string and then put the small one on the units' byte
 * ranges. Those ranges are computed from the lengths of the parts, so the format of a string and
 * its offsets must change together.
 */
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
    // The unit starts after the value and one space: for "12" and "km", at byte 3 with length 2.
    // The sizes are UTF-8 bytes, which is what this call counts in.
    text->addAttributesUTF8Range(UXTextAttributes::withFont(UXFont::systemFontOfSize(18)), value.size() + 1, unit.size());
    return text->immutableCopy();
}

// The whole "current/goal" part is passed on as the value, so the goal is as large as the current
// number.
UXAttributedStringRef goalProgressAttrStringWithCurrentValueGoalValueUnitString(double current, double goal,
                                                                                const std::string& unit) {
    std::string value = KVUIFormattingManager::stringWithNumberDecimalPrecision(current, 1) + "/" +
                        KVUIFormattingManager::stringWithNumberDecimalPrecision(goal, 1);
    return attrStringWithValueUnit(value, unit);
}

// For 150.5 minutes, hours is floor(2.508) = 2 and rest is 150 % 60 = 30; the fraction of a minute
// is dropped.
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
    text->addAttributesUTF8Range(small, h.size() + 1, hr.size());
    // Skips hours, hour unit and minutes with a space after each: in "2 HR 30 MIN" that is 1 + 1 +
    // 2 + 1 + 2 + 1 = 8, where "MIN" starts. Translated units of other lengths shift it correctly.
    text->addAttributesUTF8Range(small, h.size() + 1 + hr.size() + 1 + m.size() + 1, min.size());
    return text->immutableCopy();
}

}  // namespace UnitFormatter
