#pragma once

// Test face of haptics and display links.

#include <string>
#include <vector>

#include "platform/ui/UXFeedbackGenerator.h"

namespace UXFeedbackTesting {

// "heavy 1", "light 1", "levelDetent 1": the style or the custom usage, and the intensity;
// "success notification" (or "warning", "error"): an outcome's haptic.
std::vector<std::string> impacts();
void clearImpacts();

// Fires every scheduled, valid display link `count` times, 1/60 s of the
// main queue's clock apart, running the main queue after each frame.
void fireFrames(int count);
int scheduledDisplayLinkCount();

}  // namespace UXFeedbackTesting
