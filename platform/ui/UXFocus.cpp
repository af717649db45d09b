/*
 * Builds the sequence as plain data: it keeps the given order, duplicates included, and holds its
 * views strongly.
 */
#include "platform/ui/UXFocus.h"

std::shared_ptr<_UXFocusLinearMovementSequence> _UXFocusLinearMovementSequence::initWithItemsLooping(
    std::vector<std::shared_ptr<UXView>> items, bool looping) {
    auto sequence = std::shared_ptr<_UXFocusLinearMovementSequence>(new _UXFocusLinearMovementSequence());
    sequence->items_ = std::move(items);
    sequence->looping_ = looping;
    return sequence;
}
