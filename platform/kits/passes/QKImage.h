#pragma once

// The pass framework's images: a pass image as drawn (a bitmap-backed toolkit
// image, decoded from and encoded to PNG by the toolkit's cairo codec), and
// the watch pass framework's crop of transparent margins.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/core/KQObject.h"
#include "platform/core/KQValue.h"
#include "platform/ui/UXGraphics.h"

class QKImage : public KQObject {
    KQ_CLASS(QKImage, KQObject)

public:
    // Orientation 1 is upright; nil without an image.
    static std::shared_ptr<QKImage> initWithGRImageScaleOrientation(UXImageRef image, double scale, int64_t orientation);
    // Nil when the data is no PNG image.
    static std::shared_ptr<QKImage> imageWithDataScale(const KQData& data, double scale);
    const UXImageRef& imageRef() const { return image_; }
    double scale() const { return scale_; }
    int64_t orientation() const { return orientation_; }
    uint32_t pixelWidth() const;
    uint32_t pixelHeight() const;
    // PNG data of the pixels; none when they cannot be encoded.
    std::optional<KQData> pngData() const;

protected:
    QKImage() = default;

private:
    UXImageRef image_;
    double scale_ = 1;
    int64_t orientation_ = 1;
};

// The image cut down to the smallest rectangle holding every pixel that is not
// fully transparent, at `scale`. Nil for an image without pixels or one that is
// transparent throughout; the caller owns the result.
UXImageRef QAFCreateImageByCroppingTransparentPadding(const UXImageRef& image, double scale);
