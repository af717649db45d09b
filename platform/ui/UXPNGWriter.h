#pragma once

// A picture of a window: every view back to front, each with its background
// and border (rounded by its corner radius), its drawing record, its kind's own
// look (UXView::_drawAppearanceInContext) and the layers under it, then its
// subviews (cut at the bounds of views that clip) and what its kind or its
// controller draws over them, at one pixel a point with cairo. Text is set in
// cairo's sans face at the record's font size. Used by sessions and hosts;
// the model itself never makes pixels.

#include <string>

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXView.h"

// The picture of a view and what lies in it (a window, or a host's view
// outside any window) as an image with pixels at one pixel a point, after a
// layout and display pass. The text caches stay, so pictures taken in a row
// stay fast.
UXImageRef UXViewPictureImage(UXView& view);
// Whether the picture cuts what lies in the view at its bounds (it clips, its
// layer masks, or it is a scroll view with an area).
bool UXPictureClipsContent(const UXView& view);
// Drops the caches text leaves behind (fontconfig's among them).
void UXReleasePictureCaches();
// The picture written as a PNG file (written beside it and renamed), caches
// released, with the view tree it shows beside it (UXViewTree.h). False, with the reason in `error`, when the file could not be written.
bool UXWriteViewPNG(UXView& view, const std::string& path, std::string& error);
inline bool UXWriteWindowPNG(UXWindow& window, const std::string& path, std::string& error)
{
    return UXWriteViewPNG(window, path, error);
}
