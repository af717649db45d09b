#include <cctype>
#include <memory>

#include <phonenumbers/asyoutypeformatter.h>
#include <phonenumbers/phonenumberutil.h>

#include "platform/intl/KQLocale.h"
#include "platform/kits/accessibility/RTTSettings.h"

std::string RTTFormattedPhoneNumber(const std::string& text) {
    using i18n::phonenumbers::PhoneNumberUtil;
    std::string region = KQLocale::currentLocale()->countryCode();
    std::unique_ptr<i18n::phonenumbers::AsYouTypeFormatter> formatter(
        PhoneNumberUtil::GetInstance()->GetAsYouTypeFormatter(region.empty() ? "US" : region));
    std::string out;
    for (unsigned char c : text) {
        if (!std::isdigit(c) && c != '+') continue;
        formatter->InputDigit(c, &out);
    }
    return out;
}
