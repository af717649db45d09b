/*
 * Makes a key whose frame, index and disabled interaction are set before callers receive it.
 */
#include "phone/carscreen/YPKeyView.h"

std::shared_ptr<YPKeyView> YPKeyView::initWithFrameKeyIndex(GRRect frame, int64_t keyIndex) {
    auto key = std::shared_ptr<YPKeyView>(new YPKeyView());
    key->setFrame(frame);
    key->keyIndex_ = keyIndex;
    key->setUserInteractionEnabled(false);
    return key;
}
