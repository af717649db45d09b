/*
 * Checks the geometry of the drawn watch and the resampling of thumbnails. The first test compares
 * sizes with each other instead of fixed numbers; the second builds a bitmap by hand and reads the
 * scaled pixels back.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "platform/fs/KQBitmapStore.h"
#include "platform/settingskit/XKTWatchView.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"

namespace {

class XKTWatchViewTests : public KQTestEnvironment {};

TEST_F(XKTWatchViewTests, SizesFollowTheCaseSizeAndStyleAndTheOverride) {
    EXPECT_EQ(XKTVariantSizeForProductType("Wrist1,1"), XKTVariantSize::Compact);
    EXPECT_EQ(XKTVariantSizeForProductType("Wrist63,12"), XKTVariantSize::Large);
    EXPECT_EQ(XKTVariantSizeForProductType("not-a-watch"), XKTVariantSize::Unknown);

    auto small = XKTWatchView::initWithStyle(0);
    auto large = XKTWatchView::initWithStyle(2);
    EXPECT_EQ(small->deviceSize(), XKTDefaultVariantSize);
    // Both views have the default case size, so the factor of 3 comes from the style alone.
    EXPECT_EQ(large->screenImageSize().width, 3 * small->screenImageSize().width);
    const GRSize fits = small->sizeThatFits({});
    EXPECT_GT(fits.width, small->screenImageSize().width);
    EXPECT_GT(fits.height, small->screenImageSize().height);

    // Kept before the override, because the smaller case changes what screenImageSize() answers.
    const GRSize regular = small->screenImageSize();
    small->overrideMaterialSize(XKTMaterial::Steel, XKTVariantSize::Compact);
    EXPECT_EQ(small->deviceSize(), XKTVariantSize::Compact);
    EXPECT_EQ(small->material(), XKTMaterial::Steel);
    EXPECT_LT(small->screenImageSize().width, regular.width);

    // The screen sits inside the case after layout.
    small->setFrame(GRRect(0, 0, 200, 200));
    small->layoutSubviews();
    const GRRect screen = small->watchScreenImageView()->frame();
    EXPECT_EQ(screen.size, small->screenImageSize());
    EXPECT_LE(screen.origin.x + screen.size.width, small->caseView()->frame().size.width);
}

TEST_F(XKTWatchViewTests, TheThumbnailScalerResamplesPixelsToTheAskedSizeAndScale) {
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 4;
    // 4 by 4 pixels of 4 bytes each, 64 bytes in all.
    bitmap->pixels.resize(4 * 4 * 4);
    const uint32_t red = 0xffff0000;
    for (int i = 0; i < 16; ++i) std::memcpy(bitmap->pixels.data() + i * 4, &red, 4);
    auto scaled = XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(UXImage::imageWithBitmap(bitmap), {10, 6}, 2);
    ASSERT_TRUE(scaled && scaled->bitmap());
    EXPECT_EQ(scaled->size(), (GRSize{10, 6}));
    // 10 by 6 points at scale 2 make 20 by 12 pixels.
    EXPECT_EQ(scaled->bitmap()->width, 20u);
    EXPECT_EQ(scaled->bitmap()->height, 12u);
    uint32_t corner, middle;
    std::memcpy(&corner, scaled->bitmap()->pixels.data(), 4);
    // Row 6, column 10 lies at (6 * 20 + 10) * 4 = byte 520, with rows packed tightly. The source
    // is one colour, so blending neighbouring pixels must still give exactly red.
    std::memcpy(&middle, scaled->bitmap()->pixels.data() + (6 * 20 + 10) * 4, 4);
    EXPECT_EQ(corner, red);
    EXPECT_EQ(middle, red);

    EXPECT_FALSE(XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(nullptr, {10, 10}, 2));
    // This image is made from drawing operations rather than a bitmap, and still has to come back
    // at the asked size.
    auto record = UXImage::imageWithOperations({4, 4}, 1, false, {});
    EXPECT_EQ(XKTThumbnailGenerator::scaledImageForImageDesiredSizeScale(record, {8, 8}, 2)->size(), (GRSize{8, 8}));
}

}  // namespace
