#pragma once
// A camera sample: an image buffer and its presentation time (seconds).
#include <memory>

#include "platform/core/KQObject.h"
#include "platform/graphics/GRPixelBuffer.h"

class KQSampleBuffer : public KQObject {
    KQ_CLASS(KQSampleBuffer, KQObject)

public:
    static std::shared_ptr<KQSampleBuffer> createWithImageBuffer(GRPixelBufferRef imageBuffer, double presentationTime);
    const GRPixelBufferRef& imageBuffer() const { return image_; }
    double presentationTimeStamp() const { return time_; }

protected:
    KQSampleBuffer() = default;

private:
    GRPixelBufferRef image_;
    double time_ = 0;
};
using KQSampleBufferRef = std::shared_ptr<KQSampleBuffer>;
