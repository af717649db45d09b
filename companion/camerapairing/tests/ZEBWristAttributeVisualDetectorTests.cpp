#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>

#include "companion/camerapairing/ZEBWristAttributeVisualDetector.h"
#include "companion/camerapairing/ZEBWristModelTranslator.h"
#include "platform/dispatch/KQQueue.h"
#include "platform/fs/KQBundle.h"
#include "platform/media/KQModelTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

KQSampleBufferRef frame(size_t width, size_t height, uint8_t y, uint8_t u, uint8_t v) {
    auto buffer = GRPixelBuffer::create(width, height, GRPixelFormat420YpCbCr8BiPlanarFullRange);
    std::fill_n(buffer->_planeData(0), buffer->bytesPerRowOfPlane(0) * height, y);
    uint8_t* uv = buffer->_planeData(1);
    for (size_t i = 0; i < buffer->bytesPerRowOfPlane(1) * buffer->allocatedRowsOfPlane(1); i += 2) uv[i] = u, uv[i + 1] = v;
    return KQSampleBuffer::createWithImageBuffer(buffer, 0);
}

ZEBWristAttributeConfidencesRef scores(double none, double invalid, double lr, double ll, double rr, double rl,
                                       double palm, double dock) {
    return ZEBWristAttributeConfidences::initWithObservationTimeNoneInvalidLrLlRrRlPalmDock(0, none, invalid, lr, ll, rr,
                                                                                          rl, palm, dock);
}

class WristDetectorTest : public KQTestEnvironment {
protected:
    void SetUp() override {
        KQTestEnvironment::SetUp();
        app_ = root() + "/App";
        std::filesystem::create_directories(app_);
        KQBundle::setMainBundle(KQBundle::bundleWithPath(app_));
    }
    void TearDown() override {
        KQBundle::setMainBundle(nullptr);
        KQTestEnvironment::TearDown();
    }
    void installModel(std::vector<std::vector<double>> answers, bool fails = false) {
        KQModelTestDescription description;
        description.scores = std::move(answers);
        description.fails = fails;
        ASSERT_TRUE(KQModelWriteTestDirectory(app_ + "/WristDetect_3_0.compiledmodel", description));
    }
    std::string app_;
};

TEST(WristModelTranslator, ReadsBothLayoutsAndRefusesOtherLengths) {
    KQLogCapture log;
    auto eight = ZEBWristModelTranslator::translatorWithMultiArray(
                     KQMultiArray::initWithValues({0.1, 0.2, 0.3, 0.4, 0.5, 0.6, 0.7, 0.8}))
                     ->confidences();
    EXPECT_EQ(eight->description(), "n:0.10 i:0.30 lr:0.20 ll:0.70 rr:0.40 rl:0.80 p:0.60 d:0.50");
    auto six =
        ZEBWristModelTranslator::translatorWithMultiArray(KQMultiArray::initWithValues({0.1, 0.2, 0.3, 0.4, 0.5, 0.6}))
            ->confidences();
    EXPECT_EQ(six->description(), "n:0.10 i:0.30 lr:0.20 ll:0.50 rr:0.40 rl:0.60 p:0.00 d:0.00");
    EXPECT_FALSE(log.contains("MultiArray was invalid length!"));
    for (auto array : {KQMultiArray::initWithValues({1, 1, 1, 1, 1, 1, 1}), KQMultiArrayRef()}) {
        auto zero = ZEBWristModelTranslator::translatorWithMultiArray(array)->confidences();
        EXPECT_EQ(zero->description(), "n:0.00 i:0.00 lr:0.00 ll:0.00 rr:0.00 rl:0.00 p:0.00 d:0.00");
    }
    EXPECT_EQ(log.count("MultiArray was invalid length!"), 2u);
}

