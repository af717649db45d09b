/*
 * Compares two phone numbers by their digits alone: equal digits match at once, otherwise one
 * leading zero is dropped from each and the longer must end with the shorter.
 */
#include "platform/stores/contacts/PCPhoneNumberMatching.h"

namespace {

constexpr size_t kShortestAlikeSuffix = 7;

std::string digitsOf(const std::string& text) {
    std::string out;
    for (char c : text)
        if (c >= '0' && c <= '9') out += c;
    return out;
}

// A national number's trunk prefix ("0") is not part of the subscriber number.
std::string withoutTrunkPrefix(std::string digits) {
    if (!digits.empty() && digits.front() == '0') digits.erase(0, 1);
    return digits;
}

}  // namespace

bool PCPhoneNumberIsLike(const PCPhoneNumber& a, const PCPhoneNumber& b) {
    std::string x = digitsOf(a.stringValue), y = digitsOf(b.stringValue);
    if (x.empty() || y.empty()) return false;
    if (x == y) return true;
    // "020 7946 0958" becomes 2079460958, which ends 442079460958, so it matches "+44 20 7946
    // 0958".
    x = withoutTrunkPrefix(x);
    y = withoutTrunkPrefix(y);
    if (x.size() > y.size()) std::swap(x, y);
    return x.size() >= kShortestAlikeSuffix && y.compare(y.size() - x.size(), x.size(), x) == 0;
}
