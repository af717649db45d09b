#include "phone/Voicemail/VMVoicemailText.h"

#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"

std::string VMVoicemailText(const char* key) {
    auto bundle = KQBundle::bundleWithPath(KQRoot::resolve("/Applications/Callwright.app"));
    // The installed app's tables, else the running app's own (an app run from its build is not installed).
    if (!bundle) bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, std::string(), "Voicemail") : std::string();
}

std::string VMMainBundleText(const char* key, const char* table) {
    auto bundle = KQBundle::mainBundle();
    return bundle ? bundle->localizedStringForKey(key, std::string(), table) : std::string();
}

std::string VMVoicemailUIText(const char* key) { return VMMainBundleText(key, "VoicemailUI"); }
