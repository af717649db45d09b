#pragma once

// Test face of view animations: the journal of every animation since the
// last reset (the latest 4096), each with its changes and, once its
// completion ran, whether it finished.

#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/UXView.h"

using UXAnimatedValue = std::variant<double, GRRect, GRAffineTransform, UXColorRef>;

struct UXAnimationChange {
    const UXView* view = nullptr;  // identity only
    std::string property;
    UXAnimatedValue from;
    UXAnimatedValue to;
};

struct UXAnimationRecord {
    double duration = 0;
    double delay = 0;
    UXViewAnimationOptions options = UXViewAnimationOptions::None;
    // Set for spring animations only.
    std::optional<double> springDamping;
    std::optional<double> springVelocity;
    std::vector<UXAnimationChange> changes;
    // Key-frame animations only: the frames in the order they were added.
    struct Keyframe {
        double relativeStartTime = 0;
        double relativeDuration = 0;
        std::vector<UXAnimationChange> changes;
        const UXAnimationChange* changeOf(const UXView& view, const std::string& property) const;
    };
    bool isKeyframeAnimation = false;
    std::vector<Keyframe> keyframes;
    // Unset while the completion has not run.
    std::optional<bool> finished;

    // The change of `property` of `view`, if this animation made one.
    const UXAnimationChange* changeOf(const UXView& view, const std::string& property) const;
};

class UXAnimationTesting {
public:
    static std::vector<UXAnimationRecord> records();
    // Records with a change of `property` of `view`, oldest first.
    static std::vector<UXAnimationRecord> recordsChanging(const UXView& view, const std::string& property);
    static void clearRecords();
    // On: an animation's completion runs once its delay and duration have passed on the clock
    // (finished YES); off (the default): on the next turn of the main queue.
    static void setCompletionsAfterDuration(bool on);
};
