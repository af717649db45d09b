// The pixel context: premultiplied bytes, alpha first in a little-endian
// word, and the PDF blend modes on a few exact cases.

#include <gtest/gtest.h>

#include "platform/graphics/GRPixelContext.h"

namespace {

TEST(GRPixelContextTest, FillsStorePremultipliedBytesAndBlendModesCombine) {
    EXPECT_FALSE(GRPixelContext::create(0, 1));
    auto context = GRPixelContext::create(1, 1);
    ASSERT_TRUE(context);
    EXPECT_EQ(context->bytesPerRow(), 4);
    EXPECT_EQ(context->pixelAt(0, 0), (GRPixel{0, 0, 0, 0}));
    context->fill(1, 0, 0, 0.5, GRBlendMode::Normal);
    const GRPixel half = context->pixelAt(0, 0);
    EXPECT_NEAR(half.red, 128, 1);
    EXPECT_EQ(half.green, 0);
    EXPECT_NEAR(half.alpha, 128, 1);
    EXPECT_EQ(context->pixelAt(3, 0), GRPixel{});  // outside: nothing

    struct Case {
        GRBlendMode mode;
        double backdrop, source;
        int expected;  // one channel, opaque both
    } cases[] = {
        {GRBlendMode::Normal, 0.2, 0.6, 153},
        {GRBlendMode::Overlay, 0.25, 0.8, 102},      // 2 × 0.8 × 0.25
        {GRBlendMode::ColorDodge, 0.4, 0.5, 204},    // 0.4 / 0.5
        {GRBlendMode::ColorBurn, 0.6, 0.8, 127},     // 1 − 0.4 / 0.8
        {GRBlendMode::SoftLight, 0.5, 0.5, 128},     // a source of 0.5 leaves the backdrop
    };
    for (const auto& c : cases) {
        auto pixel = GRPixelContext::create(1, 1);
        pixel->fill(c.backdrop, c.backdrop, c.backdrop, 1, GRBlendMode::Normal);
        pixel->fill(c.source, c.source, c.source, 1, c.mode);
        const GRPixel p = pixel->pixelAt(0, 0);
        EXPECT_NEAR(p.red, c.expected, 1) << static_cast<int>(c.mode);
        EXPECT_EQ(p.red, p.blue);
        EXPECT_EQ(p.alpha, 255);
    }
}

}  // namespace
