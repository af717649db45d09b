/*
 * Exercises the image manager and the library fixture against assets seeded into a scratch root.
 * Image and video requests are answered later through result handlers, so the helpers issue a
 * request, run the queues until idle and only then look at the answer. The manager's testing
 * interface supplies scripted failures and a journal of requests, which the tests read at the end
 * to see what options arrived. The last test seeds nothing through the testing interface: it
 * writes a property list and reads the library's state built from it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/media/MDAssetExportSessionTesting.h"
#include "platform/plist/KQPlist.h"
#include "platform/stores/photos/PXImageManager.h"
#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/stores/photos/PXPhotoLibraryFixture.h"
#include "platform/stores/photos/PXPhotoLibraryTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class ImageManagerTest : public KQTestEnvironment {
protected:
    // Returns the asset as the library's state holds it after the change has been delivered, not
    // an object built from the properties directly, so requests work on what the library stored.
    PXAssetRef seed(PXAssetProperties properties) {
        PXPhotoLibraryTesting::addAsset(properties);
        runUntilIdle();
        return PXPhotoLibrary::sharedPhotoLibrary()->currentState()->asset(properties.uuid);
    }
    struct ImageAnswer {
        int calls = 0;
        std::optional<KQData> data;
        KQErrorRef error;
        std::vector<double> progress;
    };
    // Both handlers share ownership of the answer because they outlive the request call. The count
    // starts at zero and is checked before the queues run, which would catch a synchronous answer;
    // callers can then compare it with 1 to catch a repeated one.
    ImageAnswer requestImage(const PXAssetRef& asset, bool network) {
        auto answer = std::make_shared<ImageAnswer>();
        auto options = PXImageRequestOptions::init();
        options->networkAccessAllowed = network;
        options->progressHandler = [answer](double p, const KQErrorRef&, bool*, const KQDictionary&) { answer->progress.push_back(p); };
        PXImageManager::defaultManager()->requestImageDataForAssetOptionsResultHandler(
            asset, options, [answer](const std::optional<KQData>& data, const std::string&, int32_t, const KQDictionary& info) {
                ++answer->calls;
                answer->data = data;
                answer->error = info.get(PXImageErrorKey).objectAs<KQError>();
            });
        EXPECT_EQ(answer->calls, 0);  // never on the caller's thread
        runUntilIdle();
        return *answer;
    }
};

TEST_F(ImageManagerTest, ImageDataComesFromTheAssetsFileAfterADownloadThatNeedsNetworkAccess) {
    writeFile("/photos/a.jpg", std::string("JPEG bytes"));
    PXAssetProperties local;
    local.uuid = "A";
    local.imagePath = pathUnderRoot("/photos/a.jpg");
    // The three records differ in one respect each: A is local, C has the same file but is marked
    // as in the cloud, and M is local with no image path. Any difference in the answers therefore
    // comes from that one property.
    auto cloud = local;
    cloud.uuid = "C";
    cloud.inCloud = true;
    auto missing = local;
    missing.uuid = "M";
    missing.imagePath.reset();

    ImageAnswer a = requestImage(seed(local), false);
    EXPECT_EQ(a.calls, 1);
    EXPECT_EQ(a.data, KQDataWithString("JPEG bytes"));
    EXPECT_FALSE(a.error);
    EXPECT_TRUE(a.progress.empty());

    // Without network access the cloud asset yields an error and no data, although its file is
    // present under the root. The same asset with access allowed reports progress 0.5, then 1.0,
    // and delivers the file's bytes.
    ImageAnswer refused = requestImage(seed(cloud), false);
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->code(), static_cast<int64_t>(PXErrorCode::NetworkAccessRequired));
    EXPECT_FALSE(refused.data);
    ImageAnswer downloaded = requestImage(seed(cloud), true);
    EXPECT_EQ(downloaded.progress, (std::vector<double>{0.5, 1.0}));
    EXPECT_EQ(downloaded.data, KQDataWithString("JPEG bytes"));

    EXPECT_EQ(requestImage(seed(missing), true).error->code(), static_cast<int64_t>(PXErrorCode::NoImage));
    // The scripted error is used up by one request: the first request for A fails with it although
    // the file is there, and the next one gets its data again.
    PXImageManagerTesting::failNextImageRequest(KQError::make("Scripted", 7));
    EXPECT_EQ(requestImage(seed(local), true).error->domain(), "Scripted");
    EXPECT_TRUE(requestImage(seed(local), true).data);

    // Refused and failed requests are in the journal too, in the order made: A, C refused, C
    // downloaded, M, A with the scripted error, A again. That makes six, with the two cloud
    // requests at indexes 1 and 2.
    auto requests = PXImageManagerTesting::requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[1].uuid, "C");
    EXPECT_FALSE(requests[1].networkAccessAllowed);
    EXPECT_TRUE(requests[2].networkAccessAllowed);
}

TEST_F(ImageManagerTest, AVideoExportSessionReachesALivePhotosVideoOnlyWhenTheComplementIsAllowed) {
    std::filesystem::create_directories(pathUnderRoot("/photos"));
    ASSERT_TRUE(MDTesting::writeTestVideo(pathUnderRoot("/photos/live.mov"), 64, 48, 3, 10));
    // The asset is a still image with the Live Photo subtype and no image path; its only file is
    // the video, so an export session can come from nowhere else.
    PXAssetProperties live;
    live.uuid = "L";
    live.mediaSubtypes = PXAssetMediaSubtypePhotoLive;
    live.videoPath = pathUnderRoot("/photos/live.mov");
    auto asset = seed(live);

    // The result handler captures locals by reference. This holds because the queues are drained
    // before the lambda returns, so the handler has run while they still exist. The count must be
    // exactly 1, also when neither a session nor an error is delivered.
    auto request = [&](bool complement) {
        auto options = PXVideoRequestOptions::init();
        options->version = PXVideoRequestOptionsVersion::Current;
        options->deliveryMode = PXVideoRequestOptionsDeliveryMode::HighQualityFormat;
        options->networkAccessAllowed = true;
        options->setVideoComplementAllowed(complement);
        std::pair<MDAssetExportSessionRef, KQErrorRef> answer;
        int calls = 0;
        PXImageManager::defaultManager()->requestExportSessionForVideoOptionsExportPresetResultHandler(
            asset, options, MDAssetExportPresetAuxSmall, [&](const MDAssetExportSessionRef& session, const KQDictionary& info) {
                ++calls;
                answer = {session, info.get(PXImageErrorKey).objectAs<KQError>()};
            });
        runUntilIdle();
        EXPECT_EQ(calls, 1);
        return answer;
    };
    auto [session, error] = request(true);
    ASSERT_TRUE(session);
    EXPECT_FALSE(error);
    EXPECT_EQ(session->asset()->URL().path(), pathUnderRoot("/photos/live.mov"));
    EXPECT_EQ(session->presetName(), MDAssetExportPresetAuxSmall);

    // The asset is the same as before; only the complement flag changed. Its video then counts as
    // absent, and the answer is the NoVideo error rather than an empty result.
    auto [none, noVideo] = request(false);
    EXPECT_FALSE(none);
    ASSERT_TRUE(noVideo);
    EXPECT_EQ(noVideo->code(), static_cast<int64_t>(PXErrorCode::NoVideo));

    // Scripting a null error gives the third possible outcome, no session and no error, which
    // callers of the manager have to handle as well.
    PXImageManagerTesting::failNextVideoRequest(nullptr);
    auto [neither, nothing] = request(true);
    EXPECT_FALSE(neither);
    EXPECT_FALSE(nothing);

    auto journal = PXImageManagerTesting::requests();
    ASSERT_EQ(journal.size(), 3u);
    EXPECT_EQ(journal[0].kind, "video");
    EXPECT_EQ(journal[0].deliveryMode, PXVideoRequestOptionsDeliveryMode::HighQualityFormat);
    EXPECT_TRUE(journal[0].videoComplementAllowed);
    EXPECT_EQ(journal[0].preset, MDAssetExportPresetAuxSmall);
}

TEST_F(ImageManagerTest, ALibraryFixtureUnderTheRootSeedsAssetsFacesAndCollections) {
    // The image and the property list must both be on disk before the first use of the shared
    // library below, since its state is filled from them.
    writeFile("/var/owner/Media/VeskaPhotos/one.jpg", std::string("1"));
    KQPlist::write(
        KQDictionary{
            {"Assets", KQArray{KQDictionary{{"UUID", "U1"},
                                            {"MediaType", int64_t(1)},
                                            {"MediaSubtypes", uint64_t(8)},
                                            {"CreationDate", KQDate(100)},
                                            {"AdjustmentVersion", "v1"},
                                            {"FaceAdjustmentVersion", "v1"},
                                            {"LivePhoto", KQDictionary{{"StillDisplayTime", 1.5}, {"VideoDuration", 3.0}}},
                                            {"Faces", KQArray{KQDictionary{{"CenterX", 0.25}, {"CenterY", 0.5}, {"Size", 0.1}}}},
                                            {"Image", "one.jpg"},
                                            {"Video", "../escape.mov"}}}},
            {"Collections", KQArray{KQDictionary{{"UUID", "C1"}, {"Type", int64_t(2)}, {"Subtype", int64_t(203)}, {"Title", "Favs"},
                                                 {"Assets", KQArray{"U1"}}}}}},
        pathUnderRoot(PXPhotoLibraryFixturePath), KQPlistFormat::XML);
    auto state = PXPhotoLibrary::sharedPhotoLibrary()->currentState();
    auto asset = state->asset("U1");
    ASSERT_TRUE(asset);
    // The property list names no playback style, so the Live Photo style has to be worked out from
    // the other keys. It holds even though the video name was rejected.
    EXPECT_TRUE(asset->isLivePhoto());
    EXPECT_EQ(asset->playbackStyle(), PXAssetPlaybackStyle::LivePhoto);
    EXPECT_EQ(asset->creationDate(), KQDate(100));
    EXPECT_EQ(asset->faceAdjustmentVersion(), "v1");
    EXPECT_EQ(asset->livePhotoProperties()->stillDisplayTime, 1.5);
    // The plain name "one.jpg" is resolved against the folder of the property list and comes back
    // as a full path under the root.
    EXPECT_EQ(asset->properties().imagePath, pathUnderRoot("/var/owner/Media/VeskaPhotos/one.jpg"));
    EXPECT_FALSE(asset->properties().videoPath);  // names only within the fixture's folder
    auto faces = PXFace::fetchFacesInAssetOptions(*asset, nullptr);
    ASSERT_EQ(faces->count(), 1u);
    EXPECT_EQ(faces->at<PXFace>(0)->centerX(), 0.25);
    EXPECT_EQ(faces->at<PXFace>(0)->size(), 0.1);
    // Collections are looked up by local identifier, while assets above are looked up by bare
    // UUID, so "C1" has to be converted first. The member list keeps bare UUIDs.
    ASSERT_TRUE(state->collection(PXAssetCollection::localIdentifierWithUUID("C1")));
    EXPECT_EQ(state->collection(PXAssetCollection::localIdentifierWithUUID("C1"))->assetUUIDs, (std::vector<std::string>{"U1"}));
}

}  // namespace
