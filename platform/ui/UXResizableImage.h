#pragma once

// An image that stretches or tiles between cap insets when drawn larger than
// itself: the caps keep their shape, the middle takes up the rest.

#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXLayoutConstraint.h"

enum class UXImageResizingMode : int64_t { Tile = 0, Stretch = 1 };

class UXResizableImage : public UXImage {
    KQ_CLASS(UXResizableImage, UXImage)

public:
    // nullptr for a nil image.
    static UXImageRef resizableImageWithCapInsetsResizingMode(const UXImageRef& image, UXEdgeInsets capInsets,
                                                              UXImageResizingMode mode);
    UXEdgeInsets capInsets() const { return capInsets_; }
    UXImageResizingMode resizingMode() const { return mode_; }

protected:
    explicit UXResizableImage(const UXImage& image) : UXImage(image) {}

private:
    UXEdgeInsets capInsets_;
    UXImageResizingMode mode_ = UXImageResizingMode::Tile;
};
