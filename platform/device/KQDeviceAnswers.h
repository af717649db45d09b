#pragma once

// Answers about the device the process runs on: values by key, boolean
// answers and capability queries. Read once per process from
// "/etc/device.plist" under the state root (a dictionary of answers, with the
// capabilities under "Capabilities" as a dictionary of booleans or an array
// of names); the test face seeds and changes them, and observers hear of
// each change.

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/KQValue.h"
#include "platform/dispatch/KQQueue.h"

extern const char* const KQDeviceAnswerUniqueDeviceID;          // "UniqueDeviceID"
extern const char* const KQDeviceAnswerProductType;             // "ProductType"
extern const char* const KQDeviceAnswerChipID;                  // "ChipID"
extern const char* const KQDeviceAnswerSerialNumber;            // "SerialNumber"
extern const char* const KQDeviceAnswerUserAssignedDeviceName;  // "UserAssignedDeviceName"
extern const char* const KQDeviceAnswerInternalBuild;           // "InternalBuild"
extern const char* const KQDeviceAnswerCapabilitiesKey;         // "Capabilities"
extern const char* const KQDeviceCapabilityWatchCompanion;      // "watch-companion"
extern const char* const KQDeviceCapabilityPressTouch;          // "press-touch"
extern const char* const KQDeviceCapabilityAssistant;            // "assistant"
extern const char* const KQDeviceCapabilityDictation;            // "dictation"

class KQDeviceAnswers {
public:
    using ChangeHandler = std::function<void(const std::string& key)>;

    // True on an internal build: the boolean answer "InternalBuild" (a
    // missing file or key means false).
    static bool isInternalInstall();

    // Nil when the device has no answer for the key.
    static KQValue copyAnswer(const std::string& key);
    // True only for a number or boolean answer that is true.
    static bool boolAnswer(const std::string& key);
    static bool hasCapability(const std::string& capability);

    // The handler runs on `queue` with each changed key among `keys` (every
    // key when empty). Answers a token (never 0); 0 without queue or handler.
    static uint64_t addChangeObserver(std::vector<std::string> keys, KQQueueRef queue, ChangeHandler handler);
    static void removeChangeObserver(uint64_t token);
};
