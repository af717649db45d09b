/*
 * Reads the wait bound afresh on each call; a missing, non-numeric, zero or negative value gives 2
 * seconds.
 */
#include "phone/incall/PHInCallWait.h"

#include "phone/shared/PHPreferences.h"

double PHInCallPlatformAnswerTimeout() {
    KQValue value = PHPreferencesGetValueInDomain(PHInCallPlatformAnswerTimeoutKey, std::string(PHPhoneAppPreferencesDomain));
    if (value.isNumber() && value.doubleValue() > 0) return value.doubleValue();
    return 2;
}
