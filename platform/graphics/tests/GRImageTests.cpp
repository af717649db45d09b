/*
 * Exercises JPEG reading, writing and metadata, along with rectangle transforms. The JPEGs are
 * made in memory by the same destination class that is under test, so a fault in the encoder shows
 * up in nearly all the image tests. Most tests follow a round trip: encode, open as a source, copy
 * or re-encode into a destination, then open the result and compare size, orientation and
 * metadata.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/graphics/GRGeometry.h"
#include "platform/graphics/GRImage.h"
#include "platform/graphics/GRImageTesting.h"
#include "platform/testing/KQTestEnvironment.h"

namespace {

class GraphicsTest : public KQTestEnvironment {
protected:
    // A JPEG of a diagonal gradient, optionally with an EXIF orientation and XMP.
    static KQData jpeg(size_t width, size_t height, std::optional<int32_t> orientation = std::nullopt,
                       GRImageMetadataRef metadata = nullptr, double quality = 0.9) {
        // Red grows to the right and green downwards, while blue stays at 128. Dividing by the
        // full width keeps the top value under 255: at width 40 the last column is 39 * 255 / 40 =
        // 248.
        KQData rgb(width * height * 3);
        for (size_t y = 0; y < height; ++y)
            for (size_t x = 0; x < width; ++x) {
                uint8_t* p = &rgb[(y * width + x) * 3];
                p[0] = static_cast<uint8_t>(x * 255 / width);
                p[1] = static_cast<uint8_t>(y * 255 / height);
                p[2] = 128;
            }
        auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
        GRImageDestinationOptions options;
        options.lossyCompressionQuality = quality;
        options.orientation = orientation;
        options.metadata = metadata;
        destination->addImage(GRImage::createWithRGBPixels(width, height, rgb), options);
        EXPECT_TRUE(destination->finalize());
        return destination->data();
    }
    // The entropy-coded image: from the start-of-scan marker to the end.
    static KQData scan(const KQData& data) {
        // Starts at 2 to step over the start-of-image marker. Empty when no scan marker is found.
        for (size_t i = 2; i + 1 < data.size(); ++i)
            if (data[i] == 0xFF && data[i + 1] == 0xDA) return KQData(data.begin() + static_cast<long>(i), data.end());
        return {};
    }
    // Two list entries, so that tests can see indexes kept apart. Only the first part of each path
    // names a prefix; the others inherit it.
    static std::shared_ptr<GRMutableImageMetadata> regions() {
        auto metadata = GRMutableImageMetadata::create();
        EXPECT_TRUE(metadata->setValueWithPath("mwg-rs:Regions.AppliedToDimensions.w", "40"));
        EXPECT_TRUE(metadata->setValueWithPath("mwg-rs:Regions.RegionList[0].Type", "Face"));
        EXPECT_TRUE(metadata->setValueWithPath("mwg-rs:Regions.RegionList[0].Area.x", "0.100000"));
        EXPECT_TRUE(metadata->setValueWithPath("mwg-rs:Regions.RegionList[1].Area.x", "0.500000"));
        return metadata;
    }
};

TEST_F(GraphicsTest, ASourceGivesPixelSizeOrientationAndPixelsOnlyForJPEGData) {
    auto plain = GRImageSource::createWithData(jpeg(40, 30));
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->type(), GRImageTypeJPEG);
    // The whole dictionary is compared, so a JPEG written without an orientation must not report
    // one.
    EXPECT_EQ(plain->copyPropertiesAtIndex(0),
              (KQDictionary{{GRImagePropertyPixelWidth, int64_t(40)}, {GRImagePropertyPixelHeight, int64_t(30)}}));
    auto image = plain->createImageAtIndex(0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40u);
    EXPECT_EQ(image->height(), 30u);

    auto rotated = GRImageSource::createWithData(jpeg(40, 30, 6));
    ASSERT_TRUE(rotated);
    EXPECT_EQ(rotated->copyPropertiesAtIndex(0).get(GRImagePropertyTIFFDictionary).dictionaryValue().get(GRImagePropertyTIFFOrientation),
              KQValue(int64_t(6)));
    // The source holds one image; index 1 gives an empty dictionary.
    EXPECT_TRUE(rotated->copyPropertiesAtIndex(1).empty());

    EXPECT_FALSE(GRImageSource::createWithData(KQDataWithString("not an image")));
    // Opens like a JPEG but ends inside the first segment marker's data, so no source may come of
    // it.
    EXPECT_FALSE(GRImageSource::createWithData(KQData{0xFF, 0xD8, 0xFF, 0xE0}));
}

TEST_F(GraphicsTest, AnImageClaimingTooManyPixelsIsNeverDecoded) {
    KQData data = jpeg(16, 16);
    // Patch the frame header (SOF0: FF C0, length, precision, height, width) to 65000 × 65000.
    size_t at = 0;
    // Two marker bytes, two length bytes and one precision byte put the height at i + 5 and the
    // width at i + 7. The loop stops at the first match because at is then no longer zero.
    for (size_t i = 2; i + 1 < data.size() && !at; ++i)
        if (data[i] == 0xFF && data[i + 1] == 0xC0) at = i + 5;
    // Without a baseline frame header the patch below would overwrite the start of the file.
    ASSERT_GT(at, 0u);
    // Both sides become 0xFDE8, which is 253 * 256 + 232 = 65000.
    data[at] = data[at + 2] = 0xFD;
    data[at + 1] = data[at + 3] = 0xE8;
    auto source = GRImageSource::createWithData(data);
    // The source itself must still open and report the claimed width. Only the request for pixels
    // is refused, since 65000 × 65000 would be 4225000000 of them.
    ASSERT_TRUE(source);
    EXPECT_EQ(source->pixelWidth(), 65000u);
    EXPECT_FALSE(source->createImageAtIndex(0));
}

TEST_F(GraphicsTest, MetadataPathsInheritPrefixesAndRefuseUnknownOrMalformedOnes) {
    // A path with no normalized form is one the setter must refuse as well. The first two rows
    // show that a part without a prefix takes the one before it, while a part with its own keeps
    // it; the first part has nothing to inherit.
    struct Case {
        const char* path;
        std::optional<std::string> normalized;
    } cases[] = {
        {"mwg-rs:Regions.RegionList[0].Area.x", "mwg-rs:Regions.mwg-rs:RegionList[0].mwg-rs:Area.mwg-rs:x"},
        {"mwg-rs:Regions.stArea:x", "mwg-rs:Regions.stArea:x"},
        {"dc:title", "dc:title"},
        {"nosuchprefix:Regions", std::nullopt},
        {"Regions.Area", std::nullopt},
        {"mwg-rs:Regions..x", std::nullopt},
        {"mwg-rs:Regions.RegionList[x]", std::nullopt},
        {"mwg-rs:Regions.RegionList[]", std::nullopt},
        {"", std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GRImageMetadata::normalizedPath(c.path), c.normalized) << c.path;
        // Each path goes into fresh metadata, so no case depends on what an earlier one stored.
        EXPECT_EQ(GRMutableImageMetadata::create()->setValueWithPath(c.path, "v"), c.normalized.has_value()) << c.path;
    }
}

TEST_F(GraphicsTest, CopyingAddsMetadataWithoutReencodingAndMergesOrReplaces) {
    // dc:format lies outside the regions added later, which makes it the mark for whether the
    // source's own metadata was kept or dropped.
    auto first = GRMutableImageMetadata::create();
    ASSERT_TRUE(first->setValueWithPath("dc:format", "image/jpeg"));
    const KQData original = jpeg(40, 30, 3, first);
    auto source = GRImageSource::createWithData(original);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->copyMetadataAtIndex(0)->copyStringValueWithPath("dc:format"), "image/jpeg");

    GRImageDestinationOptions merge;
    merge.mergeMetadata = true;
    merge.metadata = regions();
    auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    KQErrorRef error;
    ASSERT_TRUE(GRImageDestinationCopyImageSource(*destination, *source, merge, &error));
    EXPECT_FALSE(error);
    // Equal bytes from the scan marker onwards show that the compressed image was copied, not
    // encoded again.
    EXPECT_EQ(scan(destination->data()), scan(original));
    auto merged = GRImageSource::createWithData(destination->data());
    ASSERT_TRUE(merged);
    auto metadata = merged->copyMetadataAtIndex(0);
    EXPECT_EQ(metadata->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Area.x"), "0.100000");
    EXPECT_EQ(metadata->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Type"), "Face");
    EXPECT_EQ(metadata->copyStringValueWithPath("mwg-rs:Regions.RegionList[1].Area.x"), "0.500000");
    EXPECT_EQ(metadata->copyStringValueWithPath("mwg-rs:Regions.AppliedToDimensions.w"), "40");
    EXPECT_EQ(metadata->copyStringValueWithPath("dc:format"), "image/jpeg");
    EXPECT_FALSE(metadata->copyStringValueWithPath("mwg-rs:Regions.RegionList"));  // a container, no text
    // The merge options set no orientation, so the 3 must come from the source.
    EXPECT_EQ(merged->copyPropertiesAtIndex(0).get(GRImagePropertyOrientation), KQValue(int64_t(3)));

    // Differs from the merge above only in leaving mergeMetadata unset: the regions must arrive
    // and dc:format must be gone.
    GRImageDestinationOptions replace;
    replace.metadata = regions();
    auto replaced = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    ASSERT_TRUE(GRImageDestinationCopyImageSource(*replaced, *source, replace, &error));
    auto replacedMetadata = GRImageSource::createWithData(replaced->data())->copyMetadataAtIndex(0);
    EXPECT_FALSE(replacedMetadata->copyStringValueWithPath("dc:format"));
    EXPECT_EQ(replacedMetadata->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Type"), "Face");

    // A destination takes one image.
    EXPECT_FALSE(GRImageDestinationCopyImageSource(*replaced, *source, replace, &error));
    // A refused copy has to fill in the error too, not just return false.
    ASSERT_TRUE(error);
    EXPECT_EQ(error->domain(), GRImageErrorDomain);
}

TEST_F(GraphicsTest, ReencodingFitsTheMaximumKeepsTheSourceMetadataAndZeroMeansNoMaximum) {
    auto source = GRImageSource::createWithData(jpeg(400, 300, 6, regions()));
    ASSERT_TRUE(source);
    // The source is 400 × 300 and the maximum bounds the longer side. 100 gives 100 × 75, and 33
    // gives 33 × 24.75, rounded to 25. 1000 must not enlarge the image.
    struct Case {
        std::optional<double> maximum;
        int64_t width, height;
    } cases[] = {{100, 100, 75}, {1000, 400, 300}, {0, 400, 300}, {std::nullopt, 400, 300}, {33, 33, 25}};
    for (const Case& c : cases) {
        GRImageDestinationOptions options;
        options.lossyCompressionQuality = 0.8;
        options.maxPixelSize = c.maximum;
        options.mergeMetadata = true;
        auto destination = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
        destination->addImageFromSource(source, 0, options);
        ASSERT_TRUE(destination->finalize());
        auto result = GRImageSource::createWithData(destination->data());
        ASSERT_TRUE(result);
        KQDictionary properties = result->copyPropertiesAtIndex(0);
        EXPECT_EQ(properties.get(GRImagePropertyPixelWidth).integerValue(), c.width);
        EXPECT_EQ(properties.get(GRImagePropertyPixelHeight).integerValue(), c.height);
        // The orientation is carried over as a tag. Width and height above are those of the stored
        // pixels, so a 6 does not swap them.
        EXPECT_EQ(properties.get(GRImagePropertyOrientation), KQValue(int64_t(6)));
        EXPECT_EQ(result->copyMetadataAtIndex(0)->copyStringValueWithPath("mwg-rs:Regions.RegionList[0].Type"), "Face");
    }
    ASSERT_FALSE(GRImageTesting::addedImageOptions().empty());
    // Expects the options of the loop's last case, so 33 has to stay at the end of the table or
    // change here with it.
    EXPECT_EQ(GRImageTesting::addedImageOptions().back().maxPixelSize, 33.0);

    // Without merging the re-encoded image carries nothing of the source's.
    auto bare = GRImageDestination::createWithData(GRImageTypeJPEG, 1);
    // Default options again, this time on a source that has both an orientation and regions to
    // lose.
    bare->addImageFromSource(source, 0, {});
    ASSERT_TRUE(bare->finalize());
    auto result = GRImageSource::createWithData(bare->data());
    EXPECT_FALSE(result->copyPropertiesAtIndex(0).get(GRImagePropertyOrientation).isNumber());
    EXPECT_TRUE(result->copyMetadataAtIndex(0)->entries().empty());

    // The destination is refused at creation for a type other than JPEG and for a count of two
    // images.
    EXPECT_FALSE(GRImageDestination::createWithData("type.png", 1));
    EXPECT_FALSE(GRImageDestination::createWithData(GRImageTypeJPEG, 2));
    EXPECT_FALSE(GRImageDestination::createWithData(GRImageTypeJPEG, 1)->finalize());  // nothing added
}

TEST_F(GraphicsTest, RectanglesMapToTheBoundsOfTheirCornersAndTransformsInvert) {
    const GRAffineTransform rotate{0, 1, -1, 0, 30, 0};  // stored 40 × 30 shown upright as 30 × 40
    EXPECT_EQ(rotate.apply(GRRect(0, 0, 40, 30)), GRRect(0, 0, 30, 40));
    // x becomes 30 - y and y becomes x. Corner (10, 5) goes to (25, 10) and (14, 7) to (23, 14),
    // so the bounds start at (23, 10) and measure 2 × 4; width and height trade places.
    EXPECT_EQ(rotate.apply(GRRect(10, 5, 4, 2)), GRRect(23, 10, 2, 4));
    EXPECT_EQ(rotate.inverted().apply(GRRect(23, 10, 2, 4)), GRRect(10, 5, 4, 2));
    // Its determinant is 0, so no inverse exists, and inverted() must hand back the transform
    // unchanged.
    const GRAffineTransform singular{0, 0, 0, 0, 1, 1};
    EXPECT_EQ(singular.inverted(), singular);
}

}  // namespace
