/*
 * Checks that creation requests made inside a photo library change block become stored assets
 * together or not at all. Each test hands its requests to perform, which runs them as one change,
 * lets the queues drain and returns what the completion handler saw. Stored assets are then looked
 * up in the library's current state by the placeholder UUID read inside the block, and failed
 * changes are checked by comparing the asset count before and after.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/fs/KQFileManager.h"
#include "platform/stores/photos/PXAssetCreationRequest.h"
#include "platform/stores/photos/PXPhotoLibrary.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class PXAssetCreationRequestTest : public KQTestEnvironment {
protected:
    struct Result {
        bool called = false;
        bool success = false;
        KQErrorRef error;
        bool onLibraryQueue = false;
    };
    // The result sits in a shared pointer that the handler holds too, so it stays valid however
    // late the handler runs. If the handler did not run, called stays false and the other fields
    // are mere defaults, so tests check called as well.
    std::shared_ptr<Result> perform(const std::function<void()>& changes) {
        auto result = std::make_shared<Result>();
        PXPhotoLibraryChanges::performChangesCompletionHandler(changes, [result](bool success, KQErrorRef error) {
            result->called = true;
            result->success = success;
            result->error = error;
            result->onLibraryQueue = PXPhotoLibrary::sharedPhotoLibrary()->queue()->isCurrent();
        });
        runUntilIdle();
        return result;
    }
    PXAssetRef asset(const std::string& uuid) { return PXPhotoLibrary::sharedPhotoLibrary()->currentState()->asset(uuid); }
};

TEST_F(PXAssetCreationRequestTest, ImageAndVideoAssetsWithTheirDates) {
    std::string image, video;
    writeFile("/tmp/in.mov", std::string("video"));
    auto result = perform([&] {
        // Three bytes per pixel and no row padding: 4 * 4 * 3 = 48 bytes.
        KQData rgb(4 * 4 * 3, 90);
        auto request = PXAssetCreationRequest::creationRequestForAssetFromImage(GRImage::createWithRGBPixels(4, 4, rgb));
        request->setCreationDate(KQDate(10.0));
        request->setMediaSubtypes(PXAssetMediaSubtypePhotoScreenshot);
        // The UUID is read while the request is in scope; it is the only link from the finished
        // change back to the new asset.
        image = request->placeholderUUID();
        auto recording = PXAssetCreationRequest::creationRequestForAsset();
        recording->addResourceWithTypeFileURL(PXAssetResourceType::Video, KQURL::fileURLWithPath(pathUnderRoot("/tmp/in.mov")));
        recording->setCreationDate(KQDate(20.0));
        video = recording->placeholderUUID();
    });
    ASSERT_TRUE(result->called);
    EXPECT_TRUE(result->success);
    EXPECT_TRUE(result->onLibraryQueue);
    ASSERT_TRUE(asset(image) && asset(video));
    EXPECT_EQ(asset(image)->mediaSubtypes(), PXAssetMediaSubtypePhotoScreenshot);
    EXPECT_EQ(asset(image)->creationDate(), KQDate(10.0));
    EXPECT_TRUE(std::filesystem::exists(*asset(image)->properties().imagePath));
    EXPECT_EQ(asset(video)->mediaType(), PXAssetMediaType::Video);
    EXPECT_EQ(asset(video)->creationDate(), KQDate(20.0));
    // The library keeps its own copy: the source may go.
    std::filesystem::remove(pathUnderRoot("/tmp/in.mov"));
    EXPECT_EQ(readFile(*asset(video)->properties().videoPath), "video");
}

TEST_F(PXAssetCreationRequestTest, AFailedRequestFailsTheWholeChange) {
    writeFile("/target", std::string("not yours"));
    // The link's target exists and has content, so the link case differs from the missing file:
    // only the link itself is left to refuse.
    std::filesystem::create_symlink(pathUnderRoot("/target"), pathUnderRoot("/link.mov"));
    const size_t before = PXPhotoLibrary::sharedPhotoLibrary()->currentState()->assets.size();
    const struct {
        const char* name;
        std::function<void()> changes;
    } cases[] = {
        {"a missing file",
         [&] {
             PXAssetCreationRequest::creationRequestForAsset()->addResourceWithTypeFileURL(
                 PXAssetResourceType::Video, KQURL::fileURLWithPath(pathUnderRoot("/missing.mov")));
         }},
        {"a symbolic link",
         [&] {
             // This image request is complete by itself. It shares a block with the refused link,
             // so an image stored in spite of the failure would show up in the asset count
             // compared after the loop.
             PXAssetCreationRequest::creationRequestForAssetFromImage(
                 GRImage::createWithRGBPixels(1, 1, KQData(3, 0)));
             PXAssetCreationRequest::creationRequestForAsset()->addResourceWithTypeFileURL(
                 PXAssetResourceType::Video, KQURL::fileURLWithPath(pathUnderRoot("/link.mov")));
         }},
        {"no content", [] { PXAssetCreationRequest::creationRequestForAsset(); }},
    };
    for (const auto& c : cases) {
        auto result = perform(c.changes);
        EXPECT_TRUE(result->called) << c.name;
        EXPECT_FALSE(result->success) << c.name;
        EXPECT_EQ(result->error ? result->error->domain() : "", PXPhotosErrorDomain) << c.name;
    }
    EXPECT_EQ(PXPhotoLibrary::sharedPhotoLibrary()->currentState()->assets.size(), before);
    // Outside a change block there is no request.
    EXPECT_EQ(PXAssetCreationRequest::creationRequestForAsset(), nullptr);
}

}  // namespace
