#pragma once

// What a scrolling view tells its delegate, in the order a drag makes them:
// will begin dragging, did scroll (every offset change), will end dragging
// (the landing point may be changed), did end dragging (whether it will
// decelerate), will begin decelerating, did end decelerating; and did end scrolling animation after
// an animated offset change; and did change adjusted content inset whenever the content inset with
// the safe area's part it takes differs from the one last told (its first non-zero value included).
// The scrolling view is passed as a view.

#include "platform/ui/GRGeometry.h"

class UXView;

class UXScrollViewDelegate {
public:
    virtual ~UXScrollViewDelegate() = default;
    virtual void scrollViewWillBeginDragging(UXView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidScroll(UXView& scrollView) { (void)scrollView; }
    virtual void scrollViewWillEndDraggingWithVelocityTargetContentOffset(UXView& scrollView, GRPoint velocity,
                                                                          GRPoint& targetContentOffset)
    {
        (void)scrollView, (void)velocity, (void)targetContentOffset;
    }
    virtual void scrollViewDidEndDraggingWillDecelerate(UXView& scrollView, bool decelerate)
    {
        (void)scrollView, (void)decelerate;
    }
    virtual void scrollViewWillBeginDecelerating(UXView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndDecelerating(UXView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidEndScrollingAnimation(UXView& scrollView) { (void)scrollView; }
    virtual void scrollViewDidChangeAdjustedContentInset(UXView& scrollView) { (void)scrollView; }
};
