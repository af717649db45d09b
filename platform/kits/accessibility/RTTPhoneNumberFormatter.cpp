#include "platform/intl/KQPhoneNumber.h"
#include "platform/kits/accessibility/RTTSettings.h"

// A relay number keeps only its digits and "+", formatted for the current
// locale's country.
std::string RTTFormattedPhoneNumber(const std::string& text) {
    std::string digits;
    for (char c : KDCreateASCIINumericStringFromString(text))
        if ((c >= '0' && c <= '9') || c == '+') digits += c;
    return TNCreateFormattedStringWithCountry(digits, "").value_or("");
}
