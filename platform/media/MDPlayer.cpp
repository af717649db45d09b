#include "platform/media/MDPlayer.h"

KQ_REGISTER_CLASS(MDPlayer)

std::shared_ptr<MDPlayer> MDPlayer::playerWithURL(std::optional<KQURL> url) {
    auto player = std::shared_ptr<MDPlayer>(new MDPlayer());
    player->url_ = std::move(url);
    return player;
}

void MDPlayer::play() {
    ++playCount_;
    playing_ = url_.has_value();
}

void MDPlayer::pause() { playing_ = false; }
