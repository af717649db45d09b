/*
 * Checks the PNG encoder, decoder and image sources against each other, with small synthetic
 * images as the only input. A gradient is encoded, and the bytes are either decoded again and
 * compared pixel by pixel or damaged first to see them refused. The damage is done in the header
 * bytes, so no large file is needed to claim a large image.
 */
#include <gtest/gtest.h>

#include "platform/graphics/GRPNG.h"

namespace {

GRImageRef gradient(size_t width, size_t height) {
    KQData rgb(width * height * 3);
    // The bytes wrap modulo 256, and as 7 is odd a value comes back only after 256 bytes, so
    // swapped channels or shifted rows would show.
    for (size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 7);
    return GRImage::createWithRGBPixels(width, height, rgb);
}

TEST(GRPNG, RoundTripsExactPixels) {
    auto image = gradient(13, 5);
    const KQData png = GRImagePNGData(*image);
    size_t width = 0, height = 0;
    ASSERT_TRUE(GRPNGPixelSize(png, &width, &height));
    EXPECT_EQ(width, 13u);
    EXPECT_EQ(height, 5u);
    auto back = GRImageCreateWithData(png);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->pixels(), image->pixels());
}

TEST(GRPNG, TheDecoderKeepsToItsLimits) {
    const KQData png = GRImagePNGData(*gradient(8, 8));
    KQData claimsHuge = png;
    // Bytes 16 to 19 hold a PNG's width, high byte first: this claims 32767 pixels across while
    // the height stays 8.
    claimsHuge[16] = 0x00, claimsHuge[17] = 0x00, claimsHuge[18] = 0x7f, claimsHuge[19] = 0xff;
    KQData truncated(png.begin(), png.begin() + long(png.size() / 2));
    const struct {
        const char* name;
        KQData data;
        // Bytes first, then pixels. The failing rows sit just one below the need: 63 pixels for 8
        // × 8 = 64.
        GRImageDecodeLimits limits;
        bool decodes;
    } cases[] = {
        {"within limits", png, {}, true},
        {"too many bytes", png, {png.size() - 1, 1000}, false},
        {"too many pixels", png, {1 << 20, 63}, false},
        {"a header that claims too many pixels", claimsHuge, {}, false},
        {"truncated", truncated, {}, false},
        {"empty", {}, {}, false},
        {"neither JPEG nor PNG", KQData{'G', 'I', 'F', '8'}, {}, false},
    };
    for (const auto& c : cases) EXPECT_EQ(GRImageCreateWithData(c.data, c.limits) != nullptr, c.decodes) << c.name;
}

}  // namespace

namespace {

// A PNG source gives its size from the header, decodes scaled like a JPEG
// source, and refuses a header whose pixels exceed the sources' cap.
TEST(GRPNG, ImageSourcesReadPNGWithinThePixelCap) {
    const KQData png = GRImagePNGData(*gradient(40, 20));
    auto source = GRImageSource::createWithData(png);
    ASSERT_TRUE(source);
    EXPECT_EQ(source->type(), GRImageTypePNG);
    EXPECT_EQ(source->pixelWidth(), 40u);
    EXPECT_EQ(source->pixelHeight(), 20u);
    auto full = source->createImageAtIndex(0);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->pixels(), gradient(40, 20)->pixels());
    auto half = source->createImageAtIndex(0, 20);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->width(), 20u);
    EXPECT_EQ(half->height(), 10u);

    KQData huge = png;  // claims 32767 × 32767
    huge[16] = 0x00, huge[17] = 0x00, huge[18] = 0x7f, huge[19] = 0xff;
    huge[20] = 0x00, huge[21] = 0x00, huge[22] = 0x7f, huge[23] = 0xff;
    auto claimed = GRImageSource::createWithData(huge);
    // The source itself is still created; the refusal comes when the image is asked for.
    ASSERT_TRUE(claimed);
    EXPECT_FALSE(claimed->createImageAtIndex(0));
}

}  // namespace
