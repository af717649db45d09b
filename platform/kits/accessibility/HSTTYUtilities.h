#pragma once

// The hearing-support framework's TTY utilities: the phone's preferred TTY
// transport method (0 none) and whether a relay is supported. Callers look
// the class up by name and framework path (`lookUp`), so that a phone without
// the framework answers nothing. The answers are the framework's settings
// file "TTY.plist" ({"preferredTransportMethod": n, "relaySupported": b}).

#include <cstdint>
#include <memory>

#include "platform/core/KQObject.h"

inline constexpr const char HSHearingFrameworkPath[] = "/System/Share/PrivateLibraries/HSHearing.library";

class HSTTYUtilities : public KQObject {
    KQ_CLASS(HSTTYUtilities, KQObject)

public:
    // The class, when it is registered and its framework is installed under the root.
    static const KQClass* lookUp();
    static std::shared_ptr<HSTTYUtilities> sharedUtilityProvider();
    int64_t currentPreferredTransportMethod() const;
    static bool relaySupported();

protected:
    HSTTYUtilities() = default;
};
