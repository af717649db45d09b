#pragma once

// Rotation animations kept on a layer under a key (data only: nothing
// turns). A later one under the same key replaces it.

#include <optional>
#include <string>

#include "platform/ui/UXLayer.h"

struct UXRotationAnimation {
    std::string keyPath = "transform.rotation.z";
    double toValue = 0;  // radians
    double duration = 0;
    bool repeatsForever = false;
    bool cumulative = false;
    bool removedOnCompletion = true;
    double frameInterval = 0;  // seconds between frames; 0 the display's rate
    friend bool operator==(const UXRotationAnimation&, const UXRotationAnimation&) = default;
};

void UXAddRotationAnimation(const std::shared_ptr<UXLayer>& layer, const UXRotationAnimation& animation, const std::string& key);
std::optional<UXRotationAnimation> UXRotationAnimationForKey(const std::shared_ptr<UXLayer>& layer, const std::string& key);
void UXRemoveRotationAnimation(const std::shared_ptr<UXLayer>& layer, const std::string& key);