TEST(WristVerdict, RulesInOrderWithStrictComparisons) {
    const struct {
        const char* what;
        ZEBWristAttributeConfidencesRef record;
        uint64_t attribute;
        double confidence;
    } cases[] = {
        {"lr above threshold", scores(0.1, 0.1, 0.70, 0.1, 0.1, 0.1, 0.1, 0.1), 5, 0.70},
        {"lr exactly at threshold", scores(0.1, 0.1, 0.65, 0.1, 0.1, 0.1, 0.1, 0.1), 4, 0},
        {"rr", scores(0, 0, 0, 0, 0.9, 0, 0, 0), 7, 0.9},
        {"ll", scores(0, 0, 0, 0.8, 0, 0, 0, 0), 6, 0.8},
        {"rl", scores(0, 0, 0, 0, 0, 0.66, 0, 0), 8, 0.66},
        {"tie at the top", scores(0.1, 0.1, 0.7, 0.7, 0.1, 0.1, 0.1, 0.1), 4, 0},
        {"invalid ignores wrist scores", scores(0.1, 0.7, 0.8, 0.8, 0.1, 0.1, 0.1, 0.1), 1, 0.7},
        {"none ignores wrist scores", scores(0.6, 0.1, 0.9, 0.9, 0, 0, 0, 0), 0, 0.6},
        {"none exactly 0.55", scores(0.55, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1, 0.1), 4, 0},
        {"palm", scores(0.2, 0.1, 0, 0, 0, 0, 0.56, 0.1), 2, 0.56},
        {"dock", scores(0.2, 0.1, 0, 0, 0, 0, 0.1, 0.6), 3, 0.6},
        {"NaN wrist score fails", scores(0.1, 0.1, NaN, 0.1, 0.1, 0.1, 0.1, 0.1), 4, 0},
        {"NaN beside a winner fails it", scores(NaN, 0.1, 0.9, 0.1, 0.1, 0.1, 0.1, 0.1), 4, 0},
        {"all zero", scores(0, 0, 0, 0, 0, 0, 0, 0), 4, 0},
    };
    for (const auto& c : cases) {
        auto summary = ZEBWristAttributeConfidenceSummary::summaryOfConfidences(*c.record);
        EXPECT_EQ(summary->attribute(), c.attribute) << c.what;
        EXPECT_DOUBLE_EQ(summary->confidence(), c.confidence) << c.what;
    }
}

TEST(WristVerdict, DescriptionTexts) {
    const char* texts[] = {"Nothing Interesting", "Invalid", "Palm", "Dock", "Inconclusive", "LeftWrist RightCrown",
                           "LeftWrist LeftCrown", "RightWrist RightCrown", "RightWrist LeftCrown", ""};
    for (uint64_t i = 0; i < 10; ++i) EXPECT_EQ(ZEBWristAttributeConfidenceSummary::attributeDescription(i), texts[i]);
    EXPECT_EQ(ZEBWristAttributeConfidenceSummary::initWithAttributeAndConfidenceValue(5, 0.875)->description(),
              "LeftWrist RightCrown - 87.50%");
    auto record = scores(1, 1, 1, 1, 1, 1, 1, 1);
    record->divideConfidencesBy(0);
    EXPECT_DOUBLE_EQ(record->palm(), 1);
}

TEST_F(WristDetectorTest, WindowIsTheLastSixObservations) {
    auto detector = ZEBWristAttributeVisualDetector::init();
    EXPECT_EQ(detector->confidenceSummary()->description(), "Inconclusive - 0.00%");
    std::vector<ZEBWristAttributeConfidencesRef> list;
    for (int i = 0; i < 6; ++i) list.push_back(scores(0, 0, 0.9, 0, 0, 0, 0, 0));
    detector->setConfidenceObservations(list);
    EXPECT_DOUBLE_EQ(detector->computedConfidences()->leftWristRightCrown(), 0.9);
    // A seventh record pushes the oldest out of the window.
    list.insert(list.begin(), scores(0, 0, 100, 0, 0, 0, 0, 0));
    detector->setConfidenceObservations(list);
    EXPECT_DOUBLE_EQ(detector->computedConfidences()->leftWristRightCrown(), 0.9);
    EXPECT_DOUBLE_EQ(detector->computedConfidences()->observationTime(), kStartWallTime);
    list.back() = scores(0, 0, 0, 0, 0, 0, 0, 0.6 * 6);
    detector->setConfidenceObservations(list);
    EXPECT_DOUBLE_EQ(detector->computedConfidences()->dock(), 0.6);
}

