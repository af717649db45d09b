/*
 * Classifies camera frames by wrist and crown side and can save a frame as a labelled PNG. Each
 * frame is converted from YCbCr to RGB, fitted to a 224 by 224 square, run through the model and
 * stored as one score record. A verdict is computed on request from the mean of the newest six
 * records, which evens out single bad frames. The lock guards only the record list and the model
 * pointer; conversion and prediction run outside it, so frames can be ingested on one thread while
 * another asks for the verdict.
 */
#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"

#include <fcntl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>

#include "companion/camerapairing/ZEBCameraPairingLog.h"
#include "companion/camerapairing/ZEBWristModelTranslator.h"
#include "platform/core/KQDate.h"
#include "platform/fs/KQRoot.h"
#include "platform/graphics/GRDraw.h"
#include "platform/graphics/GRPNG.h"

KQ_REGISTER_CLASS(ZEBWristAttributeVisualDetector)

std::shared_ptr<ZEBWristAttributeVisualDetector> ZEBWristAttributeVisualDetector::init() {
    auto detector = std::shared_ptr<ZEBWristAttributeVisualDetector>(new ZEBWristAttributeVisualDetector());
    detector->model_ = WristDetect_3_0::init();
    return detector;
}

std::vector<ZEBWristAttributeConfidencesRef> ZEBWristAttributeVisualDetector::confidenceObservations() const {
    // Returns a copy made under the lock, so the caller can walk the list while new frames are
    // appended.
    KQUnfairLockGuard guard(lock_);
    return observations_;
}
void ZEBWristAttributeVisualDetector::setConfidenceObservations(std::vector<ZEBWristAttributeConfidencesRef> observations) {
    KQUnfairLockGuard guard(lock_);
    observations_ = std::move(observations);
}
WristDetect_3_0Ref ZEBWristAttributeVisualDetector::model() const {
    KQUnfairLockGuard guard(lock_);
    return model_;
}
void ZEBWristAttributeVisualDetector::setModel(WristDetect_3_0Ref model) {
    KQUnfairLockGuard guard(lock_);
    model_ = std::move(model);
}

void ZEBWristAttributeVisualDetector::ingestSampleBuffer(const KQSampleBuffer& sample) {
    GRImageRef square;
    if (auto image = createImageFromSampleBuffer(sample)) square = resizedImageFromImage(*image);
    // Takes its own reference, so a setModel call during the prediction cannot free the model in
    // use.
    auto wrapper = model();
    if (!wrapper) {
        // Loading is retried on every frame while it fails.
        wrapper = WristDetect_3_0::init();
        setModel(wrapper);
    }
    // Checked after the model step, so even a frame that cannot be converted triggers a load
    // attempt.
    if (!square) return;
    GRPixelBufferRef buffer = pixelBufferFromGRImage(*square);
    if (!buffer) return;
    KQErrorRef error;
    WristDetect_3_0OutputRef output = wrapper ? wrapper->predictionFromInput__0(buffer, &error) : nullptr;
    if (error) KQLogError(zeb_camera_log(), "######### ML Error! %@", error);
    if (!output) return;
    auto record = ZEBWristModelTranslator::translatorWithMultiArray(output->final_result__0())->confidences();
    // Locked only for the append; holding it during the prediction would stall readers for the
    // length of a model run.
    KQUnfairLockGuard guard(lock_);
    observations_.push_back(std::move(record));
}

ZEBWristAttributeConfidencesRef ZEBWristAttributeVisualDetector::computedConfidences() {
    auto result = ZEBWristAttributeConfidences::initWithObservationTime(KQDate::now().timeIntervalSinceReferenceDate());
    std::vector<ZEBWristAttributeConfidencesRef> window;
    {
        KQUnfairLockGuard guard(lock_);
        // The size test prevents an unsigned wrap: with 4 records, 4 - 6 would become a huge
        // index. With 10 records first is 4, so records 4 to 9 are used.
        const size_t first = observations_.size() > 6 ? observations_.size() - 6 : 0;
        window.assign(observations_.begin() + long(first), observations_.end());
    }
    for (const auto& record : window) result->addConfidences(*record);
    // Divides by the real number of records, so 3 early frames are averaged over 3, not 6. With
    // none, all scores stay 0 and the summary comes out as Inconclusive.
    result->divideConfidencesBy(int64_t(window.size()));
    return result;
}

ZEBWristAttributeConfidenceSummaryRef ZEBWristAttributeVisualDetector::confidenceSummary() {
    return ZEBWristAttributeConfidenceSummary::summaryOfConfidences(*computedConfidences());
}

