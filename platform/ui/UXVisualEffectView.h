#pragma once

// Visual effects, headless: an effect view keeps its effect as data (no blur
// is drawn) and holds a content view that fills it, where content over the
// effect goes. Main thread.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/ui/UXView.h"

class UXVisualEffect : public KQObject {
    KQ_CLASS(UXVisualEffect, KQObject)

protected:
    UXVisualEffect() = default;
};

enum class UXBlurEffectStyle : int64_t { ExtraLight = 0, Light = 1, Dark = 2 };

class UXBlurEffect : public UXVisualEffect {
    KQ_CLASS(UXBlurEffect, UXVisualEffect)

public:
    static std::shared_ptr<UXBlurEffect> effectWithStyle(UXBlurEffectStyle style);
    UXBlurEffectStyle style() const { return style_; }

protected:
    UXBlurEffect() = default;

private:
    UXBlurEffectStyle style_ = UXBlurEffectStyle::ExtraLight;
};

// Content made vivid over a blur: the blur it goes with, kept as data.
class UXVibrancyEffect : public UXVisualEffect {
    KQ_CLASS(UXVibrancyEffect, UXVisualEffect)

public:
    static std::shared_ptr<UXVibrancyEffect> effectForBlurEffect(std::shared_ptr<UXBlurEffect> blur);
    const std::shared_ptr<UXBlurEffect>& blurEffect() const { return blur_; }

protected:
    UXVibrancyEffect() = default;

private:
    std::shared_ptr<UXBlurEffect> blur_;
};

// The system's backdrop (blur) view, by its private style number.
class UXBackdropView : public UXView {
    KQ_CLASS(UXBackdropView, UXView)

public:
    static std::shared_ptr<UXBackdropView> initWithFramePrivateStyle(GRRect frame, int64_t style);
    int64_t privateStyle() const { return style_; }
    void transitionToPrivateStyle(int64_t style) { style_ = style; }
    // Whether its style is one of the dark ones (drawn with the dark blur's tint).
    bool isDark() const;
    // Pictures: what lies under it blurred, under a flat tint of its style.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;
    // Backdrops of one group blur together; none: the view's own.
    const std::optional<std::string>& groupName() const { return groupName_; }
    void setGroupName(std::optional<std::string> name) { groupName_ = std::move(name); }

protected:
    UXBackdropView() = default;

private:
    int64_t style_ = 0;
    std::optional<std::string> groupName_;
};

class UXVisualEffectView : public UXView {
    KQ_CLASS(UXVisualEffectView, UXView)

public:
    static std::shared_ptr<UXVisualEffectView> initWithEffect(std::shared_ptr<UXVisualEffect> effect);

    const std::shared_ptr<UXVisualEffect>& effect() const { return effect_; }
    void setEffect(std::shared_ptr<UXVisualEffect> effect) { effect_ = std::move(effect); }
    const std::shared_ptr<UXView>& contentView() const { return contentView_; }
    // The content view fills the bounds.
    void layoutSubviews() override;
    // Pictures: a blur as what lies under it blurred, under a flat tint of its style (light, extra light, dark);
    // vibrancy as the flat tint of its blur, unless it lies inside a blur, whose tint is already there.
    void _drawAppearanceInContext(UXGraphicsContext& context) override;

protected:
    UXVisualEffectView() = default;
    void _initWithEffect(std::shared_ptr<UXVisualEffect> effect);

private:
    std::shared_ptr<UXVisualEffect> effect_;
    std::shared_ptr<UXView> contentView_;
};
