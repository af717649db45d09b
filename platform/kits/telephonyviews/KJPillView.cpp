/*
 * Builds the pill and forwards its taps to a weakly held delegate; with no delegate a tap does
 * nothing.
 */
#include "platform/kits/telephonyviews/KJPillView.h"

#include "platform/ui/UXGestureRecognizer.h"

std::shared_ptr<KJPillView> KJPillView::initWithTitleFrame(std::string title, GRRect frame) {
    auto pill = std::shared_ptr<KJPillView>(new KJPillView());
    pill->setFrame(frame);
    pill->title_ = std::move(title);
    std::weak_ptr<KJPillView> weak = pill;
    // The action captures the pill weakly, so the pill's own recognizer does not keep it alive.
    pill->addGestureRecognizer(UXTapGestureRecognizer::initWithAction([weak](UXGestureRecognizer&) {
        if (auto self = weak.lock()) self->_tap();
    }));
    return pill;
}

void KJPillView::_tap() {
    if (auto d = delegate()) d->pillViewWasTapped(*this);
}
