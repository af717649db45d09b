#pragma once

// A video player on a file (a bundle resource): the layer has no decoder, so
// it draws no frames; it keeps its item, whether it plays, and how often it
// was told to play, for tests.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/KQObject.h"
#include "platform/core/KQURL.h"

class MDPlayer : public KQObject {
    KQ_CLASS(MDPlayer, KQObject)

public:
    // A player of the file; one of no file (a missing resource) plays nothing.
    static std::shared_ptr<MDPlayer> playerWithURL(std::optional<KQURL> url);
    const std::optional<KQURL>& url() const { return url_; }
    void play();
    void pause();
    bool isPlaying() const { return playing_; }
    int64_t playCount() const { return playCount_; }

protected:
    MDPlayer() = default;

private:
    std::optional<KQURL> url_;
    bool playing_ = false;
    int64_t playCount_ = 0;
};
