/*
 * Checks how faces from the photo library become metadata regions, using positions worked out by
 * hand. The output is read back through metadata paths, as another reader of the file would see
 * it. The tests cover an upright and a rotated image, the orientation transforms on their own, and
 * the conditions under which the input comes back unchanged.
 */
#include <gtest/gtest.h>

#include "photos-sync/export/ZIVAFaceMetadata.h"
#include "photos-sync/export/tests/ZIVAExportTestSupport.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

using ziva_test::jpeg;
using ziva_test::scan;

class FaceMetadataTest : public KQTestEnvironment {
protected:
    // A fresh uuid per call keeps the assets of one test apart. The versions default to equal, the
    // state in which regions are added; a differing or absent one makes the face data count as
    // outdated.
    PXAssetRef asset(std::vector<PXFaceProperties> faces, std::optional<std::string> adjustment = "1",
                     std::optional<std::string> faceAdjustment = "1") {
        PXAssetProperties p;
        p.uuid = "F" + std::to_string(++count_);
        p.faces = std::move(faces);
        p.adjustmentVersion = std::move(adjustment);
        p.faceAdjustmentVersion = std::move(faceAdjustment);
        PXPhotoLibraryTesting::addAsset(p);
        runUntilIdle();
        return ziva_test::assetNamed(p.uuid);
    }
    // Empty when the path does not exist, which is how a test proves that a region is absent.
    static std::optional<std::string> value(const KQData& data, const std::string& path) {
        return GRImageSource::createWithData(data)->copyMetadataAtIndex(0)->copyStringValueWithPath(path);
    }
    int count_ = 0;
};

TEST_F(FaceMetadataTest, FacesBecomeRegionsOfTheStoredImageClippedAtTheDisplayedEdges) {
    const KQData input = jpeg(4000, 3000);
    // Each square has a side of 0.2 × 4000 = 800 pixels, so h is 800 / 3000 = 0.266667. The first
    // is centred on the corner: its origin moves from -400 to 0 and the side is kept, so x is 400
    // / 4000 = 0.1. Face y runs upwards and region y downwards, so 0 to 800 becomes 2200 to 3000,
    // centred at 2600 / 3000 = 0.866667.
    auto photo = asset({{0, 0, 0.2}, {0.95, 0.5, 0.2}});
    // The second square would span 3400 to 4200 and is cut at 4000. That leaves 600 pixels: w is
    // 0.15 and the centre 3700 / 4000 = 0.925.
    auto output = addFaceMetaDataIfNecessary(input, *photo);
    ASSERT_TRUE(output);
    EXPECT_NE(*output, input);
    EXPECT_EQ(scan(*output), scan(input));  // the compressed image is untouched
    struct Entry {
        const char* path;
        const char* text;
    } entries[] = {
        {"mwg-rs:Regions.AppliedToDimensions.w", "4000"},
        {"mwg-rs:Regions.AppliedToDimensions.h", "3000"},
        {"mwg-rs:Regions.AppliedToDimensions.unit", "pixel"},
        {"mwg-rs:Regions.RegionList[0].Type", "Face"},
        {"mwg-rs:Regions.RegionList[0].Area.x", "0.100000"},
        {"mwg-rs:Regions.RegionList[0].Area.y", "0.866667"},
        {"mwg-rs:Regions.RegionList[0].Area.w", "0.200000"},
        {"mwg-rs:Regions.RegionList[0].Area.h", "0.266667"},
        {"mwg-rs:Regions.RegionList[0].Area.unit", "normalized"},
        // Past the right edge: the width stops at the displayed width.
        {"mwg-rs:Regions.RegionList[1].Area.x", "0.925000"},
        {"mwg-rs:Regions.RegionList[1].Area.y", "0.500000"},
        {"mwg-rs:Regions.RegionList[1].Area.w", "0.150000"},
        {"mwg-rs:Regions.RegionList[1].Area.h", "0.266667"},
    };
    for (const Entry& e : entries) EXPECT_EQ(value(*output, e.path), e.text) << e.path;
    EXPECT_FALSE(value(*output, "mwg-rs:Regions.RegionList[2].Type"));
}

TEST_F(FaceMetadataTest, ARotatedImagesRegionIsMappedBackIntoItsStoredFrame) {
    // Stored 4000 × 3000, shown as 3000 × 4000: the face at the displayed top-left corner.
    auto output = addFaceMetaDataIfNecessary(jpeg(4000, 3000, 6), *asset({{0, 0, 0.2}}));
    // In the displayed frame the 800-pixel square covers x 0 to 800 and y 3200 to 4000.
    // Orientation 6 maps stored (x, y) to (3000 - y, x), so the stored square is x 3200 to 4000
    // and y 2200 to 3000, with its centre at 3600 / 4000 = 0.9 and 2600 / 3000 = 0.866667.
    ASSERT_TRUE(output);
    EXPECT_EQ(value(*output, "mwg-rs:Regions.AppliedToDimensions.w"), "4000");
    EXPECT_EQ(value(*output, "mwg-rs:Regions.RegionList[0].Area.x"), "0.900000");
    EXPECT_EQ(value(*output, "mwg-rs:Regions.RegionList[0].Area.y"), "0.866667");
    EXPECT_EQ(value(*output, "mwg-rs:Regions.RegionList[0].Area.w"), "0.200000");
    EXPECT_EQ(value(*output, "mwg-rs:Regions.RegionList[0].Area.h"), "0.266667");
}

