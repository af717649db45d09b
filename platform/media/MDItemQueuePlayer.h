#pragma once

// A player of a queue of items, one after the other, over MDPlayer: items
// are inserted and advanced through; at an item's end the queue advances,
// pauses or does nothing, as its action at item end says. Main thread.
// MDItemQueuePlayerLayer is the player's drawing area (a frame in its superlayer).

#include <memory>
#include <vector>

#include "platform/graphics/GRGeometry.h"
#include "platform/media/MDPlayer.h"
#include "platform/notify/KQNotificationCenter.h"

class MDItemQueuePlayer : public KQObject {
    KQ_CLASS(MDItemQueuePlayer, KQObject)

public:
    static std::shared_ptr<MDItemQueuePlayer> queuePlayerWithItems(std::vector<MDPlayerItemRef> items);
    ~MDItemQueuePlayer() override;

    const std::vector<MDPlayerItemRef>& items() const { return items_; }
    MDPlayerItemRef currentItem() const { return items_.empty() ? nullptr : items_.front(); }
    // After `after` (at the end when it is none or not queued).
    void insertItemAfterItem(MDPlayerItemRef item, const MDPlayerItemRef& after);
    // The next item becomes current, from its start; the rate is kept.
    void advanceToNextItem();
    void removeAllItems();

    void play() { player_->play(); }
    void pause() { player_->pause(); }
    float rate() const { return player_->rate(); }
    void seekToTime(MDTime time) { player_->seekToTime(time); }
    MDTime currentTime() const { return player_->currentTime(); }
    bool isMuted() const { return muted_; }
    void setMuted(bool muted) { muted_ = muted; }
    bool allowsExternalPlayback() const { return player_->allowsExternalPlayback(); }
    void setAllowsExternalPlayback(bool allows) { player_->setAllowsExternalPlayback(allows); }
    MDPlayerActionAtItemEnd actionAtItemEnd() const { return actionAtItemEnd_; }
    void setActionAtItemEnd(MDPlayerActionAtItemEnd action) { actionAtItemEnd_ = action; }
    const MDPlayerRef& player() const { return player_; }

protected:
    MDItemQueuePlayer() = default;

private:
    void itemDidEnd(const KQNotification& notification);

    MDPlayerRef player_;
    std::vector<MDPlayerItemRef> items_;
    bool muted_ = false;
    MDPlayerActionAtItemEnd actionAtItemEnd_ = MDPlayerActionAtItemEnd::Advance;
    KQObserverToken endObserver_;
};

class MDItemQueuePlayerLayer : public KQObject {
    KQ_CLASS(MDItemQueuePlayerLayer, KQObject)

public:
    static std::shared_ptr<MDItemQueuePlayerLayer> playerLayerWithPlayer(std::shared_ptr<MDItemQueuePlayer> player);
    const std::shared_ptr<MDItemQueuePlayer>& player() const { return player_; }
    GRRect frame() const { return frame_; }
    void setFrame(GRRect frame) { frame_ = frame; }

protected:
    MDItemQueuePlayerLayer() = default;

private:
    std::shared_ptr<MDItemQueuePlayer> player_;
    GRRect frame_;
};
