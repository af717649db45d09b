/*
 * Plays a list of items through one MDPlayer, with the front of the list as the item loaded in it.
 * Each operation that changes the front also replaces the player's current item, which keeps the
 * two in step. The inner player's own end action is None, so the end notification alone decides
 * what follows, through itemDidEnd.
 */
#include "platform/media/MDItemQueuePlayer.h"

#include <algorithm>

KQ_REGISTER_CLASS(MDItemQueuePlayer)
KQ_REGISTER_CLASS(MDItemQueuePlayerLayer)

std::shared_ptr<MDItemQueuePlayer> MDItemQueuePlayer::queuePlayerWithItems(std::vector<MDPlayerItemRef> items) {
    auto queue = std::shared_ptr<MDItemQueuePlayer>(new MDItemQueuePlayer());
    // With nulls dropped here and refused on insertion, a null current item means an empty queue.
    std::erase(items, nullptr);
    queue->items_ = std::move(items);
    queue->player_ = MDPlayer::playerWithPlayerItem(queue->currentItem());
    queue->player_->setActionAtItemEnd(MDPlayerActionAtItemEnd::None);
    // A strong capture would let the observer keep the queue alive, and the destructor that
    // removes the observer would not run.
    std::weak_ptr<MDItemQueuePlayer> weak = queue;
    queue->endObserver_ = KQNotificationCenter::defaultCenter().addObserverForName(
        MDPlayerItemDidPlayToEndTimeNotification, nullptr, nullptr, [weak](const KQNotification& n) {
            if (auto self = weak.lock()) self->itemDidEnd(n);
        });
    return queue;
}

MDItemQueuePlayer::~MDItemQueuePlayer() { KQNotificationCenter::defaultCenter().removeObserver(endObserver_); }

void MDItemQueuePlayer::insertItemAfterItem(MDPlayerItemRef item, const MDPlayerItemRef& after) {
    if (!item) return;
    const bool wasEmpty = items_.empty();
    auto at = after ? std::find(items_.begin(), items_.end(), after) : items_.end();
    // Inserting C after A in [A, B] gives [A, C, B]; with no match it gives [A, B, C], and the
    // check avoids stepping past end().
    items_.insert(at == items_.end() ? items_.end() : at + 1, std::move(item));
    if (wasEmpty) player_->replaceCurrentItemWithPlayerItem(items_.front());
}

void MDItemQueuePlayer::advanceToNextItem() {
    if (items_.empty()) return;
    items_.erase(items_.begin());
    player_->replaceCurrentItemWithPlayerItem(currentItem());
}

void MDItemQueuePlayer::removeAllItems() {
    items_.clear();
    player_->replaceCurrentItemWithPlayerItem(nullptr);
}

void MDItemQueuePlayer::itemDidEnd(const KQNotification& notification) {
    auto current = currentItem();
    // The observer is registered without an object, so ends of items outside this queue, or no
    // longer at its front, are filtered out here.
    if (!current || notification.object != current.get()) return;
    switch (actionAtItemEnd_) {
    case MDPlayerActionAtItemEnd::Advance: advanceToNextItem(); break;
    case MDPlayerActionAtItemEnd::Pause: pause(); break;
    case MDPlayerActionAtItemEnd::None: break;
    }
}

std::shared_ptr<MDItemQueuePlayerLayer> MDItemQueuePlayerLayer::playerLayerWithPlayer(std::shared_ptr<MDItemQueuePlayer> player) {
    auto layer = std::shared_ptr<MDItemQueuePlayerLayer>(new MDItemQueuePlayerLayer());
    layer->player_ = std::move(player);
    return layer;
}
