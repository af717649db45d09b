#pragma once

// Power assertions: while one of an idle-preventing type is held the device
// does not idle-sleep. An assertion with "TimeoutSeconds" is released by the
// platform when that time has passed (continuous clock), as "TimeoutAction"
// "TimeoutActionRelease" asks (the only action). Every creation, release and
// time-out is logged and kept in the journal of the test face.

#include <cstdint>
#include <string>

#include "platform/core/KQValue.h"

using KQPowerAssertionID = uint32_t;  // 0 is never a valid assertion

enum class KQPowerReturn : int32_t {
    Success = 0,
    BadArgument = 1,  // missing name or type, or unknown type
    NotFound = 2,     // no such assertion (released already, or never made)
    Error = 3,        // the platform refused
};

// "Success", "BadArgument", "NotFound", "Error"
const char* KQPowerReturnDescription(KQPowerReturn status);

extern const char* const KQPowerAssertionNameKey;            // "AssertName"
extern const char* const KQPowerAssertionTypeKey;            // "AssertType"
extern const char* const KQPowerAssertionTimeoutKey;         // "TimeoutSeconds"
extern const char* const KQPowerAssertionTimeoutActionKey;   // "TimeoutAction"
extern const char* const KQPowerAssertionTimeoutActionRelease;  // "TimeoutActionRelease"

extern const char* const KQPowerAssertionTypePreventUserIdleSystemSleep;  // "PreventUserIdleSystemSleep"
extern const char* const KQPowerAssertionTypePreventSystemSleep;          // "PreventSystemSleep"
extern const char* const KQPowerAssertionTypePreventUserIdleDisplaySleep; // "PreventUserIdleDisplaySleep"
extern const char* const KQPowerAssertionTypeNoIdleSleep;                 // "NoIdleSleepAssertion"

class KQPowerAssertion {
public:
    // `identifier` receives the new assertion, or 0 on failure.
    static KQPowerReturn createWithProperties(const KQDictionary& properties, KQPowerAssertionID* identifier);
    static KQPowerReturn create(const std::string& type, const std::string& name, KQPowerAssertionID* identifier);
    static KQPowerReturn release(KQPowerAssertionID identifier);

    // Some held assertion keeps the device from idle sleep.
    static bool isIdleSleepPrevented();
};
