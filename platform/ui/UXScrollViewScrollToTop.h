#pragma once

// A tap on the status bar: the first visible scroll view of the window's
// tree (depth first) whose delegate adopts the interface below is asked; on
// yes it scrolls to its top (reported to its delegate), on no it stays and
// the delegate does what it likes instead. Main thread.

#include <memory>

class UXView;

class UXScrollViewScrollToTopDelegate {
public:
    virtual ~UXScrollViewScrollToTopDelegate() = default;
    virtual bool scrollViewShouldScrollToTop(UXView& scrollView) = 0;
};

// False when no scroll view there asks a delegate.
bool UXStatusBarTapInView(const std::shared_ptr<UXView>& root);
