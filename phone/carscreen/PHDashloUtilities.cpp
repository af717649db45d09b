/*
 * Reads the car screen's capabilities afresh on each call and tests them as bits. The two answers
 * are not opposites: without a car screen touch-only is false, and hardware is true only if the
 * preference forces it.
 */
#include "phone/carscreen/PHDashloUtilities.h"

#include "platform/prefs/KQUserDefaults.h"
#include "platform/ui/UXScreen.h"

bool PHDashloUtilities::activeInterfaceMechanismIsHardware() {
    bool carReportsHardware = false;
    if (auto screen = UXScreen::_carScreen()) {
        const int64_t models = screen->_capabilityForKey(_UXScreenCapabilityInteractionModelsKey).integerValue();
        const int64_t touchLevel = screen->_capabilityForKey(_UXScreenCapabilityTouchLevelsKey).integerValue();
        // Models 2 counts as hardware at any touch level, while models 3 also has bit 1 set and so
        // needs touch level 2.
        carReportsHardware = (models & 6) != 0 && ((models & 1) == 0 || touchLevel == 2);
    }
    return carReportsHardware || KQUserDefaults::standardUserDefaults()->boolForKey(PHDashloForceHardwareInterfaceKey);
}

bool PHDashloUtilities::activeInterfaceMechanismIsTouchOnly() {
    auto screen = UXScreen::_carScreen();
    if (!screen) return false;
    const int64_t models = screen->_capabilityForKey(_UXScreenCapabilityInteractionModelsKey).integerValue();
    const int64_t touchLevel = screen->_capabilityForKey(_UXScreenCapabilityTouchLevelsKey).integerValue();
    return touchLevel != 2 && (models & 7) == 1;
}

std::string PHDashloIndexPathDescription(UXIndexPath path) {
    return '<' + std::to_string(path.section) + ", " + std::to_string(path.row) + '>';
}