TEST_F(WristDetectorTest, FramesAreClassifiedIntoObservations) {
    installModel({{0.0, 0.9, 0.0, 0.05, 0.0, 0.0, 0.05, 0.0}, {0.1, 0.2, 0.3, 0.4, 0.5, 0.6}});
    auto detector = ZEBWristAttributeVisualDetector::init();
    ASSERT_TRUE(detector->model());
    detector->ingestSampleBuffer(*frame(64, 48, 90, 128, 128));
    detector->ingestSampleBuffer(*frame(64, 48, 90, 128, 128));
    auto list = detector->confidenceObservations();
    ASSERT_EQ(list.size(), 2u);
    EXPECT_DOUBLE_EQ(list[0]->leftWristRightCrown(), 0.9);
    EXPECT_DOUBLE_EQ(list[1]->rightWristLeftCrown(), 0.6);
    EXPECT_EQ(detector->model()->model()->predictionCount(), 2u);
}

TEST_F(WristDetectorTest, WithoutAModelNothingIsRecordedAndLoadingIsRetried) {
    auto detector = ZEBWristAttributeVisualDetector::init();
    EXPECT_FALSE(detector->model());
    detector->ingestSampleBuffer(*frame(32, 32, 0, 128, 128));
    EXPECT_TRUE(detector->confidenceObservations().empty());
    EXPECT_EQ(detector->confidenceSummary()->attribute(), 4u);
    installModel({{0, 0.9, 0, 0, 0, 0, 0, 0}});
    detector->ingestSampleBuffer(*frame(32, 32, 0, 128, 128));
    ASSERT_TRUE(detector->model());
    EXPECT_EQ(detector->confidenceObservations().size(), 1u);
}

TEST_F(WristDetectorTest, PredictionErrorsAreLoggedWithAZeroRecord) {
    installModel({}, true);
    auto detector = ZEBWristAttributeVisualDetector::init();
    detector->ingestSampleBuffer(*frame(32, 32, 0, 128, 128));
    auto list = detector->confidenceObservations();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0]->description(), "n:0.00 i:0.00 lr:0.00 ll:0.00 rr:0.00 rl:0.00 p:0.00 d:0.00");
    EXPECT_EQ(log().count("######### ML Error! "), 1u);
    EXPECT_EQ(log().linesAtLevel(KQLogLevel::Error).size(), 2u);  // the error and the invalid length
}

TEST(WristDetectorConversion, FullRangeFormulaAndCentreCrop) {
    // Y 100, U 200, V 50: R = 100 - 109.2 clamps to 0, G = 130.762 rounds to 131, B = 227.08 to 227.
    auto image = ZEBWristAttributeVisualDetector::createImageFromSampleBuffer(*frame(4, 2, 100, 200, 50));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels()[0], 0);
    EXPECT_EQ(image->pixels()[1], 131);
    EXPECT_EQ(image->pixels()[2], 227);
    EXPECT_EQ(image->pixels()[3 * 7 + 2], 227);

    // A 448 × 224 frame: only the middle half is white; the crop keeps exactly it.
    auto wide = frame(448, 224, 0, 128, 128);
    uint8_t* luma = wide->imageBuffer()->_planeData(0);
    for (size_t row = 0; row < 224; ++row)
        for (size_t col = 112; col < 336; ++col) luma[row * 448 + col] = 255;
    auto square = ZEBWristAttributeVisualDetector::resizedImageFromImage(
        *ZEBWristAttributeVisualDetector::createImageFromSampleBuffer(*wide));
    ASSERT_EQ(square->width(), 224u);
    ASSERT_EQ(square->height(), 224u);
    for (size_t corner : {size_t(0), size_t(223), size_t(223 * 224), size_t(224 * 224 - 1)})
        EXPECT_EQ(square->pixels()[corner * 3], 255) << corner;
    auto buffer = ZEBWristAttributeVisualDetector::pixelBufferFromGRImage(*square);
    ASSERT_TRUE(buffer);
    EXPECT_EQ(buffer->pixelFormatType(), GRPixelFormat32BGRA);
    EXPECT_EQ(buffer->width(), 224u);
}

