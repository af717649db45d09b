/*
 * Creates a video layer and gives it the player, which it then shares ownership of.
 */
#include "platform/kits/mediaui/MDPlayerLayer.h"

KQ_REGISTER_CLASS(MDPlayerLayer)

std::shared_ptr<MDPlayerLayer> MDPlayerLayer::playerLayerWithPlayer(std::shared_ptr<MDPlayer> player) {
    auto layer = std::shared_ptr<MDPlayerLayer>(new MDPlayerLayer());
    layer->player_ = std::move(player);
    return layer;
}
