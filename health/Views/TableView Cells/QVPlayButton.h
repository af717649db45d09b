#pragma once

// The white circular play button, as a button and as a plain layer: a white
// disc with the "play_button" glyph blended into it by multiplying.

#include <memory>

#include "platform/ui/UXButton.h"
#include "platform/ui/UXLayer.h"

inline constexpr const char QVPlayButtonImageName[] = "play_button";
inline constexpr const char QVPlayButtonCompositingFilter[] = "multiplyBlendMode";

class QVPlayButton : public UXButton {
    KQ_CLASS(QVPlayButton, UXButton)

public:
    static std::shared_ptr<QVPlayButton> init();
    const std::shared_ptr<UXLayer>& playSymbolLayer() const { return playSymbolLayer_; }
    void didMoveToSuperview() override;
    // Once; later calls do nothing.
    void setupPlaySymbol();
    // The symbol takes the bounds and the disc is round (the toolkit's bounds setter is not overridable).
    void layoutSubviews() override;

protected:
    QVPlayButton() = default;

private:
    std::shared_ptr<UXLayer> playSymbolLayer_;
    std::shared_ptr<UXShapeLayer> fallbackGlyph_;
};

class QVPlayButtonLayer : public UXLayer {
    KQ_CLASS(QVPlayButtonLayer, UXLayer)

public:
    static std::shared_ptr<QVPlayButtonLayer> init();
    static UXImageRef playImage();
    const std::shared_ptr<UXLayer>& playSymbolLayer() const { return playSymbolLayer_; }
    void layoutSublayers();

protected:
    QVPlayButtonLayer() = default;

private:
    std::shared_ptr<UXLayer> playSymbolLayer_;
};
