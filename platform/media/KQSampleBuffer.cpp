#include "platform/media/KQSampleBuffer.h"

KQ_REGISTER_CLASS(KQSampleBuffer)

std::shared_ptr<KQSampleBuffer> KQSampleBuffer::createWithImageBuffer(GRPixelBufferRef imageBuffer,
                                                                       double presentationTime) {
    if (!imageBuffer) return nullptr;
    auto sample = std::shared_ptr<KQSampleBuffer>(new KQSampleBuffer());
    sample->image_ = std::move(imageBuffer);
    sample->time_ = presentationTime;
    return sample;
}
