#pragma once

// The emergency-SOS framework's pieces that setup pages find by class name:
// the utility that keeps whether a detected fall triggers emergency SOS (in
// the preference domain "com.orvane.sos", key "TessanTriggersEmergencySOS";
// absent while never set) and the fall-detection manager that says whether
// the user may have it turned on automatically. The test face scripts the
// eligibility answer: yes or no, delivered once on a queue of its own, or
// held until the test answers it (late, or never).

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "platform/core/KQObject.h"

inline constexpr const char SOSUtilitiesClassName[] = "SOSUtilities";
inline constexpr const char SOSFallDetectionManagerClassName[] = "SOSFallDetectionManager";
inline constexpr const char SOSPreferencesDomain[] = "com.orvane.sos";
inline constexpr const char SOSTessanTriggersEmergencySOSKey[] = "TessanTriggersEmergencySOS";
inline constexpr const char SOSLongPressTriggersEmergencySOSKey[] = "LongPressTriggersEmergencySOS";

class SOSUtilities : public KQObject {
    KQ_CLASS(SOSUtilities, KQObject)

public:
    static std::shared_ptr<SOSUtilities> init();
    // None while the trigger was never set.
    std::optional<bool> tessanTriggersEmergencySOSNumber() const;
    void setTessanTriggersEmergencySOS(bool triggers);
    // Off while never set.
    static bool tessanTriggersEmergencySOS() { return init()->tessanTriggersEmergencySOSNumber().value_or(false); }
    // Whether a long press of the side button starts an emergency call ("LongPressTriggersEmergencySOS"; on while never set).
    static bool longPressTriggersEmergencySOS();
    static void setLongPressTriggersEmergencySOS(bool triggers);
    // Whether this phone can call for help (the device's "telephony").
    static bool deviceSupportsSOS();

protected:
    SOSUtilities() = default;
};

class SOSFallDetectionManager : public KQObject {
    KQ_CLASS(SOSFallDetectionManager, KQObject)

public:
    static std::shared_ptr<SOSFallDetectionManager> init();
    // The completion runs once, on another queue (or never, as scripted).
    void checkEligibilityForAutoEnableWithCompletion(std::function<void(bool eligible)> completion);

protected:
    SOSFallDetectionManager() = default;
};

namespace SOSTesting {

enum class Eligibility { Eligible, NotEligible, Held };
// Eligible until set; kept until the next reset of the shared instances.
void setEligibility(Eligibility eligibility);
// Answers the held checks now, each once, on another queue; how many there were.
int answerHeldChecks(bool eligible);
// How many eligibility checks were asked.
int eligibilityChecks();
// Every trigger stored, in order.
std::vector<bool> triggerWrites();

}  // namespace SOSTesting
