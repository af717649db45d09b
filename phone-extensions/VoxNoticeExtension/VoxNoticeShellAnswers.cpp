#include "phone/voicemail-views/PHVoicemailFormatting.h"
#include "platform/core/KQBundleExport.h"

// The views library asks its program; inside a notification the transcript never offers feedback.
KQ_BUNDLE_EXPORT bool PHVoicemailFeedbackReportingAvailable() { return false; }
