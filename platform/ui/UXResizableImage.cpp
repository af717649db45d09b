#include "platform/ui/UXResizableImage.h"

UXImageRef UXResizableImage::resizableImageWithCapInsetsResizingMode(const UXImageRef& image, UXEdgeInsets capInsets,
                                                                     UXImageResizingMode mode) {
    if (!image) return nullptr;
    auto resizable = std::shared_ptr<UXResizableImage>(new UXResizableImage(*image));
    resizable->capInsets_ = capInsets;
    resizable->mode_ = mode;
    return resizable;
}
