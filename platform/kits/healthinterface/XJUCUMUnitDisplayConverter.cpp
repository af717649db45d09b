/*
 * Looks a unit up in a fixed table that is built on the first call and only read afterwards.
 */
#include "platform/kits/healthinterface/XJUCUMUnitDisplayConverter.h"

#include <map>

std::shared_ptr<XJUCUMUnitDisplayConverter> XJUCUMUnitDisplayConverter::init() {
    return std::shared_ptr<XJUCUMUnitDisplayConverter>(new XJUCUMUnitDisplayConverter());
}

std::string XJUCUMUnitDisplayConverter::synonymForUCUMUnitString(const std::string& unit) const {
    // Bracketed and exponent forms are the code system's; people read the short forms.
    static const std::map<std::string, std::string> synonyms{
        {"mm[Hg]", "mmHg"}, {"[in_i]", "in"}, {"[lb_av]", "lb"}, {"[degF]", "°F"}, {"Cel", "°C"},
        {"10*3/uL", "K/µL"}, {"10*6/uL", "M/µL"}, {"/min", "bpm"}, {"uL", "µL"}, {"ug", "µg"},
    };
    const auto found = synonyms.find(unit);
    // Only a whole, case-exact string matches: uL alone becomes µL, but a compound such as mg/uL
    // is not in the table and comes back unchanged.
    return found == synonyms.end() ? unit : found->second;
}
