/*
 * Searches a view tree depth first, parents before their subviews, and puts the scroll-to-top
 * question to the first match only.
 */
#include "platform/ui/UXScrollViewScrollToTop.h"

#include "platform/ui/UXScrollView.h"
#include "platform/ui/UXScrollViewDelegate.h"

namespace {
std::shared_ptr<UXScrollView> firstAsking(const std::shared_ptr<UXView>& view) {
    // A hidden view rules out its whole subtree.
    if (!view || view->isHidden()) return nullptr;
    if (auto scroll = std::dynamic_pointer_cast<UXScrollView>(view))
        if (std::dynamic_pointer_cast<UXScrollViewScrollToTopDelegate>(scroll->delegate())) return scroll;
    for (const auto& subview : view->subviews())
        if (auto found = firstAsking(subview)) return found;
    return nullptr;
}
}  // namespace

bool UXStatusBarTapInView(const std::shared_ptr<UXView>& root) {
    auto scroll = firstAsking(root);
    if (!scroll) return false;
    auto delegate = scroll->delegate();
    if (std::dynamic_pointer_cast<UXScrollViewScrollToTopDelegate>(delegate)->scrollViewShouldScrollToTop(*scroll)) {
        // Uses the app's own inset, since offset 0 already rests below the bars: a top inset of 20
        // gives offset -20.
        scroll->setContentOffset({scroll->contentOffset().x, -scroll->contentInset().top});
        delegate->scrollViewDidScroll(*scroll);
    }
    // True even when the delegate declined.
    return true;
}
