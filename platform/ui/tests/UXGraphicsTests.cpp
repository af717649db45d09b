#include <gtest/gtest.h>

#include "platform/fs/KQBitmapStore.h"
#include "platform/testing/KQTestEnvironment.h"
#include "platform/ui/UXGraphics.h"
#include "platform/ui/UXScreenTesting.h"

class UXGraphicsTests : public KQTestEnvironment {};

TEST_F(UXGraphicsTests, ImageKeepsWhatWasDrawnAtTheScreenScale)
{
    UXScreenTesting::configureMainScreen({414, 896}, 3);
    UXGraphicsBeginImageContextWithOptions({20, 10}, true, 0);
    UXGraphicsContext* context = UXGraphicsGetCurrentContext();
    ASSERT_NE(context, nullptr);
    UXBezierPath::bezierPathWithRect({0, 0, 20, 10}).fill();  // no colour chosen
    UXColor::systemOrangeColor()->setFill();
    context->translateBy(2, 1);
    UXBezierPath::bezierPathWithRoundedRectCornerRadius({0, 0, 4, 4}, 2).fill();
    auto image = UXGraphicsGetImageFromCurrentImageContext();
    UXGraphicsEndImageContext();

    EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->scale(), 3);
    EXPECT_TRUE(image->isOpaque());
    const auto& ops = image->operations();
    ASSERT_EQ(ops.size(), 2u);
    EXPECT_FALSE(ops[0].colorWasChosen);
    EXPECT_TRUE(ops[1].colorWasChosen);
    EXPECT_TRUE(ops[1].color->isEqual(*UXColor::systemOrangeColor()));
    EXPECT_EQ(ops[1].transform, GRAffineTransform::translation(2, 1));
    EXPECT_EQ(ops[1].path->cornerRadius(), 2);
}

TEST_F(UXGraphicsTests, ContextWithoutAreaIsNoneAndItsEndLeavesTheOuterOpen)
{
    UXGraphicsBeginImageContextWithOptions({10, 10}, false, 1);
    UXGraphicsContext* outer = UXGraphicsGetCurrentContext();
    ASSERT_NE(outer, nullptr);
    for (GRSize empty : {GRSize{0, 10}, GRSize{10, -1}}) {
        UXGraphicsBeginImageContextWithOptions(empty, false, 1);
        EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
        EXPECT_EQ(UXGraphicsGetImageFromCurrentImageContext(), nullptr);
        UXGraphicsEndImageContext();
        EXPECT_EQ(UXGraphicsGetCurrentContext(), outer);
    }
    UXGraphicsEndImageContext();
    UXGraphicsEndImageContext();  // one too many is harmless
    EXPECT_EQ(UXGraphicsGetCurrentContext(), nullptr);
}

TEST_F(UXGraphicsTests, ApplicationIconRenderingHasTheVariantsSizeAndRoundedCorners)
{
    // An opaque red square of 10 x 10 pixels.
    auto bitmap = std::make_shared<KQBitmap>();
    bitmap->width = bitmap->height = 10;
    bitmap->scale = 1;
    bitmap->opaque = true;
    bitmap->pixels.assign(10 * 10 * 4, 0);
    for (size_t i = 0; i < bitmap->pixels.size(); i += 4) bitmap->pixels[i + 2] = bitmap->pixels[i + 3] = 255;
    auto source = UXImage::imageWithBitmap(bitmap);

    struct Case {
        int64_t variant;
        double scale;
        uint32_t pixels;
    } cases[] = {{47, 2, 58}, {48, 3, 87}};
    for (const auto& c : cases) {
        auto icon = UXImage::applicationIconImageForVariant(source, c.variant);
        ASSERT_TRUE(icon) << c.variant;
        EXPECT_EQ(icon->scale(), c.scale);
        EXPECT_EQ(icon->size(), (GRSize{29, 29}));
        EXPECT_FALSE(icon->isOpaque());
        ASSERT_TRUE(icon->bitmap());
        ASSERT_EQ(icon->bitmap()->width, c.pixels);
        const auto& px = icon->bitmap()->pixels;
        auto alphaAt = [&](uint32_t x, uint32_t y) { return px[(size_t(y) * c.pixels + x) * 4 + 3]; };
        auto redAt = [&](uint32_t x, uint32_t y) { return px[(size_t(y) * c.pixels + x) * 4 + 2]; };
        EXPECT_EQ(alphaAt(0, 0), 0) << "a corner is cut away";
        EXPECT_EQ(alphaAt(c.pixels - 1, c.pixels - 1), 0);
        EXPECT_EQ(alphaAt(c.pixels / 2, c.pixels / 2), 255);
        EXPECT_EQ(redAt(c.pixels / 2, c.pixels / 2), 255);
        EXPECT_EQ(alphaAt(c.pixels / 2, 0), 255) << "the middle of an edge stays";
    }
    EXPECT_FALSE(UXImage::applicationIconImageForVariant(source, 3));
    EXPECT_FALSE(UXImage::applicationIconImageForVariant(nullptr, 47));
}
