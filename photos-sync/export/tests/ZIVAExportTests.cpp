/*
 * Tests the export of library assets for the watch: size limit, resize step, still images, live
 * photos packed into one archive, errors, and the private directory the files go to. The fixture
 * seeds an asset into the test photo library, runs the export and drains the queues before it
 * returns what the completion handler received. Exports write into the temporary directory, so
 * SetUp prepares it for each test. Failures are armed on the image manager's testing hooks before
 * the export starts.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>

#include "photos-sync/export/PXAsset+Export.h"
#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "platform/archive/KQKeyedArchiver.h"
#include "platform/graphics/GRImageTesting.h"
#include "platform/kits/registry/VXDeviceProperties.h"
#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/stores/photos/PXImageManager.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using ziva_test::jpeg;

class WatchExportTest : public KQTestEnvironment {
protected:
    // The base fixture comes first, since the file helpers used below work under its root. A
    // failed ASSERT in here makes the test framework skip the test body.
    void SetUp() override {
        KQTestEnvironment::SetUp();
        ASSERT_TRUE(ZIVAPrepareTemporaryDirectory());
        writeFile("/photos/big.jpg", jpeg(2000, 1500));
        ASSERT_TRUE(MDTesting::writeTestVideo(pathUnderRoot("/photos/live.mov"), 320, 240, 4, 10));
    }
    // Returns the asset as the library's current state shows it, after draining the queues so that
    // the addition has taken effect. The live-photo bit in subtypes is what adds a video and
    // live-photo properties; dates = false leaves both dates unset.
    PXAssetRef seed(const std::string& uuid, uint64_t subtypes = 0, PXAssetMediaType type = PXAssetMediaType::Image,
                    bool dates = true) {
        PXAssetProperties p;
        p.uuid = uuid;
        p.mediaType = type;
        p.mediaSubtypes = subtypes;
        if (dates) {
            p.creationDate = KQDate(1000);
            p.modificationDate = KQDate(2000);
        }
        p.imagePath = pathUnderRoot("/photos/big.jpg");
        if (subtypes & PXAssetMediaSubtypePhotoLive) {
            p.videoPath = pathUnderRoot("/photos/live.mov");
            p.livePhoto = PXLivePhotoProperties{1.5, 3.0, 1};
        }
        p.faces = {{0.5, 0.5, 0.2}};
        // Equal versions mark the face data as matching the image. With different ones the face
        // step adds no regions, and the still-image test would find none.
        p.adjustmentVersion = p.faceAdjustmentVersion = "1";
        PXPhotoLibraryTesting::addAsset(p);
        runUntilIdle();
        return ziva_test::assetNamed(uuid);
    }
    // What the handler last received; calls tells a single call from a repeated one.
    struct Exported {
        int calls = 0;
        std::optional<KQURL> url;
        KQDictionary metadata;
        KQErrorRef error;
    };
    // The result is shared with the handler, so a late call still writes to live memory. The
    // caller gets a copy taken after the queues have drained.
    Exported exportAsset(const PXAssetRef& asset, const ZIVADeviceRef& device = nullptr) {
        auto out = std::make_shared<Exported>();
        PXAssetZivaExportForDeviceWithCompletionHandler(asset, device, [out](const std::optional<KQURL>& url, const KQDictionary& metadata,
                                                                             const KQErrorRef& error) {
            ++out->calls;
            out->url = url;
            out->metadata = metadata;
            out->error = error;
        });
        runUntilIdle();
        return *out;
    }
    // Sorted, so that comparisons do not depend on the dictionary's order.
    static std::vector<std::string> keys(const KQDictionary& d) {
        std::vector<std::string> out;
        for (const auto& [key, value] : d) out.push_back(key.stringValue());
        std::sort(out.begin(), out.end());
        return out;
    }
    std::string temporary(const std::string& name) const { return ZIVATemporaryDirectory() + "/" + name; }
};

// A height of 195 gives 2 × 195 = 390, and a panorama doubles it to 780. The class wins where both
// are present: class 12 with height 195 gives 768, not 390. A missing device also gives 768, while
// a device without screen properties gives 0, which doubling leaves at 0.
TEST_F(WatchExportTest, TheSizeLimitFollowsTheWatchScreenAndDoublesForPanoramas) {
    struct Case {
        const char* name;
        ZIVADeviceRef device;
        double still, panorama;
    } cases[] = {
        {"screen height 195", VXDevice::initWithProperties({{VXDevicePropertyMainScreenHeight, 195.0}}), 390, 780},
        {"class 12", VXDevice::initWithProperties({{VXDevicePropertyMainScreenClass, int64_t(12)}, {VXDevicePropertyMainScreenHeight, 195.0}}),
         768, 1536},
        {"class 13", VXDevice::initWithProperties({{VXDevicePropertyMainScreenClass, int64_t(13)}}), 768, 1536},
        {"no device", nullptr, 768, 1536},
        {"no screen properties", VXDevice::init(), 0, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ZIVAWatchImageSizeLimit(c.device, 0), c.still) << c.name;
        EXPECT_EQ(ZIVAWatchImageSizeLimit(c.device, PXAssetMediaSubtypePhotoPanorama), c.panorama) << c.name;
    }
}

// The source is 2000 pixels wide. Limit 390 is smaller, so it is passed on and the result is 390
// wide; limit 4000 is larger, so no maximum is passed and the width stays 2000. Limit 0 is passed
// on as 0 and still yields 2000, which matters for a device without screen properties.
TEST_F(WatchExportTest, ResizingPassesAMaximumOnlyBeyondTheLimitAndNeverGrowsTheData) {
    const KQData big = jpeg(2000, 1500);
    struct Case {
        double limit;
        std::optional<double> maximum;
        int64_t width;
    } cases[] = {{390, 390, 390}, {4000, std::nullopt, 2000}, {0, 0, 2000}};
    for (const Case& c : cases) {
        auto resized = ZIVAResizeImageDataForWatch(big, c.limit);
        ASSERT_TRUE(resized) << c.limit;
        // The newest recorded options belong to the resize just done, so they have to be read
        // before another image is encoded, fixtures included.
        EXPECT_EQ(GRImageTesting::addedImageOptions().back().maxPixelSize, c.maximum) << c.limit;
        EXPECT_EQ(GRImageTesting::addedImageOptions().back().lossyCompressionQuality, 0.8);
        EXPECT_TRUE(GRImageTesting::addedImageOptions().back().mergeMetadata);
        EXPECT_EQ(GRImageSource::createWithData(*resized)->pixelWidth(), static_cast<size_t>(c.width)) << c.limit;
    }
    // A tiny, highly compressed image comes out longer at quality 0.8: the input is sent.
    const KQData small = ziva_test::noisyJpeg(64, 64, 0.05);
    EXPECT_EQ(ZIVAResizeImageDataForWatch(small, 768), small);
    // Falling back to the input leaves an error line; its beginning is enough to recognise it.
    const auto errors = log().linesAtLevel(KQLogLevel::Error);
    EXPECT_TRUE(std::any_of(errors.begin(), errors.end(), [](const KQLogLine& line) {
        return line.fullText.rfind("Resize operation made data bigger (", 0) == 0;
    }));
    // Data that cannot be decoded gives no result at all, unlike the size fallback above.
    EXPECT_FALSE(ZIVAResizeImageDataForWatch(KQDataWithString("no image"), 768));
}

TEST_F(WatchExportTest, AStillImageBecomesAWatchSizeJPEGWithFacesAndExactlyItsMetadataKeys) {
    auto device = VXDevice::initWithProperties({{VXDevicePropertyMainScreenHeight, 195.0}});
    Exported e = exportAsset(seed("S1"), device);
    ASSERT_FALSE(e.error);
    EXPECT_EQ(e.calls, 1);
    ASSERT_TRUE(e.url);
    EXPECT_EQ(e.url->path(), temporary("S1.jpg"));
    // The whole key set is compared, so an extra key fails the test just as a missing one does.
    EXPECT_EQ(keys(e.metadata), (std::vector<std::string>{"cd", "md", "ms", "mt", "uuid"}));
    EXPECT_EQ(e.metadata.get("uuid"), KQValue("S1"));
    EXPECT_EQ(e.metadata.get("mt"), KQValue(int64_t(1)));
    EXPECT_EQ(e.metadata.get("cd"), KQValue(KQDate(1000)));
    auto image = GRImageSource::createWithData(*ziva_test::readBytes(e.url->path()));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelWidth(), 390u);
    // Read from the finished file, so the regions must be present after the resize and not just in
    // some intermediate data.
    EXPECT_EQ(image->copyMetadataAtIndex(0)->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Type"), "Face");
    struct stat st {};
    ASSERT_EQ(::stat(e.url->path().c_str(), &st), 0);
    // The mask drops the file-type bits that st_mode also carries; what remains is read and write
    // for the owner alone.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    // Without dates, cd and md are left out instead of being filled with a default.
    Exported undated = exportAsset(seed("S2", 0, PXAssetMediaType::Image, false));
    EXPECT_EQ(keys(undated.metadata), (std::vector<std::string>{"ms", "mt", "uuid"}));
}

TEST_F(WatchExportTest, ALivePhotoBecomesOneArchiveOfItsJPEGAndAPlayableVideo) {
    Exported e = exportAsset(seed("L1", PXAssetMediaSubtypePhotoLive));
    ASSERT_FALSE(e.error) << e.error->description();
    ASSERT_TRUE(e.url);
    EXPECT_EQ(e.url->path(), temporary("L1.lvx"));
    EXPECT_EQ(keys(e.metadata), (std::vector<std::string>{"cd", "ivp", "md", "ms", "mt", "sdt", "uuid", "vd"}));
    EXPECT_EQ(e.metadata.get("sdt"), KQValue(1.5));
    EXPECT_EQ(e.metadata.get("vd"), KQValue(3.0));
    EXPECT_EQ(e.metadata.get("ivp"), KQValue(true));
    // The two parts are written beside the archive under its name and must be gone once it exists.
    EXPECT_FALSE(std::filesystem::exists(temporary("L1.lvx.jpg")));
    EXPECT_FALSE(std::filesystem::exists(temporary("L1.lvx.mov")));

    KQErrorRef error;
    // Just the listed classes are accepted, which also pins the layout: one dictionary with
    // numbers as keys and data as values.
    KQValue root = KQKeyedUnarchiver::unarchivedObjectOfClasses(
        {KQValueClasses::dictionary(), KQValueClasses::number(), KQValueClasses::data()}, *ziva_test::readBytes(e.url->path()), &error);
    ASSERT_TRUE(root.isDictionary()) << (error ? error->description() : "");
    KQDictionary parts = root.dictionaryValue();
    EXPECT_EQ(parts.count(), 2u);
    // Key 1 holds the JPEG and key 9 the video, the same numbers that the direct archive call
    // below passes.
    ASSERT_TRUE(GRImageSource::createWithData(parts.get(KQValue(int64_t(1))).dataValue()));
    writeFile("/check.mp4", parts.get(KQValue(int64_t(9))).dataValue());
    EXPECT_TRUE(MDAsset::assetWithURL(KQURL::fileURLWithPath(pathUnderRoot("/check.mp4")))->isPlayable());

    auto requests = PXImageManagerTesting::requests();
    auto video = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.kind == "video"; });
    ASSERT_NE(video, requests.end());
    EXPECT_EQ(video->version, PXVideoRequestOptionsVersion::Current);
    EXPECT_EQ(video->deliveryMode, PXVideoRequestOptionsDeliveryMode::HighQualityFormat);
    EXPECT_TRUE(video->networkAccessAllowed && video->videoComplementAllowed);
    EXPECT_EQ(video->preset, MDAssetExportPresetAuxSmall);

    // The archive step itself takes no completion handler as well.
    writeFile("/part.jpg", KQData{1, 2});
    writeFile("/part.mov", KQData{3});
    const KQURL archive = KQURL::fileURLWithPath(pathUnderRoot("/parts.lvx"));
    PXAsset_zivaArchiveLivePhotoWithDictionaryToURLCompletionHandler(
        {{1, KQURL::fileURLWithPath(pathUnderRoot("/part.jpg"))}, {9, KQURL::fileURLWithPath(pathUnderRoot("/part.mov"))}},
        archive, nullptr);
    // No queue is drained before these checks, so the archive step has to be finished when it
    // returns. With no handler, the files are the sole sign of success.
    EXPECT_TRUE(std::filesystem::exists(archive.path()));
    EXPECT_FALSE(std::filesystem::exists(pathUnderRoot("/part.jpg")));
    EXPECT_FALSE(std::filesystem::exists(pathUnderRoot("/part.mov")));
}

TEST_F(WatchExportTest, FailuresEndWithTheirErrorAndNoFile) {
    Exported video = exportAsset(seed("V1", 0, PXAssetMediaType::Video));
    ASSERT_TRUE(video.error);
    EXPECT_EQ(video.error->domain(), ZIVAErrorDomain);
    EXPECT_EQ(video.error->code(), 0);
    EXPECT_EQ(video.error->localizedDescription().rfind("Unsupported asset media type 2 ", 0), 0u);
    EXPECT_FALSE(video.url);
    EXPECT_TRUE(video.metadata.empty());

    writeFile("/photos/broken.jpg", std::string("not a picture"));
    // Built by hand, because seed would point the asset at the good picture.
    PXAssetProperties broken;
    broken.uuid = "B1";
    broken.imagePath = pathUnderRoot("/photos/broken.jpg");
    PXPhotoLibraryTesting::addAsset(broken);
    runUntilIdle();
    // An undecodable image fails in the face step with code 1, before a file exists under its
    // final name.
    Exported undecodable = exportAsset(ziva_test::assetNamed("B1"));
    ASSERT_TRUE(undecodable.error);
    EXPECT_EQ(undecodable.error->code(), 1);
    EXPECT_EQ(undecodable.error->localizedDescription(), "Failed to add face metadata for asset B1/L0/001");
    EXPECT_FALSE(std::filesystem::exists(temporary("B1.jpg")));

    // No session and no error for the paired video; the JPEG part stays behind.
    PXImageManagerTesting::failNextVideoRequest(nullptr);
    // With neither a session nor an error from the image manager, the export makes up an error of
    // its own, so the handler can still tell failure from success.
    Exported live = exportAsset(seed("L2", PXAssetMediaSubtypePhotoLive));
    ASSERT_TRUE(live.error);
    EXPECT_EQ(live.error->code(), 21858342);
    EXPECT_EQ(live.error->localizedDescription(), "Export session is nil and no error was provided.");
    EXPECT_TRUE(std::filesystem::exists(temporary("L2.lvx.jpg")));
    EXPECT_FALSE(std::filesystem::exists(temporary("L2.lvx")));

    // A failed photo part wins over the video part.
    PXImageManagerTesting::failNextImageRequest(KQError::make("PhotoFailure", 5));
    PXImageManagerTesting::failNextVideoRequest(KQError::make("VideoFailure", 6));
    Exported both = exportAsset(seed("L3", PXAssetMediaSubtypePhotoLive));
    ASSERT_TRUE(both.error);
    EXPECT_EQ(both.error->domain(), "PhotoFailure");
}

TEST_F(WatchExportTest, TheWatchResizeOperationsReachTheSameStepsWithoutADevice) {
    auto asset = seed("W1", PXAssetMediaSubtypePhotoLive);
    std::optional<KQData> data;
    // The handlers in this test write to locals by reference, so the queues must be drained before
    // it returns.
    PXAssetFetchJPEGForWatchWithCompletion(asset, [&](const std::optional<KQData>& d, const KQErrorRef&) { data = d; });
    runUntilIdle();
    ASSERT_TRUE(data);
    // No device is passed and the panorama bit is not set, so the limit is 768.
    EXPECT_EQ(GRImageSource::createWithData(*data)->pixelWidth(), 768u);

    const std::string path = temporary("W1.mov");
    std::optional<KQURL> handed;
    // Starts as a dummy error, so that the empty one expected below must come from the handler.
    KQErrorRef error = KQError::make("unset", 0);
    PXAssetFetchGlimraForWatchToPathCompletion(asset, path, [&](const KQURL& url, const KQErrorRef& e) {
        handed = url;
        error = e;
    });
    runUntilIdle();
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed->path(), path);
    EXPECT_FALSE(error);
    EXPECT_TRUE(MDAsset::assetWithURL(*handed)->isPlayable());

    PXImageManagerTesting::failNextVideoRequest(KQError::make("VideoFailure", 6));
    // On failure the handler still gets the requested path, together with the error. Callers
    // therefore have to test the error and not the URL.
    PXAssetFetchGlimraForWatchToPathCompletion(asset, path, [&](const KQURL& url, const KQErrorRef& e) {
        handed = url;
        error = e;
    });
    runUntilIdle();
    EXPECT_EQ(handed->path(), path);
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), "VideoFailure");
}

TEST_F(WatchExportTest, ThePrivateDirectoryIsTheDaemonsAloneAndStartsEmpty) {
    // writeFile takes a path below the test root, so the root is cut off the front.
    writeFile(ZIVATemporaryDirectory().substr(root().size()) + "/left-over.jpg", std::string("old"));
    ASSERT_TRUE(ZIVAPrepareTemporaryDirectory());
    EXPECT_TRUE(std::filesystem::is_empty(ZIVATemporaryDirectory()));
    struct stat st {};
    // lstat looks at the entry itself, where stat would follow a link and report the mode of its
    // target.
    ASSERT_EQ(::lstat(ZIVATemporaryDirectory().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A link planted where an export goes is replaced, never followed.
    writeFile("/victim", std::string("keep"));
    std::filesystem::create_symlink(pathUnderRoot("/victim"), temporary("X.jpg"));
    KQErrorRef error;
    ASSERT_TRUE(ZIVAWriteNewFile(temporary("X.jpg"), KQDataWithString("new"), &error));
    EXPECT_EQ(readFile("/victim"), "keep");
    EXPECT_FALSE(std::filesystem::is_symlink(temporary("X.jpg")));

    // A directory that is a link is refused.
    std::filesystem::remove_all(ZIVATemporaryDirectory());
    std::filesystem::create_directories(pathUnderRoot("/elsewhere"));
    std::filesystem::create_directory_symlink(pathUnderRoot("/elsewhere"), ZIVATemporaryDirectory());
    // Accepting the link would let exports land in the directory it points to.
    EXPECT_FALSE(ZIVAPrepareTemporaryDirectory());
}

}  // namespace