GRImageRef ZEBWristAttributeVisualDetector::createImageFromSampleBuffer(const KQSampleBuffer& sample) {
    const GRPixelBufferRef& buffer = sample.imageBuffer();
    // The loop below relies on this layout: one plane of luma and one of interleaved chroma pairs,
    // both using the full 0 to 255 range. Other formats give null.
    if (!buffer || buffer->pixelFormatType() != GRPixelFormat420YpCbCr8BiPlanarFullRange) return nullptr;
    buffer->lockBaseAddress(true);
    const size_t width = buffer->width(), height = buffer->height();
    const uint8_t* luma = buffer->baseAddressOfPlane(0);
    const uint8_t* chroma = buffer->baseAddressOfPlane(1);
    // Rows can be padded beyond the visible width, so the loop steps by these strides and not by
    // width.
    const size_t lumaRow = buffer->bytesPerRowOfPlane(0), chromaRow = buffer->bytesPerRowOfPlane(1);
    KQData rgb(width * height * 3);
    uint8_t* out = rgb.data();
    auto channel = [](double value) {
        float v = std::round(float(value));
        // Clamping is needed because the formulas leave the byte range: Y 255 with V 127 gives
        // 432.8 for red. Converting such a float straight to uint8_t is undefined.
        return uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    };
    for (size_t i = 0; i < height; ++i) {
        const uint8_t* y = luma + i * lumaRow;
        // Chroma has half the vertical resolution, so luma rows 0 and 1 both read chroma row 0.
        const uint8_t* uv = chroma + (i / 2) * chromaRow;
        for (size_t j = 0; j < width; ++j) {
            const double Y = y[j];
            // Clears the lowest bit to find the start of the pair two neighbours share: columns 4
            // and 5 both use bytes 4 and 5.
            const size_t even = j & ~size_t(1);
            // 128 stands for no colour. With both bytes at 128 the three channels equal Y, a grey;
            // Y 100 with U 0 and V 50 gives 170, 64, 100.
            const double U = double(uv[even]) - 128, V = double(uv[even + 1]) - 128;
            *out++ = channel(Y + 1.4 * V);
            *out++ = channel(Y - 0.343 * U - 0.711 * V);
            *out++ = channel(Y + 1.765 * U);
        }
    }
    buffer->unlockBaseAddress(true);
    return GRImage::createWithRGBPixels(width, height, std::move(rgb));
}

GRImageRef ZEBWristAttributeVisualDetector::resizedImageFromImage(const GRImage& image) {
    const double w = double(image.width()), h = double(image.height());
    // Scales the height to 224 and keeps the aspect ratio, then centres the width. A 1920x1080
    // frame becomes 398.2 wide and is drawn at x = -87, which crops both sides. A 1080x1920 frame
    // becomes 126 wide and is drawn at x = 49, leaving a margin on each side.
    const double scaledWidth = w * 224 / h;
    const double x = -std::floor(float((scaledWidth - 224) * 0.5));
    return GRImageCreateByDrawing(image, 224, 224, x, 0, scaledWidth, 224);
}

GRPixelBufferRef ZEBWristAttributeVisualDetector::pixelBufferFromGRImage(const GRImage& image) {
    auto buffer = GRPixelBuffer::create(image.width(), image.height(), GRPixelFormat32BGRA);
    if (!buffer || !GRImageDrawIntoBGRABuffer(image, *buffer)) return nullptr;
    return buffer;
}

std::string ZEBWristAttributeVisualDetector::exportFolder() {
    return KQUserCachesDirectory() + "/com.orvane.Zizazi/images";
}

std::string ZEBWristAttributeVisualDetector::exportLabel(uint64_t attribute) {
    // Labels give the wrist first and the crown second, so RightLeft is a right wrist with a left
    // crown.
    switch (attribute) {
    case ZEBWristAttributeRightWristLeftCrown: return "RightLeft";
    case ZEBWristAttributeRightWristRightCrown: return "RightRight";
    case ZEBWristAttributeLeftWristLeftCrown: return "LeftLeft";
    default: return "LeftRight";
    }
}

namespace {
// Exclusive create of a temporary name in the folder, then a rename: never
// through a link, never over another's file. The folder is not created.
bool writeExclusive(const std::string& folder, const std::string& name, const KQData& data, int* failure) {
    // Later steps work relative to this descriptor, so they stay in the same folder even if its
    // path is renamed meanwhile.
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dir < 0) {
        *failure = errno;
        return false;
    }
    const std::string temporary = "." + name + ".tmp";
    // O_EXCL makes the call fail if the temporary name is already there, and mode 0600 limits the
    // file to its owner.
    int fd = ::openat(dir, temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    bool ok = fd >= 0;
    if (ok) {
        size_t written = 0;
        // write may accept only part of the data, so the loop continues from the bytes already
        // written.
        while (ok && written < data.size()) {
            ssize_t n = ::write(fd, data.data() + written, data.size() - written);
            if (n <= 0) ok = false;
            else written += size_t(n);
        }
        // close stands on the left so that it runs after a failed write too; with the operands
        // swapped the descriptor would leak. Its own result counts, since some write errors show
        // up only here.
        ok = ::close(fd) == 0 && ok;
        if (ok) ok = ::renameat(dir, temporary.c_str(), dir, name.c_str()) == 0;
        // errno is saved before unlinkat, which could overwrite it.
        if (!ok) {
            *failure = errno;
            ::unlinkat(dir, temporary.c_str(), 0);
        }
    } else {
        *failure = errno;
    }
    ::close(dir);
    return ok;
}
}  // namespace

void ZEBWristAttributeVisualDetector::exportSampleWithClassification(const KQSampleBuffer& sample, uint64_t attribute) {
    GRImageRef square;
    if (auto image = createImageFromSampleBuffer(sample)) square = resizedImageFromImage(*image);
    if (!square) return;
    const std::string name =
        exportLabel(attribute) + "-" + KQValue(KQDate::now().timeIntervalSinceReferenceDate()).description() + ".png";
    const std::string path = exportFolder() + "/" + name;
    int failure = 0;
    if (writeExclusive(exportFolder(), name, GRImagePNGData(*square), &failure)) {
        KQLogDefault(zeb_camera_log(), "######### Wrote: (%@) %@", square, path);
    } else {
        auto error = KQError::errorWithDomain("KQPOSIXErrorDomain", failure);
        KQLogError(zeb_camera_log(), "######### Failed! %@ -> (%@) %@", error, square, path);
    }
}
