#pragma once

// Focus movement as data: the update a focus move reports to the views it
// touches, and a linear sequence that moves focus through its items in
// order (looping back at the ends or not). Main thread only.

#include <memory>
#include <vector>

#include "platform/core/KQObject.h"

class UXView;

struct UXFocusUpdateContext {
    std::shared_ptr<UXView> previouslyFocusedItem;
    std::shared_ptr<UXView> nextFocusedItem;
};

class _UXFocusLinearMovementSequence : public KQObject {
    KQ_CLASS(_UXFocusLinearMovementSequence, KQObject)

public:
    static std::shared_ptr<_UXFocusLinearMovementSequence> initWithItemsLooping(std::vector<std::shared_ptr<UXView>> items,
                                                                               bool looping);
    const std::vector<std::shared_ptr<UXView>>& items() const { return items_; }
    bool isLooping() const { return looping_; }

protected:
    _UXFocusLinearMovementSequence() = default;

private:
    std::vector<std::shared_ptr<UXView>> items_;
    bool looping_ = false;
};
using UXFocusLinearMovementSequenceRef = std::shared_ptr<_UXFocusLinearMovementSequence>;
