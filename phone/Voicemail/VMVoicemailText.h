#pragma once

// Text look-ups of the Voicemail tab. A missing bundle or key gives an empty text.

#include <string>

// "Voicemail" of the phone app's bundle.
std::string VMVoicemailText(const char* key);
// A table of the app's own bundle.
std::string VMMainBundleText(const char* key, const char* table);
// "VoicemailUI" of the app's own bundle.
std::string VMVoicemailUIText(const char* key);