TEST_F(FaceMetadataTest, TheEightOrientationsMapTheStoredImageOntoTheDisplayedOne) {
    // A transform {a, b, c, d, tx, ty} gives x' = a·x + c·y + tx and y' = b·x + d·y + ty.
    // Orientation 6 on 40 × 30 is x' = 30 - y, y' = x, so the corner (40, 30) lands on (0, 40).
    // Orientations 5 to 8 swap the sides.
    struct Case {
        int32_t orientation;
        GRAffineTransform transform;
        GRRect displayed;
    } cases[] = {
        {1, {1, 0, 0, 1, 0, 0}, {0, 0, 40, 30}},   {2, {-1, 0, 0, 1, 40, 0}, {0, 0, 40, 30}},
        {3, {-1, 0, 0, -1, 40, 30}, {0, 0, 40, 30}}, {4, {1, 0, 0, -1, 0, 30}, {0, 0, 40, 30}},
        {5, {0, 1, 1, 0, 0, 0}, {0, 0, 30, 40}},    {6, {0, 1, -1, 0, 30, 0}, {0, 0, 30, 40}},
        {7, {0, -1, -1, 0, 30, 40}, {0, 0, 30, 40}}, {8, {0, -1, 1, 0, 0, 40}, {0, 0, 30, 40}},
        {0, GRAffineTransform::identity(), {0, 0, 40, 30}}, {9, GRAffineTransform::identity(), {0, 0, 40, 30}},
    };
    for (const Case& c : cases) {
        const GRAffineTransform t = transformForImageOrientation(c.orientation, 40, 30);
        EXPECT_EQ(t, c.transform) << c.orientation;
        EXPECT_EQ(t.apply(GRRect(0, 0, 40, 30)), c.displayed) << c.orientation;
        // And back: a displayed rectangle lands on stored pixels.
        EXPECT_EQ(t.inverted().apply(c.displayed), GRRect(0, 0, 40, 30)) << c.orientation;
    }
    auto source = GRImageSource::createWithData(jpeg(40, 30, 8));
    EXPECT_EQ(getImageOrientation(*source), 8);
    EXPECT_EQ(getImageOrientation(*GRImageSource::createWithData(jpeg(40, 30))), 1);
    size_t w = 0, h = 0;
    getImageDimensions(*source, &w, &h);
    // The size is that of the stored pixels: orientation 8 does not swap it.
    EXPECT_EQ(std::make_pair(w, h), std::make_pair(size_t(40), size_t(30)));
}

TEST_F(FaceMetadataTest, NothingToAddOrAStepThatFailsReturnsTheInputUnchanged) {
    const KQData plain = jpeg(40, 30);
    const std::vector<PXFaceProperties> one{{0.5, 0.5, 0.1}};
    // Serves below as the input that already has regions; if it equalled plain, that case would
    // prove nothing.
    auto tagged = addFaceMetaDataIfNecessary(plain, *asset(one));
    ASSERT_TRUE(tagged && *tagged != plain);
    struct Case {
        const char* name;
        KQData input;
        PXAssetRef asset;
        const char* line;
    } cases[] = {
        {"versions differ", plain, asset(one, "1", "2"), "the asset has been modified w.r.t. the face data; do nothing"},
        {"no adjustment version", plain, asset(one, std::nullopt, "1"), "the asset has been modified"},
        {"no face version", plain, asset(one, "1", std::nullopt), "the asset has been modified"},
        {"no faces", plain, asset({}), "no extra face data in the asset; do nothing"},
        {"not an image", KQDataWithString("text"), asset(one), "could not create image source; do nothing"},
        {"regions already", *tagged, asset({{0.1, 0.1, 0.1}}), "face already has face region metadata; do nothing"},
    };
    for (const Case& c : cases) {
        // Cleared per case, so that a line logged by an earlier case cannot satisfy the check.
        log().clear();
        EXPECT_EQ(addFaceMetaDataIfNecessary(c.input, *c.asset), c.input) << c.name;
        EXPECT_TRUE(log().contains(std::string("addFaceMetaDataIfNecessary: ") + c.line)) << c.name;
    }
    EXPECT_FALSE(addFaceMetaDataIfNecessary(std::nullopt, *asset(one)));
    EXPECT_TRUE(log().contains("addFaceMetaDataIfNecessary: input asset data is nil"));
}

}  // namespace
