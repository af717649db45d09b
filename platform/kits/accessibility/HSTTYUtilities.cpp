/*
 * Reads the TTY preferences from a property list in the hearing framework's directory. Nothing is
 * cached: each query reads the file again, so whatever install writes shows in the next answer.
 */
#include "platform/kits/accessibility/HSTTYUtilities.h"
#include "platform/kits/accessibility/HSTTYUtilitiesTesting.h"

#include <sys/stat.h>

#include "platform/fs/KQNoFollowFiles.h"
#include "platform/fs/KQRoot.h"
#include "platform/plist/KQPlist.h"

KQ_REGISTER_CLASS(HSTTYUtilities)

namespace {

std::string settingsPath() { return KQRoot::resolve(std::string(HSHearingFrameworkPath) + "/TTY.plist"); }

// The read error is dropped, so callers get a dictionary but not the reason a read failed.
KQDictionary settings() {
    KQErrorRef error;
    return KQPlist::read(settingsPath(), &error).dictionaryValue();
}

}  // namespace

// Gives the class only while the framework path is a directory; a missing path or a plain file
// gives null.
const KQClass* HSTTYUtilities::lookUp() {
    struct stat st {};
    if (::stat(KQRoot::resolve(HSHearingFrameworkPath).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return KQClass::named("HSTTYUtilities");
}

std::shared_ptr<HSTTYUtilities> HSTTYUtilities::sharedUtilityProvider() {
    // A new object per call; instances answer alike because the values live in the file.
    return std::shared_ptr<HSTTYUtilities>(new HSTTYUtilities());
}

int64_t HSTTYUtilities::currentPreferredTransportMethod() const {
    return settings().get("preferredTransportMethod").integerValue();
}

bool HSTTYUtilities::relaySupported() { return settings().get("relaySupported").boolValue(); }

void HSTTYUtilitiesTesting::install(int64_t preferredTransportMethod, bool relaySupported) {
    // The directory comes first because the list is written inside it; it is also what lookUp
    // checks for.
    KQNoFollowFiles::createDirectories(KQRoot::resolve(HSHearingFrameworkPath));
    KQPlist::write(KQDictionary{{"preferredTransportMethod", preferredTransportMethod}, {"relaySupported", relaySupported}},
                   settingsPath());
}