TEST_F(WristDetectorTest, ExportWritesLabelledPNGsIntoTheCachesFolder) {
    auto detector = ZEBWristAttributeVisualDetector::init();
    auto sample = frame(64, 48, 90, 128, 128);
    detector->exportSampleWithClassification(*sample, 5);
    EXPECT_EQ(log().count("######### Failed! "), 1u);  // the folder is not created
    std::filesystem::create_directories(ZEBWristAttributeVisualDetector::exportFolder());
    const struct {
        uint64_t attribute;
        const char* label;
    } cases[] = {{5, "LeftRight-"}, {6, "LeftLeft-"}, {7, "RightRight-"}, {8, "RightLeft-"}, {4, "LeftRight-"}};
    for (const auto& c : cases) {
        for (const auto& entry : std::filesystem::directory_iterator(ZEBWristAttributeVisualDetector::exportFolder()))
            std::filesystem::remove(entry.path());
        detector->exportSampleWithClassification(*sample, c.attribute);
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(ZEBWristAttributeVisualDetector::exportFolder()))
            names.push_back(entry.path().filename().string());
        ASSERT_EQ(names.size(), 1u) << c.label;
        EXPECT_EQ(names[0].rfind(c.label, 0), 0u) << names[0];
        EXPECT_EQ(names[0].substr(names[0].size() - 4), ".png");
        const auto perms = std::filesystem::status(ZEBWristAttributeVisualDetector::exportFolder() + "/" + names[0]).permissions();
        EXPECT_EQ(perms & std::filesystem::perms::all, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    }
    EXPECT_EQ(log().count("######### Wrote: "), 5u);
    // A link in place of the folder is not followed.
    const std::string folder = ZEBWristAttributeVisualDetector::exportFolder();
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(root() + "/elsewhere");
    std::filesystem::create_directory_symlink(root() + "/elsewhere", folder);
    detector->exportSampleWithClassification(*sample, 5);
    EXPECT_TRUE(std::filesystem::is_empty(root() + "/elsewhere"));
    EXPECT_EQ(log().count("######### Failed! "), 2u);
}

TEST_F(WristDetectorTest, ObservationsAreReadWhileFramesArrive) {
    installModel({{0, 0.9, 0, 0, 0, 0, 0, 0}});
    auto detector = ZEBWristAttributeVisualDetector::init();
    auto capture = KQQueue::serial("com.orvane.Inbrin");
    auto reader = KQQueue::serial("study");
    auto sample = frame(32, 32, 0, 128, 128);
    std::vector<size_t> seen;
    for (int i = 0; i < 5; ++i) {
        capture->async([detector, sample] { detector->ingestSampleBuffer(*sample); });
        reader->async([detector, &seen] {
            seen.push_back(detector->confidenceObservations().size());
            detector->confidenceSummary();
        });
    }
    runUntilIdle();
    ASSERT_EQ(seen.size(), 5u);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_EQ(detector->confidenceObservations().size(), 5u);
}

}  // namespace

namespace {

TEST_F(WristDetectorTest, TheShippedModelSeesNothingOfInterest) {
    KQBundle::setMainBundle(KQBundle::bundleWithPath(ZEB_APP_RESOURCES));
    auto detector = ZEBWristAttributeVisualDetector::init();
    ASSERT_TRUE(detector->model());
    detector->ingestSampleBuffer(*frame(64, 48, 90, 128, 128));
    EXPECT_EQ(detector->confidenceSummary()->attribute(), uint64_t(ZEBWristAttributeNone));
}

}  // namespace
