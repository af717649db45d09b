// Per-frame costs of the camera road on 1920 x 1080 frames: the wrist
// detector's ingest (conversion, crop, model call) and the scanner's whole
// per-frame path (detector, level buffers, decode loop) on a frame without a
// pattern, which is the most expensive case (three decodes).

#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>

#include "companion/camerapairing/ZEBMagicCodeScanner.h"
#include "platform/fs/KQBundle.h"
#include "platform/fs/KQRoot.h"
#include "platform/media/KQModelTesting.h"
#include "platform/plist/KQPlist.h"

namespace {

KQSampleBufferRef Frame() {
    auto buffer = GRPixelBuffer::create(1920, 1080, GRPixelFormat420YpCbCr8BiPlanarFullRange);
    for (size_t i = 0; i < 1920 * 1080; ++i) buffer->_planeData(0)[i] = uint8_t(i * 7);
    return KQSampleBuffer::createWithImageBuffer(buffer, 0);
}

// A root with a camera and the app's model.
void PrepareRoot() {
    static bool done = false;
    if (done) return;
    done = true;
    const std::string root = std::filesystem::temp_directory_path() / "camerapairing-bench-root";
    std::filesystem::create_directories(root + "/App");
    KQRoot::setPathForTesting(root);
    KQModelTestDescription model;
    model.scores = {{1, 0, 0, 0, 0, 0, 0, 0}};
    KQModelWriteTestDirectory(root + "/App/WristDetect_3_0.compiledmodel", model);
    KQBundle::setMainBundle(KQBundle::bundleWithPath(root + "/App"));
    std::filesystem::create_directories(root + "/etc");
    KQPlist::write(KQValue(KQDictionary{{"position", "back"}}), root + "/etc/camera.plist");
}

void BM_DetectorIngest1080p(benchmark::State& state) {
    PrepareRoot();
    auto detector = ZEBWristAttributeVisualDetector::init();
    auto frame = Frame();
    for (auto _ : state) detector->ingestSampleBuffer(*frame);
}
BENCHMARK(BM_DetectorIngest1080p)->Unit(benchmark::kMillisecond);

void BM_ScannerFrame1080p(benchmark::State& state) {
    PrepareRoot();
    auto frame = Frame();
    auto output = KQCaptureVideoDataOutput::init();
    auto connection = KQCaptureConnection::init();
    auto detector = ZEBWristAttributeVisualDetector::init();
    std::shared_ptr<ZEBMagicCodeScanner> scanner;
    size_t frames = 0;
    for (auto _ : state) {
        // A fresh scanner before the miss throttle would skip decodes; its
        // first frame (reader and level set-up) is not timed.
        if (frames++ % 30 == 0) {
            state.PauseTiming();
            scanner = ZEBMagicCodeScanner::initWithFrame({});
            scanner->setupCameraSession();
            scanner->setDetector(detector);
            scanner->setIsScanningForCode(true);
            scanner->captureOutputDidOutputSampleBufferFromConnection(*output, frame, *connection);
            state.ResumeTiming();
        }
        scanner->captureOutputDidOutputSampleBufferFromConnection(*output, frame, *connection);
    }
}
BENCHMARK(BM_ScannerFrame1080p)->Unit(benchmark::kMillisecond);

}  // namespace
