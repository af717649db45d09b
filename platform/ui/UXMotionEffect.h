#pragma once

// Motion effects as data on a view: what a view would do as the device
// tilts. Nothing moves here; tests and drawing read the effects back.

#include <memory>
#include <string>
#include <vector>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"

class UXView;

class UXMotionEffect : public KQObject {
    KQ_CLASS(UXMotionEffect, KQObject)

protected:
    UXMotionEffect() = default;
};

enum class UXInterpolatingMotionEffectType : int64_t { TiltAlongHorizontalAxis = 0, TiltAlongVerticalAxis = 1 };

// Moves `keyPath` from `minimumRelativeValue` to `maximumRelativeValue` along the tilt axis.
class UXInterpolatingMotionEffect : public UXMotionEffect {
    KQ_CLASS(UXInterpolatingMotionEffect, UXMotionEffect)

public:
    static std::shared_ptr<UXInterpolatingMotionEffect> initWithKeyPathType(std::string keyPath,
                                                                           UXInterpolatingMotionEffectType type);
    const std::string& keyPath() const { return keyPath_; }
    UXInterpolatingMotionEffectType type() const { return type_; }
    const KQValue& minimumRelativeValue() const { return minimum_; }
    void setMinimumRelativeValue(KQValue value) { minimum_ = std::move(value); }
    const KQValue& maximumRelativeValue() const { return maximum_; }
    void setMaximumRelativeValue(KQValue value) { maximum_ = std::move(value); }

protected:
    UXInterpolatingMotionEffect() = default;

private:
    std::string keyPath_;
    UXInterpolatingMotionEffectType type_ = UXInterpolatingMotionEffectType::TiltAlongHorizontalAxis;
    KQValue minimum_;
    KQValue maximum_;
};

class UXMotionEffectGroup : public UXMotionEffect {
    KQ_CLASS(UXMotionEffectGroup, UXMotionEffect)

public:
    static std::shared_ptr<UXMotionEffectGroup> init();
    const std::vector<std::shared_ptr<UXMotionEffect>>& motionEffects() const { return effects_; }
    void setMotionEffects(std::vector<std::shared_ptr<UXMotionEffect>> effects) { effects_ = std::move(effects); }

protected:
    UXMotionEffectGroup() = default;

private:
    std::vector<std::shared_ptr<UXMotionEffect>> effects_;
};

// The effects of a view, in the order added; they go with the view.
void UXViewAddMotionEffect(UXView& view, std::shared_ptr<UXMotionEffect> effect);
void UXViewRemoveMotionEffect(UXView& view, const UXMotionEffect* effect);
std::vector<std::shared_ptr<UXMotionEffect>> UXViewMotionEffects(const UXView& view);
