#include "platform/kits/mediaui/MDPlayerViewController.h"

std::shared_ptr<MDPlayerViewController> MDPlayerViewController::init() {
    return std::shared_ptr<MDPlayerViewController>(new MDPlayerViewController());
}

void MDPlayerPlaybackController::autoplay() {
    if (const auto& player = page_.player()) player->play();
}
