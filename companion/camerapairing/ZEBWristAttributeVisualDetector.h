#pragma once
// The wrist and crown detector: every camera frame is converted to RGB,
// cut to a centred 224 × 224 square and classified; the class scores of each
// frame are kept as one observation, and the mean of the last six gives the
// verdict. One detector serves a setup run; frames arrive on the scanner's
// capture queue while the page and the study tools read from elsewhere, so
// the list is guarded and readers get a copy.
#include <memory>
#include <string>
#include <vector>

#include "companion/camerapairing/WristDetect_3_0.h"
#include "companion/camerapairing/ZEBWristAttributeConfidences.h"
#include "platform/dispatch/KQUnfairLock.h"
#include "platform/graphics/GRImage.h"
#include "platform/media/KQSampleBuffer.h"

class ZEBWristAttributeVisualDetector : public KQObject {
    KQ_CLASS(ZEBWristAttributeVisualDetector, KQObject)

public:
    static std::shared_ptr<ZEBWristAttributeVisualDetector> init();

    void ingestSampleBuffer(const KQSampleBuffer& sample);
    ZEBWristAttributeConfidencesRef computedConfidences();
    ZEBWristAttributeConfidenceSummaryRef confidenceSummary();
    // The frame's square as a PNG in the app's "images" caches folder, named
    // after the verdict's label and the time.
    void exportSampleWithClassification(const KQSampleBuffer& sample, uint64_t attribute);

    std::vector<ZEBWristAttributeConfidencesRef> confidenceObservations() const;
    void setConfidenceObservations(std::vector<ZEBWristAttributeConfidencesRef> observations);
    WristDetect_3_0Ref model() const;
    void setModel(WristDetect_3_0Ref model);

    // Full-range bi-planar 4:2:0 to RGB; nil for another format.
    static GRImageRef createImageFromSampleBuffer(const KQSampleBuffer& sample);
    // Scaled to a height of 224 and cut to the centred 224 × 224 square.
    static GRImageRef resizedImageFromImage(const GRImage& image);
    static GRPixelBufferRef pixelBufferFromGRImage(const GRImage& image);
    // "<root>/var/owner/Library/Caches/com.orvane.Zizazi/images"
    static std::string exportFolder();
    // "RightLeft", "RightRight", "LeftLeft", else "LeftRight".
    static std::string exportLabel(uint64_t attribute);

protected:
    ZEBWristAttributeVisualDetector() = default;

private:
    mutable KQUnfairLock lock_;
    std::vector<ZEBWristAttributeConfidencesRef> observations_;
    WristDetect_3_0Ref model_;
};
using ZEBWristAttributeVisualDetectorRef = std::shared_ptr<ZEBWristAttributeVisualDetector>;
