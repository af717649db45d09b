/*
 * Reads the call fields of a user activity and supplies one fixed character set. Each reader looks
 * up its own key and checks the value's type before using it. The handle reader tries the stored
 * handle first, then the destination ID, and logs a key only when it is absent.
 */
#include "phone/UXUserActivity+Ringset.h"

#include "phone/shared/PHPreferences.h"
#include "platform/stores/telephony/WXTelephonyUtilities.h"

namespace UXUserActivityRingset {

std::optional<std::string> callProviderIdentifier(const UXUserActivity& activity) {
    KQValue value = activity.userInfo.get(KQValue(WXCallUserActivityProviderIdentifierKey));
    if (!value.isString()) return std::nullopt;
    return value.stringValue();
}

int64_t callService(const UXUserActivity& activity) {
    KQValue value = activity.userInfo.get(KQValue(WXCallUserActivityServiceKey));
    // A stored 0 and a missing or non-integer value look the same to the caller.
    return value.isInteger() ? value.integerValue() : 0;
}

WXHandleRef handle(const UXUserActivity& activity) {
    KQValue stored = activity.userInfo.get(KQValue(WXCallUserActivityHandleKey));
    WXHandleRef made;
    if (stored.isNil()) KQLogDefault(PHDefaultLog(), "User activity is missing the required key WXCallUserActivityHandleKey.");
    else if (stored.isDictionary()) made = WXHandle::handleWithDictionaryRepresentation(stored.dictionaryValue());
    // Still null here if the key was absent, the value was no dictionary, or the dictionary gave
    // no handle.
    if (made) return made;
    KQValue destination = activity.userInfo.get(KQValue(WXCallUserActivityDestinationIDKey));
    if (destination.isString() && !destination.stringValue().empty())
        return WXHandle::handleWithDestinationID(destination.stringValue());
    if (destination.isNil())
        KQLogDefault(PHDefaultLog(), "User activity is missing the required key WXCallUserActivityDestinationIDKey.");
    return nullptr;
}

}  // namespace UXUserActivityRingset

namespace KQCharacterSetUnicodeDirectionalFormatting {

KQCharacterSetRef unicodeDirectionalCharactersSet() {
    // The second argument is a length: 0x202A + 4 - 1 = 0x202D is the last member.
    static const KQCharacterSetRef set = KQCharacterSet::characterSetWithRange(0x202A, 4);
    return set;
}

}  // namespace KQCharacterSetUnicodeDirectionalFormatting
