#pragma once

// The layer a video player shows in; pictures draw a labelled box in place of its frames.

#include <memory>
#include <optional>
#include <string>

#include "platform/media/MDPlayer.h"
#include "platform/ui/UXLayer.h"

class MDPlayerLayer : public UXLayer {
    KQ_CLASS(MDPlayerLayer, UXLayer)

public:
    static std::shared_ptr<MDPlayerLayer> playerLayerWithPlayer(std::shared_ptr<MDPlayer> player);
    const std::shared_ptr<MDPlayer>& player() const { return player_; }
    std::optional<std::string> _undrawnContentLabel() const override { return std::string("Video"); }

protected:
    MDPlayerLayer() = default;

private:
    std::shared_ptr<MDPlayer> player_;
};
