/*
 * Allows feedback reporting only for the exact locale identifiers en_US and en_CA.
 */
#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "platform/intl/KQLocale.h"

bool PHVoicemailFeedbackReportingAvailable()
{
    const std::string identifier = KQLocale::currentLocale()->localeIdentifier();
    return identifier == "en_US" || identifier == "en_CA";
}
